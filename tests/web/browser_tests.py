#!/usr/bin/env python3
"""The web page in a real browser: headless Chromium, driven through the
DevTools protocol with real clicks and keys, writing into ktrb583-sim on a
pseudo-terminal through a stand-in for navigator.serial (serial-stand-in.js)
and the test's bridge (serial_bridge.py). Each case leaves screenshots of
its states in the shots folder.

  browser_tests.py [--site build-web/site] [--host-build build] [--shots DIR] [CASE ...]
  browser_tests.py --bench      a full 4096-block write at line rate: time and frame pauses

The host build gives ktrb583-sim, ktrb583-cli and the sample firmware."""

import argparse
import asyncio
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import serial_bridge  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
STAND_IN = open(os.path.join(HERE, "serial-stand-in.js")).read()
WITHOUT_WEB_SERIAL = "delete Navigator.prototype.serial;"
# What the test watches in the page without touching it: the bytes written
# when a Cancel button was pressed, and the pauses between frames. Each tab
# starts as a first visit.
WATCHERS = """
if (!sessionStorage.getItem('freshVisitor')) {  // each new tab is a first visit; a reload is not
  localStorage.clear();
  sessionStorage.setItem('freshVisitor', '1');
}
window.__watch = { writtenAtCancel: null, frames: [] };
document.addEventListener('click', event => {
  if (event.target.closest('.progress button')) window.__watch.writtenAtCancel = window.__serialStandIn.written;
}, true);
(function frame(time) { window.__watch.frames.push(time); requestAnimationFrame(frame); })(performance.now());
"""

# 300 round trips of a block-sized message, each started a pause after the last ended.
ECHO = """new Promise(done => {
  const socket = new WebSocket(%s), pause = %d, trips = [];
  socket.binaryType = 'arraybuffer';  // as the stand-in takes its bytes
  let sent = 0;
  const send = () => { sent = performance.now(); socket.send(new Uint8Array(134)); };
  socket.onopen = send;
  socket.onmessage = () => {
    trips.push(performance.now() - sent);
    if (trips.length === 300) { socket.close(); done(trips); } else if (pause > 0) setTimeout(send, pause); else send();
  };
})"""

TEXT_FAILED = "No acknowledgement from the radio."
TEXT_CANCELLED = "Writing was cancelled. The radio is not completely written: write it again."


class Context:
    def __init__(self, args, browser, bridge, scratch):
        self.args = args
        self.browser = browser
        self.bridge = bridge
        self.scratch = scratch
        self.sim_path = os.path.join(args.host_build, "ktrb583-sim")
        self.cli_path = os.path.join(args.host_build, "ktrb583-cli")
        self.samples = os.path.abspath(os.path.join(args.host_build, "samples"))  # the browser reads them
        self.sfl = os.path.join(self.samples, "QP318_V0001.SFL")
        self.mot = os.path.join(self.samples, "QP318_V0001.mot")

    def cli(self, *arguments):
        return subprocess.run([self.cli_path, *arguments], check=True, capture_output=True).stdout

    async def shot(self, page, name):
        os.makedirs(self.args.shots, exist_ok=True)
        await page.screenshot(os.path.join(self.args.shots, name + ".png"))

    async def open_page(self, granted=False, serial=True, query=""):
        config = json.dumps({"bridge": self.bridge.socket_url, "granted": granted})
        scripts = [f"window.__serialStandInConfig = {config};", STAND_IN] if serial else [WITHOUT_WEB_SERIAL]
        page = await self.browser.new_page(scripts + [WATCHERS])
        await page.send("Network.enable")
        page.requested = []
        page.listeners.append(
            lambda method, params: page.requested.append(params["request"]["url"])
            if method == "Network.requestWillBeSent"
            else None
        )
        await page.navigate(self.bridge.origin + "/" + query)
        return page

    async def close_page(self, page):
        await self.browser.send("Target.closeTarget", {"targetId": page.target})


class Sim:
    """ktrb583-sim on a pty whose slave the bridge opens."""

    def __init__(self, context, *options):
        self.context = context
        folder = tempfile.mkdtemp(dir=context.scratch)
        self.link = os.path.join(folder, "ttyWEB")
        self.dump = os.path.join(folder, "flash.bin")
        self.options = options
        self.process = None

    async def __aenter__(self):
        self.process = await asyncio.create_subprocess_exec(
            self.context.sim_path, "--link", self.link, "--dump", self.dump, *self.options,
            stdout=asyncio.subprocess.PIPE,
        )
        while (line := await asyncio.wait_for(self.process.stdout.readline(), 30)) != b"ready\n":
            if not line:
                raise RuntimeError("ktrb583-sim did not start")
        self.context.bridge.reset(self.link)
        return self

    async def __aexit__(self, *exc):
        if self.process.returncode is None:
            self.process.terminate()
            await self.process.wait()

    async def flash(self, timeout=60):
        """The simulated memory, once the radio has served its sessions and ended."""
        await asyncio.wait_for(self.process.wait(), timeout)
        with open(self.dump, "rb") as file:
            return file.read()


# ---- what the page shows


async def started(page, port_text=None):
    """Waits until the program has created its window (the design texts replaced), then checks the port label."""
    await page.wait_for("document.getElementById('Label2').textContent.includes('Ver.')", 60, "the program's start")
    if port_text is not None:
        assert_equal(await text(page, "Label3"), port_text, "the port chosen at start")


async def text(page, element_id):
    return await page.evaluate(f"document.getElementById({json.dumps(element_id)}).textContent")


async def shown(page, selector):
    return await page.evaluate(
        f"(() => {{ const e = document.querySelector({json.dumps(selector)}); return !!e && !e.closest('[hidden]'); }})()"
    )


async def lamp(page):
    return await page.evaluate(
        "['imgGreen', 'imgRed', 'imgYellow'].filter(id => !document.getElementById(id).hidden).join()"
    )


async def rows(page):
    return await page.evaluate(
        "[...document.querySelectorAll('#grdFileList tbody tr')].map(r => [...r.cells].map(c => c.textContent))"
    )


async def window_enabled(page):
    return await page.evaluate("!document.getElementById('mainWindow').inert")


async def wait_box(page, message, timeout=120):
    await page.wait_for(
        f"!document.getElementById('boxModal').hidden && document.getElementById('boxText').textContent === {json.dumps(message)}",
        timeout,
        f"the box {message!r}",
    )


async def answer_box(page, caption):
    await page.click(f"#boxButtons button:nth-child({1 if caption == 'OK' else 2})")
    await page.wait_for("document.getElementById('boxModal').hidden", 10, "the box to close")


async def pick_files(page, paths, shot=None):
    """Browse, then Files...: the browser's file chooser gets these files."""
    await page.send("Page.setInterceptFileChooserDialog", enabled=True)
    await page.click("#btnBrowse")
    await page.wait_for("!document.getElementById('folderModal').hidden", 10, "the folder chooser")
    if shot:
        await shot()
    chooser = asyncio.ensure_future(page.event("Page.fileChooserOpened"))
    await page.click("#btnChooseFiles")
    opened = await chooser
    await page.send("DOM.setFileInputFiles", files=paths, backendNodeId=opened["backendNodeId"])
    await page.wait_for("document.getElementById('folderModal').hidden", 10, "the folder chooser to close")


def assert_equal(actual, expected, what):
    if actual != expected:
        raise AssertionError(f"{what}: expected {expected!r}, got {actual!r}")


def assert_true(condition, what):
    if not condition:
        raise AssertionError(what)


def assert_no_errors(page, what):
    errors = page.errors()
    assert_true(not errors, f"{what}: console errors {errors}")


# ---- the cases


async def case_loads(ctx):
    """The page loads without a console error and asks nothing of any other server; its close box ends it."""
    page = await ctx.open_page()
    await started(page, "COM Port:COM0")
    await asyncio.sleep(0.5)  # for a late console error
    assert_equal(await text(page, "Label2"), "KTRB583 Ver.0.01", "Label2")
    assert_equal(await page.evaluate("document.title"), "KTRB583 for QV-614 Series", "the caption")
    assert_equal(await lamp(page), "imgGreen", "the lamp")
    assert_true(await page.evaluate("document.getElementById('btnWRITE').disabled"), "WRITE is off without files")
    others = [url for url in page.requested if not url.startswith(ctx.bridge.origin)]
    assert_true(not others, f"requests to other servers: {others}")
    await page.move_to("#btnConfig")
    await page.wait_for(
        "document.getElementById('Label1').textContent.startsWith('Select the COM port')", 5, "the Configure hint"
    )
    await page.move_to("#btnWRITE")  # disabled: the pointer is on the background, which clears the hint
    await page.wait_for("document.getElementById('Label1').textContent === ''", 5, "the hint cleared")
    await ctx.shot(page, "start")
    await page.click("#mainClose")  # the close box, as Close: the program ends and the page says so
    await page.wait_for("!document.getElementById('ended').hidden", 10, "the ended statement")
    assert_true(not await shown(page, "#mainWindow"), "the window is gone")
    assert_no_errors(page, "loading")
    await ctx.close_page(page)


async def case_files(ctx):
    """Picking the sample files lists them, newest first, with their header lines and the CLI's sum."""
    older = os.path.join(ctx.scratch, "QP318_V0000.SFL")  # another firmware file, a year older
    shutil.copyfile(ctx.mot, older)
    stamp = os.stat(ctx.sfl).st_mtime - 365 * 86400
    os.utime(older, (stamp, stamp))
    page = await ctx.open_page()
    await started(page)
    await pick_files(page, [older, ctx.sfl, ctx.mot], lambda: ctx.shot(page, "browse"))
    listed = await rows(page)
    assert_equal([row[0] for row in listed], ["QP318_V0001.SFL", "QP318_V0000.SFL"], "the listed files (.SFL mode)")
    assert_true(all(row[1].strip() != "" for row in listed), f"dates are shown: {listed}")
    info = ctx.cli("info", ctx.sfl).decode().rstrip("\n")
    assert_equal(await text(page, "Memo1"), info, "the header lines and the sum")
    assert_true(not await page.evaluate("document.getElementById('btnWRITE').disabled"), "WRITE is on")
    await ctx.shot(page, "files")
    await page.click("#grdFileList tbody tr:nth-child(1)")
    await page.press("ArrowDown", key_code=40)  # the keys move the selection, as clicks do
    await page.wait_for(f"document.getElementById('Memo1').textContent === {json.dumps(ctx.cli('info', older).decode().rstrip())}",
                        5, "the other file's lines")
    assert_equal(await page.evaluate("document.querySelectorAll('#grdFileList tr.current').length"), 1, "highlighted rows")
    await page.click("#chkMotMode")  # the -M switch of the page
    await page.wait_for("document.querySelector('#grdFileList tbody td').textContent === 'QP318_V0001.mot'")
    assert_equal(await text(page, "Memo1"), ctx.cli("info", ctx.mot).decode().rstrip("\n"), "the .mot file's lines")
    assert_no_errors(page, "picking files")
    await ctx.close_page(page)

    page = await ctx.open_page(query="?mode=mot")  # the -M rule from the page's address
    await started(page)
    await pick_files(page, [ctx.sfl, ctx.mot])
    assert_equal([row[0] for row in await rows(page)], ["QP318_V0001.mot"], "the listed files (?mode=mot)")
    await ctx.close_page(page)


async def case_write(ctx):
    """WRITE writes the radio: the simulated flash holds the image; DTR and RTS as the driver sets them."""
    async with Sim(ctx) as sim:
        page = await ctx.open_page(granted=True)
        await started(page, "COM Port:COM1")  # the granted port, taken at start
        await pick_files(page, [ctx.sfl])
        await page.click("#btnWRITE")
        await page.wait_for("!document.getElementById('ProgressBar').hidden", 60, "the progress bar")
        await page.wait_for("window.__serialStandIn.written > 40000", 60, "blocks on the line")
        assert_equal(await lamp(page), "imgRed", "the lamp while writing")
        assert_true(not await window_enabled(page), "the main window is disabled while writing")
        await ctx.shot(page, "writing")
        await wait_box(page, "Ok ?", 300)
        instruction = await text(page, "Label1")
        sum_text = ctx.cli("sum", ctx.sfl).decode().strip()
        assert_true(f"{sum_text} (PC)" in instruction and f"{sum_text} (CPU)" in instruction, f"both sums: {instruction!r}")
        assert_equal(await lamp(page), "imgGreen", "the lamp after the write")
        await ctx.shot(page, "ok")
        await answer_box(page, "OK")
        flash = await sim.flash()
        assert_equal(flash == ctx.cli("image", ctx.sfl, "-o", "-"), True, "the simulated flash equals the image")
        await page.wait_for("!document.getElementById('mainWindow').inert", 10, "the window enabled again")

        calls = await page.evaluate("window.__serialStandIn.calls")
        opens = [args for name, args in calls if name == "open"]
        assert_equal([o["baudRate"] for o in opens], [9600, 38400], "the bit rates opened")
        assert_true(all(o["dataBits"] == 8 and o["stopBits"] == 1 and o["parity"] == "none" and
                        o["flowControl"] == "none" for o in opens), f"8N1 without flow control: {opens}")
        sequence = [(name, args) for name, args in calls if name in ("open", "close", "setSignals")]
        expected = []
        for _ in opens:
            expected += [("open", None), ("setSignals", {"dataTerminalReady": True, "requestToSend": True}),
                         ("setSignals", {"requestToSend": False}), ("setSignals", {"dataTerminalReady": False}),
                         ("close", None)]
        assert_equal([(name, None if name in ("open", "close") else args) for name, args in sequence], expected,
                     "open raises DTR and RTS; close drops RTS, then DTR; the switch to 38400 closes and opens")
        assert_equal([s["settings"]["baudRate"] for s in ctx.bridge.sessions], [9600, 38400], "the pty's bit rates")
        assert_no_errors(page, "writing")
        await ctx.close_page(page)


async def case_cancel(ctx):
    """Cancel in the middle of the write: nothing is sent after the press, and the page is usable."""
    async with Sim(ctx, "--line-rate") as sim:
        page = await ctx.open_page(granted=True)
        await started(page, "COM Port:COM1")
        await pick_files(page, [ctx.sfl])
        await page.click("#btnWRITE")
        await page.wait_for("window.__serialStandIn.written > 134 * 40", 120, "blocks on the line")
        await page.click(".progress:not([hidden]) button")
        await page.wait_for("!document.getElementById('mainWindow').inert", 30, "the window enabled again")
        await asyncio.sleep(1.0)  # anything sent late would show by now
        watch = await page.evaluate("[window.__watch.writtenAtCancel, window.__serialStandIn.written]")
        assert_true(watch[0] is not None, "the press reached the page")
        assert_equal(watch[1], watch[0], "bytes written: at the press and in the end")
        assert_equal(await page.evaluate("document.querySelectorAll('.progress').length"), 0, "the progress window")
        assert_equal(await lamp(page), "imgYellow", "the lamp after a Cancel once blocks had gone")
        assert_equal(await text(page, "Label1"), TEXT_CANCELLED, "Label1")
        calls = await page.evaluate("window.__serialStandIn.calls")
        assert_equal(calls[-1][0], "close", "the port is closed")
        await ctx.shot(page, "cancelled")
        await page.move_to("#btnWRITE")  # the page takes input again
        await page.wait_for("document.getElementById('Label1').textContent.startsWith('When you click')", 5, "the hint")
        assert_no_errors(page, "cancelling")
        await ctx.close_page(page)
        assert_true(sim.process.returncode is None, "the radio still waits for the rest")


async def case_cancel_handshake(ctx):
    """Cancel while the page waits for a silent radio: the write ends quietly, with nothing sent after the press."""
    async with Sim(ctx, "--silent"):
        page = await ctx.open_page(granted=True)
        await started(page, "COM Port:COM1")
        await pick_files(page, [ctx.sfl])
        await page.click("#btnWRITE")
        await page.wait_for("window.__serialStandIn.written >= 10", 30, "sync tries on the line")
        await page.move_to("#btnClose")  # the disabled window shows no hint
        await page.click(".progress:not([hidden]) button")
        await page.wait_for("!document.getElementById('mainWindow').inert", 30, "the window enabled again")
        watch = await page.evaluate("[window.__watch.writtenAtCancel, window.__serialStandIn.written]")
        assert_equal(watch[1], watch[0], "sync bytes written: at the press and in the end")
        assert_equal(await lamp(page), "imgGreen", "the lamp after a quiet Cancel")
        assert_equal(await text(page, "Label1"), "Now writing...", "Label1 after a quiet Cancel")
        assert_true(await page.evaluate("document.getElementById('boxModal').hidden"), "no box")
        assert_no_errors(page, "cancelling the handshake")
        await ctx.close_page(page)


async def case_refused_block(ctx):
    """A refused block gives "Problem on COM port"; OK tries again and the write succeeds."""
    async with Sim(ctx, "--nak-block", "5", "--sessions", "2") as sim:
        page = await ctx.open_page(granted=True)
        await started(page, "COM Port:COM1")
        await pick_files(page, [ctx.sfl])
        await page.click("#btnWRITE")
        await wait_box(page, "Problem on COM port", 60)
        assert_equal(await lamp(page), "imgYellow", "the lamp after the failed attempt")
        assert_true((await text(page, "Label1")).startswith(TEXT_FAILED), "the failure instructions")
        assert_equal(await page.evaluate("[...document.querySelectorAll('#boxButtons button')].map(b => b.textContent)"),
                     ["OK", "キャンセル"], "the box's buttons")
        assert_equal(await text(page, "boxCaption"), "エラー×", "the box's caption (and its close box)")
        await ctx.shot(page, "problem")
        await answer_box(page, "OK")
        await wait_box(page, "Ok ?", 300)
        await answer_box(page, "OK")
        assert_true(await sim.flash() == ctx.cli("image", ctx.sfl, "-o", "-"), "the flash after the retry")
        assert_no_errors(page, "retrying")
        await ctx.close_page(page)


async def case_unplug(ctx):
    """A cable pulled in the middle: "Problem on COM port", the port closed; plugged in again, OK writes."""
    async with Sim(ctx, "--unplug-after-block", "100", "--sessions", "2") as sim:
        page = await ctx.open_page(granted=True)
        await started(page, "COM Port:COM1")
        await pick_files(page, [ctx.sfl])
        await page.click("#btnWRITE")
        await wait_box(page, "Problem on COM port", 60)
        assert_equal(await lamp(page), "imgYellow", "the lamp after the pulled cable")
        calls = await page.evaluate("window.__serialStandIn.calls.map(call => call[0])")
        assert_equal(calls[-1], "close", "the page closed the lost port")
        await ctx.shot(page, "unplugged")
        await page.wait_for("window.__serialStandIn.calls.filter(c => c[0] === 'getInfo').length >= 2", 10,
                            "the new cable seen")
        await answer_box(page, "OK")
        await wait_box(page, "Ok ?", 300)
        await answer_box(page, "OK")
        assert_equal(await text(page, "Label3"), "COM Port:COM1", "the new cable keeps its number")
        assert_true(await sim.flash() == ctx.cli("image", ctx.sfl, "-o", "-"), "the flash after the new cable")
        assert_no_errors(page, "pulling the cable")
        await ctx.close_page(page)


async def case_in_page_radio(ctx):
    """Configure offers the page's own simulated radio; it writes too, with the network gone, and is
    never chosen by itself."""
    page = await ctx.open_page()
    await started(page)
    await pick_files(page, [ctx.sfl])
    await page.send("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                    uploadThroughput=-1)  # once loaded, the page needs no server
    await page.click("#btnConfig")
    await page.wait_for("!document.getElementById('configModal').hidden", 10, "the configuration dialog")
    entries = await page.evaluate("[...document.getElementById('cmbCom').options].map(o => o.value)")
    assert_equal(entries, ["COM99   (Simulated radio)"], "the port list without a granted port")
    await page.press("p", "KeyP", key_code=80)  # without Alt: nothing
    await page.send("Input.dispatchKeyEvent", type="rawKeyDown", key="p", code="KeyP", modifiers=1,
                    windowsVirtualKeyCode=80)  # Alt+P: to the list
    await page.send("Input.dispatchKeyEvent", type="keyUp", key="p", code="KeyP", modifiers=1, windowsVirtualKeyCode=80)
    await page.wait_for("document.activeElement.id === 'cmbCom'", 5, "Alt+P to focus the list")
    await ctx.shot(page, "configure")
    await page.click("#btnOk")
    await page.wait_for("document.getElementById('Label3').textContent === 'COM Port:COM99'", 10, "the new port")
    await page.click("#btnWRITE")
    await wait_box(page, "Ok ?", 120)
    sum_text = ctx.cli("sum", ctx.sfl).decode().strip()
    instruction = await text(page, "Label1")
    assert_true(f"{sum_text} (PC)" in instruction and f"{sum_text} (CPU)" in instruction, f"both sums: {instruction!r}")
    await ctx.shot(page, "in-page-radio")
    await answer_box(page, "OK")
    assert_no_errors(page, "the in-page radio")
    await page.send("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                    uploadThroughput=-1)
    await page.navigate(ctx.bridge.origin + "/")  # the choice is kept, but the radio is not taken by itself
    await started(page)
    assert_equal(await text(page, "Label3"), "COM Port:COM0", "Label3 after a reload")
    await ctx.close_page(page)


async def case_add_port(ctx):
    """Add port... asks the browser for a port; the choice is kept for the next visit."""
    page = await ctx.open_page()
    await started(page)
    await page.click("#btnConfig")
    await page.wait_for("!document.getElementById('configModal').hidden")
    await page.click("#btnAddPort")
    await page.wait_for("document.getElementById('cmbCom').options.length === 2", 10, "the granted port listed")
    assert_equal(await page.evaluate("document.getElementById('cmbCom').selectedOptions[0].value"),
                 "COM1   (VMQ-42)   [USB 0403:6001]", "the granted port, selected")
    await page.click("#btnOk")
    await page.wait_for("document.getElementById('Label3').textContent === 'COM Port:COM1'", 10, "the new port")
    await page.navigate(ctx.bridge.origin + "/")
    await started(page)
    assert_equal(await text(page, "Label3"), "COM Port:COM1", "the port kept for the next visit")
    assert_no_errors(page, "adding a port")
    await ctx.close_page(page)


async def case_no_web_serial(ctx):
    """A browser without Web Serial sees a plain statement, not a broken page."""
    page = await ctx.open_page(serial=False)
    await asyncio.sleep(0.5)
    assert_true(await shown(page, "#statement"), "the statement is shown")
    assert_true(not await shown(page, "#mainWindow"), "the window is not")
    assert_true("Web Serial" in await text(page, "statement"), "it says what is needed")
    assert_true(not any(url.endswith(".wasm") for url in page.requested), "the program is not even fetched")
    await ctx.shot(page, "no-web-serial")
    assert_no_errors(page, "without Web Serial")
    await ctx.close_page(page)


CASES = {
    "loads": case_loads,
    "files": case_files,
    "write": case_write,
    "cancel": case_cancel,
    "cancel-handshake": case_cancel_handshake,
    "refused-block": case_refused_block,
    "unplug": case_unplug,
    "in-page-radio": case_in_page_radio,
    "add-port": case_add_port,
    "no-web-serial": case_no_web_serial,
}


def print_block_ways(chunks, arrivals, departures):
    """Where a block's time goes beyond its line time, as means over the write.
    At the bridge: from a block to its answer (the radio's side: the pty, the
    simulated radio's line) and from the answer to the next block (the page's
    side). The stand-in's times of each message split the page's side: the
    answer's way from the bridge into the page (Chromium's WebSocket), the
    page itself, and the next block's way back to the bridge."""
    block_line = (134 + 1) * 10 / 38400
    places, counts = [], {"RX": 0, "TX": 0}  # each chunk's place among the messages of its way
    for _, way, _, _ in chunks:
        places.append(counts[way])
        counts[way] += 1
    radio, page, into, inside, back = [], [], [], [], []
    matched = counts["RX"] == len(arrivals) and counts["TX"] == len(departures)
    for k, (a, b) in enumerate(zip(chunks, chunks[1:])):
        if a[1] == "TX" and a[2] == 134 and b[1] == "RX":
            radio.append(b[0] - a[0] - block_line)
        if a[1] == "RX" and b[1] == "TX" and b[2] == 134:
            page.append(b[0] - a[0])
            if matched:
                arrival, departure = arrivals[places[k]] / 1000, departures[places[k + 1]] / 1000
                into.append(arrival - a[0])
                inside.append(departure - arrival)
                back.append(b[0] - departure)
    mean = lambda values: 1000 * sum(values) / max(len(values), 1)  # noqa: E731 - in ms
    print(f"per block: radio side {mean(radio):.2f} ms beyond the line time, page side {mean(page):.2f} ms")
    if matched:
        print(f"  of the page's side: the answer into the page {mean(into):.2f} ms, the page {mean(inside):.2f} ms, "
              f"the block back to the bridge {mean(back):.2f} ms")
    else:
        print("  the stand-in's messages do not match the bridge's: no split of the page's side")


async def bench(ctx):
    """A full 4096-block write at line rate: the whole write against the ideal line
    time of every byte, and the largest pause between two frames meanwhile."""
    image = os.path.join(ctx.scratch, "full")
    os.makedirs(image, exist_ok=True)
    samplegen = os.path.join(ctx.args.host_build, "tools", "samplegen", "ktrb583-samplegen")
    subprocess.run([samplegen, "--full", image], check=True, capture_output=True)
    firmware = os.path.join(image, "QP318_V0001.SFL")
    async with Sim(ctx, "--line-rate") as sim:
        page = await ctx.open_page(granted=True)
        await started(page, "COM Port:COM1")
        await pick_files(page, [firmware])
        begun = time.monotonic()
        await page.evaluate("window.__watch.frames = []")
        await page.click("#btnWRITE")
        await wait_box(page, "Ok ?", 600)
        frames = await page.evaluate("window.__watch.frames")
        arrivals = await page.evaluate("window.__serialStandIn.arrivals")
        departures = await page.evaluate("window.__serialStandIn.departures")
        await answer_box(page, "OK")
        flash = await sim.flash()
        whole, ideal = ctx.bridge.line_figures()
        gaps = sorted(b - a for a, b in zip(frames, frames[1:]))
        print(f"whole write {whole:.1f} s, ideal line time {ideal:.1f} s, ratio {whole / ideal:.4f}")
        print_block_ways(ctx.bridge.chunks, arrivals, departures)
        print(f"frames {len(frames)}; largest pause {gaps[-1]:.1f} ms, 99.9th percentile "
              f"{gaps[int(len(gaps) * 0.999)]:.1f} ms, median {gaps[len(gaps) // 2]:.1f} ms")
        print(f"page to the end of the write {time.monotonic() - begun:.1f} s; flash equals image: "
              f"{flash == ctx.cli('image', firmware, '-o', '-')}")
        # The carriage alone: a block-sized message from the page to the bridge
        # and back, right after the last one, and after a block's pause.
        for pause in (0, 35):
            trips = await page.evaluate(ECHO % (json.dumps(ctx.bridge.origin.replace("http", "ws") + "/echo"), pause))
            print(f"WebSocket echo through the bridge, {pause} ms after the last: mean {sum(trips) / len(trips):.2f} ms, "
                  f"median {sorted(trips)[len(trips) // 2]:.2f} ms")
        await ctx.close_page(page)


async def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", default="build-web/site")
    parser.add_argument("--host-build", default="build")
    parser.add_argument("--shots", default="build-web/shots")
    parser.add_argument("--bench", action="store_true")
    parser.add_argument("cases", nargs="*", metavar="CASE", help="of: " + ", ".join(CASES))
    args = parser.parse_args()
    unknown = [name for name in args.cases if name not in CASES]
    if unknown:
        parser.error("no such case: " + ", ".join(unknown))

    scratch = tempfile.mkdtemp(prefix="ktrb583-web-")
    os.makedirs(args.shots, exist_ok=True)
    bridge = serial_bridge.Bridge(args.site).start()
    browser = await cdp.Browser.launch(os.path.join(scratch, "profile"), os.path.join(args.shots, "chromium.log"))
    ctx = Context(args, browser, bridge, scratch)
    failures = 0
    try:
        if args.bench:
            await bench(ctx)
        else:
            for name in args.cases or CASES:
                start = time.monotonic()
                try:
                    await asyncio.wait_for(CASES[name](ctx), 600)
                    print(f"ok    {name} ({time.monotonic() - start:.1f} s)", flush=True)
                except Exception:  # noqa: BLE001 - every failure is reported, the next case runs
                    failures += 1
                    print(f"FAIL  {name} ({time.monotonic() - start:.1f} s)", flush=True)
                    traceback.print_exc()
    finally:
        await browser.close()
        bridge.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{failures} of {len(args.cases or CASES)} cases failed; screenshots in {args.shots}/" if not args.bench else "")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
