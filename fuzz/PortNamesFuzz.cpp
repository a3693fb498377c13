// The names that port discovery and the port map take apart: device node
// names from sysfs ("ttyUSB0"), port names ("COM33") and device paths. Every
// name accepted maps back to itself, and every number stays in the table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "serial/PortMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);

    if (const std::optional<std::int32_t> number = ktrb::PortNumberOfNode(name)) {
        KTRB_FUZZ_CHECK(*number >= ktrb::kFirstPortNumber && *number <= ktrb::kLastPortNumber);
        KTRB_FUZZ_CHECK(ktrb::PortNodeName(*number) == std::string(name));
    }
    if (const std::optional<std::int32_t> number = ktrb::ComNameNumber(name)) {
        KTRB_FUZZ_CHECK(*number >= 1);
        KTRB_FUZZ_CHECK("COM" + std::to_string(*number) == name);
        const std::optional<std::string> path = ktrb::ResolvePortName(name);
        KTRB_FUZZ_CHECK(path.has_value() == (*number <= ktrb::kLastPortNumber));
        if (path) KTRB_FUZZ_CHECK(ktrb::PortNumberOfDevicePath(*path) == number);
    }
    if (const std::optional<std::int32_t> number = ktrb::PortNumberOfDevicePath(name)) {
        KTRB_FUZZ_CHECK(ktrb::PortDevicePath(*number) == std::string(name));
    }
    return 0;
}
