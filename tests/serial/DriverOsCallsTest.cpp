// What the POSIX driver asks of the OS, as a USB serial adapter would get it:
// recorded by the OS call recorder, which a pty cannot show (it takes any
// byte size and parity and refuses the modem-line calls).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <ostream>

#include "serial/OsCallRecorder.h"
#include "serial/TCRsDrv.h"
#include "support/posix/PtyPeer.h"

namespace ktrb {
namespace {

using oscalls::Call;
using oscalls::Event;
using ::testing::ElementsAre;

constexpr int kBothLines = TIOCM_DTR | TIOCM_RTS;
constexpr tcflag_t kParityBits = PARENB | PARODD | CMSPAR;

// One documented way of opening: the setters' values and what the line must get.
struct OpenCase {
    const char* label;
    std::int32_t rate;
    std::uint8_t byteSize;
    std::int32_t parity;
    std::int32_t stopBits;
    speed_t speed;      // the exact rate
    tcflag_t size;      // CS5 to CS8
    tcflag_t parityOn;  // the parity bits of c_cflag
    bool twoStopBits;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.label; }

// A pty behind COM33 (ttyUSB0), as a USB adapter would be.
class OnTtyUsb0 : public ::testing::Test {
protected:
    void SetUp() override { peer_.LinkAs(root_.Node("ttyUSB0")); }

    // The calls of one kind, in order.
    static std::vector<Event> Only(const std::vector<Event>& events, std::initializer_list<Call> calls)
    {
        std::vector<Event> chosen;
        std::copy_if(events.begin(), events.end(), std::back_inserter(chosen),
                     [&calls](const Event& e) { return std::find(calls.begin(), calls.end(), e.call) != calls.end(); });
        return chosen;
    }

    // The descriptor the serial flags were asked on since the last Reset, or -1.
    static int SerialFlagsFd()
    {
        constexpr int kFdLimit = 1024;
        for (int fd = 0; fd < kFdLimit; ++fd) {
            if (!Only(oscalls::CallsOn(fd), {Call::GetSerial}).empty()) return fd;
        }
        return -1;
    }

    test::TempDevRoot root_;
    test::PtyPeer peer_;
};

class DriverOsCalls : public OnTtyUsb0, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(DriverOsCalls, TheLineGetsExactlyTheDocumentedSettingsAndModemLines)
{
    const OpenCase& c = GetParam();
    TCRsDrv driver;
    driver.SetBaudRate(c.rate);
    driver.SetByteSize(c.byteSize);
    driver.SetParity(c.parity);
    driver.SetStopBits(c.stopBits);
    oscalls::Reset();
    ASSERT_EQ(driver.Open("COM33"), 0) << driver.LastError << ": " << driver.SystemError;
    ASSERT_TRUE(oscalls::Active()) << "the recorder does not stand in front of the C library";
    const int fd = static_cast<int>(driver.Handle);
    const std::vector<Event> opening = oscalls::CallsOn(fd);

    // Open: the purge, then the settings; the last settings are the line's.
    const auto purge = std::find_if(opening.begin(), opening.end(),
                                    [](const Event& e) { return e.call == Call::Flush && e.arg == TCIOFLUSH; });
    ASSERT_NE(purge, opening.end()) << "no purge of both queues";
    const std::vector<Event> settings = Only(opening, {Call::SetAttr});
    ASSERT_FALSE(settings.empty());
    EXPECT_LT(purge - opening.begin(),
              std::find_if(opening.begin(), opening.end(), [](const Event& e) { return e.call == Call::SetAttr; }) -
                  opening.begin())
        << "the purge comes before the settings";
    const termios& line = settings.back().settings;
    EXPECT_EQ(line.c_cflag & CSIZE, c.size);
    EXPECT_EQ(line.c_cflag & kParityBits, c.parityOn);
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ(line.c_cflag & CRTSCTS, tcflag_t{0}) << "hardware flow control";
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY), tcflag_t{0}) << "software flow control";
    EXPECT_EQ(line.c_iflag & (INPCK | ISTRIP | PARMRK), tcflag_t{0}) << "parity checking or stripping";
    EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(cfgetospeed(&line), c.speed);
    EXPECT_EQ(cfgetispeed(&line), c.speed);

    // Both lines raised by the driver itself, after the settings.
    EXPECT_EQ(oscalls::Lines(fd), kBothLines);
    const std::vector<Event> modem = Only(opening, {Call::ModemRaise, Call::ModemLower, Call::ModemAssign});
    ASSERT_FALSE(modem.empty());
    EXPECT_EQ(modem.back().linesAfter, kBothLines);

    // Close: RTS drops first, then DTR.
    driver.Close();
    const std::vector<Event> all = oscalls::CallsOn(fd);
    const std::vector<Event> closing(all.begin() + static_cast<std::ptrdiff_t>(opening.size()), all.end());
    std::vector<int> lines;
    for (const Event& e : Only(closing, {Call::ModemRaise, Call::ModemLower, Call::ModemAssign})) {
        lines.push_back(e.linesAfter);
    }
    EXPECT_THAT(lines, ElementsAre(TIOCM_DTR, 0));
}

INSTANTIATE_TEST_SUITE_P(Ways, DriverOsCalls,
                         ::testing::Values(
                             // The boot link: 8N1 at each of its rates.
                             OpenCase{"Link9600", 9600, 8, 0, 0, B9600, CS8, 0, false},
                             OpenCase{"Link4800", 4800, 8, 0, 0, B4800, CS8, 0, false},
                             OpenCase{"Link2400", 2400, 8, 0, 0, B2400, CS8, 0, false},
                             OpenCase{"Link38400", 38400, 8, 0, 0, B38400, CS8, 0, false},
                             // The probe: 4800 bit/s with two stop bits.
                             OpenCase{"Probe4800TwoStopBits", 4800, 8, 0, 2, B4800, CS8, 0, true},
                             // The other codes of the setters.
                             OpenCase{"ParityOdd", 9600, 8, 1, 0, B9600, CS8, PARENB | PARODD, false},
                             OpenCase{"ParityEven", 9600, 8, 2, 0, B9600, CS8, PARENB, false},
                             OpenCase{"ParityMark", 9600, 8, 3, 0, B9600, CS8, PARENB | PARODD | CMSPAR, false},
                             OpenCase{"ParitySpace", 9600, 8, 4, 0, B9600, CS8, PARENB | CMSPAR, false},
                             OpenCase{"ParityLowByteOnly", 9600, 8, 258, 0, B9600, CS8, PARENB, false},
                             OpenCase{"SevenBits", 9600, 7, 0, 0, B9600, CS7, 0, false},
                             OpenCase{"SixBits", 9600, 6, 0, 0, B9600, CS6, 0, false},
                             OpenCase{"FiveBits", 9600, 5, 0, 0, B9600, CS5, 0, false},
                             OpenCase{"OneAndAHalfStopBitsIsTwo", 9600, 8, 0, 1, B9600, CS8, 0, true},
                             OpenCase{"StopBitsLowByteOnly", 9600, 8, 0, 256, B9600, CS8, 0, false}),
                         [](const auto& param) { return std::string(param.param.label); });

// The low-latency request: a USB adapter's driver (ftdi_sio) hands received
// bytes over at once instead of after its 16 ms latency timer. Every open
// asks for it, every close gives the port back the flags it had, and a
// driver that refuses it or knows no serial flags still opens.
struct LatencyCase {
    const char* label;
    oscalls::SerialDriver driver;
    std::int32_t rate;  // an unsupported rate makes the open fail after the request
    bool asks;          // the open asks for ASYNC_LOW_LATENCY
    bool givesBack;     // the close (or the failed open) sets the old flags again
};
void PrintTo(const LatencyCase& c, std::ostream* os) { *os << c.label; }

constexpr int kOtherFlags = ASYNC_SKIP_TEST | ASYNC_CALLOUT_NOHUP;  // the user's, to be kept

class DriverLowLatency : public OnTtyUsb0, public ::testing::WithParamInterface<LatencyCase> {};

TEST_P(DriverLowLatency, IsAskedForAtOpenAndGivenBackAtClose)
{
    const LatencyCase& c = GetParam();
    TCRsDrv driver;
    driver.SetBaudRate(c.rate);
    driver.SetStopBits(0);
    oscalls::Reset(c.driver);
    const bool opens = c.rate == 38400;
    ASSERT_EQ(driver.Open("COM33"), opens ? 0 : 1) << driver.LastError << ": " << driver.SystemError;
    const int usedFd = SerialFlagsFd();  // a failed open's descriptor is closed again
    ASSERT_GE(usedFd, 0) << "the open did not look at the serial flags";
    const std::vector<Event> opening = Only(oscalls::CallsOn(usedFd), {Call::GetSerial, Call::SetSerial});
    EXPECT_EQ(opening.front().call, Call::GetSerial);
    if (c.asks) {
        ASSERT_GE(opening.size(), 2u);
        EXPECT_EQ(opening[1].call, Call::SetSerial);
        EXPECT_EQ(opening[1].arg, c.driver.flags | ASYNC_LOW_LATENCY) << "the request keeps the other flags";
    } else {
        EXPECT_EQ(Only(opening, {Call::SetSerial}).size(), c.driver.refusesChanges ? 1u : 0u);
    }
    if (opens) {
        if (c.driver.knowsSerialFlags && !c.driver.refusesChanges && c.asks) {
            EXPECT_EQ(oscalls::SerialFlags(usedFd), c.driver.flags | ASYNC_LOW_LATENCY) << "while the port is open";
        }
        driver.Close();
    }

    const std::vector<Event> all = Only(oscalls::CallsOn(usedFd), {Call::GetSerial, Call::SetSerial});
    const std::vector<Event> sets = Only(all, {Call::SetSerial});
    if (c.givesBack) {
        ASSERT_EQ(sets.size(), 2u);
        EXPECT_EQ(sets.back().arg, c.driver.flags);
    } else {
        EXPECT_LE(sets.size(), 1u) << "nothing to give back";
    }
    EXPECT_EQ(oscalls::SerialFlags(usedFd), c.driver.flags) << "the port is left as it was found";
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverLowLatency,
    ::testing::Values(LatencyCase{"UsbAdapter", {true, false, 0}, 38400, true, true},
                      LatencyCase{"OtherFlagsKept", {true, false, kOtherFlags}, 38400, true, true},
                      LatencyCase{"AlreadyLowLatency", {true, false, ASYNC_LOW_LATENCY}, 38400, false, false},
                      LatencyCase{"DriverRefuses", {true, true, 0}, 38400, true, false},
                      LatencyCase{"NoSerialFlags", {false, false, 0}, 38400, false, false},
                      // The open fails after the request (a bit rate termios cannot name).
                      LatencyCase{"FailedOpenGivesBack", {true, false, kOtherFlags}, 12345, true, true}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace ktrb
