/*
 * Reads version strings from a version block through the VersionSource interface, and supplies a
 * table-backed source that answers the same query paths. GetVersionString first asks for the
 * translation list and takes the language and code page of its first entry. It builds the block
 * name from them as two four-digit hex numbers, then asks for the key's value.
 * EmbeddedVersionSource answers both kinds of path from a VersionTable, in the byte layout the
 * query reports.
 */
#include "app/U_About.h"

#include <cstdio>

namespace ktrb {

namespace {

constexpr const char* kTranslationPath = "\\VarFileInfo\\Translation";
constexpr const char* kStringFileInfo = "\\StringFileInfo\\";
constexpr std::uint16_t kLanguageUsEnglish = 0x0409;  // the product's one string table ...
constexpr std::uint16_t kCodePageWestern = 0x04E4;    // ... in code page 1252

// Only the low 16 bits are printed, upper-case and zero-padded: 0x409 gives "0409".
std::string Hex4(std::uint32_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

}  // namespace

VersionError::VersionError() : std::runtime_error(kVersionErrorText) {}

std::optional<std::string> EmbeddedVersionSource::QueryValue(const std::string& path) const
{
    if (!table_.present) return std::nullopt;
    // Each translation entry becomes four bytes, low byte first, so a reader takes the language
    // from bytes 0-1 and the code page from bytes 2-3.
    if (path == kTranslationPath) {
        if (table_.translations.empty()) return std::nullopt;
        std::string bytes;
        for (std::uint32_t entry : table_.translations)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<char>((entry >> shift) & 0xFF));  // little-endian, as in the resource
        return bytes;
    }
    const std::string prefix = kStringFileInfo;
    // A string path is \StringFileInfo\<block>\<key>. The first backslash after the prefix splits
    // block from key, and a block or key not in the table yields nothing.
    if (!path.starts_with(prefix)) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    const auto slash = rest.find('\\');
    if (slash == std::string::npos) return std::nullopt;
    const auto block = table_.strings.find(rest.substr(0, slash));
    if (block == table_.strings.end()) return std::nullopt;
    const auto value = block->second.find(rest.substr(slash + 1));
    if (value == block->second.end()) return std::nullopt;
    return value->second + '\0';  // the reported length counts the terminating NUL
}

VersionTable ProductVersionTable(const std::string& productName, const std::string& productVersion)
{
    VersionTable table;
    // One entry, with the code page shifted into the high half; written out little-endian, its
    // bytes lead with the language, so the reader rebuilds the block name "040904E4".
    table.translations = {static_cast<std::uint32_t>(kCodePageWestern) << 16 | kLanguageUsEnglish};
    table.strings[Hex4(kLanguageUsEnglish) + Hex4(kCodePageWestern)] = {
        {"ProductName", productName},
        {"ProductVersion", productVersion},
    };
    return table;
}

std::string GetVersionString(std::uint8_t index, const VersionSource& source, std::string result)
{
    // An out-of-range index or a missing block returns the caller's default untouched before any
    // query, so neither case can throw.
    if (index >= VersionKeys.size() || !source.HasVersionBlock()) return result;

    const auto translation = source.QueryValue(kTranslationPath);
    // Fewer than four bytes cannot hold one language and code page pair; only the first entry is
    // read.
    if (!translation || translation->size() < 4) throw VersionError();
    const auto byteAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>((*translation)[i]));
    };
    const std::uint32_t language = byteAt(0) | byteAt(1) << 8;
    const std::uint32_t codePage = byteAt(2) | byteAt(3) << 8;

    const auto value = source.QueryValue(kStringFileInfo + Hex4(language) + Hex4(codePage) + "\\" + VersionKeys[index]);
    // A missing key or an empty value also leaves result unchanged.
    if (!value || value->empty()) return result;

    // Exactly as many characters as reported: the text up to its NUL, NUL after it.
    std::string text(value->size(), '\0');
    // Bytes after the first NUL stay NUL, so "Ab\0" yields "Ab\0" and "Ab\0x" yields "Ab\0\0"; the
    // size always equals the reported length.
    for (std::size_t i = 0; i < value->size() && (*value)[i] != '\0'; ++i) text[i] = (*value)[i];
    return text;
}

std::string GetVersionString(std::uint8_t index, std::string result)
{
    // The same lookup, run against the running executable's block.
    return GetVersionString(index, ProcessVersionSource(), std::move(result));
}

}  // namespace ktrb
