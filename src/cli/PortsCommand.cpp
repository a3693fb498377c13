// ports [--json]: the machine's serial ports with the cable kind behind each,
// in the order the configuration dialog offers them. Never opens a port.
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "serial/ComPorts.h"

namespace ktrb::cli {

namespace {

// A JSON string literal; bytes from 0x80 up pass through unchanged.
std::string jsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                json += escaped;
            } else {
                json += c;
            }
        }
    }
    return json + "\"";
}

// A JSON string, or null for an empty text.
std::string jsonStringOrNull(std::string_view text) {
    return text.empty() ? std::string("null") : jsonString(text);
}

class PortsCommand : public Command {
public:
    void Setup(CLI::App& app) override {
        app.add_flag("--json", json_,
                     "Print a JSON array of {number, name, cableKind, devicePath, driver} instead of the entry texts");
    }

    int Run(CommandContext& context) override {
        const std::vector<ComPortEntry> entries = ListComPortEntries();
        if (json_) {
            printJson(context, entries);
        } else {
            for (const ComPortEntry& entry : entries) {
                context.out << entry.text << '\n';
            }
        }
        return kExitSuccess;
    }

private:
    static void printJson(CommandContext& context, const std::vector<ComPortEntry>& entries) {
        context.out << '[';
        const char* separator = "\n";
        for (const ComPortEntry& entry : entries) {
            context.out << separator << "  {\"number\": " << entry.number
                        << ", \"name\": " << jsonString("COM" + std::to_string(entry.number))
                        << ", \"cableKind\": " << jsonStringOrNull(CableKindName(entry.cableKind))
                        << ", \"devicePath\": " << jsonStringOrNull(entry.devicePath)
                        << ", \"driver\": " << jsonStringOrNull(entry.driver) << '}';
            separator = ",\n";
        }
        context.out << (entries.empty() ? "]\n" : "\n]\n");
    }

    bool json_ = false;
};

[[maybe_unused]] const bool registered = RegisterCommand<PortsCommand>(
    "ports", "List the serial ports (COM numbers) with the interface cable kind behind each", 60);

}  // namespace

}  // namespace ktrb::cli
