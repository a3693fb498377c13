/*
 * Reports that write simulation cannot run on this platform and returns no simulation.
 */
#include "cli/WriteSimulation.h"

namespace ktrb::cli {

std::unique_ptr<WriteSimulation> WriteSimulation::Start(const std::string&, int, std::string& error)
{
    error = "--simulate needs pseudo-terminals and is not available on Windows; run it on Linux";
    return nullptr;
}

}  // namespace ktrb::cli
