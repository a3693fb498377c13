#pragma once

#include <string>
#include <string_view>

namespace ktrb {

// The two forms of a firmware file as whole texts. Each line keeps its line
// end ("\n" or "\r\n"; lone CRs are dropped as the reader drops them), and
// whatever stands from a 0x1A on is passed through unread, so that
// DecipherFileText(EncipherFileText(x)) == x for every plain file x that the
// reader reads without dropping a CR.

// The deciphered text: header lines as they are, then the S0 line and every
// later line deciphered from key position 0, when the header ends in a line
// that begins "VS". A plain file comes back unchanged.
std::string DecipherFileText(std::string_view text);

// The enciphered form of a plain file: header lines as they are, the S0 record
// as "VS" and the enciphered rest, every later line enciphered, the key
// running on from position 0. Throws ImageError naming the line when there is
// no enciphered form that reads back the same: the file is enciphered already,
// a header line holds "S0" before the S0 record, there is no S0 record, or an
// enciphered line would carry LF, CR or 0x1A, or begin "VS".
std::string EncipherFileText(std::string_view text, const std::string& fileName);

}  // namespace ktrb
