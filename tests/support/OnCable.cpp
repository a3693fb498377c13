// The test program's line: a cable in memory.
#include "support/TestLine.h"

namespace ktrb::test {

std::unique_ptr<TestLine> MakeTestLine() { return std::make_unique<CableLine>(); }

}  // namespace ktrb::test
