"""A small WebSocket (RFC 6455), both ends: the asyncio client that talks to
Chromium's DevTools, and the server end of the test's serial bridge, which
works on blocking sockets so that its threads pass each message on the moment
it arrives. Text and binary messages, fragments, ping and close; no
extensions. Frames are read by one reader without I/O of its own (Frames)."""

import asyncio
import base64
import hashlib
import os
import struct
import threading

_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
_READ_SIZE = 1 << 16

TEXT = 0x1
BINARY = 0x2
CLOSE = 0x8
PING = 0x9
PONG = 0xA


class Closed(Exception):
    """The other end closed the connection."""


def accept_key(key):
    return base64.b64encode(hashlib.sha1((key + _GUID).encode()).digest()).decode()


def _upgrade_answer(headers):
    return (
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        f"Sec-WebSocket-Accept: {accept_key(headers['sec-websocket-key'])}\r\n\r\n"
    ).encode()


def _frame(opcode, payload, mask):
    """One whole frame; a client masks what it sends, a server does not."""
    header = bytearray([0x80 | opcode])
    length = len(payload)
    mask_bit = 0x80 if mask else 0
    if length < 126:
        header.append(mask_bit | length)
    elif length < 65536:
        header.append(mask_bit | 126)
        header += struct.pack("!H", length)
    else:
        header.append(mask_bit | 127)
        header += struct.pack("!Q", length)
    if mask:
        key = os.urandom(4)
        header += key
        payload = _masked(payload, key)
    return bytes(header) + payload


def _message_frame(data, mask):
    if isinstance(data, str):
        return _frame(TEXT, data.encode(), mask)
    return _frame(BINARY, bytes(data), mask)


def _masked(payload, key):
    whole = (key * (len(payload) // 4 + 1))[: len(payload)]
    return (int.from_bytes(payload, "little") ^ int.from_bytes(whole, "little")).to_bytes(len(payload), "little")


class Frames:
    """Turns the bytes that arrived into messages. A close frame ends the
    connection (Closed); a ping leaves its pong among the answers, which an
    end sends before it waits for more bytes."""

    def __init__(self, mask):
        self.mask = mask  # this end's: whether what it sends is masked
        self.closed = False  # a close frame has come or gone
        self.answers = []  # frames this end owes the other
        self._buffer = bytearray()
        self._message = bytearray()  # the fragments so far
        self._opcode = None

    def feed(self, data):
        """Adds what arrived; nothing at all is the other end gone."""
        if not data:
            raise Closed()
        self._buffer += data

    def next(self):
        """The next whole message (str for text, bytes for binary), or None until more bytes arrive."""
        while (frame := self._frame()) is not None:
            opcode, fin, payload = frame
            if opcode == CLOSE:
                self.closed = True
                raise Closed()
            if opcode == PING:
                self.answers.append(_frame(PONG, payload, self.mask))
            if opcode >= CLOSE:
                continue  # control frames may come between fragments
            if opcode != 0:
                self._opcode = opcode
            self._message += payload
            if fin:
                message = bytes(self._message)
                self._message.clear()
                return message.decode() if self._opcode == TEXT else message
        return None

    def _frame(self):
        """(opcode, fin, payload) of the next whole frame, or None."""
        buffer = self._buffer
        if len(buffer) < 2:
            return None
        first, second = buffer[0], buffer[1]
        length, offset = second & 0x7F, 2
        if length >= 126:
            size = 2 if length == 126 else 8
            if len(buffer) < 2 + size:
                return None
            length, offset = int.from_bytes(buffer[2 : 2 + size], "big"), 2 + size
        key = None
        if second & 0x80:
            key = bytes(buffer[offset : offset + 4])
            offset += 4
        if len(buffer) < offset + length:
            return None
        payload = bytes(buffer[offset : offset + length])
        del buffer[: offset + length]
        return first & 0x0F, first & 0x80, _masked(payload, key) if key else payload


class WebSocket:
    """One end over asyncio streams."""

    def __init__(self, reader, writer, mask):
        self.reader = reader
        self.writer = writer
        self._frames = Frames(mask)

    async def send(self, data):
        self.writer.write(_message_frame(data, self._frames.mask))
        await self.writer.drain()

    async def receive(self):
        while (message := self._frames.next()) is None:
            self._frames.feed(await self.reader.read(_READ_SIZE))
            while self._frames.answers:
                self.writer.write(self._frames.answers.pop(0))
        return message

    async def close(self):
        if not self._frames.closed:
            self._frames.closed = True
            try:
                self.writer.write(_frame(CLOSE, b"", self._frames.mask))
                await self.writer.drain()
            except ConnectionError:
                pass
        self.writer.close()


class BlockingWebSocket:
    """The server end over a blocking socket: one thread receives, any thread sends."""

    def __init__(self, sock, already_read=b""):
        self.sock = sock
        self._frames = Frames(mask=False)
        if already_read:
            self._frames.feed(already_read)
        self._sending = threading.Lock()

    def send(self, data):
        self._send_frame(_message_frame(data, mask=False))

    def _send_frame(self, frame):
        with self._sending:
            self.sock.sendall(frame)

    def receive(self):
        while (message := self._frames.next()) is None:
            self._frames.feed(self.sock.recv(_READ_SIZE))
            while self._frames.answers:
                self._send_frame(self._frames.answers.pop(0))
        return message

    def close(self):
        if not self._frames.closed:
            self._frames.closed = True
            try:
                self._send_frame(_frame(CLOSE, b"", mask=False))
            except OSError:
                pass
        self.sock.close()


async def connect(url):
    """Opens a client connection to ws://host:port/path."""
    assert url.startswith("ws://")
    host_port, _, path = url[5:].partition("/")
    host, _, port = host_port.partition(":")
    reader, writer = await asyncio.open_connection(host, int(port or 80), limit=1 << 26)
    key = base64.b64encode(os.urandom(16)).decode()
    writer.write(
        (
            f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n"
        ).encode()
    )
    await writer.drain()
    response = await reader.readuntil(b"\r\n\r\n")
    if b" 101 " not in response.split(b"\r\n", 1)[0] or accept_key(key).encode() not in response:
        raise ConnectionError("no WebSocket at " + url + ": " + response.decode(errors="replace"))
    return WebSocket(reader, writer, mask=True)


def accept(sock, headers, already_read=b""):
    """Answers an upgrade request whose headers (lower-case names) were read
    from sock, with already_read the bytes that came after them."""
    sock.sendall(_upgrade_answer(headers))
    return BlockingWebSocket(sock, already_read)
