// The two forms of one firmware file must give the same result. The input is
// the plain text after "S0"; it is read once as a plain file ("S0" + input)
// and once enciphered ("VS" + every other byte shifted by the running key).
// Where the enciphered form cannot carry the text (a shifted byte is a line
// end or 0x1A, or a shifted record line begins "VS") only the safety
// properties are checked.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "ImagePool.h"
#include "image/Decipher.h"
#include "image/ImageFile.h"

namespace {

struct Outcome {
    std::optional<ktrb::ImageFile> file;
    long errorLine = -1;
    std::int32_t keyIndex = 0;
};

Outcome Read(std::string_view text)
{
    Outcome outcome;
    ktrb::ProgramState state;
    try {
        outcome.file = ktrb::ReadImageText(text, "fuzz.SFL", state);
    } catch (const ktrb::ImageError& error) {
        outcome.errorLine = error.Line();
    }
    outcome.keyIndex = state.KeyIndex;
    KTRB_FUZZ_CHECK(state.KeyIndex >= 0 && state.KeyIndex < ktrb::kDecipherKeyLength);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Carriage returns and 0x1A have their own line rules; keep the plain text free of them.
    std::string records(reinterpret_cast<const char*>(data), size);
    for (char& c : records) {
        if (c == '\r' || c == '\x1a') c = '.';
    }

    std::string enciphered = "VS";
    bool comparable = true;
    int key = 0;
    int enciphers = 0;
    std::size_t lineStart = enciphered.size();
    for (char c : records) {
        if (c == '\n') {
            enciphered += c;
            lineStart = enciphered.size();
            continue;
        }
        const auto shifted = static_cast<char>(static_cast<std::uint8_t>(c) + ktrb::DecipherKey[key]);
        key = (key + 1) % ktrb::kDecipherKeyLength;
        ++enciphers;
        if (shifted == '\n' || shifted == '\r' || shifted == '\x1a') comparable = false;
        enciphered += shifted;
        if (lineStart > 2 && enciphered.size() == lineStart + 2 && enciphered.compare(lineStart, 2, "VS") == 0) {
            comparable = false;
        }
    }

    const Outcome plain = Read("S0" + records);
    const Outcome cipher = Read(enciphered);
    KTRB_FUZZ_CHECK(plain.keyIndex == 0);
    if (!comparable) return 0;

    KTRB_FUZZ_CHECK(plain.file.has_value() == cipher.file.has_value());
    if (!plain.file) {
        KTRB_FUZZ_CHECK(plain.errorLine == cipher.errorLine);
        return 0;
    }
    // A read that ends without error has deciphered every byte but the line ends.
    KTRB_FUZZ_CHECK(cipher.keyIndex == enciphers % ktrb::kDecipherKeyLength);
    KTRB_FUZZ_CHECK(*plain.file->image == *cipher.file->image);
    KTRB_FUZZ_CHECK(plain.file->lastRecordAddress == cipher.file->lastRecordAddress);
    KTRB_FUZZ_CHECK(plain.file->lastRecordLength == cipher.file->lastRecordLength);
    return 0;
}
