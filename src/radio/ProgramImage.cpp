/*
 * Builds 134-byte programming blocks from a memory image and sends them to the radio one by one,
 * each waiting for a one-byte 0x06 acknowledge, then sends the end block. ProgramImage reads the
 * selected file again, checks that its last block lies within the image, stores the PC sum in the
 * state and drives the progress bar. Exchanges keeps the counts of blocks sent and acknowledged as
 * the loop advances. A cancel, a stop, a failed send or a wrong reply ends the transfer with 1.
 */
#include "radio/ProgramImage.h"

#include <cstdio>

namespace ktrb {

ProgramBlock BuildProgramBlock(const MemoryImage& image, std::int32_t block)
{
    ProgramBlock bytes{};
    // Block numbers step by 128 bytes: block 3 gives address 0x180, so bytes 1 to 4 are 00 00 01
    // 80.
    const std::uint32_t address = static_cast<std::uint32_t>(block) * kBlockSize;
    bytes[0] = kCmdProgram;
    bytes[1] = static_cast<std::uint8_t>(address >> 24);
    bytes[2] = static_cast<std::uint8_t>(address >> 16);
    bytes[3] = static_cast<std::uint8_t>(address >> 8);
    bytes[4] = static_cast<std::uint8_t>(address);
    for (std::uint32_t i = 0; i < kBlockSize; ++i) bytes[5 + i] = image[address + i];
    std::uint8_t sum = 0;
    // Sums every byte but the last, modulo 256; storing the negation makes all 134 bytes add to 0.
    // For example, a partial sum of 0x37 gives 0xC9, and 0x37 + 0xC9 = 0x100.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    bytes.back() = static_cast<std::uint8_t>(-sum);
    return bytes;
}

std::int32_t CheckedLastBlockNumber(const ImageFile& file, const std::string& fileName)
{
    const std::int32_t lastBlock = file.LastBlockNumber();
    // Valid block numbers are 0 to kBlockCount - 1 (4095); a negative number is rejected as well.
    if (lastBlock < 0 || lastBlock >= kBlockCount) {
        // A data record without data bytes may name any address; its block
        // would lie outside the image, and no block may be read from there.
        char text[96];
        std::snprintf(text, sizeof text, "the last data record (address 0x%X) lies outside the 512 KiB image",
                      static_cast<unsigned>(file.lastRecordAddress));
        throw ImageError(fileName, 0, text);
    }
    return lastBlock;
}

std::string FormatPcSum(std::uint32_t sum) { return "CHECKSUM\r\n        " + SumHex(sum) + " (PC)"; }

std::int32_t ProgramImage(Exchanges& exchanges, WriteUi& ui)
{
    exchanges.ClearNote();
    exchanges.SetBlocksSent(0);
    exchanges.SetBlocksAcknowledged(0);
    ProgramState& state = exchanges.State();
    ui.PrepareProgressBar();
    const ImageFile file = ReadImageFile(state.SelectedFile, state);
    const std::int32_t lastBlock = CheckedLastBlockNumber(file, state.SelectedFile);
    ui.SetProgressMaximum(lastBlock);
    state.PcSumText = FormatPcSum(SumImage(*file.image));
    state.StopFlag = false;

    // The bound is inclusive, so a lastBlock of 0 still sends one block.
    for (std::int32_t block = 0; block <= lastBlock; ++block) {
        const ProgramBlock bytes = BuildProgramBlock(*file.image, block);
        const std::string name = "block " + std::to_string(block);
        if (exchanges.Cancelled()) {
            exchanges.SetNote("cancelled before sending " + name);
            return 1;
        }
        exchanges.SetBlocksSent(block + 1);  // counted before the send: a failed send may have sent part
        if (exchanges.Send(bytes, name) != 0) return 1;
        // The maximum was set to lastBlock, so the bar fills when the last block is sent.
        ui.SetProgressPosition(block);
        if (exchanges.StopRequested()) {
            exchanges.SetNote("stopped after sending " + name);
            return 1;
        }
        std::uint8_t reply = 0;
        const std::int32_t result = exchanges.Wait(&reply, kReplyOneByte, "acknowledge of " + name);
        if (exchanges.Stopped(result) || result != BootLink::kReplyOk) return 1;
        if (reply != kAck) {
            exchanges.SetNote("the radio answered " + name + " with " + HexByte(reply) + " instead of 0x06");
            return 1;
        }
        // Counted only after the 0x06, so this count never exceeds the blocks sent.
        exchanges.SetBlocksAcknowledged(block + 1);
    }

    if (exchanges.Cancelled()) {
        exchanges.SetNote("cancelled before sending the end block");
        return 1;
    }
    // Reached only when every block was acknowledged.
    if (exchanges.Send(kEndBlock, "the end block") != 0) return 1;
    std::uint8_t reply = 0;
    const std::int32_t result = exchanges.Wait(&reply, kReplyOneByte, "acknowledge of the end block");
    if (exchanges.Stopped(result) || result != BootLink::kReplyOk) return 1;
    if (reply != kAck) {
        exchanges.SetNote("the radio answered the end block with " + HexByte(reply) + " instead of 0x06");
        return 1;
    }
    return 0;
}

}  // namespace ktrb
