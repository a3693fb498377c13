/*
 * Formats the file list's dates and times in the user's locale with the Windows date and time
 * formatting functions, converting each wide result to ANSI.
 */
#include "shell/win32/LocaleDates.h"

#include <windows.h>

#include "shell/win32/WideText.h"

namespace ktrb {

namespace {

SYSTEMTIME SystemTime(const DosDateTime& t)
{
    // Day of week and milliseconds stay zero.
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(t.year);
    time.wMonth = static_cast<WORD>(t.month);
    time.wDay = static_cast<WORD>(t.day);
    time.wHour = static_cast<WORD>(t.hour);
    time.wMinute = static_cast<WORD>(t.minute);
    time.wSecond = static_cast<WORD>(t.second);
    return time;
}

std::string Text(const wchar_t* buffer, int length)
{
    // The length counts the terminating null, so 9 gives 8 characters; 0 (failure) or 1 gives an
    // empty text.
    return length > 1 ? AnsiFromWide(std::wstring(buffer, static_cast<std::size_t>(length - 1))) : std::string{};
}

}  // namespace

DateTextFormat LocaleDateTextFormat()
{
    return DateTextFormat{
        [](const DosDateTime& t) {
            const SYSTEMTIME time = SystemTime(t);
            wchar_t buffer[128];
            return Text(buffer, GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, buffer, 128));
        },
        [](const DosDateTime& t) {
            const SYSTEMTIME time = SystemTime(t);
            wchar_t buffer[128];
            return Text(buffer, GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, buffer, 128));
        },
    };
}

}  // namespace ktrb
