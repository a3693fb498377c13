"""The test's web server: it serves the site's files and, at /serial, carries
the bytes of the page's serial port (the stand-in for navigator.serial) to
the simulated radio's pseudo-terminal. Each opening of the port is one
WebSocket; its first message holds the line settings of open(), which the
bridge sets on the pty (tcsetattr on the slave; ktrb583-sim reads them on
the master) before any byte crosses. Everything that crosses is noted, with
the time, for the tests and the benchmark.

A real port's bytes are passed on by the browser the moment they arrive, so
the bridge must not add a wait of its own: each connection has a thread
that blocks on the page's socket, and each opening a second one that blocks
on the pty, and neither goes through an event loop on the way."""

import json
import mimetypes
import os
import select
import socket
import socketserver
import termios
import threading
import time

import websocket

_SPEEDS = {rate: getattr(termios, f"B{rate}") for rate in (2400, 4800, 9600, 19200, 38400, 57600, 115200)}
_CONTENT_TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".svg": "image/svg+xml", ".html": "text/html"}
_LONGEST_REQUEST = 1 << 16


class Bridge:
    def __init__(self, site_dir):
        self.site_dir = os.path.realpath(site_dir)
        self.pty_path = None  # the simulated radio's port; set by each test
        self.server = None
        self.port = None
        self.requests = []  # paths asked for
        self.sessions = []  # one per opening: {"settings", "signals"}
        # (wall-clock seconds, "TX" or "RX", byte count, bit rate): wall-clock
        # time, so that the benchmark can set it beside the page's clock.
        self.chunks = []

    def start(self):
        bridge = self

        class Connection(socketserver.BaseRequestHandler):
            def handle(self):
                bridge._serve(self.request)

        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Connection)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, name="bridge", daemon=True).start()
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

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    def _serve(self, connection):
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        request = b""
        while b"\r\n\r\n" not in request:
            data = connection.recv(4096)
            if not data or len(request) > _LONGEST_REQUEST:
                return
            request += data
        head, _, rest = request.partition(b"\r\n\r\n")
        lines = head.decode(errors="replace").split("\r\n")
        method, path, _ = (lines[0].split(" ") + ["", "", ""])[:3]
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        path = path.split("?", 1)[0]
        self.requests.append(path)
        upgrade = headers.get("upgrade", "").lower() == "websocket"
        if upgrade and path == "/serial":
            self._serial(websocket.accept(connection, headers, rest))
        elif upgrade and path == "/echo":
            self._echo(websocket.accept(connection, headers, rest))
        else:
            self._file(connection, method, path)

    def _file(self, connection, method, path):
        name = "index.html" if path in ("", "/") else path.lstrip("/")
        full = os.path.realpath(os.path.join(self.site_dir, name))
        if method != "GET" or not full.startswith(self.site_dir + os.sep) or not os.path.isfile(full):
            connection.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        with open(full, "rb") as file:
            body = file.read()
        extension = os.path.splitext(full)[1]
        kind = _CONTENT_TYPES.get(extension) or mimetypes.guess_type(full)[0] or "application/octet-stream"
        connection.sendall(
            f"HTTP/1.1 200 OK\r\nContent-Type: {kind}\r\nContent-Length: {len(body)}\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n".encode() + body
        )

    def _set_line(self, fd, settings):
        attributes = termios.tcgetattr(fd)
        cc = attributes[6]
        cflag = termios.CREAD | termios.CLOCAL
        cflag |= termios.CS8 if settings["dataBits"] == 8 else termios.CS7
        if settings["stopBits"] == 2:
            cflag |= termios.CSTOPB
        if settings["parity"] != "none":
            cflag |= termios.PARENB | (termios.PARODD if settings["parity"] == "odd" else 0)
        speed = _SPEEDS[settings["baudRate"]]
        cc[termios.VMIN] = 1
        cc[termios.VTIME] = 0
        termios.tcsetattr(fd, termios.TCSANOW, [0, 0, cflag, 0, speed, speed, cc])

    def _serial(self, page):
        try:
            settings = json.loads(page.receive())["open"]
            fd = os.open(self.pty_path, os.O_RDWR | os.O_NOCTTY)
        except (websocket.Closed, OSError, KeyError, TypeError, ValueError) as error:
            try:
                page.send(json.dumps({"error": str(error)}))
            except OSError:
                pass
            page.close()
            return
        self._set_line(fd, settings)
        termios.tcflush(fd, termios.TCIFLUSH)  # an opened port starts with nothing received
        session = {"settings": settings, "signals": []}
        self.sessions.append(session)
        rate = settings["baudRate"]
        stop_reading, stop = os.pipe()
        radio = threading.Thread(target=self._carry_replies, args=(fd, stop_reading, page, rate), daemon=True)
        try:
            page.send(json.dumps({"opened": True}))
            radio.start()
            while True:
                message = page.receive()
                if isinstance(message, str):
                    session["signals"].append(json.loads(message).get("signals"))
                    continue
                self.chunks.append((time.time(), "TX", len(message), rate))
                view = memoryview(message)
                while view:
                    view = view[os.write(fd, view) :]
        except (websocket.Closed, OSError):
            pass
        finally:
            os.write(stop, b".")
            if radio.is_alive():
                radio.join()
            for descriptor in (fd, stop_reading, stop):
                os.close(descriptor)
            page.close()

    def _carry_replies(self, fd, stop_reading, page, rate):
        """What the radio sends goes to the page at once, until the opening ends or the line goes."""
        poller = select.poll()
        poller.register(fd, select.POLLIN)
        poller.register(stop_reading, select.POLLIN)
        while True:
            ready = dict(poller.poll())
            if stop_reading in ready:
                return
            try:
                data = os.read(fd, 4096)
            except OSError:
                data = b""  # EIO: the radio's end has gone
            try:
                if not data:
                    page.send(json.dumps({"lost": "the line has gone"}))
                    return
                self.chunks.append((time.time(), "RX", len(data), rate))
                page.send(data)
            except OSError:
                return  # the page has gone

    def _echo(self, page):
        """Sends every message back: the benchmark's measure of the carriage alone."""
        try:
            while True:
                page.send(page.receive())
        except (websocket.Closed, OSError):
            page.close()

    def line_figures(self):
        """(whole write from the first to the last byte, ideal line time of every byte at its rate)."""
        if not self.chunks:
            return 0.0, 0.0
        whole = self.chunks[-1][0] - self.chunks[0][0]
        ideal = sum(count * 10 / rate for _, _, count, rate in self.chunks)
        return whole, ideal
