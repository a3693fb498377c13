// The POSIX serial driver on real ptys, with the test as the far end.

#include "serial/TCRsDrv.h"

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <future>
#include <memory>

#include "serial/posix/UucpLock.h"
#include "support/Environment.h"
#include "support/FakeSysfs.h"
#include "support/ScratchDir.h"
#include "support/posix/HoldingProcess.h"
#include "support/posix/PtyPeer.h"

namespace ktrb {
namespace {

using test::Bytes;
using test::DeadPid;
using test::HoldingProcess;
using test::Pattern;
using test::PtyPeer;
using test::TempDevRoot;

// Records the size of every chunk the driver hands to the port.
class ChunkTrace : public ByteTrace {
public:
    void OnSent(const std::uint8_t*, std::size_t count, std::uint32_t) override { sent.push_back(count); }
    void OnReceived(const std::uint8_t*, std::size_t count, std::uint32_t) override { received.push_back(count); }
    std::vector<std::size_t> sent;
    std::vector<std::size_t> received;
};

// Names parameterised cases by their label.
constexpr auto kLabelOf = [](const auto& param) { return std::string(param.param.label); };

// A pty behind COM33 (ttyUSB0) in a private device root, with private
// folders for lock files.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer_.LinkAs(root_.Node("ttyUSB0"));
        std::filesystem::create_directories(lockDir_);
        std::filesystem::create_directories(otherLockDir_);
    }

    // Opens COM33 with the given line settings, as the boot link does.
    std::unique_ptr<TCRsDrv> OpenPort(std::int32_t rate = 9600, std::int32_t stopBits = 0)
    {
        auto driver = std::make_unique<TCRsDrv>();
        driver->SetBaudRate(rate);
        driver->SetByteSize(8);
        driver->SetParity(0);
        driver->SetStopBits(stopBits);
        EXPECT_EQ(driver->Open("COM33"), 0) << driver->LastError << ": " << driver->SystemError;
        return driver;
    }

    // The UUCP lock file of the pty in the given folder.
    std::string LockPath(const std::filesystem::path& folder) const
    {
        return (folder / LockFileName(peer_.SlavePath())).string();
    }

    TempDevRoot root_;
    PtyPeer peer_;
    test::ScratchDir locks_;
    std::filesystem::path lockDir_ = locks_.Path() / "run-lock";
    std::filesystem::path otherLockDir_ = locks_.Path() / "var-lock";
    test::ScopedEnv lockEnv_{"KTRB583_LOCK_DIRS", lockDir_.string() + ":" + otherLockDir_.string()};
};

// --- Opening -----------------------------------------------------------------

struct BadName {
    const char* label;
    std::string name;
};
void PrintTo(const BadName& c, std::ostream* os) { *os << c.label; }

class OpenFailureTest : public DriverTest, public ::testing::WithParamInterface<BadName> {};

// Every name that reaches no port fails the same way and leaves a driver on
// which every operation fails without touching any descriptor.
TEST_P(OpenFailureTest, FailsWithPortOpenErrorAndInvalidHandle)
{
    std::string name = GetParam().name;
    if (name == "<regular file>") {
        name = root_.Node("plainfile");
        std::ofstream(name) << "not a tty";
    }
    TCRsDrv driver;
    EXPECT_EQ(driver.Open(name), 1);
    EXPECT_EQ(driver.LastError, "Port Open Error");
    EXPECT_FALSE(driver.SystemError.empty());
    EXPECT_EQ(driver.Handle, TCRsDrv::kInvalidHandle);
    EXPECT_EQ(driver.PortName, name);
    EXPECT_FALSE(driver.IsOpen());

    const std::uint8_t byte = 0x55;
    EXPECT_EQ(driver.Send(&byte, 1), 1);
    EXPECT_EQ(driver.LastError, "Invalid Handle Error");
    EXPECT_EQ(driver.InQueueCount(), -1);
    EXPECT_EQ(driver.LastError, "Invalid Handle Error");
    std::uint8_t buffer[4] = {};
    std::uint32_t readCount = 99;
    EXPECT_EQ(driver.Receive(4, buffer, readCount), 1);
    EXPECT_EQ(readCount, 0u);
    EXPECT_EQ(driver.LastError, "Invalid Handle Error");
}

INSTANTIATE_TEST_SUITE_P(Names, OpenFailureTest,
                         ::testing::Values(BadName{"NoNodeBehindNumber", "COM34"},  // ttyUSB1: nothing there
                                           BadName{"NumberZero", "COM0"}, BadName{"BeyondTheTable", "COM161"},
                                           BadName{"LeadingZero", "COM033"},
                                           BadName{"LongerThanElevenCharacters", "COM000000033"},
                                           BadName{"NotAComName", "ttyUSB0"}, BadName{"Empty", ""},
                                           BadName{"MissingAbsolutePath", "/nonexistent/ttyUSB0"},
                                           BadName{"NotATerminal", "<regular file>"}),
                         kLabelOf);

TEST_F(DriverTest, OpensAnAbsolutePathAsItStands)
{
    TCRsDrv driver;
    ASSERT_EQ(driver.Open(peer_.SlavePath()), 0) << driver.SystemError;
    EXPECT_TRUE(driver.LastError.empty());
    EXPECT_GE(driver.Handle, 0);
}

TEST_F(DriverTest, APortInUseDoesNotOpenUntilItsHolderClosesIt)
{
    auto holder = OpenPort();
    TCRsDrv second;
    EXPECT_EQ(second.Open("COM33"), 1);
    EXPECT_EQ(second.LastError, "Port Open Error");
    EXPECT_EQ(second.Handle, TCRsDrv::kInvalidHandle);

    holder->Close();  // releases the lock and the exclusive mode
    EXPECT_EQ(second.Open("COM33"), 0) << second.SystemError;
}

TEST_F(DriverTest, ADestroyedDriverReleasesItsPort)
{
    OpenPort().reset();
    TCRsDrv next;
    EXPECT_EQ(next.Open("COM33"), 0) << next.SystemError;
}

TEST_F(DriverTest, AFailedSettingReleasesThePortAgain)
{
    TCRsDrv driver;
    driver.SetBaudRate(12345);
    EXPECT_EQ(driver.Open("COM33"), 1);
    EXPECT_EQ(driver.LastError, "SetCommState Error");
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_EQ(driver.InQueueCount(), -1);

    TCRsDrv next;
    EXPECT_EQ(next.Open("COM33"), 0) << next.SystemError;
}

// --- Line settings -------------------------------------------------------------

struct LineCase {
    const char* label;
    std::int32_t rate;
    speed_t speed;
    std::int32_t parity;
    std::int32_t stopBits;
    bool twoStopBits;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class LineSettingsTest : public DriverTest, public ::testing::WithParamInterface<LineCase> {};

// The slave starts out cooked and with flow control on: the driver must set
// every flag itself, and the far end must see the fields' values. (A pty
// always reports 8 data bits without parity, so those two cannot be seen.)
TEST_P(LineSettingsTest, FarEndSeesTheFieldsAndARawLine)
{
    termios cooked = peer_.SlaveSettings();
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_iflag |= IXON | IXOFF | IXANY | ICRNL | ISTRIP;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_cflag |= CRTSCTS | CSTOPB;
    cooked.c_cflag &= ~(CLOCAL | CREAD);
    cooked.c_cc[VMIN] = 1;
    cooked.c_cc[VTIME] = 5;
    peer_.SetSlaveSettings(cooked);

    const LineCase& line = GetParam();
    TCRsDrv driver;
    driver.SetBaudRate(line.rate);
    driver.SetByteSize(8);
    driver.SetParity(line.parity);
    driver.SetStopBits(line.stopBits);
    ASSERT_EQ(driver.Open("COM33"), 0) << driver.LastError << ": " << driver.SystemError;

    const termios tio = peer_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&tio), line.speed);
    EXPECT_EQ(cfgetispeed(&tio), line.speed);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, line.twoStopBits);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(tio.c_cflag & CRTSCTS, tcflag_t{0});
    EXPECT_EQ(tio.c_iflag, tcflag_t{0});
    EXPECT_EQ(tio.c_oflag & OPOST, tcflag_t{0});
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t{0});
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);

    // A setter on an open driver waits for the next Open.
    driver.SetBaudRate(38400);
    const termios after = peer_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&after), line.speed);
}

INSTANTIATE_TEST_SUITE_P(Fields, LineSettingsTest,
                         ::testing::Values(LineCase{"Link9600OneStopBit", 9600, B9600, 0, 0, false},
                                           LineCase{"Probe4800TwoStopBits", 4800, B4800, 0, 2, true},
                                           LineCase{"OneAndAHalfIsTwo", 2400, B2400, 0, 1, true},
                                           LineCase{"OnlyLowBytesCount", 38400, B38400, 256, 258, true},
                                           LineCase{"OnlyLowBytesCountOneStopBit", 19200, B19200, 0, 512, false},
                                           LineCase{"EvenParityAccepted", 9600, B9600, 2, 0, false},
                                           LineCase{"MarkParityAccepted", 9600, B9600, 3, 0, false}),
                         kLabelOf);

struct RefusedCase {
    const char* label;
    std::int32_t rate;
    std::uint8_t byteSize;
    std::int32_t parity;
    std::int32_t stopBits;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class RefusedSettingsTest : public DriverTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSettingsTest, FailsWithSetCommStateError)
{
    const RefusedCase& c = GetParam();
    TCRsDrv driver;
    driver.SetBaudRate(c.rate);
    driver.SetByteSize(c.byteSize);
    driver.SetParity(c.parity);
    driver.SetStopBits(c.stopBits);
    EXPECT_EQ(driver.Open("COM33"), 1);
    EXPECT_EQ(driver.LastError, "SetCommState Error");
    EXPECT_FALSE(driver.SystemError.empty());
}

INSTANTIATE_TEST_SUITE_P(Fields, RefusedSettingsTest,
                         ::testing::Values(RefusedCase{"UnsupportedRate", 12345, 8, 0, 0},
                                           RefusedCase{"ZeroRate", 0, 8, 0, 0},
                                           RefusedCase{"NineDataBits", 9600, 9, 0, 0},
                                           RefusedCase{"ParityFive", 9600, 8, 5, 0},
                                           RefusedCase{"StopBitsThree", 9600, 8, 0, 3}),
                         kLabelOf);

// --- Sending -------------------------------------------------------------------

TEST_F(DriverTest, SendWritesLargeDataCompleteInChunksOf2048)
{
    auto driver = OpenPort();
    ChunkTrace trace;
    driver->Trace = &trace;
    const Bytes data = Pattern(5000, 7);
    auto arrived = std::async(std::launch::async, [this] { return peer_.Read(5000); });

    ASSERT_EQ(driver->Send(data.data(), static_cast<std::uint32_t>(data.size())), 0) << driver->LastError;
    EXPECT_TRUE(driver->LastError.empty());
    EXPECT_EQ(arrived.get(), data);
    EXPECT_EQ(trace.sent, (std::vector<std::size_t>{2048, 2048, 904}));
}

TEST_F(DriverTest, SendOfNothingWritesNothing)
{
    auto driver = OpenPort();
    const std::uint8_t byte = 0xAA;
    EXPECT_EQ(driver->Send(&byte, 0), 0);
    EXPECT_TRUE(driver->LastError.empty());
    EXPECT_TRUE(peer_.Read(1, std::chrono::milliseconds(50)).empty());
}

// --- Receiving -----------------------------------------------------------------

struct ReceiveCase {
    const char* label;
    std::size_t waiting;  // bytes the peer has sent
    std::uint32_t count;  // bytes asked for
    std::uint32_t expected;
};
void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.label; }

class ReceiveCountTest : public DriverTest, public ::testing::WithParamInterface<ReceiveCase> {};

// Receive hands over what is there, up to the count and at most 2048 bytes, and
// leaves the rest queued.
TEST_P(ReceiveCountTest, ReadsWhatWaitsUpToTheCountAndTheQueueSize)
{
    const ReceiveCase& c = GetParam();
    auto driver = OpenPort();
    const Bytes sent = Pattern(c.waiting, 1);
    if (!sent.empty()) {
        peer_.Deliver(sent);
    }
    ASSERT_EQ(driver->InQueueCount(), static_cast<std::int32_t>(c.waiting));

    Bytes buffer(std::max<std::size_t>(c.count, 1) + 16, 0xEE);
    std::uint32_t readCount = 12345;
    ASSERT_EQ(driver->Receive(c.count, buffer.data(), readCount), 0) << driver->LastError;
    EXPECT_EQ(readCount, c.expected);
    EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + c.expected, buffer.begin()));
    EXPECT_EQ(buffer[c.expected], 0xEE) << "wrote beyond what it read";
    EXPECT_EQ(driver->InQueueCount(), static_cast<std::int32_t>(c.waiting - c.expected));
}

INSTANTIATE_TEST_SUITE_P(Counts, ReceiveCountTest,
                         ::testing::Values(ReceiveCase{"NothingWaiting", 0, 5, 0},
                                           ReceiveCase{"FewerThanAsked", 3, 10, 3},
                                           ReceiveCase{"MoreThanAsked", 2, 1, 1},
                                           ReceiveCase{"CountZeroReadsNothing", 4, 0, 0},
                                           ReceiveCase{"NeverMoreThan2048", 2500, 3000, 2048}),
                         kLabelOf);

TEST_F(DriverTest, OpenDiscardsInputThatWaitedBeforeIt)
{
    peer_.MakeSlaveRaw();
    peer_.Deliver(Pattern(10));
    auto driver = OpenPort();
    EXPECT_EQ(driver->InQueueCount(), 0);
}

TEST_F(DriverTest, PurgeInputDiscardsWaitingInput)
{
    auto driver = OpenPort();
    peer_.Deliver(Pattern(10));
    driver->PurgeInput();
    EXPECT_EQ(driver->InQueueCount(), 0);
}

TEST_F(DriverTest, ReceivedBytesReachTheTrace)
{
    auto driver = OpenPort();
    ChunkTrace trace;
    driver->Trace = &trace;
    peer_.Deliver(Pattern(6));
    std::uint8_t buffer[16];
    std::uint32_t readCount = 0;
    ASSERT_EQ(driver->Receive(16, buffer, readCount), 0);
    EXPECT_EQ(trace.received, (std::vector<std::size_t>{6}));
}

TEST_F(DriverTest, WaitForInputTellsWhetherBytesArrived)
{
    auto driver = OpenPort();
    EXPECT_FALSE(driver->WaitForInput(1));
    auto later = std::async(std::launch::async, [this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        peer_.Write({0x06});
    });
    EXPECT_TRUE(driver->WaitForInput(5000));
    later.get();
    EXPECT_EQ(driver->InQueueCount(), 1);
}

// --- Ports that other programs hold ---------------------------------------------

// The line settings a far end sees, as one comparable text.
std::string LineSettings(const termios& tio)
{
    return std::to_string(tio.c_iflag) + " " + std::to_string(tio.c_oflag) + " " + std::to_string(tio.c_cflag) + " " +
           std::to_string(tio.c_lflag) + " " + std::to_string(cfgetospeed(&tio)) + " " +
           std::string(reinterpret_cast<const char*>(tio.c_cc), sizeof tio.c_cc);
}

std::string OpenSlave(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_NOCTTY) >= 0 ? path : std::string();
}

// A pty of the holder's own, master and slave, as a simulated radio or a
// bridge holds it; returns the slave's path.
std::string OwnPty()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return {};
    return OpenSlave(::ptsname(master));
}

// A terminal program on the port: the port is refused before anything on it
// changes, and the refusal names the program.
TEST_F(DriverTest, APortAnotherProgramHoldsIsRefusedAndKeepsItsSettings)
{
    termios cooked = peer_.SlaveSettings();
    cfsetispeed(&cooked, B2400);
    cfsetospeed(&cooked, B2400);
    cooked.c_lflag |= ICANON | ECHO;
    cooked.c_cflag |= CRTSCTS;
    peer_.SetSlaveSettings(cooked);
    const std::string before = LineSettings(peer_.SlaveSettings());
    {
        HoldingProcess minicom("minicom", [this] { return OpenSlave(peer_.SlavePath()); });
        TCRsDrv driver;
        driver.SetBaudRate(9600);
        driver.SetStopBits(0);
        EXPECT_EQ(driver.Open("COM33"), 1);
        EXPECT_EQ(driver.LastError, "Port Open Error");
        EXPECT_EQ(driver.SystemError, "in use by minicom (pid " + std::to_string(minicom.Pid()) + ")");
        EXPECT_EQ(driver.SystemErrorCode, EBUSY);
        EXPECT_EQ(driver.Handle, TCRsDrv::kInvalidHandle);
        EXPECT_EQ(LineSettings(peer_.SlaveSettings()), before);
        EXPECT_FALSE(std::filesystem::exists(LockPath(lockDir_)));
    }
    TCRsDrv after;
    EXPECT_EQ(after.Open("COM33"), 0) << after.SystemError;
}

// A process that holds the pty's master is the line's far end, even when it
// holds the slave as well (the simulated radio does); one that holds the
// master of another pty is not.
TEST_F(DriverTest, TheFarEndOfAPtyIsNoHolder)
{
    HoldingProcess radio("ktrb583-sim", OwnPty);
    ASSERT_FALSE(radio.Line().empty());
    ASSERT_EQ(::symlink(radio.Line().c_str(), root_.Node("ttyUSB1").c_str()), 0);
    TCRsDrv driver;
    EXPECT_EQ(driver.Open("COM34"), 0) << driver.SystemError;

    HoldingProcess tmux("tmux", [this] { return OwnPty().empty() ? std::string() : OpenSlave(peer_.SlavePath()); });
    TCRsDrv refused;
    EXPECT_EQ(refused.Open("COM33"), 1);
    EXPECT_EQ(refused.SystemError, "in use by tmux (pid " + std::to_string(tmux.Pid()) + ")");
}

// UUCP lock files, read through a procfs stand-in that shows the lock's
// live process (or hides it, as another user's is hidden). A lock whose
// process cannot be looked into keeps the port out, in either lock folder
// and in either form; one whose process is seen not to use the port (its pid
// was taken over by another program) is stale, as is one whose pid is dead
// or missing: it is replaced by ours, and the driver's Notice tells of a
// live pid's.
TEST_F(DriverTest, LockFilesWhoseProcessMayUseThePortKeepItOut)
{
    HoldingProcess cu("bash", [] { return std::string("running"); });
    const std::int32_t livePid = cu.Pid();
    std::string binaryPid(sizeof livePid, '\0');
    std::memcpy(binaryPid.data(), &livePid, sizeof livePid);
    char hdbPid[16];
    std::snprintf(hdbPid, sizeof hdbPid, "%10d\n", livePid);
    char deadPid[16];
    std::snprintf(deadPid, sizeof deadPid, "%10d\n", static_cast<int>(DeadPid()));
    enum class Seen { Hidden, Idle, UsesPort };  // what the stand-in shows of the live process
    struct Case {
        const char* label;
        std::filesystem::path folder;
        std::string content;
        Seen seen;
        const char* refusal;  // the start of SystemError; nullptr: the lock is replaced
        bool notice;
    };
    const std::string owner = "bash (pid " + std::to_string(livePid) + ")";
    const std::string locked = "locked by " + owner;
    const Case cases[] = {
        {"hidden process, HDB form", lockDir_, hdbPid, Seen::Hidden, "locked by pid", false},
        {"hidden process in the second folder", otherLockDir_, hdbPid, Seen::Hidden, "locked by pid", false},
        {"hidden process, binary form", lockDir_, binaryPid, Seen::Hidden, "locked by pid", false},
        {"hidden process without padding", lockDir_, std::to_string(livePid) + "\n", Seen::Hidden, "locked by pid",
         false},
        {"a process that uses the port", lockDir_, hdbPid, Seen::UsesPort, "in use by bash", false},
        {"a process that does not use the port", lockDir_, hdbPid, Seen::Idle, nullptr, true},
        {"... in the second folder", otherLockDir_, hdbPid, Seen::Idle, nullptr, true},
        {"dead pid", lockDir_, deadPid, Seen::Hidden, nullptr, false},
        {"no pid at all", lockDir_, "garbage\n", Seen::Hidden, nullptr, false},
        {"empty", lockDir_, "", Seen::Hidden, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::ScratchDir proc;
        test::ScopedEnv procRoot("KTRB583_PROC_ROOT", proc.Path().string());
        if (c.seen != Seen::Hidden) {
            const std::filesystem::path process = proc.Path() / std::to_string(livePid);
            std::filesystem::create_directories(process / "fd");
            std::ofstream(process / "comm") << "bash\n";
            if (c.seen == Seen::UsesPort) std::filesystem::create_symlink(peer_.SlavePath(), process / "fd" / "3");
        }
        const std::string lock = LockPath(c.folder);
        std::ofstream(lock, std::ios::binary) << c.content;
        TCRsDrv driver;
        const int result = driver.Open("COM33");
        if (c.refusal != nullptr) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(driver.LastError, "Port Open Error");
            EXPECT_EQ(driver.SystemError.rfind(c.refusal, 0), 0u) << driver.SystemError;
            if (c.seen == Seen::Hidden) {
                EXPECT_EQ(driver.SystemError, "locked by pid " + std::to_string(livePid) + ", lock file " + lock +
                                                  " (whether that process uses the port cannot be seen: another "
                                                  "user's?)");
            }
            std::ifstream in(lock, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content) << "a live lock was touched";
            std::filesystem::remove(lock);
        } else {
            EXPECT_EQ(result, 0) << driver.SystemError;
            char ours[16];
            std::snprintf(ours, sizeof ours, "%10d\n", static_cast<int>(::getpid()));
            std::ifstream in(LockPath(lockDir_), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ours) << "the stale lock was not replaced";
            if (c.folder != lockDir_) {
                EXPECT_FALSE(std::filesystem::exists(lock)) << "the stale lock was left";
            }
            EXPECT_EQ(driver.Notice,
                      c.notice ? "removed the stale lock file " + lock + ": " + owner + " does not use the port"
                               : std::string());
        }
    }

    // Four bytes of text are text, whatever the size of a native int: a
    // short pid such as init's is not misread as the binary form.
    test::ScratchDir proc;
    test::ScopedEnv procRoot("KTRB583_PROC_ROOT", proc.Path().string());
    const std::string lock = LockPath(lockDir_);
    std::ofstream(lock, std::ios::binary) << "  1\n";
    TCRsDrv driver;
    EXPECT_EQ(driver.Open("COM33"), 1);
    EXPECT_NE(driver.SystemError.find("pid 1, lock file " + lock), std::string::npos) << driver.SystemError;
}

// While the port is open our own lock file keeps out programs that honour
// them; it goes with Close, with the driver, and with a failed Open.
TEST_F(DriverTest, OurLockFileLivesAsLongAsThePortIsHeld)
{
    const std::string lock = LockPath(lockDir_);
    char ours[16];
    std::snprintf(ours, sizeof ours, "%10d\n", static_cast<int>(::getpid()));
    {
        auto driver = OpenPort();
        std::ifstream in(lock, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ours);
        struct stat info {};
        ASSERT_EQ(::stat(lock.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        EXPECT_FALSE(std::filesystem::exists(LockPath(otherLockDir_))) << "one lock file is enough";
        driver->Close();
        EXPECT_FALSE(std::filesystem::exists(lock));
    }
    OpenPort().reset();
    EXPECT_FALSE(std::filesystem::exists(lock));

    TCRsDrv refused;
    refused.SetBaudRate(12345);
    EXPECT_EQ(refused.Open("COM33"), 1);
    EXPECT_FALSE(std::filesystem::exists(lock));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(lockDir_), {}), 0) << "a temporary file was left";
}

// A lock folder that is missing or may not be written: the port opens
// without a lock file.
TEST_F(DriverTest, NoLockFolderIsNoFailure)
{
    test::ScopedEnv missing{"KTRB583_LOCK_DIRS", (locks_.Path() / "missing").string()};
    EXPECT_EQ(OpenPort()->LastError, "");
    test::ScopedEnv none{"KTRB583_LOCK_DIRS", ""};
    EXPECT_EQ(OpenPort()->LastError, "");
}

// --- A port that goes away -----------------------------------------------------

// The cable is pulled (the pty master closes): every poll must fail rather
// than report an empty queue for ever.
TEST_F(DriverTest, APulledCableIsAFailureNotAnEmptyQueue)
{
    auto driver = OpenPort();
    peer_.CloseMaster();

    std::uint8_t buffer[8];
    std::uint32_t readCount = 99;
    EXPECT_EQ(driver->Receive(8, buffer, readCount), 1);
    EXPECT_EQ(readCount, 0u);
    EXPECT_FALSE(driver->LastError.empty());
    EXPECT_EQ(driver->InQueueCount(), -1);
    EXPECT_TRUE(driver->WaitForInput(5000)) << "a dead port must not make a waiter sleep";

    const std::uint8_t byte = 0x55;
    EXPECT_EQ(driver->Send(&byte, 1), 1);
    EXPECT_EQ(driver->LastError.rfind("WriteFile Error [", 0), 0u) << driver->LastError;
    driver->Close();  // must not hang or throw on a dead port
}

}  // namespace
}  // namespace ktrb
