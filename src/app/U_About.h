#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ktrb {

// The keys of the version resource's string table. Callers pass an index
// into this table, so its order is fixed.
inline constexpr std::array<const char*, 12> VersionKeys = {
    "Comments",        "CompanyName",      "FileDescription", "FileVersion", "InternalName",   "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "PrivateBuild",    "ProductName", "ProductVersion", "SpecialBuild",
};
inline constexpr std::uint8_t kVersionProductName = 9;
inline constexpr std::uint8_t kVersionProductVersion = 10;

// Raised when the version block has no translation entry.
class VersionError : public std::runtime_error {
public:
    VersionError();
};
inline constexpr const char* kVersionErrorText = "情報の取得に失敗しました";

// An executable's version block, as the version query calls see it.
class VersionSource {
public:
    virtual ~VersionSource() = default;
    // False when the executable has no version block at all.
    virtual bool HasVersionBlock() const = 0;
    // The value under a query path ("\VarFileInfo\Translation",
    // "\StringFileInfo\040904E4\ProductName"), exactly as many bytes as the
    // query reports; nothing when it reports a length of 0. A text value ends
    // in its NUL, and anything after the text's own NUL is NUL as well.
    virtual std::optional<std::string> QueryValue(const std::string& path) const = 0;
};

// A version block held as a table: the build embeds one where the platform
// has no version resources, and tests make their own.
struct VersionTable {
    bool present = true;
    // Each entry: language in the low 16 bits, code page in the high 16 bits.
    std::vector<std::uint32_t> translations;
    // Block name ("040904E4") -> key -> value (without its NUL).
    std::map<std::string, std::map<std::string, std::string>> strings;
};

class EmbeddedVersionSource : public VersionSource {
public:
    explicit EmbeddedVersionSource(VersionTable table) : table_(std::move(table)) {}
    bool HasVersionBlock() const override { return table_.present; }
    std::optional<std::string> QueryValue(const std::string& path) const override;

private:
    VersionTable table_;
};

// The table of this product: ProductName and ProductVersion in the block
// "040904E4", whose translation entry lists that one pair.
VersionTable ProductVersionTable(const std::string& productName, const std::string& productVersion);

// The running executable's version block: the Windows version resource, or
// elsewhere the table that the build embeds.
const VersionSource& ProcessVersionSource();

// Looks up VersionKeys[index] in the block's first translation. The result
// is in-out: where the lookup yields nothing (no version block, no such key,
// an index outside the table) `result` comes back unchanged. A found text
// keeps the NUL at its end, which callers drop. Throws VersionError when the
// block has no translation entry.
std::string GetVersionString(std::uint8_t index, const VersionSource& source, std::string result = {});
std::string GetVersionString(std::uint8_t index, std::string result = {});

}  // namespace ktrb
