// ktrb583-cli check, and write with a file that check finds faults in: one
// line of warning, or with --strict nothing sent. In-process.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/JsonReader.h"
#include "cli/RunTool.h"
#include "image/SflText.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"

namespace ktrb::cli {
namespace {

using test::Json;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CheckCommand : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string good = test::MakeFirmware(128 * 2 + 3).text;
        clean_ = dir_.Write("clean.mot", good);
        // The same file with one checksum digit changed in its sixth line.
        std::string damaged = good;
        std::size_t at = 0;
        for (int line = 0; line < 5; ++line) at = damaged.find('\n', at) + 1;
        const std::size_t end = damaged.find('\r', at);
        damaged[end - 1] = damaged[end - 1] == '0' ? '1' : '0';
        damaged_ = dir_.Write("damaged.mot", damaged);
        damagedSfl_ = dir_.Write("damaged.SFL", EncipherFileText(damaged, "damaged.mot"));
        notFirmware_ = dir_.Write("notes.txt", "no records here\n");
    }

    test::ScratchDir dir_;
    std::string clean_;
    std::string damaged_;
    std::string damagedSfl_;
    std::string notFirmware_;
};

// 0 clean, 3 findings (one line each, file and line first), 2 unreadable;
// the worst file decides.
TEST_F(CheckCommand, ExitsByTheWorstFile)
{
    const Result clean = RunTool({"check", clean_});
    EXPECT_EQ(clean.code, 0) << clean.err;
    EXPECT_EQ(clean.out, clean_ + ": no findings\n");

    const Result damaged = RunTool({"check", clean_, damaged_, damagedSfl_});
    EXPECT_EQ(damaged.code, 3) << damaged.err;
    EXPECT_TRUE(Has(damaged.out, damaged_ + ":6: checksum 0x")) << damaged.out;
    EXPECT_TRUE(Has(damaged.out, damagedSfl_ + ":6: checksum 0x")) << damaged.out;
    EXPECT_EQ(damaged.err, "");

    const Result unreadable = RunTool({"check", damaged_, notFirmware_, (dir_.Path() / "missing.mot").string()});
    EXPECT_EQ(unreadable.code, 2);
    EXPECT_TRUE(Has(unreadable.err, notFirmware_ + ": no firmware file")) << unreadable.err;
    EXPECT_TRUE(Has(unreadable.err, "missing.mot: cannot open the file")) << unreadable.err;
    EXPECT_TRUE(Has(unreadable.out, damaged_ + ":6: checksum")) << unreadable.out;
}

// --json - gives the findings as one document; the lines go to stderr.
TEST_F(CheckCommand, JsonGivesTheFindingsAsADocument)
{
    const Result r = RunTool({"check", damaged_, notFirmware_, "--json", "-"});
    EXPECT_EQ(r.code, 2);
    const std::optional<Json> json = Json::Parse(r.out);
    ASSERT_TRUE(json) << r.out;
    EXPECT_EQ((*json)["exitCode"].number, 2);
    const Json& files = (*json)["files"];
    ASSERT_EQ(files.items.size(), 2u);
    EXPECT_TRUE(files[0]["error"].IsNull());
    ASSERT_EQ(files[0]["findings"].items.size(), 1u);
    const Json& finding = files[0]["findings"][0];
    EXPECT_EQ(finding["line"].number, 6);
    EXPECT_EQ(finding["kind"].text, "checksum");
    EXPECT_EQ(finding["found"].text.size(), 2u);
    EXPECT_NE(finding["found"].text, finding["expected"].text);
    EXPECT_TRUE(Has(files[1]["error"].text, "no firmware file"));
    EXPECT_TRUE(files[1]["findings"].items.empty());
    EXPECT_TRUE(Has(r.err, damaged_ + ":6: checksum")) << r.err;
}

// write: one line of warning for a file with findings, written as it
// reads; --strict refuses it before anything is sent (exit 2, the JSON
// says why). A clean file draws no word.
TEST_F(CheckCommand, WriteWarnsOrWithStrictRefuses)
{
    const Result warned = RunTool({"write", damaged_, "--simulate"});
    EXPECT_EQ(warned.code, 0) << warned.err;
    EXPECT_EQ(warned.err,
              "ktrb583-cli: warning: " + damaged_ + ": 1 finding (see ktrb583-cli check " + damaged_ + ")\n");
    EXPECT_TRUE(Has(warned.out, "The sums match.")) << warned.out;

    const Result refused = RunTool({"write", damagedSfl_, "--simulate", "--strict", "--json", "-"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(Has(refused.err, "--strict refuses")) << refused.err;
    EXPECT_FALSE(Has(refused.err + refused.out, "Now writing")) << refused.err;
    const std::optional<Json> json = Json::Parse(refused.out);
    ASSERT_TRUE(json) << refused.out;
    EXPECT_TRUE(Has((*json)["error"].text, "--strict refuses"));
    EXPECT_TRUE((*json)["radios"].items.empty());

    const Result clean = RunTool({"write", clean_, "--simulate", "--strict"});
    EXPECT_EQ(clean.code, 0) << clean.err;
    EXPECT_EQ(clean.err, "");
}

}  // namespace
}  // namespace ktrb::cli
