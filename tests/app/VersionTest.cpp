// The version lookup over a version block: the product's own table and
// tables that lack the translation entry, a key, or the whole block.
#include <gtest/gtest.h>

#include <string>

#include "app/U_About.h"

namespace ktrb {
namespace {

using namespace std::string_literals;

// The one-argument form reads the product's own table; each result keeps its trailing NUL, so
// "KTRB583", seven characters, comes back with size 8.
TEST(GetVersionString, ProductNameAndVersionEndInTheirNul)
{
    EXPECT_EQ(GetVersionString(kVersionProductName), "KTRB583\0"s);
    EXPECT_EQ(GetVersionString(kVersionProductVersion), "0.01\0"s);
    EXPECT_EQ(GetVersionString(kVersionProductName).size(), 8u);
}

TEST(GetVersionString, WhatFindsNothingReturnsTheCallersText)
{
    // Two sources: the product's table, and a table built with no version block at all.
    const EmbeddedVersionSource product(ProductVersionTable("KTRB583", "0.01"));
    const EmbeddedVersionSource noBlock(VersionTable{false, {}, {}});
    struct Case {
        const char* what;
        const VersionSource& source;
        std::uint8_t index;
    };
    // Indexes 0 and 11 name keys the product table lacks, while 12 and 255 fall past the table;
    // each case must return the fallback text when one is given and an empty string otherwise.
    const Case cases[] = {
        {"a key the table lacks (Comments)", product, 0},
        {"a key the table lacks (SpecialBuild)", product, 11},
        {"an index outside the table", product, 12},
        {"an index far outside the table", product, 255},
        {"no version block, product name", noBlock, kVersionProductName},
        {"no version block, version", noBlock, kVersionProductVersion},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetVersionString(c.index, c.source, "as it came"), "as it came") << c.what;
        EXPECT_EQ(GetVersionString(c.index, c.source), "") << c.what;
    }
}

TEST(GetVersionString, NoTranslationEntryRaisesWhateverTheIndex)
{
    // Only the translations are cleared, so the strings stay in place and the error comes from the
    // missing translation entry alone.
    VersionTable table = ProductVersionTable("KTRB583", "0.01");
    table.translations.clear();
    const EmbeddedVersionSource source(table);
    // Index 0 would otherwise fall back quietly; without a translation entry it raises like the
    // two keys that exist.
    for (std::uint8_t index : {std::uint8_t{0}, kVersionProductName, kVersionProductVersion}) {
        try {
            GetVersionString(index, source, "x");
            ADD_FAILURE() << "no error for index " << int(index);
        } catch (const VersionError& error) {
            EXPECT_STREQ(error.what(), "情報の取得に失敗しました");
        }
    }
}

TEST(GetVersionString, LooksInTheBlockOfTheFirstTranslationLanguageFirst)
{
    VersionTable table;
    table.translations = {0x04B00411u, 0x04E40409u};  // Japanese/Unicode first, then US English/1252
    // Blocks are keyed by the translation value's low half, then its high half, in hex: 0x04B00411
    // gives "041104B0".
    table.strings["041104B0"] = {{"ProductName", "first"}};
    table.strings["040904E4"] = {{"ProductName", "second"}, {"ProductVersion", "9.99"}};
    const EmbeddedVersionSource source(table);
    EXPECT_EQ(GetVersionString(kVersionProductName, source), "first\0"s);
    // The first block lacks the version: the second block is not consulted.
    EXPECT_EQ(GetVersionString(kVersionProductVersion, source, "kept"), "kept");
}

// A block whose reported length runs past the text's NUL.
class PaddedSource : public VersionSource {
public:
    // Only the two paths below get an answer; every other path yields nullopt, as a missing key
    // does.
    bool HasVersionBlock() const override { return true; }
    std::optional<std::string> QueryValue(const std::string& path) const override
    {
        if (path == "\\VarFileInfo\\Translation") return "\x09\x04\xE4\x04"s;
        if (path == "\\StringFileInfo\\040904E4\\ProductName") return "AB\0CD"s;
        return std::nullopt;
    }
};

TEST(GetVersionString, KeepsTheReportedLengthWithNulAfterTheText)
{
    // The value "AB\0CD" is five bytes long; the result keeps all five, but every byte after the
    // first NUL comes back as NUL.
    EXPECT_EQ(GetVersionString(kVersionProductName, PaddedSource()), "AB\0\0\0"s);
}

}  // namespace
}  // namespace ktrb
