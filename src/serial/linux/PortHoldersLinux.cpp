// Finds who else holds a tty through /proc: every process's descriptors, the
// ptys' masters among them, and the flock table.
#include "serial/posix/PortHolders.h"

#include <dirent.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

#include "serial/linux/SystemRoots.h"

namespace ktrb {

namespace {

constexpr unsigned kPtmxMajor = 5;  // /dev/ptmx, the pty master multiplexer: 5:2
constexpr unsigned kPtmxMinor = 2;
constexpr unsigned kPtySlaveFirstMajor = 136;  // /dev/pts/N: majors 136 to 143, 256 slaves each
constexpr unsigned kPtySlaveMajors = 8;
constexpr unsigned kPtysPerMajor = 256;
constexpr std::string_view kTtyClass = "/tty";             // the end of a tty's sysfs subsystem link
constexpr std::string_view kTtyIndexField = "tty-index:";  // a ptmx descriptor's fdinfo names its pty

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

std::optional<long> Decimal(std::string_view text)
{
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The pty index of a pty slave's device number, or nothing for any other device.
std::optional<long> PtyIndex(dev_t device)
{
    const unsigned devMajor = major(device);
    if (devMajor < kPtySlaveFirstMajor || devMajor >= kPtySlaveFirstMajor + kPtySlaveMajors) {
        return std::nullopt;
    }
    return static_cast<long>((devMajor - kPtySlaveFirstMajor) * kPtysPerMajor + minor(device));
}

bool IsPtmx(dev_t device) { return major(device) == kPtmxMajor && minor(device) == kPtmxMinor; }

// The pty index a master descriptor serves, or nothing when the kernel does
// not tell (before Linux 4.x).
std::optional<long> MasterIndex(const std::string& fdinfoPath)
{
    std::ifstream in(fdinfoPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(kTtyIndexField)) {
            std::string_view value = std::string_view(line).substr(kTtyIndexField.size());
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
                value.remove_prefix(1);
            }
            return Decimal(value);
        }
    }
    return std::nullopt;
}

// Whether the device is a tty: a pty slave (devpts devices are not in
// sysfs), or a device of sysfs's tty class. Other devices (/dev/null) are
// held by everyone and never a serial port.
bool IsTty(dev_t device)
{
    if (PtyIndex(device)) {
        return true;
    }
    const std::string subsystem =
        SysfsRoot() + "/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/subsystem";
    char target[PATH_MAX] = {};
    const ssize_t length = ::readlink(subsystem.c_str(), target, sizeof target - 1);
    return length > 0 && std::string_view(target, static_cast<std::size_t>(length)).ends_with(kTtyClass);
}

enum class Relation { None, Holder, Peer };

// How one process relates to the device: through its descriptors.
Relation RelationOf(const std::string& processDir, dev_t device, std::optional<long> devicePty)
{
    const std::string fdDir = processDir + "/fd";
    DirPtr dir(::opendir(fdDir.c_str()));
    if (!dir) {
        return Relation::None;  // gone, or not ours to see
    }
    bool holds = false;
    bool peer = false;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string fdPath = fdDir + "/" + entry->d_name;
        // Sockets, pipes and anonymous inodes are no device: skip them
        // without a stat (their link text does not begin with a slash).
        char target[2] = {};
        if (::readlink(fdPath.c_str(), target, sizeof target) < 1 || target[0] != '/') {
            continue;
        }
        struct stat info {};
        if (::stat(fdPath.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
            continue;
        }
        if (info.st_rdev == device) {
            holds = true;
        } else if (devicePty && IsPtmx(info.st_rdev)) {
            const std::optional<long> index = MasterIndex(processDir + "/fdinfo/" + entry->d_name);
            // A kernel that does not name the pty: any master may be ours, and
            // a peer wrongly taken for a holder would stop the simulated radio.
            if (!index || *index == *devicePty) {
                peer = true;
            }
        }
    }
    if (!holds) {
        return Relation::None;
    }
    return peer ? Relation::Peer : Relation::Holder;
}

// A process holding a flock on the device node (the node's file system and
// inode, as /proc/locks gives them: "1: FLOCK ADVISORY WRITE 1234 00:05:123 0 EOF").
std::optional<pid_t> FlockHolder(const std::string& procRoot, const struct stat& node)
{
    std::ifstream in(procRoot + "/locks");
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long long>(node.st_ino));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, pid, where;
        if (!(fields >> id >> kind) || kind == "->") {
            continue;  // a waiter, not a holder
        }
        if (kind != "FLOCK" || !(fields >> mode >> access >> pid >> where) || where != wanted) {
            continue;
        }
        const std::optional<long> number = Decimal(pid);
        if (number && *number > 0 && *number != ::getpid()) {
            return static_cast<pid_t>(*number);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<PortHolder> FindPortHolder(const struct stat& device)
{
    if (!IsTty(device.st_rdev)) {
        return std::nullopt;
    }
    const std::string procRoot = ProcRoot();
    const std::optional<long> devicePty = PtyIndex(device.st_rdev);
    const pid_t self = ::getpid();
    DirPtr proc(::opendir(procRoot.c_str()));
    while (proc) {
        const dirent* entry = ::readdir(proc.get());
        if (entry == nullptr) {
            break;
        }
        const std::optional<long> pid = Decimal(entry->d_name);
        if (!pid || *pid == self) {
            continue;
        }
        const std::string processDir = procRoot + "/" + entry->d_name;
        if (RelationOf(processDir, device.st_rdev, devicePty) == Relation::Holder) {
            const auto holder = static_cast<pid_t>(*pid);
            return PortHolder{holder, ProcessName(holder)};
        }
    }
    if (const std::optional<pid_t> locker = FlockHolder(procRoot, device)) {
        return PortHolder{*locker, ProcessName(*locker)};
    }
    return std::nullopt;
}

std::optional<bool> ProcessUsesDevice(pid_t pid, const struct stat& device)
{
    const std::string fdDir = ProcRoot() + "/" + std::to_string(pid) + "/fd";
    DirPtr dir(::opendir(fdDir.c_str()));
    if (!dir) {
        return std::nullopt;  // not ours to see, or gone
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        struct stat info {};
        if (entry->d_name[0] == '.' || ::stat((fdDir + "/" + entry->d_name).c_str(), &info) != 0) {
            continue;
        }
        const bool same = S_ISCHR(device.st_mode) ? S_ISCHR(info.st_mode) && info.st_rdev == device.st_rdev
                                                  : info.st_dev == device.st_dev && info.st_ino == device.st_ino;
        if (same) {
            return true;
        }
    }
    return false;
}

std::string ProcessName(pid_t pid)
{
    std::ifstream in(ProcRoot() + "/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace ktrb
