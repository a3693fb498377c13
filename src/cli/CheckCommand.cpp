// check FILE... [--json FILE]: the faults of firmware files that the reader
// lets pass (record checksums, record counts, end records, data outside the
// image or written twice), one line each.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/Printable.h"
#include "cli/ResultJson.h"
#include "image/FileCheck.h"
#include "image/ImageFile.h"

namespace ktrb::cli {

namespace {

// Findings rank below unreadable files: one unreadable file and one file with findings together
// give exit code 2, not 3.
constexpr int kExitFindings = 3;  // a file has findings

// One report per FILE argument, in argument order. When error is set, findings stays empty.
struct FileReport {
    std::string file;
    std::string error;  // why it could not be read; empty when it was
    std::vector<FileFinding> findings;
};

// Two uppercase hex digits of the low byte: 0x1A5 becomes "A5".
std::string FindingByte(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value) & 0xFFu);
    return text;
}

// Builds {exitCode, files:[{file, error, findings:[{line, kind, text, found, expected}]}]}. A line
// of 0 or less is written as null. A negative found or expected byte passes an empty string to
// StringOrNull, the same way a readable file passes its empty error.
std::string ReportJson(const std::vector<FileReport>& reports, int exitCode)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("exitCode").Integer(exitCode);
    json.Key("files").BeginArray();
    for (const FileReport& report : reports) {
        json.BeginObject();
        json.Key("file").String(report.file);
        json.Key("error").StringOrNull(report.error);
        json.Key("findings").BeginArray();
        for (const FileFinding& finding : report.findings) {
            json.BeginObject();
            json.Key("line");
            if (finding.line > 0) {
                json.Integer(finding.line);
            } else {
                json.Null();
            }
            json.Key("kind").String(FindingKindName(finding.kind));
            json.Key("text").String(finding.text);
            json.Key("found").StringOrNull(finding.found >= 0 ? FindingByte(finding.found) : std::string());
            json.Key("expected").StringOrNull(finding.expected >= 0 ? FindingByte(finding.expected) : std::string());
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

class CheckCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("FILE", files_, "Firmware files, plain or enciphered")->required();
        app.add_option("--json", jsonFile_,
                       "Write the findings as one JSON document to FILE (- for standard output; the findings' "
                       "lines then go to standard error)")
            ->option_text("FILE");
        app.footer("Exit codes:\n"
                   "  0    every file is clean\n"
                   "  2    bad usage, or a file that cannot be read (or is no firmware file)\n"
                   "  3    a file has findings");
    }

    int Run(CommandContext& context) override
    {
        // The JSON destination is opened before any file is checked, so a bad destination fails
        // with 2 before any output.
        if (!jsonFile_.empty()) {
            std::string error;
            if (!json_.Open(jsonFile_, context.out, error)) return Fail(context, error);
        }
        // With "--json -", standard output carries only the JSON, so the readable lines move to
        // standard error.
        std::ostream& human = jsonFile_ == "-" ? context.err : context.out;
        std::vector<FileReport> reports;
        bool unreadable = false;
        bool found = false;
        for (const std::string& file : files_) {
            FileReport report{file, {}, {}};
            try {
                report.findings = CheckImageFile(file);
            } catch (const ImageError& e) {
                report.error = e.what();
                unreadable = true;
                // The failure is printed, but the loop goes on: the remaining files are still
                // checked and reported.
                Fail(context, e.what());
            }
            if (report.error.empty()) Tell(human, report);
            found = found || !report.findings.empty();
            reports.push_back(std::move(report));
        }
        // Unreadable wins over findings, and findings win over success.
        const int code = unreadable ? kExitFailure : found ? kExitFindings : kExitSuccess;
        if (!jsonFile_.empty()) {
            std::string error;
            // The JSON is written after every file is checked, so its exitCode matches the code
            // returned.
            if (!json_.Write(ReportJson(reports, code), error)) return Fail(context, error);
        }
        return code;
    }

private:
    // One line per finding, "FILE:LINE: text"; or that the file is clean.
    static void Tell(std::ostream& out, const FileReport& report)
    {
        if (report.findings.empty()) {
            out << Printable(report.file) << ": no findings\n";
            return;
        }
        for (const FileFinding& finding : report.findings) {
            // A finding without a line number (0 or less) is placed on the file name alone.
            const std::string where = finding.line > 0 ? report.file + ":" + std::to_string(finding.line) : report.file;
            out << Printable(where + ": " + finding.text) << '\n';
        }
    }

    std::vector<std::string> files_;
    std::string jsonFile_;
    JsonDestination json_;
};

}  // namespace

std::unique_ptr<Command> MakeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace ktrb::cli
