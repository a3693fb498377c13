"""A small WebSocket (RFC 6455) over asyncio streams, both ends: the client
that talks to Chromium's DevTools and the server end of the test's serial
bridge. Text and binary messages, fragments, ping and close; no extensions."""

import asyncio
import base64
import hashlib
import os
import struct

_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

TEXT = 0x1
BINARY = 0x2
CLOSE = 0x8
PING = 0x9
PONG = 0xA


class Closed(Exception):
    """The other end closed the connection."""


def accept_key(key):
    return base64.b64encode(hashlib.sha1((key + _GUID).encode()).digest()).decode()


class WebSocket:
    def __init__(self, reader, writer, mask):
        self.reader = reader
        self.writer = writer
        self.mask = mask  # a client masks what it sends, a server does not
        self.closed = False

    async def send(self, data):
        self.send_now(data)
        await self.writer.drain()

    def send_now(self, data):
        """Sends without waiting for the transport to take it (from a callback)."""
        opcode = TEXT if isinstance(data, str) else BINARY
        payload = data.encode() if isinstance(data, str) else bytes(data)
        self.writer.write(self._frame(opcode, payload))

    async def _send_frame(self, opcode, payload):
        self.writer.write(self._frame(opcode, payload))
        await self.writer.drain()

    def _frame(self, opcode, payload):
        header = bytearray([0x80 | opcode])
        length = len(payload)
        mask_bit = 0x80 if self.mask else 0
        if length < 126:
            header.append(mask_bit | length)
        elif length < 65536:
            header.append(mask_bit | 126)
            header += struct.pack("!H", length)
        else:
            header.append(mask_bit | 127)
            header += struct.pack("!Q", length)
        if self.mask:
            key = os.urandom(4)
            header += key
            payload = _masked(payload, key)
        return bytes(header) + payload

    async def receive(self):
        """The next message: str for text, bytes for binary."""
        message = bytearray()
        message_opcode = None
        while True:
            first, second = await self.reader.readexactly(2)
            fin, opcode = first & 0x80, first & 0x0F
            length = second & 0x7F
            if length == 126:
                (length,) = struct.unpack("!H", await self.reader.readexactly(2))
            elif length == 127:
                (length,) = struct.unpack("!Q", await self.reader.readexactly(8))
            key = await self.reader.readexactly(4) if second & 0x80 else None
            payload = await self.reader.readexactly(length)
            if key:
                payload = _masked(payload, key)
            if opcode == CLOSE:
                self.closed = True
                raise Closed()
            if opcode == PING:
                await self._send_frame(PONG, payload)
                continue
            if opcode == PONG:
                continue
            if opcode != 0:
                message_opcode = opcode
            message += payload
            if fin:
                return message.decode() if message_opcode == TEXT else bytes(message)

    async def close(self):
        if not self.closed:
            self.closed = True
            try:
                await self._send_frame(CLOSE, b"")
            except ConnectionError:
                pass
        self.writer.close()


def _masked(payload, key):
    whole = (key * (len(payload) // 4 + 1))[: len(payload)]
    return (int.from_bytes(payload, "little") ^ int.from_bytes(whole, "little")).to_bytes(len(payload), "little")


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


async def accept(reader, writer, headers):
    """Answers an upgrade request whose headers (lower-case names) were read."""
    key = headers["sec-websocket-key"]
    writer.write(
        (
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Accept: {accept_key(key)}\r\n\r\n"
        ).encode()
    )
    await writer.drain()
    return WebSocket(reader, writer, mask=False)
