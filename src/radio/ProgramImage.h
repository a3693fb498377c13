#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "image/ImageFile.h"
#include "radio/Exchanges.h"
#include "radio/WriteUi.h"

namespace ktrb {

constexpr std::uint8_t kCmdProgram = 0x50;        // first byte of a programming block and of the end block
constexpr std::uint32_t kBlockSize = 128;         // image bytes per programming block
constexpr std::int32_t kBlockCount = 4096;        // blocks in the 512 KiB image
constexpr std::size_t kProgramBlockLength = 134;  // command, 4 address bytes, 128 data bytes, sum byte
constexpr std::array<std::uint8_t, 6> kEndBlock{0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4};  // address 0xFFFFFFFF

using ProgramBlock = std::array<std::uint8_t, kProgramBlockLength>;

// The programming block for block number `block` of the image: 0x50, the
// block address b x 128 most significant byte first, the 128 image bytes
// there, and the sum byte that makes all 134 bytes add up to 0.
ProgramBlock BuildProgramBlock(const MemoryImage& image, std::int32_t block);

// The file's last block number, 0..4095; throws ImageError when the last
// data record lies outside the image.
std::int32_t CheckedLastBlockNumber(const ImageFile& file, const std::string& fileName);

// "CHECKSUM\r\n        %8.8X (PC)".
std::string FormatPcSum(std::uint32_t sum);

// Reads the selected file once more into a fresh image, records its sum in
// PcSumText, and sends blocks 0 to the last block number, each answered by
// 0x06, then the end block. 0 when all went through, 1 otherwise. An
// ImageError from the read is not caught here.
std::int32_t ProgramImage(Exchanges& exchanges, WriteUi& ui);

}  // namespace ktrb
