#pragma once

#include <cstdint>
#include <string>

namespace ktrb {

// How a generated sample firmware file looks.
struct SampleOptions {
    std::uint32_t seed = 0x583;  // the data depends on nothing else
    bool headerLines = true;     // free-text lines before the S0 record
    bool fullImage = false;      // records for all 512 KiB, no gaps
    int recordType = 2;          // 2 (S2, S8 end) or 3 (S3, S7 end)
    std::string name = "QP318_V0001";
};

// The plain form: CR LF line ends, S0 record with the name, 32-byte data
// records of deterministic pseudo-random bytes (a few hundred KiB with gaps
// left 0xFF, or the full image), correct checksums, an end record.
std::string MakePlainSample(const SampleOptions& options);

}  // namespace ktrb
