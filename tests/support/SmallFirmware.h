#pragma once

#include <string>
#include <vector>

namespace ktrb::test {

// A plain firmware file: the header lines, an S0 line, one data byte 0x00 at address 0.
inline std::string SmallFirmware(const std::vector<std::string>& header)
{
    std::string text;
    for (const std::string& line : header) text += line + "\r\n";
    return text + "S00600004844521B\r\nS104000000FB\r\nS9030000FC\r\n";
}
// The sum of that image: all 0xFF but one byte 0x00.
inline constexpr const char* kSmallFirmwareSumLine = "     [CHECK SUM]    07F7FF01";

}  // namespace ktrb::test
