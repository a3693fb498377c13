// TCRsDrv on the Win32 serial communications API: the calls and settings the
// driver is documented with, plus the guards that keep a closed or never
// opened driver from touching a stale handle, a write time-out, and a wait
// for input that the port's driver ends when a byte arrives (whose read
// time-outs, once set, stay for the rest of the opening).

#include "serial/TCRsDrv.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

namespace ktrb {

namespace {

constexpr const char* kDevicePrefix = "\\\\.\\";  // "\\.\" before the port name
constexpr std::size_t kDevicePathBuffer = 16;     // characters, terminator included
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
// A write that moves no byte for this long has failed: nothing throttles our
// output (no flow control), so only a wedged adapter stalls.
constexpr ULONGLONG kSendStallMs = 30000;
// One write call returns after this long with what it moved, so that the
// stall is measured from the last progress, as on POSIX.
constexpr DWORD kWriteCallMs = 1000;

HANDLE HandleOf(const TCRsDrv& driver) { return reinterpret_cast<HANDLE>(driver.Handle); }

// Reads return at once with what has arrived; a write call returns after
// kWriteCallMs with what it wrote.
COMMTIMEOUTS ImmediateReads()
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;  // with zero read totals: reads return at once
    timeouts.WriteTotalTimeoutConstant = kWriteCallMs;
    return timeouts;
}

// The documented combination for a read that returns as soon as any byte
// has arrived, or empty after milliseconds: the serial driver completes it
// on the byte itself, so it does not wait for the system timer's tick.
COMMTIMEOUTS FirstByteRead(DWORD milliseconds)
{
    COMMTIMEOUTS timeouts = ImmediateReads();
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = milliseconds;
    return timeouts;
}

std::string SystemMessage(DWORD code)
{
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string result(text, length);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' ')) {
        result.pop_back();
    }
    return result;
}

void Fail(TCRsDrv& driver, const std::string& text, DWORD code)
{
    driver.LastError = text;
    driver.SystemErrorCode = static_cast<int>(code);
    driver.SystemError = code != 0 ? SystemMessage(code) : std::string();
}

}  // namespace

// What the driver holds on Win32 besides the handle.
struct TCRsDrv::SystemState {
    std::optional<std::uint8_t> lookAhead;  // a byte WaitForInput read before Receive asked
    DWORD readWaitMs = 0;                   // the waiting read's time-out set on the port, 0 for none
};

TCRsDrv::TCRsDrv() : system_(std::make_unique<SystemState>()) {}

TCRsDrv::~TCRsDrv() { Close(); }

int TCRsDrv::ClaimPort()
{
    const std::string path = kDevicePrefix + PortName;
    if (path.size() + 1 > kDevicePathBuffer) {
        Fail(*this, kPortOpenError, ERROR_FILE_NOT_FOUND);
        return 1;
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    Handle = reinterpret_cast<std::intptr_t>(h);
    if (h == INVALID_HANDLE_VALUE) {
        Fail(*this, kPortOpenError, GetLastError());
        return 1;
    }
    system_->lookAhead.reset();
    system_->readWaitMs = 0;  // a fresh handle has the time-outs ApplyLineSettings gives it
    return 0;
}

int TCRsDrv::ApplyLineSettings()
{
    HANDLE h = HandleOf(*this);
    // A failure releases the port again: a driver that failed to open holds nothing.
    auto release = [this, h](const char* text) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        Handle = kInvalidHandle;
        Fail(*this, text, code);
        return 1;
    };

    if (!SetupComm(h, InQueueSize, OutQueueSize)) {
        return release(kSetupCommError);
    }
    PurgeComm(h, kPurgeAll);

    COMMTIMEOUTS timeouts = ImmediateReads();
    if (!SetCommTimeouts(h, &timeouts)) {
        return release(kSetCommTimeoutsError);
    }

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = BaudRate;
    dcb.ByteSize = ByteSize;
    dcb.Parity = static_cast<BYTE>(Parity & 0xFF);
    dcb.StopBits = static_cast<BYTE>(StopBits & 0xFF);
    // The flag word 0x1011: binary mode, DTR and RTS raised, nothing else.
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = 0;
    dcb.fDummy2 = 0;
    if (!SetCommState(h, &dcb)) {
        return release(kSetCommStateError);
    }
    return 0;
}

void TCRsDrv::Close()
{
    if (!open_) {
        return;  // never opened, failed to open or closed: nothing is held
    }
    HANDLE h = HandleOf(*this);
    EscapeCommFunction(h, CLRRTS);  // RTS first, then DTR
    EscapeCommFunction(h, CLRDTR);
    PurgeComm(h, kPurgeAll);
    CloseHandle(h);
    system_->lookAhead.reset();
    open_ = false;  // Handle keeps its value, as documented; it is never used again
}

void TCRsDrv::PurgeInput()
{
    if (open_) {
        system_->lookAhead.reset();
        PurgeComm(HandleOf(*this), PURGE_RXABORT | PURGE_RXCLEAR);
    }
}

int TCRsDrv::Send(const std::uint8_t* data, std::uint32_t count)
{
    ClearErrors();
    if (!open_) {
        Fail(*this, kInvalidHandleError, ERROR_INVALID_HANDLE);
        return 1;
    }
    std::uint32_t sent = 0;
    while (sent < count) {
        const std::uint32_t chunk = std::min(count - sent, OutQueueSize);
        // One chunk, in as many calls as it takes while bytes move.
        std::uint32_t written = 0;
        ULONGLONG lastProgress = GetTickCount64();
        while (written < chunk) {
            DWORD moved = 0;
            const BOOL ok = WriteFile(HandleOf(*this), data + sent + written, chunk - written, &moved, nullptr);
            const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
            written += moved;
            if (!ok && code != ERROR_TIMEOUT) {  // a call's time-out is no failure by itself
                Fail(*this, WriteFileError(written), code);
                return 1;
            }
            if (moved > 0) {
                lastProgress = GetTickCount64();
            } else if (GetTickCount64() - lastProgress >= kSendStallMs) {
                Fail(*this, WriteFileError(written), ERROR_TIMEOUT);
                return 1;
            }
        }
        if (Trace != nullptr) {
            Trace->OnSent(data + sent, chunk, BaudRate);
        }
        sent += written;
    }
    return 0;
}

int TCRsDrv::ReadWaiting(std::uint32_t waiting, std::uint32_t wanted, std::uint8_t* buffer, std::uint32_t& got)
{
    got = 0;
    if (system_->lookAhead) {
        buffer[got++] = *system_->lookAhead;  // the byte WaitForInput took comes first
        system_->lookAhead.reset();
    }
    // Only when the port itself holds bytes: no read is issued for none.
    if (got < wanted && waiting > got) {
        DWORD read = 0;
        ReadFile(HandleOf(*this), buffer + got, wanted - got, &read, nullptr);
        got += read;
    }
    return 0;
}

std::int32_t TCRsDrv::InQueueCount()
{
    ClearErrors();
    if (!open_) {
        Fail(*this, kInvalidHandleError, ERROR_INVALID_HANDLE);
        return -1;
    }
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(HandleOf(*this), &errors, &status)) {
        Fail(*this, kClearCommError, GetLastError());
        return -1;
    }
    return static_cast<std::int32_t>(status.cbInQue) + (system_->lookAhead ? 1 : 0);
}

bool TCRsDrv::WaitForInput(int milliseconds)
{
    // Not Sleep in steps: a sleep lasts a whole timer tick (about 15.6 ms)
    // unless the timer resolution was raised. A read of one byte under
    // FirstByteRead's time-outs ends when the byte arrives; the byte is kept
    // for Receive. (An overlapped WaitCommEvent for EV_RXCHAR was tried
    // instead: under Wine it saw the byte about 2 ms later.)
    if (!open_) {
        return false;
    }
    if (system_->lookAhead) {
        return true;
    }
    HANDLE h = HandleOf(*this);
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(h, &errors, &status) || status.cbInQue > 0) {
        return true;  // bytes are waiting, or the caller's next Receive reports the failure
    }
    if (milliseconds <= 0) {
        return false;
    }
    // The time-outs stay set for the next wait, which saves two calls a wait
    // (each a round trip to the server under Wine): Receive reads only
    // bytes that are already there, which return at once under them too.
    if (system_->readWaitMs != static_cast<DWORD>(milliseconds)) {
        COMMTIMEOUTS waiting = FirstByteRead(static_cast<DWORD>(milliseconds));
        if (!SetCommTimeouts(h, &waiting)) {
            return false;  // the caller polls again
        }
        system_->readWaitMs = static_cast<DWORD>(milliseconds);
    }
    std::uint8_t byte = 0;
    DWORD got = 0;
    const BOOL ok = ReadFile(h, &byte, 1, &got, nullptr);
    if (got == 1) {
        system_->lookAhead = byte;
    }
    return got == 1 || !ok;
}

}  // namespace ktrb
