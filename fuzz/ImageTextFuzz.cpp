// Any bytes as a firmware file read from memory: the reader either builds an
// image or throws ImageError; it never reads or writes outside the image and
// leaves the key position in range.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "ImagePool.h"
#include "image/Decipher.h"
#include "image/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ktrb::ProgramState state;
    try {
        const ktrb::ImageFile file = ktrb::ReadImageText(text, "fuzz.mot", state);
        KTRB_FUZZ_CHECK(file.image != nullptr);
        KTRB_FUZZ_CHECK(ktrb::SumImage(*file.image) <= 0x07F80000u);
        // Exercised for the sanitizers: the block number arithmetic on any record.
        static_cast<void>(file.LastBlockNumber());
    } catch (const ktrb::ImageError& error) {
        KTRB_FUZZ_CHECK(error.Line() >= 0);
    }
    KTRB_FUZZ_CHECK(state.KeyIndex >= 0 && state.KeyIndex < ktrb::kDecipherKeyLength);
    return 0;
}
