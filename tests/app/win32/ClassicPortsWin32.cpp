// Windows probes COM1 to COM10 whatever the machine has.
#include "app/ClassicPorts.h"

namespace ktrb::apptest {

ClassicPorts::ClassicPorts(const std::filesystem::path&) {}

ClassicPorts::~ClassicPorts() = default;

}  // namespace ktrb::apptest
