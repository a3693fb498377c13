/*
 * Runs the --simulate write on POSIX. Start turns FAULTS into options, makes a private temporary
 * directory and starts a PtySimulation, whose radio serves on its own thread behind the link
 * ttyUSB0 in that directory. The writer opens that path through the system's real port factory.
 * Destroying the simulation finishes the radio, deletes the directory, and takes both paths off
 * the list that is cleaned up on a signal.
 */
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "serial/TCRsDrv.h"
#include "serial/posix/RemoveOnSignal.h"
#include "sim/WriteSimulation.h"
#include "sim/posix/SimulatedRadio.h"

namespace ktrb::sim {

namespace {

class PtySimulation : public WriteSimulation {
public:
    PtySimulation(sim::SimOptions options, std::string dir)
        : dir_(std::move(dir)), path_(dir_ + "/ttyUSB0"), radio_(std::move(options))
    {
        SetRadio(radio_);
        // A program that a second Ctrl-C ends at once leaves no folder behind.
        RememberForRemoval(path_);
        RememberForRemoval(dir_, true);
    }
    ~PtySimulation() override
    {
        // The radio is finished before the directory is removed, so the link and pty are no longer
        // in use.
        Finish();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        ForgetForRemoval(path_);
        ForgetForRemoval(dir_);
    }

    bool Start(std::string& error) { return radio_.Start(path_, error); }
    PortFactory Ports() const override { return SystemPortFactory(); }
    const std::string& PortPath() const override { return path_; }

private:
    std::string dir_;
    std::string path_;
    sim::SimulatedRadio radio_;
};

}  // namespace

std::unique_ptr<WriteSimulation> WriteSimulation::Start(const std::string& faults, int retries, std::string& error)
{
    sim::SimOptions options{};
    if (!SimOptionsFromFaults(faults, retries, options, error)) return nullptr;
    std::string dir = (std::filesystem::temp_directory_path() / "ktrb583-sim-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which dir.data() allows because the string's buffer is
    // writable.
    if (::mkdtemp(dir.data()) == nullptr) {
        error = "--simulate: cannot make a temporary directory: " + std::generic_category().message(errno);
        return nullptr;
    }
    auto simulation = std::make_unique<PtySimulation>(std::move(options), dir);
    // On failure the simulation is destroyed as it goes out of scope, which also removes the
    // directory.
    if (!simulation->Start(error)) {
        error = "--simulate: cannot start the simulated radio: " + error;
        return nullptr;
    }
    return simulation;
}

}  // namespace ktrb::sim
