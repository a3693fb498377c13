#include <csignal>

#include "cli/StopSignals.h"

namespace ktrb::cli {

namespace {

constexpr int kCtrlCExitCode = 130;  // as a POSIX shell reports SIGINT

std::atomic<bool> gRequested{false};
void (*gPrevious)(int) = SIG_DFL;

extern "C" void OnCtrlC(int)
{
    gRequested = true;
    std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program at once
}

}  // namespace

StopSignals::StopSignals()
{
    gRequested = false;
    gPrevious = std::signal(SIGINT, OnCtrlC);
}

StopSignals::~StopSignals() { std::signal(SIGINT, gPrevious == SIG_ERR ? SIG_DFL : gPrevious); }

const std::atomic<bool>& StopSignals::Requested() const { return gRequested; }

int StopSignals::ExitCode() const { return kCtrlCExitCode; }

std::string StopSignals::Name() const { return "Ctrl-C"; }

void StopSignals::RemoveOnSecondCtrlC(const std::string&) {}

}  // namespace ktrb::cli
