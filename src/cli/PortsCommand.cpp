// ports [--json]: the machine's serial ports with the cable kind behind each,
// in the order the configuration dialog offers them, and the latency timer
// of the USB adapters that have one. Never opens a port.
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/LatencyAdvice.h"
#include "serial/ComPorts.h"

namespace ktrb::cli {

namespace {

constexpr const char* kColumnGap = "   ";  // between the parts of a line, as in the entry texts

// A JSON string, or null for an empty text.
std::string JsonStringOrNull(std::string_view text) { return text.empty() ? std::string("null") : JsonString(text); }

class PortsCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_flag("--json", json_,
                     "Print a JSON array of {number, name, cableKind, devicePath, driver, latencyMs} instead of the "
                     "entry texts");
    }

    int Run(CommandContext& context) override
    {
        const std::vector<ComPortEntry> entries = ListComPortEntries();
        if (entries.empty()) SayNothingListed(context);
        if (json_) {
            PrintJson(context, entries);
        } else {
            // The configuration dialog's entry, then what only the command line tells.
            for (const ComPortEntry& entry : entries) {
                context.out << entry.text;
                if (entry.latencyMs) context.out << kColumnGap << LatencyText(*entry.latencyMs);
                context.out << '\n';
            }
        }
        return kExitSuccess;
    }

private:
    // An empty list on stderr, so that nobody takes it for a fault of the
    // command; and why, when the kernel's console was left out.
    static void SayNothingListed(CommandContext& context)
    {
        context.err << "ktrb583-cli: no serial port is listed";
        const std::vector<std::string> consoles = ConsolePortsLeftOut();
        for (std::size_t i = 0; i < consoles.size(); ++i) {
            context.err << (i == 0 ? " (left out: " : ", ") << consoles[i];
        }
        if (!consoles.empty()) {
            context.err << (consoles.size() == 1 ? " is" : " are")
                        << " the kernel's console; name it with --port and its device path to use it anyway)";
        }
        context.err << std::endl;
    }

    static void PrintJson(CommandContext& context, const std::vector<ComPortEntry>& entries)
    {
        context.out << '[';
        const char* separator = "\n";
        for (const ComPortEntry& entry : entries) {
            context.out << separator << "  {\"number\": " << entry.number
                        << ", \"name\": " << JsonString("COM" + std::to_string(entry.number))
                        << ", \"cableKind\": " << JsonStringOrNull(CableKindName(entry.cableKind))
                        << ", \"devicePath\": " << JsonStringOrNull(entry.devicePath)
                        << ", \"driver\": " << JsonStringOrNull(entry.driver) << ", \"latencyMs\": "
                        << (entry.latencyMs ? std::to_string(*entry.latencyMs) : std::string("null")) << '}';
            separator = ",\n";
        }
        context.out << (entries.empty() ? "]\n" : "\n]\n");
    }

    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> MakePortsCommand() { return std::make_unique<PortsCommand>(); }

}  // namespace ktrb::cli
