// The test program's line: a cable in memory, in virtual time.
#include "support/CableLine.h"

namespace ktrb::test {

std::unique_ptr<TestLine> MakeTestLine() { return std::make_unique<CableLine>(); }

}  // namespace ktrb::test
