// The page's side of the web front end: it draws what the C++ views tell it
// and queues what the user does, as a window system does for a desktop
// program. It decides nothing: every event goes to the program's message
// loop (WebMainWindow.cpp), which hands it to the presenter. Emscripten puts
// this file in front of its own script (--pre-js); the C++ side reaches it as
// Module.ktrbPage.
Module['ktrbPage'] = (function () {
  'use strict';

  const $ = id => document.getElementById(id);
  const kLargestFile = 16 * 1024 * 1024;  // firmware text is about 1.5 MiB at most
  const kChosenFilesFolder = '/Chosen files';

  // ---- Without Web Serial the page explains what it needs and stops here.
  if (!('serial' in navigator)) {
    $('statement').hidden = false;
    Module['instantiateWasm'] = () => ({});  // the program never starts
    return {};
  }

  // ---- The event queue between the page and the program's message loop.
  const queue = [];
  let wakeLoop = null;
  const channel = new MessageChannel();
  let yielded = [];
  channel.port1.onmessage = () => {
    const resolvers = yielded;
    yielded = [];
    for (const resolve of resolvers) resolve();
  };

  function Post(name, value = 0, text = '') {
    const last = queue[queue.length - 1];
    // Pointer moves over one control say nothing new while the first waits.
    if (name === 'hint' && last && last.name === name && last.text === text) return;
    queue.push({ name, value, text });
    if (wakeLoop) wakeLoop();
  }

  // Resolves when an event is queued, after the time (ms < 0: never), or with
  // alsoInput when bytes arrive on a serial port.
  function Wait(milliseconds, alsoInput) {
    if (queue.length > 0) return Promise.resolve();
    if (milliseconds === 0) {
      return new Promise(resolve => {
        yielded.push(resolve);
        channel.port2.postMessage(0);
      });
    }
    return new Promise(resolve => {
      let timer = null;
      const listeners = Module.ktrbSerial.inputListeners;
      const done = () => {
        if (timer !== null) clearTimeout(timer);
        wakeLoop = null;
        const i = listeners.indexOf(done);
        if (i >= 0) listeners.splice(i, 1);
        resolve();
      };
      wakeLoop = done;
      if (alsoInput) listeners.push(done);
      if (milliseconds > 0) timer = setTimeout(done, milliseconds);
    });
  }

  // ---- Texts. The program's texts are 8-bit: UTF-8 where they are valid
  // UTF-8 (its own), else the user's legacy code page (a file's header lines).
  const utf8 = new TextDecoder('utf-8', { fatal: true });
  const legacy = new TextDecoder(/^ja\b/.test(navigator.language) ? 'shift_jis' : 'windows-1252');
  function Text(bytes) {
    let text;
    try {
      text = utf8.decode(bytes);
    } catch (error) {
      text = legacy.decode(bytes);
    }
    return text.replace(/\r\n/g, '\n');
  }
  // NUL-separated texts.
  function Texts(bytes) {
    const texts = [];
    let start = 0;
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] === 0) {
        texts.push(Text(bytes.subarray(start, i)));
        start = i + 1;
      }
    }
    return texts;
  }

  // ---- The main window.
  const rows = () => $('grdFileList').querySelector('tbody');
  let currentRow = -1;
  let windowEnabled = true;

  function ShowCurrentRow() {
    const all = rows().children;
    for (let i = 0; i < all.length; ++i) all[i].classList.toggle('current', i === currentRow);
    if (currentRow >= 0 && all[currentRow]) all[currentRow].scrollIntoView({ block: 'nearest' });
  }

  function MoveCurrentRow(row, clickedAgain) {
    const count = rows().children.length;
    if (count === 0) return;
    row = Math.max(0, Math.min(count - 1, row));
    const changed = row !== currentRow;
    if (!changed && !clickedAgain) return;
    currentRow = row;
    ShowCurrentRow();
    Post('row', row, changed ? 'changed' : 'again');
  }

  const kHinted = ['grdFileList', 'btnConfig', 'btnWRITE', 'btnClose', 'Panel1'];
  const kButtons = ['btnReload', 'btnBrowse', 'btnConfig', 'btnWRITE', 'btnClose'];

  function HookMainWindow() {
    for (const id of kButtons) $(id).addEventListener('click', () => Post('click', 0, id));
    // A disabled button lets the pointer through to the background (index.html).
    for (const id of kHinted) $(id).addEventListener('mousemove', () => Post('hint', 0, id));
    $('mainClose').addEventListener('click', () => Post('click', 0, 'btnClose'));
    $('chkMotMode').addEventListener('change', event => Post('motMode', event.target.checked ? 1 : 0));
    const list = $('grdFileList');
    list.addEventListener('mousedown', event => {
      const row = event.target.closest('tbody tr');
      if (!row) return;
      MoveCurrentRow([...rows().children].indexOf(row), true);
    });
    list.addEventListener('keydown', event => {
      const page = Math.max(1, Math.floor(list.clientHeight / 18) - 2);
      const moves = { ArrowUp: -1, ArrowDown: 1, PageUp: -page, PageDown: page };
      if (event.key in moves) MoveCurrentRow(currentRow + moves[event.key], false);
      else if (event.key === 'Home') MoveCurrentRow(0, false);
      else if (event.key === 'End') MoveCurrentRow(rows().children.length - 1, false);
      else return;
      event.preventDefault();
    });
  }

  // ---- The progress windows, one per write attempt.
  const progressWindows = new Map();
  let nextProgress = 1;

  // ---- Modal dialogs: the main window takes no input while one is open.
  let modals = 0;
  function EnterModal(element) {
    ++modals;
    $('mainWindow').inert = true;
    $('mainFooter').inert = true;
    element.hidden = false;
  }
  function LeaveModal(element) {
    element.hidden = true;
    if (--modals === 0) {
      $('mainWindow').inert = !windowEnabled;
      $('mainFooter').inert = !windowEnabled;
    }
  }

  // Places a dialog's window: at the page point (x, y), each only when 0 or
  // more; centred in the visible part of the page on the other axis.
  function Place(element, x, y) {
    element.style.left = '0px';
    element.style.top = '0px';
    const width = element.offsetWidth;
    const height = element.offsetHeight;
    const left = x >= 0 ? x - window.scrollX : (window.innerWidth - width) / 2;
    const top = y >= 0 ? y - window.scrollY : (window.innerHeight - height) / 2;
    element.style.left = Math.max(0, left) + 'px';
    element.style.top = Math.max(0, top) + 'px';
  }

  // ---- The configuration dialog.
  function HookConfigDialog() {
    $('btnOk').addEventListener('click', () => Post('configOk'));
    $('btnCancel').addEventListener('click', () => Post('configCancel'));
    $('configClose').addEventListener('click', () => Post('configCancel'));
    // The browser's port chooser wants the click itself.
    $('btnAddPort').addEventListener('click', async () => {
      const number = await Module.ktrbSerial.Request();
      if (number > 0) Post('configPortAdded', number);
    });
    $('configWindow').addEventListener('keydown', event => {
      const focused = { btnOk: 'ok', btnCancel: 'cancel', cmbCom: 'list' }[document.activeElement.id] || 'none';
      const alt = event.altKey ? 1 : 0;
      let key = '';
      if (event.code === 'KeyP') key = 'P';
      else if (event.key === 'Escape') key = 'Escape';
      else if (event.key === 'Enter') key = 'Enter';
      else if (event.altKey && (event.code === 'KeyO' || event.code === 'KeyC')) {
        $(event.code === 'KeyO' ? 'btnOk' : 'btnCancel').click();  // the buttons' mnemonics
        event.preventDefault();
        return;
      }
      if (!key || (key === 'P' && !alt) || (key === 'Enter' && (focused === 'list' || focused === 'none'))) return;
      event.preventDefault();
      Post('configKey', alt, key + ' ' + focused);
    });
  }

  // ---- The folder chooser: files, or a folder where the browser has one,
  // copied into a folder in the program's memory. Nothing leaves the page.
  function FsPath(folder, name) { return folder + '/' + name; }

  function RemoveTree(path) {
    const node = FS.analyzePath(path);
    if (!node.exists) return;
    if (FS.isDir(node.object.mode)) {
      for (const name of FS.readdir(path)) if (name !== '.' && name !== '..') RemoveTree(FsPath(path, name));
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }

  // Makes folder hold exactly these files; earlier chosen folders go, but
  // for the one the program lists now.
  const ownFolders = new Set();
  async function FillFolder(folder, files) {
    const current = FS.cwd();
    for (const old of ownFolders) {
      if (old !== current && old !== folder) {
        RemoveTree(old);
        ownFolders.delete(old);
      }
    }
    if (FS.analyzePath(folder).exists) {
      for (const name of FS.readdir(folder)) if (name !== '.' && name !== '..') RemoveTree(FsPath(folder, name));
    } else {
      FS.mkdir(folder);
    }
    ownFolders.add(folder);
    for (const item of files) {
      const path = FsPath(folder, item.name);
      if (item.isFolder) {
        FS.mkdir(path);
        continue;
      }
      const file = item.file;
      const large = file.size > kLargestFile;
      FS.writeFile(path, large ? new Uint8Array(0) : new Uint8Array(await file.arrayBuffer()));
      FS.utime(path, file.lastModified, file.lastModified);
      if (large) FS.chmod(path, 0);  // listed, but it cannot be read: too large for a firmware file
    }
    return folder;
  }

  function SafeName(name) { return name.replace(/[/\0]/g, '_') || '_'; }

  function HookFolderChooser() {
    const input = $('fileInput');
    const cancel = () => Post('folderCancel');
    $('btnFolderCancel').addEventListener('click', cancel);
    $('folderClose').addEventListener('click', cancel);
    $('folderWindow').addEventListener('keydown', event => {
      if (event.key === 'Escape') cancel();
    });
    $('btnChooseFiles').addEventListener('click', () => {
      input.value = '';
      input.click();
    });
    input.addEventListener('cancel', cancel);
    input.addEventListener('change', async () => {
      const files = [...input.files].map(file => ({ name: SafeName(file.name), file }));
      if (files.length === 0) return cancel();
      Post('folderChosen', 0, await FillFolder(kChosenFilesFolder, files));
    });
    if (window.showDirectoryPicker) {
      $('btnChooseFolder').hidden = false;
      $('btnChooseFolder').addEventListener('click', async () => {
        let folder;
        try {
          folder = await window.showDirectoryPicker({ mode: 'read' });
        } catch (error) {
          return cancel();  // the user cancelled, or the browser refused
        }
        const files = [];
        for await (const entry of folder.values()) {
          if (entry.kind === 'file') files.push({ name: SafeName(entry.name), file: await entry.getFile() });
          else files.push({ name: SafeName(entry.name), isFolder: true });
        }
        Post('folderChosen', 0, await FillFolder('/' + SafeName(folder.name), files));
      });
    }
  }

  // ---- Message boxes.
  let boxAnswers = null;  // {results, defaultResult, escapeResult}
  function HookMessageBox() {
    $('boxClose').addEventListener('click', () => Post('box', 2));  // the close box gives 2, whatever the buttons
    $('boxWindow').addEventListener('keydown', event => {
      if (!boxAnswers) return;
      if (event.key === 'Enter' && !document.activeElement.closest('#boxButtons') && boxAnswers.defaultResult > 0) {
        Post('box', boxAnswers.defaultResult);
      } else if (event.key === 'Escape' && boxAnswers.escapeResult > 0) {
        Post('box', boxAnswers.escapeResult);
      } else {
        return;
      }
      event.preventDefault();
    });
  }

  // ---- Dates as the user's locale writes them: its short date and its time
  // with seconds.
  const dateFormat = new Intl.DateTimeFormat(undefined, { year: 'numeric', month: '2-digit', day: '2-digit' });
  const timeFormat = new Intl.DateTimeFormat(undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' });

  // ---- What the C++ views call.
  const page = {
    Post,
    Wait,
    Text,
    Texts,
    Poll() { return queue.shift() || null; },
    Arguments() { return new URLSearchParams(location.search).get('mode') === 'mot' ? ['-M'] : []; },
    LocaleDate(year, month, day) { return dateFormat.format(new Date(year, month - 1, day)); },
    LocaleTime(hour, minute, second) { return timeFormat.format(new Date(2000, 0, 1, hour, minute, second)); },

    // A control's place and size from the program's layout: a rule of the
    // page's style sheet, so that it holds for controls made later too.
    Place(selector, x, y, width, height) {
      const sheet = document.styleSheets[0];
      sheet.insertRule(`${selector} { left: ${x}px; top: ${y}px; width: ${width}px; height: ${height}px; }`,
                       sheet.cssRules.length);
    },
    // The file list's column widths, and its table as wide as they are.
    SetColumnWidths(widths) {
      const columns = $('grdFileList').querySelectorAll('col');
      widths.forEach((width, i) => { columns[i].style.width = width + 'px'; });
      $('grdFileList').querySelector('table').style.width = widths.reduce((a, b) => a + b, 0) + 'px';
    },

    Start() {
      HookMainWindow();
      HookConfigDialog();
      HookFolderChooser();
      HookMessageBox();
      const footer = $('mainFooter');
      $('mainWindow').hidden = false;
      footer.hidden = false;
      footer.style.top = ($('mainWindow').offsetTop + $('mainWindow').offsetHeight + 8) + 'px';
      $('grdFileList').focus();
    },
    End() {
      for (const id of ['mainWindow', 'mainFooter', 'configModal', 'folderModal', 'boxModal']) $(id).hidden = true;
      for (const element of progressWindows.values()) element.remove();
      $('ended').hidden = false;
    },

    SetCaption(text) {
      $('mainCaption').firstChild.textContent = text;
      document.title = text;
    },
    SetText(id, text) { $(id).textContent = text; },
    SetEnabled(id, enabled) { $(id).disabled = !enabled; },
    SetMotMode(on) { $('chkMotMode').checked = on; },
    SetTitles(titles) {
      const cells = $('grdFileList').querySelectorAll('th');
      titles.forEach((title, i) => { cells[i].textContent = title; });
    },
    ShowRows(names, dates) {
      const body = rows();
      body.textContent = '';
      names.forEach((name, i) => {
        const row = body.insertRow();
        row.insertCell().textContent = name;
        row.insertCell().textContent = dates[i];
        row.insertCell();
      });
      currentRow = names.length > 0 ? 0 : -1;
      ShowCurrentRow();
    },
    CurrentRow() { return currentRow; },
    SetCurrentRow(row) {
      currentRow = row;
      ShowCurrentRow();
    },
    ShowLamps(red, green, yellow) {
      $('imgRed').hidden = !red;
      $('imgGreen').hidden = !green;
      $('imgYellow').hidden = !yellow;
    },
    SetWindowEnabled(enabled) {
      windowEnabled = enabled;
      if (modals === 0) {
        $('mainWindow').inert = !enabled;
        $('mainFooter').inert = !enabled;
      }
      if (enabled && !document.activeElement.closest('.frame')) $('grdFileList').focus();
    },
    WindowEnabled() { return windowEnabled; },
    WindowOrigin() {
      const box = $('mainWindow').getBoundingClientRect();
      return [Math.round(box.left + window.scrollX), Math.round(box.top + window.scrollY)];
    },
    ShowProgressBar(shown) { $('ProgressBar').hidden = !shown; },
    SetProgress(position, maximum) {
      const fraction = maximum > 0 ? Math.max(0, Math.min(1, position / maximum)) : 0;
      $('ProgressBar').firstElementChild.style.width = (fraction * 100) + '%';
    },

    CreateProgressWindow() {
      const element = $('progressTemplate').content.firstElementChild.cloneNode(true);
      const id = nextProgress++;
      element.hidden = true;
      element.querySelector('button').addEventListener('click', () => Post('progressCancel', id));
      document.body.appendChild(element);
      progressWindows.set(id, element);
      return id;
    },
    ProgressCaption(id, text) { progressWindows.get(id).querySelector('.caption').textContent = text; },
    ProgressMoveTo(id, x, y) {
      const element = progressWindows.get(id);
      element.style.left = x + 'px';
      element.style.top = y + 'px';
    },
    ProgressShow(id, shown) {
      const element = progressWindows.get(id);
      element.hidden = !shown;
      if (shown) element.querySelector('button').focus();
    },
    ProgressDestroy(id) {
      const element = progressWindows.get(id);
      progressWindows.delete(id);
      if (element) element.remove();
    },

    ConfigOpen() {
      EnterModal($('configModal'));
      Place($('configWindow'), -1, -1);
      const main = $('mainWindow').getBoundingClientRect();
      const dialog = $('configWindow');
      dialog.style.left = Math.max(0, main.left + (main.width - dialog.offsetWidth) / 2) + 'px';
      dialog.style.top = Math.max(0, main.top + (main.height - dialog.offsetHeight) / 2) + 'px';
      $('btnOk').focus();
    },
    ConfigEntries(entries) {
      const list = $('cmbCom');
      list.textContent = '';
      // The entries' runs of blanks stay, as the desktop's list shows them.
      for (const entry of entries) list.add(new Option(entry.replace(/ /g, '\u00a0'), entry));
      list.selectedIndex = -1;
    },
    ConfigSelect(index) { $('cmbCom').selectedIndex = index; },
    ConfigSelected() { return $('cmbCom').selectedIndex; },
    ConfigListEnabled() { return !$('cmbCom').disabled; },
    ConfigFocusList() { $('cmbCom').focus(); },
    ConfigClose() { LeaveModal($('configModal')); },

    FolderOpen(title, accept) {
      $('folderCaption').firstChild.textContent = title;
      $('fileInput').accept = accept;
      EnterModal($('folderModal'));
      Place($('folderWindow'), -1, -1);
      $('btnChooseFiles').focus();
    },
    FolderClose() { LeaveModal($('folderModal')); },

    BoxOpen(caption, kind, text, captions, results, defaultResult, escapeResult, x, y) {
      $('boxCaption').firstChild.textContent = caption;
      $('boxIcon').className = 'kind' + kind;
      $('boxIcon').textContent = ['!', '×', 'i', '?', ''][kind];
      $('boxText').textContent = text;
      const buttons = $('boxButtons');
      buttons.textContent = '';
      captions.forEach((title, i) => {
        const button = document.createElement('button');
        button.textContent = title;
        button.addEventListener('click', () => Post('box', results[i]));
        buttons.appendChild(button);
        if (results[i] === defaultResult) button.dataset.default = '1';
      });
      boxAnswers = { defaultResult, escapeResult };
      EnterModal($('boxModal'));
      Place($('boxWindow'), x, y);
      (buttons.querySelector('[data-default]') || buttons.firstElementChild || $('boxWindow')).focus();
    },
    BoxClose() {
      boxAnswers = null;
      LeaveModal($('boxModal'));
    },
  };
  return page;
})();
