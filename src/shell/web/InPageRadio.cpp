#include "shell/web/InPageRadio.h"

#include <chrono>
#include <climits>
#include <memory>

#include "serial/ComPorts.h"
#include "serial/TCRsDrv.h"

namespace ktrb {

namespace {

sim::SimOptions Options()
{
    sim::SimOptions options;
    options.sessions = INT_MAX;  // serves every attempt of the visit
    return options;
}

// The writer's line as the radio hears it: one and a half stop bits count as two.
sim::LineSettings LineOf(const MemoryCable::Line& line)
{
    sim::LineSettings settings;
    settings.bitsPerSecond = static_cast<int>(line.baudRate);
    settings.stopBits = (line.stopBits & 0xFF) == 0 ? 1 : 2;
    settings.eightNoParity = line.byteSize == 8 && (line.parity & 0xFF) == 0;
    return settings;
}

}  // namespace

InPageRadio::InPageRadio() : program_(Options())
{
    cable_.OnSent([this] { Answer(); });
}

PortFactory InPageRadio::Ports(const ProgramState& state) const
{
    return [this, &state]() -> std::unique_ptr<Port> {
        if (state.ComPortNo == kPortNumber) return cable_.MakePort();
        return std::make_unique<TCRsDrv>();
    };
}

PortLister InPageRadio::PortList()
{
    return [](std::vector<std::string>& list) {
        ListComPorts(list);
        list.push_back(kEntryText);
    };
}

// Every byte the writer sent, in order, with the answers at once.
void InPageRadio::Answer()
{
    const sim::LineSettings line = LineOf(cable_.WriterLine());
    program_.NoteLine(line);
    for (const std::uint8_t byte : cable_.Read()) {
        const sim::BootAction action = program_.Receive(byte, line, sim::BootProgram::Clock::now());
        if (!action.reply.empty()) cable_.Write(action.reply);
    }
}

}  // namespace ktrb
