#include "serial/MemoryCable.h"
#include "sim/CableRadio.h"
#include "sim/WriteSimulation.h"

namespace ktrb::sim {

namespace {

// Windows has no pseudo-terminals: the radio sits at the far end of a cable
// in memory, and the writer opens the cable's ports instead of a COM port.
class CableSimulation : public WriteSimulation {
public:
    explicit CableSimulation(sim::SimOptions options) : radio_(std::move(options), cable_)
    {
        SetRadio(radio_);
        radio_.Start();
    }
    ~CableSimulation() override { Finish(); }

    PortFactory Ports() const override { return cable_.Ports(); }
    const std::string& PortPath() const override { return path_; }

private:
    MemoryCable cable_;
    std::string path_;  // none
    sim::CableRadio radio_;
};

}  // namespace

std::unique_ptr<WriteSimulation> WriteSimulation::Start(const std::string& faults, int retries, std::string& error)
{
    sim::SimOptions options{};
    if (!SimOptionsFromFaults(faults, retries, options, error)) return nullptr;
    return std::make_unique<CableSimulation>(std::move(options));
}

}  // namespace ktrb::sim
