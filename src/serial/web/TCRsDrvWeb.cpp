// TCRsDrv in the web page, over the Web Serial API (WebSerialPorts.js). The
// browser's calls are asynchronous; the program waits for them by yielding
// to the browser (Emscripten's Asyncify), so the page stays responsive while
// a port opens, sends or waits. Failures carry the texts of the Win32 steps,
// as on every system, and the browser's own words go to SystemError.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "serial/PortMap.h"
#include "serial/TCRsDrv.h"

namespace ktrb {

namespace {

constexpr std::size_t kReasonSize = 512;  // room for the browser's words about a failure

// clang-format off
EM_ASYNC_JS(int, JsOpen, (int number, int baudRate, int dataBits, int stopBits, const char* parity), {
    return await Module.ktrbSerial.Open(number, baudRate, dataBits, stopBits, UTF8ToString(parity));
});
EM_JS(void, JsLastError, (char* text, int textSize, char* reason, int reasonSize), {
    stringToUTF8(Module.ktrbSerial.lastError, text, textSize);
    stringToUTF8(Module.ktrbSerial.lastReason, reason, reasonSize);
});
EM_ASYNC_JS(void, JsClose, (int session), { await Module.ktrbSerial.Close(session); });
EM_JS(void, JsPurge, (int session), {
    const s = Module.ktrbSerial.Session(session);
    if (s) s.Purge();
});
// Received bytes waiting, or -1 once the port has failed.
EM_JS(int, JsQueued, (int session), {
    const s = Module.ktrbSerial.Session(session);
    return !s || s.failure ? -1 : s.queued;
});
EM_JS(void, JsFailure, (int session, char* reason, int reasonSize), {
    const s = Module.ktrbSerial.Session(session);
    stringToUTF8(s ? s.failure : "the port is not open", reason, reasonSize);
});
EM_JS(int, JsTake, (int session, unsigned char* buffer, int count), {
    const bytes = Module.ktrbSerial.Session(session).Take(count);
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});
// Without a wait while the port's stream has room (the usual case: a block,
// then its answer): 0 taken, 1 failed, 2 the caller must wait (JsSend).
EM_JS(int, JsSendNow, (int session, const unsigned char* data, int count, char* reason, int reasonSize), {
    const failure = Module.ktrbSerial.SendNow(session, HEAPU8.slice(data, data + count));
    if (failure === null) return 2;
    stringToUTF8(failure, reason, reasonSize);
    return failure ? 1 : 0;
});
// The bytes are copied before the wait: the memory may move meanwhile.
EM_ASYNC_JS(int, JsSend, (int session, const unsigned char* data, int count, char* reason, int reasonSize), {
    const failure = await Module.ktrbSerial.Send(session, HEAPU8.slice(data, data + count));
    stringToUTF8(failure, reason, reasonSize);
    return failure ? 1 : 0;
});
EM_ASYNC_JS(int, JsWaitForInput, (int session, int milliseconds), {
    const s = Module.ktrbSerial.Session(session);
    return s && await s.WaitForInput(milliseconds) ? 1 : 0;
});
// clang-format on

// The Web Serial names of the driver's codes; nothing for what the API has
// no word for (mark and space parity, one and a half stop bits).
std::optional<const char*> ParityName(std::int32_t code)
{
    switch (code & 0xFF) {
        case 0: return "none";
        case 1: return "odd";
        case 2: return "even";
        default: return std::nullopt;
    }
}

std::optional<int> StopBitCount(std::int32_t code)
{
    switch (code & 0xFF) {
        case 0: return 1;
        case 2: return 2;
        default: return std::nullopt;
    }
}

int Session(const TCRsDrv& driver) { return static_cast<int>(driver.Handle); }

int Fail(TCRsDrv& driver, const std::string& text, const std::string& reason)
{
    driver.LastError = text;
    driver.SystemError = reason;
    return 1;
}

}  // namespace

// The browser keeps all there is to know about an open port.
struct TCRsDrv::SystemState {};

TCRsDrv::TCRsDrv() : system_(std::make_unique<SystemState>()) {}

TCRsDrv::~TCRsDrv() { Close(); }

// Web Serial claims a port and sets its line in one call: the line settings
// are checked and given here, with the opening.
int TCRsDrv::ClaimPort()
{
    const std::optional<std::int32_t> number = ComNameNumber(PortName);
    if (!number) {
        return Fail(*this, kPortOpenError, "no serial port is known by this name");
    }
    const std::optional<const char*> parity = ParityName(Parity);
    const std::optional<int> stopBits = StopBitCount(StopBits);
    if (!parity || !stopBits || (ByteSize != 7 && ByteSize != 8)) {
        return Fail(*this, kSetCommStateError, "the browser offers no such byte size, parity or stop bits");
    }
    const int session = JsOpen(*number, static_cast<int>(BaudRate), ByteSize, *stopBits, *parity);
    if (session == 0) {
        std::array<char, kReasonSize> text{};
        std::array<char, kReasonSize> reason{};
        JsLastError(text.data(), static_cast<int>(text.size()), reason.data(), static_cast<int>(reason.size()));
        return Fail(*this, text.data(), reason.data());
    }
    Handle = session;
    return 0;
}

int TCRsDrv::ApplyLineSettings() { return 0; }  // given with the opening, and DTR and RTS raised there

void TCRsDrv::Close()
{
    if (!open_) {
        return;
    }
    open_ = false;  // Handle keeps its value, as documented
    JsClose(Session(*this));
}

void TCRsDrv::PurgeInput()
{
    if (open_) {
        JsPurge(Session(*this));
    }
}

int TCRsDrv::Send(const std::uint8_t* data, std::uint32_t count)
{
    ClearErrors();
    if (!open_) {
        return Fail(*this, kInvalidHandleError, "");
    }
    for (std::uint32_t sent = 0; sent < count;) {
        const std::uint32_t chunk = std::min(count - sent, OutQueueSize);
        std::array<char, kReasonSize> reason{};
        int result = JsSendNow(Session(*this), data + sent, static_cast<int>(chunk), reason.data(),
                               static_cast<int>(reason.size()));
        if (result == 2) {
            result = JsSend(Session(*this), data + sent, static_cast<int>(chunk), reason.data(),
                            static_cast<int>(reason.size()));
        }
        if (result != 0) {
            return Fail(*this, WriteFileError(0), reason.data());
        }
        if (Trace != nullptr) {
            Trace->OnSent(data + sent, chunk, BaudRate);
        }
        sent += chunk;
    }
    return 0;
}

int TCRsDrv::ReadWaiting(std::uint32_t /*waiting*/, std::uint32_t wanted, std::uint8_t* buffer, std::uint32_t& got)
{
    got = static_cast<std::uint32_t>(JsTake(Session(*this), buffer, static_cast<int>(wanted)));
    return 0;
}

std::int32_t TCRsDrv::InQueueCount()
{
    ClearErrors();
    if (!open_) {
        Fail(*this, kInvalidHandleError, "");
        return -1;
    }
    const int waiting = JsQueued(Session(*this));
    if (waiting < 0) {
        std::array<char, kReasonSize> reason{};
        JsFailure(Session(*this), reason.data(), static_cast<int>(reason.size()));
        Fail(*this, kClearCommError, reason.data());
        return -1;
    }
    return waiting;
}

bool TCRsDrv::WaitForInput(int milliseconds)
{
    if (!open_) {
        return false;
    }
    return JsWaitForInput(Session(*this), std::max(milliseconds, 0)) != 0;
}

}  // namespace ktrb
