#pragma once

#include <string>

namespace ktrb {

// The presenter's texts are 8-bit in the ANSI code page (file names, file
// lines); the program's own texts and the message boxes' are UTF-8. The W
// functions want UTF-16.
std::wstring WideFromAnsi(const std::string& text);
// UTF-8 where the bytes are valid UTF-8, else the ANSI code page: a box's
// message may carry a file name in the ANSI code page.
std::wstring WideFromUtf8OrAnsi(const std::string& text);
// Back to the ANSI code page; characters it lacks become '?'.
std::string AnsiFromWide(const std::wstring& text);

}  // namespace ktrb
