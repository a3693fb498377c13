// What a write reports: JSON strings and documents that any reader accepts,
// and the exit code of a write to several radios.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ExitCode.h"
#include "cli/JsonReader.h"
#include "cli/JsonWriter.h"
#include "cli/ResultJson.h"
#include "cli/SummaryTable.h"
#include "writer/RadioResult.h"

namespace ktrb::cli {
namespace {

using test::Json;

// The UTF-8 of a text whose bytes are read as Latin-1 code points.
std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        // The cast to unsigned char is needed because plain char may be signed, where a byte such
        // as 0xE9 would compare below 0x80 and be copied unchanged.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // Two-byte UTF-8 for code points 0x80 to 0xFF. The lead byte carries the top two bits
            // and the continuation byte the low six. For example, 0xE9 gives 0xC0|3 = 0xC3 and
            // 0x80|0x29 = 0xA9, the "\xC3\xA9" that the ResultJson test expects.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

TEST(JsonString, EscapesWhatJsonForbidsAndKeepsEveryByte)
{
    struct Case {
        const char* name;
        std::string text;
        std::string json;
    };
    // Each case fixes the exact JSON text that JsonString must produce. The loop below then checks
    // that the reader turns that text back into the Latin-1 reading of the input, encoded as
    // UTF-8.
    const Case cases[] = {
        {"Plain", "COM33", R"("COM33")"},
        {"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
        {"LineEnds", "a\r\nb\tc", R"("a\r\nb\tc")"},
        {"OtherControlCharacters", std::string("\x01\x1F\x7F\0", 4), R"("\u0001\u001F\u007F\u0000")"},
        {"BytesFrom0x80AsLatin1", "caf\xE9 \x80\xFF", R"("caf\u00E9 \u0080\u00FF")"},
        {"BrokenUtf8StaysValid", "\xC3", R"("\u00C3")"},
    };
    for (const Case& c : cases) {
        const std::string json = JsonString(c.text);
        EXPECT_EQ(json, c.json) << c.name;
        const std::optional<Json> parsed = Json::Parse(json);
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(parsed->text, Latin1ToUtf8(c.text)) << c.name;
    }
}

TEST(JsonString, EveryByteValueComesBackAsItsCodePoint)
{
    std::string all;
    // All 256 values in order, including 0x00. Appending char by char keeps the embedded zero,
    // which a C-string literal would cut off.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string json = JsonString(all);
    // Every output byte must be below 0x80. Every non-ASCII input byte must therefore appear as an
    // escape, never raw.
    for (const char c : json) EXPECT_LT(static_cast<unsigned char>(c), 0x80);  // plain ASCII
    const std::optional<Json> parsed = Json::Parse(json);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->text, Latin1ToUtf8(all));
}

TEST(JsonWriter, NestsWithCommasAndIndentation)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("a").Integer(-3);
    json.Key("b").BeginArray().EndArray();
    // Number's second argument is the count of decimals, so 1.5 prints as "1.500". StringOrNull
    // with an empty string writes null, not "".
    json.Key("c").BeginArray().Number(1.5, 3).Null().Bool(true).StringOrNull("").String("x").EndArray();
    // With three decimals, 0.0004 rounds to "0.000".
    json.Key("d").BeginObject().Key("e").Number(0.0004, 3).EndObject();
    json.Key("f").BeginObject().EndObject();
    json.EndObject();
    // Empty arrays and objects stay on one line as [] and {}. Other containers put each item on
    // its own line, indented two spaces per level, with commas between items and none after the
    // last.
    EXPECT_EQ(json.Text(), "{\n"
                           "  \"a\": -3,\n"
                           "  \"b\": [],\n"
                           "  \"c\": [\n"
                           "    1.500,\n"
                           "    null,\n"
                           "    true,\n"
                           "    null,\n"
                           "    \"x\"\n"
                           "  ],\n"
                           "  \"d\": {\n"
                           "    \"e\": 0.000\n"
                           "  },\n"
                           "  \"f\": {}\n"
                           "}\n");
    EXPECT_TRUE(Json::Parse(json.Text()));
}

// When memory is left as nullopt, the radio has no memory comparison. The ResultJson test expects
// such a radio's "simulated" field to be null, and expects an object when memory is set.
RadioResult Radio(RadioOutcome outcome, bool nothingSent = false, std::optional<bool> memory = std::nullopt)
{
    RadioResult r;
    r.outcome = outcome;
    r.nothingSent = nothingSent;
    r.memoryMatches = memory;
    return r;
}

TEST(ExitCode, CtrlCThenFailureThenSums)
{
    using O = RadioOutcome;
    struct Case {
        const char* name;
        std::vector<RadioResult> radios;
        int code;
    };
    // The cases show the priority: Cancelled (130) beats a failure (4), a failure beats any sum
    // problem (3), and 3 beats 0. A simulated memory mismatch counts like a differing sum. Code 2
    // needs nothingSent on every radio, so a single written radio turns it into 4.
    const Case cases[] = {
        {"AllWritten", {Radio(O::Written), Radio(O::Written)}, 0},
        {"ASumDiffers", {Radio(O::Written), Radio(O::SumsDiffer)}, 3},
        {"ASumNotRead", {Radio(O::SumNotRead), Radio(O::Written)}, 3},
        {"SimulatedMemoryDiffers", {Radio(O::Written, false, true), Radio(O::Written, false, false)}, 3},
        {"FailureOverSums", {Radio(O::SumsDiffer), Radio(O::Failed), Radio(O::Written)}, 4},
        {"CtrlCOverFailure", {Radio(O::Failed), Radio(O::Cancelled), Radio(O::Written)}, 130},
        {"NothingSentAnywhere", {Radio(O::Failed, true), Radio(O::Failed, true)}, 2},
        {"NothingSentToOneOnly", {Radio(O::Failed, true), Radio(O::Written)}, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(ExitCode(c.radios), c.code) << c.name;
}

TEST(ResultJson, TellsTheFileAndEveryRadio)
{
    WriteReport report;
    // 0xE9 is a Latin-1 byte, not UTF-8. The document must carry it as é, which reads back as
    // "\xC3\xA9".
    report.file = "fw\xE9.mot";
    report.pcSum = "0556D4C7";
    report.blocks = 4096;
    report.exitCode = 4;
    RadioResult good = Radio(RadioOutcome::Written, false, true);
    good.port = "sim1";
    good.radioSum = "0556D4C7";
    good.attempts = 2;
    good.seconds = 146.25;
    RadioResult bad = Radio(RadioOutcome::Failed);
    bad.port = "COM34";
    bad.device = "/dev/ttyUSB1";
    bad.step = "Exchange10";
    // 0x21 is 33, and it must come back as a JSON number, not as hex text.
    bad.radioCode = 0x21;
    bad.reason = "the radio refused 0x10: 0x90, error code 0x21";
    report.radios = {good, bad};

    const std::optional<Json> json = Json::Parse(ResultJson(report));
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["file"].text, "fw\xC3\xA9.mot");
    EXPECT_EQ((*json)["pcSum"].text, "0556D4C7");
    EXPECT_EQ((*json)["blocks"].number, 4096);
    EXPECT_EQ((*json)["exitCode"].number, 4);
    // No error was set on the report, so "error" is expected as null.
    EXPECT_TRUE((*json)["error"].IsNull());
    const Json& radios = (*json)["radios"];
    ASSERT_EQ(radios.items.size(), 2u);
    EXPECT_EQ(radios[0]["outcome"].text, "written");
    EXPECT_EQ(radios[0]["attempts"].number, 2);
    EXPECT_EQ(radios[0]["radioSum"].text, "0556D4C7");
    EXPECT_DOUBLE_EQ(radios[0]["seconds"].number, 146.25);
    // Fields left unset on a radio (device, failure, radioSum) are expected to read as JSON null.
    EXPECT_TRUE(radios[0]["device"].IsNull());
    EXPECT_TRUE(radios[0]["failure"].IsNull());
    EXPECT_TRUE(radios[0]["simulated"]["memoryMatches"].boolean);
    EXPECT_EQ(radios[1]["outcome"].text, "failed");
    EXPECT_EQ(radios[1]["device"].text, "/dev/ttyUSB1");
    EXPECT_TRUE(radios[1]["radioSum"].IsNull());
    EXPECT_EQ(radios[1]["failure"]["step"].text, "Exchange10");
    EXPECT_EQ(radios[1]["failure"]["radioCode"].number, 0x21);
    EXPECT_TRUE(radios[1]["failure"]["portCode"].IsNull());
    EXPECT_EQ(radios[1]["failure"]["reason"].text, bad.reason);
    EXPECT_TRUE(radios[1]["failure"]["advice"].IsNull());
    EXPECT_TRUE(radios[1]["simulated"].IsNull());
}

// After the table, a line for every radio that was not written: those whose
// sum differs or was not read with the table on standard output (where one
// radio's verdict goes), failed and cancelled ones on standard error (where
// one radio's failure goes). Rows and lines show a name's control
// characters escaped.
TEST(Summary, TellsEveryRadioThatWasNotWritten)
{
    // Only Written and SumsDiffer get a radio sum. SumNotRead keeps radioSum unset, which drives
    // its "did not report its sum" line.
    const auto radio = [](const char* port, RadioOutcome outcome) {
        RadioResult r;
        r.port = port;
        r.outcome = outcome;
        r.attempts = 1;
        r.pcSum = "0556D4C7";
        if (outcome == RadioOutcome::Written) r.radioSum = "0556D4C7";
        if (outcome == RadioOutcome::SumsDiffer) r.radioSum = "12345678";
        if (outcome == RadioOutcome::Failed) {
            r.step = "BootHandshake";
            r.reason = "cannot open COM36";
            r.advice = "There is no such port";
        }
        if (outcome == RadioOutcome::Cancelled) r.reason = "cancelled (SIGTERM); the write did not finish";
        return r;
    };
    // The last port name contains a newline. It checks that table rows escape control characters
    // instead of breaking the row.
    const std::vector<RadioResult> results{
        radio("COM33", RadioOutcome::Written),    radio("COM34", RadioOutcome::SumsDiffer),
        radio("COM35", RadioOutcome::SumNotRead), radio("COM36", RadioOutcome::Failed),
        radio("COM37", RadioOutcome::Cancelled),  radio("/dev/tty\nX", RadioOutcome::Written),
    };
    const std::string table = SummaryTable(results);
    const std::string failures = SummaryFailures(results);
    // The leading "\n" requires each verdict line to start a line of its own after the table.
    EXPECT_NE(table.find("\nCOM34: written, but the radio's sum 12345678 is not the image's 0556D4C7"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\nCOM35: written, but the radio did not report its sum"), std::string::npos) << table;
    // The newline appears as the two characters backslash and n, followed by the row's column gap
    // and the outcome.
    EXPECT_NE(table.find("\n/dev/tty\\nX  written"), std::string::npos) << table;
    // A written radio whose sums match gets no line after the table.
    EXPECT_EQ(table.find("COM33:"), std::string::npos) << table;
    // A failed radio gets two lines: step with reason, then advice. A cancelled one gets only its
    // reason. Sum problems never appear here, because they go to the table text.
    EXPECT_EQ(failures, "COM36: failed in BootHandshake: cannot open COM36\n"
                        "COM36: There is no such port\n"
                        "COM37: cancelled (SIGTERM); the write did not finish\n");
}

}  // namespace
}  // namespace ktrb::cli
