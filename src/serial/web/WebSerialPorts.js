// The web page's serial ports, over the Web Serial API and nothing else of it:
// navigator.serial.requestPort(), getPorts() and its disconnect event;
// SerialPort.open(), its readable and writable streams, setSignals(),
// close() and getInfo(). The C++ side (TCRsDrvWeb.cpp, ComPortsWeb.cpp,
// SettingsWeb.cpp) reaches it as Module.ktrbSerial; Emscripten puts this file
// in front of its own script (--pre-js).
//
// Ports are named by number, COM1 to COM98, as a desktop system names them:
// the page gives each port the browser lets it use a number of its own and
// keeps the numbers in the browser's storage, so that a cable keeps its
// number from one visit to the next (two cables with the same USB ids are
// told apart by the order the browser lists them in).
Module['ktrbSerial'] = (function () {
  'use strict';

  const kNumbersKey = 'ktrb583.ports';        // the numbers given to ports
  const kComPortNoKey = 'ktrb583.ComPortNo';  // the chosen port's number
  const kFirstNumber = 1;
  const kLastNumber = 98;  // COM99 is the page's simulated radio
  const kFtdiVendorId = 0x0403;  // the VMQ-42 cable's adapter

  // Failures that end a port for good; the others (a break, a framing or
  // parity error, an overrun) lose bytes and the stream carries on.
  const kFatalReadErrors = ['NetworkError', 'UnknownError', 'InvalidStateError'];

  function Storage() {
    try {
      return window.localStorage;
    } catch (error) {
      return null;  // storage switched off: nothing is remembered
    }
  }

  function Describe(error) {
    if (!error) return '';
    const text = error.message || String(error);
    return error.name && !text.startsWith(error.name) ? error.name + ': ' + text : text;
  }

  // One opening of a port: its streams, the bytes received and not yet read,
  // and why it failed, once it has.
  class Session {
    constructor(entry) {
      this.entry = entry;
      this.port = entry.port;
      this.chunks = [];    // Uint8Arrays in arrival order
      this.queued = 0;     // bytes in chunks
      this.failure = '';   // set once the port has gone
      this.closing = false;
      this.reader = null;
      this.writer = null;
      this.wakers = [];
      this.readLoop = null;
    }

    Push(bytes) {
      if (bytes.length === 0) return;
      this.chunks.push(bytes);
      this.queued += bytes.length;
      this.Wake();
    }

    Fail(reason) {
      if (!this.failure) this.failure = reason || 'the port has gone away';
      this.Wake();
    }

    Wake() {
      const wakers = this.wakers;
      this.wakers = [];
      for (const wake of wakers) wake();
      for (const listener of ports.inputListeners) listener();
    }

    Take(count) {
      const out = new Uint8Array(Math.min(count, this.queued));
      let filled = 0;
      while (filled < out.length) {
        const chunk = this.chunks[0];
        const n = Math.min(chunk.length, out.length - filled);
        out.set(chunk.subarray(0, n), filled);
        filled += n;
        if (n === chunk.length) this.chunks.shift();
        else this.chunks[0] = chunk.subarray(n);
      }
      this.queued -= filled;
      return out;
    }

    Purge() {
      this.chunks = [];
      this.queued = 0;
    }

    // Resolves as soon as bytes wait or the port fails, or after the time.
    WaitForInput(milliseconds) {
      if (this.queued > 0 || this.failure) return Promise.resolve(true);
      if (milliseconds <= 0) return Promise.resolve(false);
      return new Promise(resolve => {
        let done = false;
        const timer = setTimeout(() => {
          done = true;
          resolve(this.queued > 0 || !!this.failure);
        }, milliseconds);
        this.wakers.push(() => {
          if (done) return;
          done = true;
          clearTimeout(timer);
          resolve(true);
        });
      });
    }

    // Reads until the port closes or fails. After a break, framing, parity or
    // overrun error the port offers a fresh readable stream.
    async Read() {
      while (!this.closing && this.port.readable) {
        this.reader = this.port.readable.getReader();
        try {
          for (;;) {
            const { value, done } = await this.reader.read();
            if (done) break;
            if (value) this.Push(value);
          }
        } catch (error) {
          if (kFatalReadErrors.includes(error.name)) {
            this.Fail(Describe(error));
            break;
          }
        } finally {
          try {
            this.reader.releaseLock();
          } catch (error) {
            // the lock went with the stream
          }
          this.reader = null;
        }
      }
      if (!this.closing) this.Fail('the port has gone away');
    }
  }

  class Ports {
    constructor() {
      this.entries = [];         // {number, usbVendorId, usbProductId, port}
      this.grantedOrder = [];    // numbers of the live ports, in getPorts() order
      this.sessions = new Map(); // session id -> Session
      this.nextSession = 1;
      this.inputListeners = [];  // called whenever bytes arrive on any port
      this.lastError = '';
      this.lastReason = '';
      this.Load();
      if (navigator.serial) {
        navigator.serial.addEventListener('connect', event => this.Attach(event.target));
        navigator.serial.addEventListener('disconnect', event => this.Detach(event.target));
      }
    }

    Load() {
      const storage = Storage();
      let saved = [];
      try {
        saved = JSON.parse((storage && storage.getItem(kNumbersKey)) || '[]');
      } catch (error) {
        saved = [];  // a damaged list: numbers start afresh
      }
      if (!Array.isArray(saved)) saved = [];
      for (const item of saved) {
        if (item && Number.isInteger(item.number) && item.number >= kFirstNumber && item.number <= kLastNumber &&
            !this.entries.some(entry => entry.number === item.number)) {
          this.entries.push({
            number: item.number,
            usbVendorId: Number.isInteger(item.usbVendorId) ? item.usbVendorId : null,
            usbProductId: Number.isInteger(item.usbProductId) ? item.usbProductId : null,
            port: null,
          });
        }
      }
    }

    Save() {
      const storage = Storage();
      if (!storage) return;
      const saved = this.entries.map(entry => ({
        number: entry.number,
        usbVendorId: entry.usbVendorId,
        usbProductId: entry.usbProductId,
      }));
      try {
        storage.setItem(kNumbersKey, JSON.stringify(saved));
      } catch (error) {
        // full or refused: the numbers last for this visit
      }
    }

    // The number of a port the browser lets the page use, given on first sight.
    Attach(port) {
      const known = this.entries.find(entry => entry.port === port);
      if (known) return known.number;
      const info = port.getInfo ? port.getInfo() : {};
      const vendor = Number.isInteger(info.usbVendorId) ? info.usbVendorId : null;
      const product = Number.isInteger(info.usbProductId) ? info.usbProductId : null;
      let entry = this.entries.find(e => !e.port && e.usbVendorId === vendor && e.usbProductId === product);
      if (!entry) {
        let number = kFirstNumber;
        while (number <= kLastNumber && this.entries.some(e => e.number === number)) ++number;
        if (number > kLastNumber) {
          // Every number is given: the one of a port not seen for longest goes.
          const free = this.entries.findIndex(e => !e.port);
          if (free < 0) return 0;
          number = this.entries[free].number;
          this.entries.splice(free, 1);
        }
        entry = { number, usbVendorId: vendor, usbProductId: product, port: null };
        this.entries.push(entry);
        this.Save();
      }
      entry.port = port;
      if (!this.grantedOrder.includes(entry.number)) this.grantedOrder.push(entry.number);
      return entry.number;
    }

    Detach(port) {
      const entry = this.entries.find(e => e.port === port);
      if (!entry) return;
      entry.port = null;
      this.grantedOrder = this.grantedOrder.filter(number => number !== entry.number);
      for (const session of this.sessions.values()) {
        if (session.port === port) session.Fail('the cable was pulled');
      }
    }

    // Learns the ports the browser has already granted.
    async Refresh() {
      if (!navigator.serial) return;
      let granted = [];
      try {
        granted = await navigator.serial.getPorts();
      } catch (error) {
        granted = [];
      }
      for (const entry of this.entries) {
        if (entry.port && !granted.includes(entry.port) && !this.IsOpen(entry)) entry.port = null;
      }
      this.grantedOrder = [];
      for (const port of granted) this.Attach(port);
    }

    // Asks the user for another port (the browser's chooser; needs a recent
    // click). Its number, or 0 when the user chose none.
    async Request() {
      if (!navigator.serial) return 0;
      try {
        return this.Attach(await navigator.serial.requestPort());
      } catch (error) {
        return 0;  // cancelled, or no port to choose
      }
    }

    IsOpen(entry) {
      for (const session of this.sessions.values()) {
        if (session.entry === entry) return true;
      }
      return false;
    }

    // The live ports in number order, as the configuration dialog lists them.
    Live() {
      return this.entries.filter(entry => entry.port).sort((a, b) => a.number - b.number);
    }

    IsFtdi(entry) { return entry.usbVendorId === kFtdiVendorId; }

    // What a port is: its USB ids, or that the browser tells none.
    DeviceText(entry) {
      const hex = value => value.toString(16).toUpperCase().padStart(4, '0');
      if (entry.usbVendorId === null) return 'serial port';
      return 'USB ' + hex(entry.usbVendorId) + ':' + (entry.usbProductId === null ? '????' : hex(entry.usbProductId));
    }

    Entry(number) { return this.entries.find(entry => entry.number === number && entry.port) || null; }

    SetError(text, reason) {
      this.lastError = text;
      this.lastReason = reason;
      return 0;
    }

    // Opens COM<number> with the line settings; a session id, or 0 with the
    // error in lastError and lastReason. Raises DTR and RTS, as the desktop
    // driver's open does.
    async Open(number, baudRate, dataBits, stopBits, parity) {
      const entry = this.Entry(number);
      if (!entry) {
        return this.SetError('Port Open Error',
                             'COM' + number + ' is not connected, or this page may not use it: choose it under Configure');
      }
      if (this.IsOpen(entry)) return this.SetError('Port Open Error', 'the port is in use');
      const options = { baudRate, dataBits, stopBits, parity, flowControl: 'none' };
      try {
        await entry.port.open(options);
      } catch (error) {
        // Open refuses line settings it does not take with a TypeError.
        return this.SetError(error.name === 'TypeError' ? 'SetCommState Error' : 'Port Open Error', Describe(error));
      }
      try {
        await entry.port.setSignals({ dataTerminalReady: true, requestToSend: true });
      } catch (error) {
        try {
          await entry.port.close();
        } catch (ignored) {
          // closing a port that refused its lines
        }
        return this.SetError('SetCommState Error', Describe(error));
      }
      const session = new Session(entry);
      try {
        session.writer = entry.port.writable.getWriter();
      } catch (error) {
        await this.Release(session);
        return this.SetError('Port Open Error', Describe(error));
      }
      const id = this.nextSession++;
      this.sessions.set(id, session);
      session.readLoop = session.Read();
      return id;
    }

    // Drops RTS, then DTR, as the desktop driver does, and closes the port.
    async Close(id) {
      const session = this.sessions.get(id);
      if (!session) return;
      this.sessions.delete(id);
      session.closing = true;
      for (const signals of [{ requestToSend: false }, { dataTerminalReady: false }]) {
        try {
          await session.port.setSignals(signals);
        } catch (error) {
          // the port has gone: nothing to drop
        }
      }
      await this.Release(session);
      session.Wake();
    }

    async Release(session) {
      session.closing = true;
      if (session.reader) {
        try {
          await session.reader.cancel();
        } catch (error) {
          // the stream has gone already
        }
      }
      if (session.readLoop) await session.readLoop;
      if (session.writer) {
        try {
          session.writer.releaseLock();
        } catch (error) {
          // the stream has gone already
        }
      }
      try {
        await session.port.close();
      } catch (error) {
        // the port has gone already
      }
    }

    Session(id) { return this.sessions.get(id) || null; }

    // Hands the bytes to the port's stream when it has room, without waiting
    // for the port: '' when it took them, null when the caller must wait
    // (Send), else why not. A write that fails later fails the session, and
    // the next call tells.
    SendNow(id, bytes) {
      const session = this.Session(id);
      if (!session) return 'the port is not open';
      if (session.failure) return session.failure;
      if (!(session.writer.desiredSize > 0)) return null;
      session.writer.write(bytes).catch(error => session.Fail(Describe(error)));
      return '';
    }

    // Sends the bytes, waiting until the port takes them; '' when it took
    // them all, else why not.
    async Send(id, bytes) {
      const session = this.Session(id);
      if (!session) return 'the port is not open';
      if (session.failure) return session.failure;
      try {
        await session.writer.write(bytes);
        return '';
      } catch (error) {
        session.Fail(Describe(error));
        return session.failure;
      }
    }

    ReadChosenPort() {
      const storage = Storage();
      try {
        return storage ? storage.getItem(kComPortNoKey) : null;
      } catch (error) {
        return null;
      }
    }

    WriteChosenPort(text) {
      const storage = Storage();
      try {
        if (storage) storage.setItem(kComPortNoKey, text);
      } catch (error) {
        // refused: the choice lasts for this visit, as an unwritable settings file
      }
    }
  }

  const ports = new Ports();
  return ports;
})();
