// DecipherLine on any line from any key position: same length, "VS" becomes
// "S0" without a key byte, the key position advances by one per deciphered
// byte, and enciphering the output again gives back the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "image/Decipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const int start = data[0] % ktrb::kDecipherKeyLength;
    const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);

    ktrb::ProgramState state;
    state.KeyIndex = start;
    const std::string out = ktrb::DecipherLine(line, state);

    KTRB_FUZZ_CHECK(out.size() == line.size());
    const bool prefixed = line.substr(0, 2) == "VS";
    const std::size_t first = prefixed ? 2 : 0;
    if (prefixed) KTRB_FUZZ_CHECK(out.compare(0, 2, "S0") == 0);
    const auto used = static_cast<int>((line.size() - first) % ktrb::kDecipherKeyLength);
    KTRB_FUZZ_CHECK(state.KeyIndex == (start + used) % ktrb::kDecipherKeyLength);

    int key = start;
    for (std::size_t i = first; i < line.size(); ++i) {
        const auto back = static_cast<std::uint8_t>(static_cast<std::uint8_t>(out[i]) + ktrb::DecipherKey[key]);
        KTRB_FUZZ_CHECK(back == static_cast<std::uint8_t>(line[i]));
        key = (key + 1) % ktrb::kDecipherKeyLength;
    }
    return 0;
}
