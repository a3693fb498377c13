#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "image/ImageError.h"
#include "state/ProgramState.h"

namespace ktrb {

constexpr std::size_t kImageSize = 0x80000;  // 512 KiB, one byte per chip address

// One byte per chip address 0x00000..0x7FFFF; 0xFF where no record writes.
using MemoryImage = std::array<std::uint8_t, kImageSize>;

// The image of a file with its last data record, from which the transfer
// takes its last block number.
struct ImageFile {
    std::unique_ptr<MemoryImage> image;
    std::uint32_t lastRecordAddress = 0;
    std::int32_t lastRecordLength = 0;

    std::int32_t LastBlockNumber() const;  // (address + length - 1) / 128, truncated toward zero
};

// Reads a firmware file, plain or enciphered, into a fresh image. Advances
// state.KeyIndex by one per deciphered character; the caller sets it to 0
// first. Throws ImageError.
ImageFile ReadImageFile(const std::string& fileName, ProgramState& state);
// The same from bytes already in memory; fileName only names them in errors.
ImageFile ReadImageText(std::string_view text, const std::string& fileName, ProgramState& state);

std::uint32_t SumImage(const MemoryImage& image);
// A sum as eight upper-case hex digits: "0556D4C7".
std::string SumHex(std::uint32_t sum);

// "     [CHECK SUM]    %8.8X" for state.SelectedFile. Throws ImageError.
std::string ComputeImageSum(ProgramState& state);
std::string SumLine(std::uint32_t sum);

}  // namespace ktrb
