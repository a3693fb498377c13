// A stand-in for navigator.serial, for the browser tests only. The test
// injects it before any script of the page runs (DevTools:
// Page.addScriptToEvaluateOnNewDocument), with window.__serialStandInConfig
// set before it. It implements the Web Serial interface the page uses and no
// more: navigator.serial.getPorts(), requestPort() and the disconnect event;
// SerialPort.open(options), readable, writable, setSignals(), close() and
// getInfo(), with the browser's own errors for misuse; a pulled cable (the
// radio's pty gone) fails the streams and fires disconnect, and the new cable
// comes as a new port with a connect event. The bytes go over a
// WebSocket to the test's bridge, which writes them into the simulated
// radio's pseudo-terminal after setting its bit rate and frame from open().
// The page cannot tell it from a real port; the test reads what happened in
// window.__serialStandIn.
(() => {
  'use strict';
  const config = window.__serialStandInConfig || {};
  const record = {
    calls: [],     // every call of the interface, in order: [name, argument]
    written: 0,    // bytes the page has written
    opens: 0,
    // When each message arrived from the bridge and each write left for it
    // (ms, the wall clock of the bridge's notes): the benchmark's split of a block's way.
    arrivals: [],
    departures: [],
  };

  function Note(name, argument) { record.calls.push([name, argument === undefined ? null : argument]); }

  class StandInPort extends EventTarget {
    constructor(info) {
      super();
      this.info = info;
      this.readable = null;
      this.writable = null;
      this.socket = null;
      this.lost = false;
    }

    getInfo() {
      Note('getInfo');
      return { ...this.info };
    }

    async open(options) {
      Note('open', options);
      if (this.socket) throw new DOMException('The port is already open.', 'InvalidStateError');
      if (this.lost) throw new DOMException('Failed to open serial port.', 'NetworkError');
      const settings = {
        baudRate: options && options.baudRate,
        dataBits: options && options.dataBits !== undefined ? options.dataBits : 8,
        stopBits: options && options.stopBits !== undefined ? options.stopBits : 1,
        parity: options && options.parity !== undefined ? options.parity : 'none',
        flowControl: options && options.flowControl !== undefined ? options.flowControl : 'none',
      };
      if (!Number.isInteger(settings.baudRate) || settings.baudRate <= 0) {
        throw new TypeError("Failed to execute 'open' on 'SerialPort': Requested baud rate must be greater than zero.");
      }
      if (![7, 8].includes(settings.dataBits)) throw new TypeError('Requested number of data bits must be 7 or 8.');
      if (![1, 2].includes(settings.stopBits)) throw new TypeError('Requested number of stop bits must be 1 or 2.');
      if (!['none', 'even', 'odd'].includes(settings.parity)) throw new TypeError('The provided parity is not valid.');
      if (!['none', 'hardware'].includes(settings.flowControl)) throw new TypeError('The provided flow control is not valid.');

      const socket = new WebSocket(config.bridge);
      socket.binaryType = 'arraybuffer';
      await new Promise((resolve, reject) => {
        socket.onopen = () => socket.send(JSON.stringify({ open: settings }));
        socket.onerror = () => reject(new DOMException('Failed to open serial port.', 'NetworkError'));
        socket.onmessage = event => {
          const answer = JSON.parse(event.data);
          if (answer.opened) resolve();
          else reject(new DOMException('Failed to open serial port.', 'NetworkError'));
        };
      });
      this.socket = socket;
      ++record.opens;
      let controller;
      this.readable = new ReadableStream({
        start: c => { controller = c; },
        cancel: () => {},
      });
      socket.onmessage = event => {
        if (typeof event.data === 'string') {
          if (JSON.parse(event.data).lost) this.Lose(controller);
          return;
        }
        try {
          record.arrivals.push(performance.timeOrigin + performance.now());
          controller.enqueue(new Uint8Array(event.data));
        } catch (error) {
          // the reader cancelled: what still arrives is dropped, as a closed port drops it
        }
      };
      socket.onclose = () => {
        if (this.socket === socket) this.Lose(controller);
      };
      this.writable = new WritableStream({
        write: chunk => {
          if (!ArrayBuffer.isView(chunk) && !(chunk instanceof ArrayBuffer)) {
            throw new TypeError('Can only write ArrayBuffer or ArrayBufferView objects.');
          }
          const bytes = chunk instanceof ArrayBuffer ? new Uint8Array(chunk) : new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
          if (this.socket !== socket || socket.readyState !== WebSocket.OPEN) {
            throw new DOMException('The device has been lost.', 'NetworkError');
          }
          record.written += bytes.length;
          record.departures.push(performance.timeOrigin + performance.now());
          socket.send(bytes.slice());
        },
      });
    }

    // The cable is gone: the stream fails and the port tells the page.
    Lose(controller) {
      if (this.lost) return;
      this.lost = true;
      try {
        controller.error(new DOMException('The device has been lost.', 'NetworkError'));
      } catch (error) {
        // the stream had ended
      }
      this.readable = null;
      this.writable = null;
      this.socket = null;
      const event = new Event('disconnect', { bubbles: true });
      this.dispatchEvent(event);
      serial.Disconnected(this);
      // The simulated radio plugs a new cable in at once: the browser then
      // offers a new port object for the granted device.
      setTimeout(() => serial.Connected(), 300);
    }

    async setSignals(signals) {
      Note('setSignals', signals);
      if (!this.socket) throw new DOMException('The port is closed.', 'InvalidStateError');
      this.socket.send(JSON.stringify({ signals }));
    }

    async close() {
      Note('close');
      if (!this.socket) throw new DOMException('The port is already closed.', 'InvalidStateError');
      if ((this.readable && this.readable.locked) || (this.writable && this.writable.locked)) {
        throw new TypeError("Failed to execute 'close' on 'SerialPort': Cannot cancel a locked stream");
      }
      const socket = this.socket;
      this.socket = null;
      if (this.readable) await this.readable.cancel().catch(() => {});
      if (this.writable) await this.writable.close().catch(() => {});
      this.readable = null;
      this.writable = null;
      socket.close();
    }
  }

  class StandInSerial extends EventTarget {
    constructor() {
      super();
      this.port = new StandInPort(config.info || { usbVendorId: 0x0403, usbProductId: 0x6001 });
      // The browser remembers a grant for the site: here for the tab's life.
      this.granted = !!config.granted || sessionStorage.getItem('serialStandInGranted') === '1';
    }

    async getPorts() {
      Note('getPorts');
      return this.granted && !this.port.lost ? [this.port] : [];
    }

    async requestPort(options) {
      Note('requestPort', options);
      if (!navigator.userActivation.isActive) {
        throw new DOMException('Must be handling a user gesture to show a permission request.', 'SecurityError');
      }
      if (this.port.lost) throw new DOMException('No port selected by the user.', 'NotFoundError');
      this.granted = true;
      sessionStorage.setItem('serialStandInGranted', '1');
      return this.port;
    }

    Disconnected(port) { this.Announce('disconnect', port); }

    Connected() {
      this.port = new StandInPort(this.port.info);
      if (this.granted) this.Announce('connect', this.port);
    }

    // The events of a port bubble to navigator.serial, with the port as their target.
    Announce(type, port) {
      const event = new Event(type, { bubbles: true });
      Object.defineProperty(event, 'target', { value: port });
      this.dispatchEvent(event);
    }
  }

  const serial = new StandInSerial();
  Object.defineProperty(Navigator.prototype, 'serial', { get: () => serial, configurable: true });
  window.__serialStandIn = record;
})();
