// TCRsDrv on the Win32 serial communications API: the calls and settings the
// driver is documented with, plus the guards that keep a closed or never
// opened driver from touching a stale handle.

#include "serial/TCRsDrv.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace ktrb {

namespace {

constexpr const char* kPortOpenError = "Port Open Error";
constexpr const char* kSetupCommError = "SetupComm Error";
constexpr const char* kSetCommTimeoutsError = "SetCommTimeouts Error";
constexpr const char* kSetCommStateError = "SetCommState Error";
constexpr const char* kInvalidHandleError = "Invalid Handle Error";
constexpr const char* kClearCommError = "ClearCommError";

constexpr const char* kDevicePrefix = "\\\\.\\";      // "\\.\" before the port name
constexpr std::size_t kDevicePathBuffer = 16;          // characters, terminator included
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr DWORD kInputPollMs = 1;                      // step of WaitForInput's polling

HANDLE handleOf(const TCRsDrv& driver) { return reinterpret_cast<HANDLE>(driver.Handle); }

std::string systemMessage(DWORD code)
{
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, text, sizeof text, nullptr);
    std::string result(text, length);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' ')) {
        result.pop_back();
    }
    return result;
}

void fail(TCRsDrv& driver, const std::string& text, DWORD code)
{
    driver.LastError = text;
    driver.SystemErrorCode = static_cast<int>(code);
    driver.SystemError = code != 0 ? systemMessage(code) : std::string();
}

void clearErrors(TCRsDrv& driver)
{
    driver.LastError.clear();
    driver.SystemError.clear();
    driver.SystemErrorCode = 0;
}

}  // namespace

TCRsDrv::~TCRsDrv()
{
    Close();
}

int TCRsDrv::Open(const std::string& portName)
{
    if (open_) {
        Close();  // one driver, one port: never leak the previous one
    }
    clearErrors(*this);
    PortName = portName;

    const std::string path = kDevicePrefix + portName;
    if (path.size() + 1 > kDevicePathBuffer) {
        Handle = kInvalidHandle;
        fail(*this, kPortOpenError, ERROR_FILE_NOT_FOUND);
        return 1;
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    Handle = reinterpret_cast<std::intptr_t>(h);
    if (h == INVALID_HANDLE_VALUE) {
        fail(*this, kPortOpenError, GetLastError());
        return 1;
    }
    // From here on a failure releases the port again: a driver that failed to
    // open holds nothing.
    auto release = [this, h](const char* text) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        Handle = kInvalidHandle;
        fail(*this, text, code);
        return 1;
    };

    if (!SetupComm(h, InQueueSize, OutQueueSize)) {
        return release(kSetupCommError);
    }
    PurgeComm(h, kPurgeAll);

    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;  // with zero totals: reads return at once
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
    open_ = true;
    return 0;
}

void TCRsDrv::Close()
{
    if (!open_) {
        return;  // never opened, failed to open or closed: nothing is held
    }
    HANDLE h = handleOf(*this);
    EscapeCommFunction(h, CLRRTS);  // RTS first, then DTR
    EscapeCommFunction(h, CLRDTR);
    PurgeComm(h, kPurgeAll);
    CloseHandle(h);
    open_ = false;  // Handle keeps its value, as documented; it is never used again
}

void TCRsDrv::PurgeInput()
{
    if (open_) {
        PurgeComm(handleOf(*this), PURGE_RXABORT | PURGE_RXCLEAR);
    }
}

int TCRsDrv::Send(const std::uint8_t* data, std::uint32_t count)
{
    clearErrors(*this);
    if (!open_) {
        fail(*this, kInvalidHandleError, ERROR_INVALID_HANDLE);
        return 1;
    }
    std::uint32_t sent = 0;
    while (sent < count) {
        const std::uint32_t chunk = std::min(count - sent, OutQueueSize);
        DWORD written = 0;
        const BOOL ok = WriteFile(handleOf(*this), data + sent, chunk, &written, nullptr);
        if (written != chunk) {
            fail(*this, "WriteFile Error [" + std::to_string(written) + "]", ok ? 0 : GetLastError());
            return 1;
        }
        if (Trace != nullptr) {
            Trace->OnSent(data + sent, chunk, BaudRate);
        }
        sent += written;
    }
    return 0;
}

int TCRsDrv::Receive(std::uint32_t count, std::uint8_t* buffer, std::uint32_t& readCount)
{
    clearErrors(*this);
    readCount = 0;
    const std::int32_t waiting = InQueueCount();
    if (waiting < 0) {
        return 1;
    }
    if (waiting == 0 || count == 0) {
        return 0;
    }
    DWORD got = 0;
    ReadFile(handleOf(*this), buffer, std::min(count, OutQueueSize), &got, nullptr);
    readCount = got;
    if (got > 0 && Trace != nullptr) {
        Trace->OnReceived(buffer, readCount, BaudRate);
    }
    return 0;
}

std::int32_t TCRsDrv::InQueueCount()
{
    clearErrors(*this);
    if (!open_) {
        fail(*this, kInvalidHandleError, ERROR_INVALID_HANDLE);
        return -1;
    }
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handleOf(*this), &errors, &status)) {
        fail(*this, kClearCommError, GetLastError());
        return -1;
    }
    return static_cast<std::int32_t>(status.cbInQue);
}

bool TCRsDrv::WaitForInput(int milliseconds)
{
    // The port is opened for synchronous I/O, where WaitCommEvent cannot time
    // out; look at the queue in short steps instead.
    if (!open_) {
        return false;
    }
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(milliseconds, 0));
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(handleOf(*this), &errors, &status)) {
            return true;  // the caller's next Receive reports the failure
        }
        if (status.cbInQue > 0) {
            return true;
        }
        if (GetTickCount64() >= deadline) {
            return false;
        }
        ::Sleep(kInputPollMs);
    }
}

}  // namespace ktrb
