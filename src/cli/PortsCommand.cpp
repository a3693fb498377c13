// ports [--json]: the machine's serial ports with the cable kind behind each,
// in the order the configuration dialog offers them. Never opens a port.
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "serial/ComPorts.h"

namespace ktrb::cli {

namespace {

// A JSON string, or null for an empty text.
std::string JsonStringOrNull(std::string_view text) { return text.empty() ? std::string("null") : JsonString(text); }

class PortsCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_flag("--json", json_,
                     "Print a JSON array of {number, name, cableKind, devicePath, driver} instead of the entry texts");
    }

    int Run(CommandContext& context) override
    {
        const std::vector<ComPortEntry> entries = ListComPortEntries();
        if (json_) {
            PrintJson(context, entries);
        } else {
            for (const ComPortEntry& entry : entries) {
                context.out << entry.text << '\n';
            }
        }
        return kExitSuccess;
    }

private:
    static void PrintJson(CommandContext& context, const std::vector<ComPortEntry>& entries)
    {
        context.out << '[';
        const char* separator = "\n";
        for (const ComPortEntry& entry : entries) {
            context.out << separator << "  {\"number\": " << entry.number
                        << ", \"name\": " << JsonString("COM" + std::to_string(entry.number))
                        << ", \"cableKind\": " << JsonStringOrNull(CableKindName(entry.cableKind))
                        << ", \"devicePath\": " << JsonStringOrNull(entry.devicePath)
                        << ", \"driver\": " << JsonStringOrNull(entry.driver) << '}';
            separator = ",\n";
        }
        context.out << (entries.empty() ? "]\n" : "\n]\n");
    }

    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> MakePortsCommand() { return std::make_unique<PortsCommand>(); }

}  // namespace ktrb::cli
