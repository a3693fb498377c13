"""The test's web server: it serves the site's files and, at /serial, carries
the bytes of the page's serial port (the stand-in for navigator.serial) to
the simulated radio's pseudo-terminal. Each opening of the port is one
WebSocket; its first message holds the line settings of open(), which the
bridge sets on the pty (tcsetattr on the slave; ktrb583-sim reads them on
the master) before any byte crosses. Everything that crosses is noted, with
the time, for the tests and the benchmark."""

import asyncio
import json
import mimetypes
import os
import termios
import time

import websocket

_SPEEDS = {rate: getattr(termios, f"B{rate}") for rate in (2400, 4800, 9600, 19200, 38400, 57600, 115200)}
_CONTENT_TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".svg": "image/svg+xml", ".html": "text/html"}


class Bridge:
    def __init__(self, site_dir):
        self.site_dir = os.path.realpath(site_dir)
        self.pty_path = None  # the simulated radio's port; set by each test
        self.server = None
        self.port = None
        self.requests = []  # paths asked for
        self.sessions = []  # one per opening: {"settings", "signals"}
        self.chunks = []  # (seconds, "TX" or "RX", byte count, bit rate)
        self.lost = set()  # sockets told that the line went away

    async def start(self):
        self.server = await asyncio.start_server(self._serve, "127.0.0.1", 0)
        self.port = self.server.sockets[0].getsockname()[1]
        return self

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    @property
    def socket_url(self):
        return f"ws://127.0.0.1:{self.port}/serial"

    def reset(self, pty_path):
        self.pty_path = pty_path
        self.requests.clear()
        self.sessions.clear()
        self.chunks.clear()

    async def stop(self):
        self.server.close()
        await self.server.wait_closed()

    async def _serve(self, reader, writer):
        try:
            request = await reader.readuntil(b"\r\n\r\n")
        except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError):
            writer.close()
            return
        lines = request.decode(errors="replace").split("\r\n")
        method, path, _ = (lines[0].split(" ") + ["", "", ""])[:3]
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        path = path.split("?", 1)[0]
        self.requests.append(path)
        if path == "/serial" and headers.get("upgrade", "").lower() == "websocket":
            await self._serial(await websocket.accept(reader, writer, headers))
            return
        if path == "/echo" and headers.get("upgrade", "").lower() == "websocket":
            await self._echo(await websocket.accept(reader, writer, headers))
            return
        await self._file(writer, method, path)

    async def _file(self, writer, method, path):
        name = "index.html" if path in ("", "/") else path.lstrip("/")
        full = os.path.realpath(os.path.join(self.site_dir, name))
        if method != "GET" or not full.startswith(self.site_dir + os.sep) or not os.path.isfile(full):
            writer.write(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        else:
            with open(full, "rb") as file:
                body = file.read()
            extension = os.path.splitext(full)[1]
            kind = _CONTENT_TYPES.get(extension) or mimetypes.guess_type(full)[0] or "application/octet-stream"
            writer.write(
                f"HTTP/1.1 200 OK\r\nContent-Type: {kind}\r\nContent-Length: {len(body)}\r\n"
                "Cache-Control: no-store\r\nConnection: close\r\n\r\n".encode() + body
            )
        await writer.drain()
        writer.close()

    def _set_line(self, fd, settings):
        attributes = termios.tcgetattr(fd)
        iflag, oflag, cflag, lflag, _, _, cc = attributes
        iflag = 0
        oflag = 0
        lflag = 0
        cflag = termios.CREAD | termios.CLOCAL
        cflag |= termios.CS8 if settings["dataBits"] == 8 else termios.CS7
        if settings["stopBits"] == 2:
            cflag |= termios.CSTOPB
        if settings["parity"] != "none":
            cflag |= termios.PARENB | (termios.PARODD if settings["parity"] == "odd" else 0)
        speed = _SPEEDS[settings["baudRate"]]
        cc[termios.VMIN] = 0
        cc[termios.VTIME] = 0
        termios.tcsetattr(fd, termios.TCSANOW, [iflag, oflag, cflag, lflag, speed, speed, cc])

    async def _serial(self, socket):
        loop = asyncio.get_running_loop()
        try:
            first = json.loads(await socket.receive())
            settings = first["open"]
            fd = os.open(self.pty_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        except (websocket.Closed, asyncio.IncompleteReadError, OSError, KeyError, ValueError) as error:
            try:
                await socket.send(json.dumps({"error": str(error)}))
            except ConnectionError:
                pass
            await socket.close()
            return
        self._set_line(fd, settings)
        termios.tcflush(fd, termios.TCIFLUSH)  # an opened port starts with nothing received
        session = {"settings": settings, "signals": []}
        self.sessions.append(session)
        rate = settings["baudRate"]

        # What the radio sends goes on at once, from the reader's callback.
        def readable():
            try:
                data = os.read(fd, 4096)
            except BlockingIOError:
                return
            except OSError:
                data = b""  # EIO: the radio's end has gone
            if data:
                self.chunks.append((time.monotonic(), "RX", len(data), rate))
                socket.send_now(data)
            else:
                loop.remove_reader(fd)
                socket.send_now(json.dumps({"lost": "the line has gone"}))

        try:
            await socket.send(json.dumps({"opened": True}))
            loop.add_reader(fd, readable)
            while True:
                message = await socket.receive()
                if isinstance(message, str):
                    session["signals"].append(json.loads(message).get("signals"))
                    continue
                self.chunks.append((time.monotonic(), "TX", len(message), rate))
                await self._write(fd, message)
        except (websocket.Closed, asyncio.IncompleteReadError, ConnectionError):
            pass
        finally:
            loop.remove_reader(fd)
            os.close(fd)
            await socket.close()

    async def _echo(self, socket):
        """Sends every message back: the benchmark's measure of the carriage alone."""
        try:
            while True:
                socket.send_now(await socket.receive())
        except (websocket.Closed, asyncio.IncompleteReadError, ConnectionError):
            await socket.close()

    async def _write(self, fd, data):
        loop = asyncio.get_running_loop()
        view = memoryview(data)
        while view:
            try:
                view = view[os.write(fd, view) :]
            except BlockingIOError:
                ready = loop.create_future()
                loop.add_writer(fd, ready.set_result, None)
                try:
                    await ready
                finally:
                    loop.remove_writer(fd)

    def line_figures(self):
        """(whole write from the first to the last byte, ideal line time of every byte at its rate)."""
        if not self.chunks:
            return 0.0, 0.0
        whole = self.chunks[-1][0] - self.chunks[0][0]
        ideal = sum(count * 10 / rate for _, _, count, rate in self.chunks)
        return whole, ideal
