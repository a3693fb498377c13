"""A small client of the Chrome DevTools protocol: starts headless Chromium,
opens pages and drives them as a person does, with real input events
(Input.dispatchMouseEvent, Input.dispatchKeyEvent) rather than events made
by the page's own script."""

import asyncio
import base64
import itertools
import json
import os
import re
import shutil

import websocket

CHROMIUM_FLAGS = [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--remote-debugging-port=0",
]


class ProtocolError(Exception):
    pass


class Browser:
    """One Chromium process with a fresh profile."""

    def __init__(self, process, socket, log):
        self.process = process
        self.socket = socket
        self.log = log
        self.ids = itertools.count(1)
        self.pending = {}
        self.pages = {}  # session id -> Page
        self.reader = asyncio.ensure_future(self._read())

    @classmethod
    async def launch(cls, profile_dir, log_path, window_size=(900, 700)):
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if not chromium:
            raise RuntimeError("chromium is not installed (Debian: apt install chromium)")
        shutil.rmtree(profile_dir, ignore_errors=True)
        os.makedirs(profile_dir)
        args = CHROMIUM_FLAGS + [f"--user-data-dir={profile_dir}", f"--window-size={window_size[0]},{window_size[1]}"]
        log = open(log_path, "w")
        process = await asyncio.create_subprocess_exec(
            chromium, *args, "about:blank", stdout=log, stderr=asyncio.subprocess.PIPE
        )
        url = None
        while url is None:
            line = await asyncio.wait_for(process.stderr.readline(), 60)
            if not line:
                raise RuntimeError("chromium ended before it offered DevTools; see " + log_path)
            log.write(line.decode(errors="replace"))
            match = re.search(rb"DevTools listening on (ws://\S+)", line)
            if match:
                url = match.group(1).decode()
        browser = cls(process, await websocket.connect(url), log)
        browser.stderr_drain = asyncio.ensure_future(browser._drain(process.stderr))
        return browser

    async def _drain(self, stream):
        while line := await stream.readline():
            self.log.write(line.decode(errors="replace"))

    async def _read(self):
        try:
            while True:
                message = json.loads(await self.socket.receive())
                if "id" in message:
                    future = self.pending.pop(message["id"], None)
                    if future and not future.done():
                        if "error" in message:
                            future.set_exception(ProtocolError(message["error"]))
                        else:
                            future.set_result(message.get("result", {}))
                else:
                    page = self.pages.get(message.get("sessionId"))
                    if page:
                        page.on_event(message["method"], message.get("params", {}))
        except (websocket.Closed, asyncio.IncompleteReadError, ConnectionError):
            for future in self.pending.values():
                if not future.done():
                    future.set_exception(ProtocolError("the browser went away"))

    async def send(self, method, params=None, session=None, timeout=60):
        message_id = next(self.ids)
        message = {"id": message_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        future = asyncio.get_running_loop().create_future()
        self.pending[message_id] = future
        await self.socket.send(json.dumps(message))
        return await asyncio.wait_for(future, timeout)

    async def new_page(self, init_scripts=()):
        """A new tab; init_scripts run in it before any script of a page."""
        target = (await self.send("Target.createTarget", {"url": "about:blank"}))["targetId"]
        session = (await self.send("Target.attachToTarget", {"targetId": target, "flatten": True}))["sessionId"]
        page = Page(self, session, target)
        self.pages[session] = page
        for domain in ("Page", "Runtime", "Log"):
            await page.send(f"{domain}.enable")
        for script in init_scripts:
            await page.send("Page.addScriptToEvaluateOnNewDocument", source=script)
        return page

    async def close(self):
        try:
            await self.send("Browser.close", timeout=10)
        except (ProtocolError, asyncio.TimeoutError):
            pass
        try:
            await asyncio.wait_for(self.process.wait(), 10)
        except asyncio.TimeoutError:
            self.process.kill()
            await self.process.wait()
        self.reader.cancel()
        await self.socket.close()
        self.log.close()


class Page:
    def __init__(self, browser, session, target):
        self.browser = browser
        self.session = session
        self.target = target
        self.console = []  # (level, text) of console messages, exceptions and log entries
        self.listeners = []

    def on_event(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(arg.get("value", arg.get("description", ""))) for arg in params.get("args", []))
            self.console.append((params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text", "")
            self.console.append(("exception", text))
        elif method == "Log.entryAdded":
            entry = params["entry"]
            self.console.append((entry["level"], entry.get("text", "") + " " + entry.get("url", "")))
        for listener in list(self.listeners):
            listener(method, params)

    def errors(self):
        return [(level, text) for level, text in self.console if level in ("error", "exception", "assert")]

    async def send(self, method, **params):
        return await self.browser.send(method, params, self.session)

    async def event(self, method, timeout=30):
        """Waits for the next event of this kind."""
        future = asyncio.get_running_loop().create_future()

        def listener(name, params):
            if name == method and not future.done():
                future.set_result(params)

        self.listeners.append(listener)
        try:
            return await asyncio.wait_for(future, timeout)
        finally:
            self.listeners.remove(listener)

    async def navigate(self, url):
        loaded = asyncio.ensure_future(self.event("Page.loadEventFired", 60))
        await self.send("Page.navigate", url=url)
        await loaded

    async def evaluate(self, expression):
        result = await self.send(
            "Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True
        )
        if "exceptionDetails" in result:
            raise ProtocolError(result["exceptionDetails"].get("exception", {}).get("description", str(result)))
        return result["result"].get("value")

    async def wait_for(self, expression, timeout=30, what=None):
        """Polls until the expression is true; its value."""
        deadline = asyncio.get_running_loop().time() + timeout
        while True:
            value = await self.evaluate(expression)
            if value:
                return value
            if asyncio.get_running_loop().time() > deadline:
                raise AssertionError(f"timed out waiting for {what or expression}")
            await asyncio.sleep(0.05)

    async def centre(self, selector):
        box = await self.evaluate(
            f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
            " if (!e || e.offsetParent === null && getComputedStyle(e).position !== 'fixed') return null;"
            " const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()"
        )
        if not box:
            raise AssertionError(f"{selector} is not shown")
        return box

    async def move_to(self, selector):
        x, y = await self.centre(selector)
        await self.send("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)

    async def click(self, selector):
        """A real click: the pointer moves there, the button goes down and up."""
        x, y = await self.centre(selector)
        await self.send("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        for kind in ("mousePressed", "mouseReleased"):
            await self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    async def press(self, key, code=None, text=None, key_code=0):
        """A real key press (keyDown with its text, then keyUp)."""
        params = {"key": key, "code": code or key, "windowsVirtualKeyCode": key_code}
        await self.send("Input.dispatchKeyEvent", type="keyDown", text=text or "", **params)
        await self.send("Input.dispatchKeyEvent", type="keyUp", **params)

    async def screenshot(self, path):
        data = (await self.send("Page.captureScreenshot", format="png"))["data"]
        with open(path, "wb") as file:
            file.write(base64.b64decode(data))
