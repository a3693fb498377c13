#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ktrb {

// A fault in a firmware file that the reader lets pass: the reader lays the
// data into the image whatever the records' checksums say, so a damaged
// download gives the same sum on both sides of a write. The check reads the
// file by the same line rules and in the same form (plain or enciphered),
// and looks at what the reader does not.
struct FileFinding {
    enum class Kind {
        Checksum,         // a record's checksum is not the one its bytes give
        BadRecord,        // a record that is no S-record (a field that is no hex number, cut off)
        RecordCount,      // an S5/S6 count that is not the number of data records before it
        NoEndRecord,      // no S7, S8 or S9 record
        SecondEndRecord,  // another end record after the first
        OutsideImage,     // data beyond 0x7FFFF, the end of the 512 KiB image
        WrittenTwice,     // an address that an earlier record wrote with other data
    };

    Kind kind = Kind::Checksum;
    long line = 0;      // 1-based; 0 when the finding concerns the whole file
    std::string text;   // in words, without the file and line
    int found = -1;     // Checksum: the checksum in the record; -1 otherwise
    int expected = -1;  // Checksum: the one its bytes give; -1 otherwise
};

// "checksum", "bad_record", "record_count", "no_end_record",
// "second_end_record", "outside_image", "written_twice".
const char* FindingKindName(FileFinding::Kind kind);

// The findings of a firmware file, in line order (the file's own, such as a
// missing end record, last). Throws ImageError when the file cannot be read
// or is no firmware file (it ends before an S0 record).
std::vector<FileFinding> CheckImageFile(const std::string& fileName);
// The same for a text in memory; fileName only names it in errors.
std::vector<FileFinding> CheckImageText(std::string_view text, const std::string& fileName);

}  // namespace ktrb
