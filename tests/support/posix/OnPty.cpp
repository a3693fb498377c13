// The test program's line: a pseudo-terminal through the real driver.
#include "support/posix/PtyLine.h"

namespace ktrb::test {

std::unique_ptr<TestLine> MakeTestLine() { return std::make_unique<PtyLine>(); }

}  // namespace ktrb::test
