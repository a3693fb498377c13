/*
 * Converts between byte strings and wide strings with the Windows code-page functions, each in two
 * passes: one that asks for the length, then one that fills a buffer of that size.
 * WideFromUtf8OrAnsi tries strict UTF-8 first and falls back to the ANSI code page.
 */
#include "shell/win32/WideText.h"

#include <windows.h>

namespace ktrb {

namespace {

// Empty when the bytes are not valid in the code page and `strict` is set.
std::wstring Widen(const std::string& text, UINT codePage, DWORD flags)
{
    if (text.empty()) return {};
    // The explicit size converts embedded nulls too and adds no terminator.
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    // A length of zero means failure; with MB_ERR_INVALID_CHARS, bytes that are not valid UTF-8
    // fail the same way.
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

}  // namespace

std::wstring WideFromAnsi(const std::string& text) { return Widen(text, CP_ACP, 0); }

std::wstring WideFromUtf8OrAnsi(const std::string& text)
{
    std::wstring wide = Widen(text, CP_UTF8, MB_ERR_INVALID_CHARS);
    // An empty result from non-empty text marks invalid UTF-8, so the bytes are read in the ANSI
    // code page instead.
    return (wide.empty() && !text.empty()) ? WideFromAnsi(text) : wide;
}

std::string AnsiFromWide(const std::wstring& text)
{
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // Characters the ANSI code page lacks are replaced by its default character, not rejected.
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

}  // namespace ktrb
