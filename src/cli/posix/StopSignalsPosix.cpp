#include <signal.h>

#include <vector>

#include "cli/StopSignals.h"
#include "serial/posix/RemoveOnSignal.h"

namespace ktrb::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalExitBase = 128;  // a shell's exit code for a signal is 128 + its number

std::atomic<bool> gRequested{false};
std::atomic<int> gSignal{0};  // the first signal
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct sigaction gPrevious[sizeof kStopSignals / sizeof kStopSignals[0]];
std::vector<std::string> gOwnPaths;  // what RemoveOnSecondCtrlC remembered

// Async-signal-safe only: atomics, unlink and rmdir, sigaction, raise.
extern "C" void OnStopSignal(int signal)
{
    int none = 0;
    if (gSignal.compare_exchange_strong(none, signal)) {
        gRequested = true;
        return;
    }
    if (signal != SIGINT) return;  // SIGTERM and SIGHUP may come twice (a shell and the terminal); the end is under way
    // A second Ctrl-C: end at once, but leave no lock file behind.
    RemoveRememberedNow();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGINT, &byDefault, nullptr);
    raise(SIGINT);
}

}  // namespace

StopSignals::StopSignals()
{
    gRequested = false;
    gSignal = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &action, &gPrevious[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

StopSignals::~StopSignals()
{
    // SIGPIPE stays ignored: what the output still holds is flushed at the
    // program's exit, and may meet the closed pipe there.
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &gPrevious[i], nullptr);
    for (const std::string& path : gOwnPaths) ForgetForRemoval(path);
    gOwnPaths.clear();
}

const std::atomic<bool>& StopSignals::Requested() const { return gRequested; }

int StopSignals::ExitCode() const { return kSignalExitBase + (gSignal != 0 ? gSignal.load() : SIGINT); }

std::string StopSignals::Name() const
{
    switch (gSignal) {
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "Ctrl-C";
    }
}

void StopSignals::RemoveOnSecondCtrlC(const std::string& path)
{
    if (!path.empty() && RememberForRemoval(path)) gOwnPaths.push_back(path);
}

}  // namespace ktrb::cli
