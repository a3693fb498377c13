// The latency timer of a USB serial adapter from sysfs: usb-serial drivers
// that have one (ftdi_sio) show it as latency_timer on the port device, the
// tty's device in class/tty (and the same device in bus/usb-serial).
#include "serial/AdapterLatency.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "serial/PortMap.h"
#include "serial/StrToInt.h"
#include "serial/linux/SystemRoots.h"

namespace ktrb {

namespace fs = std::filesystem;

const int kToleratedAdapterLatencyMs = kLowAdapterLatencyMs;

namespace {

constexpr const char* kLatencyAttribute = "latency_timer";

// The tty node names a port may have: "COMn" through the port map; a
// device path by its own name and by the name of what it links to
// (/dev/serial/by-id/... leads to ttyUSB0).
std::vector<std::string> TtyNames(const std::string& port)
{
    if (const std::optional<std::int32_t> number = ComNameNumber(port)) {
        const std::optional<std::string> node = PortNodeName(*number);
        return node ? std::vector<std::string>{*node} : std::vector<std::string>{};
    }
    if (port.empty() || port.front() != '/') {
        return {};
    }
    std::vector<std::string> names{fs::path(port).filename().string()};
    std::error_code error;
    const fs::path target = fs::canonical(port, error);
    if (!error && target.filename() != names.front()) {
        names.push_back(target.filename().string());
    }
    return names;
}

// The first latency_timer attribute of the port's tty that exists.
std::optional<fs::path> LatencyFile(const std::string& port)
{
    const fs::path root = SysfsRoot();
    for (const std::string& name : TtyNames(port)) {
        for (const fs::path& file : {root / "class" / "tty" / name / "device" / kLatencyAttribute,
                                     root / "bus" / "usb-serial" / "devices" / name / kLatencyAttribute}) {
            std::error_code error;
            if (fs::is_regular_file(file, error)) {
                return file;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> ReadAdapterLatency(const std::string& port)
{
    const std::optional<fs::path> file = LatencyFile(port);
    if (!file) {
        return std::nullopt;
    }
    std::ifstream in(*file);
    std::string text;
    if (!std::getline(in, text)) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> value = StrToInt(text);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return *value;
}

LatencyChange SetAdapterLatency(const std::string& port, int milliseconds)
{
    const std::optional<fs::path> file = LatencyFile(port);
    if (!file) {
        return {LatencyChange::Outcome::NoTimer, {}};
    }
    const int fd = ::open(file->c_str(), O_WRONLY | O_CLOEXEC);
    int code = fd < 0 ? errno : 0;
    if (fd >= 0) {
        const std::string text = std::to_string(milliseconds) + "\n";
        errno = 0;
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            code = errno != 0 ? errno : EIO;
        }
        ::close(fd);
    }
    if (code == 0) {
        return {LatencyChange::Outcome::Done, {}};
    }
    const bool notAllowed = code == EACCES || code == EPERM || code == EROFS;
    return {notAllowed ? LatencyChange::Outcome::NotAllowed : LatencyChange::Outcome::Failed,
            file->string() + ": " + std::strerror(code)};
}

}  // namespace ktrb
