/*
 * Builds the --json document of a write command and sends it where --json names. ResultJson writes
 * the file's fields, then one object per radio. Failure details appear only for failed or
 * cancelled radios, and simulation details only when memoryMatches holds a value; otherwise both
 * are null. JsonDestination::Open picks one of three routes: the output stream, a later direct
 * write to an existing non-regular, non-directory file, or an atomic replace. Write then uses the
 * route Open picked.
 */
#include "cli/ResultJson.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/JsonWriter.h"

namespace ktrb::cli {

namespace {

constexpr int kSecondsDecimals = 3;  // milliseconds

// The key is always written, so an absent code still appears in the object, as null.
void OptionalInteger(JsonWriter& json, const char* key, const std::optional<int>& value)
{
    json.Key(key);
    if (value) {
        json.Integer(*value);
    } else {
        json.Null();
    }
}

void RadioJson(JsonWriter& json, const RadioResult& r)
{
    json.BeginObject();
    json.Key("port").String(r.port);
    json.Key("device").StringOrNull(r.device);
    json.Key("outcome").String(OutcomeName(r.outcome));
    json.Key("attempts").Integer(r.attempts);
    json.Key("blocksAcknowledged").Integer(r.blocksAcknowledged);
    json.Key("radioSum").StringOrNull(r.radioSum);
    json.Key("seconds").Number(r.seconds, kSecondsDecimals);
    json.Key("failure");
    if (r.outcome == RadioOutcome::Failed || r.outcome == RadioOutcome::Cancelled) {
        json.BeginObject();
        json.Key("step").StringOrNull(r.step);
        OptionalInteger(json, "radioCode", r.radioCode);
        OptionalInteger(json, "portCode", r.portCode);
        json.Key("reason").String(r.reason);
        json.Key("advice").StringOrNull(r.advice);
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("simulated");
    if (r.memoryMatches) {
        json.BeginObject();
        json.Key("memoryMatches").Bool(*r.memoryMatches);
        json.Key("summary").String(r.simulationSummary);
        json.EndObject();
    } else {
        json.Null();
    }
    json.EndObject();
}

}  // namespace

std::string ResultJson(const WriteReport& report)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("file").String(report.file);
    json.Key("pcSum").StringOrNull(report.pcSum);
    json.Key("blocks").Integer(report.blocks);
    json.Key("exitCode").Integer(report.exitCode);
    json.Key("error").StringOrNull(report.error);
    json.Key("radios").BeginArray();
    for (const RadioResult& r : report.radios) RadioJson(json, r);
    json.EndArray();
    json.EndObject();
    return json.Text();
}

bool JsonDestination::Open(const std::string& path, std::ostream& out, std::string& error)
{
    if (path == "-") {
        out_ = &out;
        return true;
    }
    // A status error is ignored. The path then counts as not existing and takes the AtomicFile
    // route, where Begin reports a real problem.
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    // Only an existing name that is neither a regular file nor a directory is written directly, at
    // Write time. A temporary beside it renamed over it would replace the device or pipe.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status)) {
        direct_ = path;
        return true;
    }
    return file_.Begin(path, error);
}

bool JsonDestination::Write(const std::string& document, std::string& error)
{
    if (out_ != nullptr) {
        *out_ << document << std::flush;
        // The stream is checked after the flush, so a failed write to standard output is reported
        // rather than lost.
        if (!*out_) {
            error = "cannot write the JSON document to standard output";
            return false;
        }
        return true;
    }
    // Hands the document to the AtomicFile begun in Open, which puts it in place.
    if (direct_.empty()) return file_.Commit(document, error);
    std::FILE* file = std::fopen(direct_.c_str(), "wb");
    if (file == nullptr) {
        error = direct_ + ": cannot open: " + std::generic_category().message(errno);
        return false;
    }
    const bool written = std::fwrite(document.data(), 1, document.size(), file) == document.size();
    // errno is saved before fclose, which may change it. The reason reported is the write's when
    // the write failed, else the close's.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = direct_ + ": cannot write: " + std::generic_category().message(written ? errno : writeError);
        return false;
    }
    return true;
}

}  // namespace ktrb::cli
