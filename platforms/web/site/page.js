// The page of the web edition: it starts the program in a dedicated worker,
// shows the screen that the worker sends as 25 rows of 80 cells of text, as
// large as the window takes it, and sends it the keys as the PC's keyboard
// gives them. It knows the program only by its screen and the code page
// that the program sends.
'use strict';

const ROWS = 25;
const COLS = 80;
const BACKSPACE = 0x08;
const ENTER = 0x0D;

// Code page 437 as Unicode, by character code, as the program sends it
// before its first screen.
let codePage = '';

// The PC's scan codes of the keys that come as 0 and a scan code (F5, F11
// and F12 are the browser's).
const SPECIAL_KEYS = {
  F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44,
  Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D,
  End: 0x4F, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
};
const PLAIN_KEYS = { Enter: ENTER, Backspace: BACKSPACE, Escape: 0x1B };

// The code page 437 code of a character, or null for a control character
// or one that the code page lacks.
function characterCode(ch) {
  const point = ch.codePointAt(0);
  if (point < 0x20 || point === 0x7F) return null;
  if (point < 0x7F) return point;
  const code = codePage.indexOf(ch, 0x80);
  return code >= 0x80 ? code : null;
}

// The character of a code: ASCII's own before the code page has come.
function codeCharacter(code) {
  return codePage[code] || String.fromCharCode(code);
}

// Text as keystrokes, one a character, without the characters that have
// no code.
function textKeys(text) {
  const keys = [];
  for (const ch of text.normalize('NFC')) {
    const code = characterCode(ch);
    if (code !== null) keys.push([code]);
  }
  return keys;
}

function hasSelection() {
  const selection = getSelection();
  return selection !== null && !selection.isCollapsed && selection.toString() !== '';
}

// The Latin letter of a Ctrl+key (or one of @ [ \ ] ^ _), from key, or from
// the key's place on a layout whose letters are not Latin (Cyrillic,
// Greek); 0 for none.
function controlLetter(event) {
  const upper = event.key.toUpperCase();
  if (upper.length === 1 && upper.charCodeAt(0) >= 0x40 && upper.charCodeAt(0) <= 0x5F)
    return upper.charCodeAt(0);
  const place = /^Key([A-Z])$/.exec(event.code);
  return place ? place[1].charCodeAt(0) : 0;
}

// The browser's own keys, which the page leaves to it: Tab and Shift+Tab,
// reload (a hard one too), full screen, developer tools (the web console
// among them), the Mac's Command keys, zoom, the tabs, the address bar,
// history and menus, paste, and copying a selection or extending it with
// Shift and the cursor keys. A modifier pressed on its
// own is left alone too: a keyboard sends Control by itself before the C of
// Ctrl+C, and taking it for the program would move the focus and clear the
// selection that the C is to copy.
const BROWSER_KEYS = new Set(['Tab', 'F5', 'F11', 'F12']);
const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Super', 'Hyper',
                               'Fn', 'FnLock', 'CapsLock', 'NumLock', 'ScrollLock', 'Symbol', 'SymbolLock']);
const SELECTING_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End',
                                'PageUp', 'PageDown']);
const ZOOM_KEYS = new Set(['+', '=', '-', '_', '0']);
const ZOOM_PLACES = new Set(['Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0']);
const BROWSER_CTRL_LETTERS = 'LNRTWV';
const BROWSER_CTRL_SHIFT_LETTERS = 'CIJKNRTWV';
const BROWSER_ALT_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'Home', 'F4']);
function browserKey(event) {
  if (event.metaKey || BROWSER_KEYS.has(event.key) || MODIFIER_KEYS.has(event.key)) return true;
  if (event.shiftKey && !event.ctrlKey && !event.altKey && SELECTING_KEYS.has(event.key))
    return hasSelection();
  if (event.altKey && !event.ctrlKey)
    return /^[A-Za-z0-9]$/.test(event.key) || BROWSER_ALT_KEYS.has(event.key);
  if (!event.ctrlKey || event.altKey) return event.shiftKey && event.key === 'Insert';
  if (ZOOM_KEYS.has(event.key) || ZOOM_PLACES.has(event.code)) return true;
  if (event.key === 'PageUp' || event.key === 'PageDown' || /^[1-9]$/.test(event.key)) return true;
  const letter = String.fromCharCode(controlLetter(event));
  if ((event.shiftKey ? BROWSER_CTRL_SHIFT_LETTERS : BROWSER_CTRL_LETTERS).includes(letter))
    return true;
  return (letter === 'C' || event.key === 'Insert') && hasSelection();
}

// A key that is part of a character being composed (a dead key, an input
// method, a touch keyboard): the keys' element takes it, and its
// characters come when the composition ends.
function composing(event) {
  return event.isComposing || event.keyCode === 229 || event.key === 'Dead' ||
         event.key === 'Process' || event.key === 'Unidentified';
}

// The codes a key gives: BREAK for Ctrl-Break, null for a key the PC has no
// code for.
const BREAK = 'break';
// Ctrl+@ is NUL, which the PC's keyboard gives as 0 and a scan code, as it
// gives the special keys (a NUL alone would begin one of them).
const AT_SIGN = 0x40;
const CTRL_AT_SCAN = 0x03;
function pcCodes(event) {
  if (event.ctrlKey && !event.altKey) {
    if (event.code === 'Pause' || event.key === 'Pause' || event.key === 'Cancel') return BREAK;
    const letter = controlLetter(event);
    if (letter === AT_SIGN) return [0, CTRL_AT_SCAN];
    return letter ? [letter - 0x40] : null;
  }
  if (!event.altKey) {
    if (event.key in PLAIN_KEYS) return [PLAIN_KEYS[event.key]];
    if (event.key in SPECIAL_KEYS) return [0, SPECIAL_KEYS[event.key]];
  }
  if ([...event.key].length !== 1) return null;
  // A character, whatever modifiers made it (AltGr, which Windows reports
  // as Ctrl+Alt, or the Mac's Option); a letter or digit that comes with a
  // modifier was not made by it.
  if ((event.altKey || event.ctrlKey) && /^[A-Za-z0-9]$/.test(event.key)) return null;
  const code = characterCode(event.key);
  return code === null ? null : [code];
}

// The classes that show an attribute byte. Colour: bits 0-3 the foreground,
// 4-6 the background, 7 blink. Monochrome: as the terminal edition shows
// the adapter, reverse video for a light grey background, bright for the
// intensity bit, and normal video otherwise.
function colourClasses(attr) {
  const blink = attr & 0x80 ? ' blink' : '';
  return 'f' + (attr & 0x0F) + ' b' + ((attr >> 4) & 0x07) + blink;
}
function monochromeClasses(attr) {
  const look = (attr & 0x70) === 0x70 ? 'm-reverse' : 'm-normal';
  return attr & 0x08 ? look + ' m-bright' : look;
}
const MONOCHROME_MODE = 7;

const screenElement = document.getElementById('screen');
const keysElement = document.getElementById('keys');
const touchKeys = document.getElementById('touch-keys');
const statusElement = document.getElementById('status');
const copyButton = document.getElementById('copy');
const restartButton = document.getElementById('restart');
const driveNote = document.getElementById('drive-note');
const spokenElement = document.getElementById('spoken');
const monochrome = new URLSearchParams(location.search).has('mono');

const rows = [];
const cursor = document.createElement('span');
cursor.className = 'cursor';
cursor.setAttribute('aria-hidden', 'true');

// The rows are hidden from screen readers, which hear the log instead.
function buildScreen() {
  for (const row of rows) row.element.remove();
  rows.length = 0;
  for (let r = 0; r < ROWS; ++r) {
    const row = document.createElement('div');
    row.className = 'row';
    row.style.setProperty('--r', r);
    row.setAttribute('aria-hidden', 'true');
    row.textContent = ' '.repeat(COLS);
    screenElement.appendChild(row);
    rows.push({ element: row, key: '' });
  }
}

// The font's proportions per pixel of its size: a cell's width, and a
// row's height, the font's own line but no higher than its full block, so
// that the blocks of one row meet those of the next. The stylesheet holds
// them for the font it names first; they are set here only when the font
// that the browser took is another (by more than the two browsers' own
// measures of one font differ), as the screen would move if they changed.
const RATIO_TOLERANCE = 0.005;
function fitFont() {
  const probe = 1000;
  const context = document.createElement('canvas').getContext('2d');
  context.font = probe + 'px ' + getComputedStyle(screenElement).fontFamily;
  const block = context.measureText('\u2588');
  const blockHeight = block.actualBoundingBoxAscent + block.actualBoundingBoxDescent;
  const line = block.fontBoundingBoxAscent + block.fontBoundingBoxDescent;
  const measured = {
    '--cell-ratio': context.measureText('0').width / probe,
    '--row-ratio': Math.min(blockHeight > 0 ? blockHeight : line, line) / probe,
  };
  const root = document.documentElement;
  const style = getComputedStyle(root);
  const differs = Object.entries(measured).some(([name, ratio]) =>
    Math.abs(ratio / parseFloat(style.getPropertyValue(name)) - 1) > RATIO_TOLERANCE);
  if (differs) for (const [name, ratio] of Object.entries(measured)) root.style.setProperty(name, String(ratio));
}

// One device pixel, to which the stylesheet rounds the cells and rows: it
// knows the common ratios, and this is the exact one, a zoom's included.
function setPixel() {
  document.documentElement.style.setProperty('--pixel', 'calc(1px / ' + (window.devicePixelRatio || 1) + ')');
}

// The rows start on a whole device pixel, across and down, whatever the
// fractions of a device pixel in the screen's offsets (its padding and its
// border, which the browser rounds to device pixels, at a ratio such as
// 1.1 or 0.8): shifted by less than a device pixel each way.
function placeRows() {
  const ratio = window.devicePixelRatio || 1;
  const box = rows[0].element.getBoundingClientRect();
  const style = screenElement.style;
  for (const [name, at] of [['--shift-x', box.left + window.scrollX], ['--shift-y', box.top + window.scrollY]]) {
    const unshifted = (at - (parseFloat(style.getPropertyValue(name)) || 0)) * ratio;
    style.setProperty(name, (Math.round(unshifted) - unshifted) / ratio + 'px');
  }
}

// The block characters are painted as their cells' areas too, behind the
// glyph, which may fall a fraction of a pixel short of its cell and leave a
// seam where two blocks meet: one layer of the run's background for each
// stretch of one block character, in the run's foreground. Like the
// background, the paint reaches a pixel into the next row.
const HALF_ROW = 'calc(var(--row) / 2)';
const HALF_CELL = 'calc(var(--cell) / 2)';
const BLOCK_PAINTS = {
  '\u2588': 'linear-gradient(currentColor, currentColor)',
  '\u2580': `linear-gradient(currentColor ${HALF_ROW}, transparent 0)`,
  '\u2584': `linear-gradient(transparent ${HALF_ROW}, currentColor 0)`,
  '\u258C': `repeating-linear-gradient(to right, currentColor 0 ${HALF_CELL}, transparent 0 var(--cell))`,
  '\u2590': `repeating-linear-gradient(to right, transparent 0 ${HALF_CELL}, currentColor 0 var(--cell))`,
};
function paintBlocks(run, text) {
  const layers = [];
  for (let i = 0; i < text.length;) {
    let end = i + 1;
    while (end < text.length && text[end] === text[i]) ++end;
    if (text[i] in BLOCK_PAINTS)
      layers.push({ image: BLOCK_PAINTS[text[i]], at: `calc(${i} * var(--cell)) 0`,
                    size: `calc(${end - i} * var(--cell)) 100%` });
    i = end;
  }
  if (layers.length === 0) return;
  run.style.backgroundImage = layers.map((layer) => layer.image).join(', ');
  run.style.backgroundPosition = layers.map((layer) => layer.at).join(', ');
  run.style.backgroundSize = layers.map((layer) => layer.size).join(', ');
  run.style.backgroundRepeat = 'no-repeat';
}

// Each row is drawn as runs of cells with the same attribute; a row that did
// not change is left alone, so that a selection in it stays.
function drawRow(r, cells, classesOf) {
  const start = r * COLS * 2;
  let key = '';
  for (let i = start; i < start + COLS * 2; ++i) key += String.fromCharCode(cells[i]);
  if (rows[r].key === key) return;
  rows[r].key = key;
  const row = rows[r].element;
  row.textContent = '';
  let c = 0;
  while (c < COLS) {
    const attr = cells[start + c * 2 + 1];
    let text = '';
    while (c < COLS && cells[start + c * 2 + 1] === attr) {
      text += codePage[cells[start + c * 2]];
      ++c;
    }
    const run = document.createElement('span');
    run.className = classesOf(attr);
    run.style.setProperty('--cells', text.length);
    run.textContent = text;
    paintBlocks(run, text);
    row.appendChild(run);
  }
}

function drawCursor(cells, row, col, classesOf) {
  if (row >= ROWS || col >= COLS) {
    cursor.remove();
    return;
  }
  // Drawn in the cell's foreground, as the adapter draws it.
  const attr = cells[(row * COLS + col) * 2 + 1];
  cursor.className = 'cursor ' + classesOf(attr);
  cursor.style.left = (col * 100) / COLS + '%';
  rows[row].element.appendChild(cursor);
}

// A row's characters as Unicode.
function rowCharacters(cells, r) {
  let text = '';
  for (let c = 0; c < COLS; ++c) text += codePage[cells[(r * COLS + c) * 2]];
  return text;
}

// A screen as text: its rows without the spaces at their ends, and without
// the empty rows at its end.
function screenText(cells) {
  const lines = [];
  for (let r = 0; r < ROWS; ++r) lines.push(rowCharacters(cells, r).trimEnd());
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines.join('\n') + '\n';
}

let audio = null;
function ringBell() {
  try {
    audio = audio || new AudioContext();
    // A sound that the browser suspended (or never let start before a key
    // was pressed) is taken up again.
    if (audio.state !== 'running') audio.resume().catch(function () {});
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 880;
    level.gain.value = 0.05;
    tone.connect(level).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.08);
  } catch (error) {
    // A page without sound rings silently.
  }
}

// What a screen reader hears, politely, in the log: one entry for each
// screen that changed, with the words of each row that changed (the runs of
// text that hold a letter or a digit, without the line and block
// characters), and of a row that grew at its end, as a line being typed
// does, only what it grew by. Three or more rows of graphics alone, such as
// the banner, make a picture, announced as the page's title. What a row
// grows by when the program echoes the keys that the person typed (or
// pasted) is left out: the screen reader speaks the keys as they are typed,
// so that an answer is heard once, and a name typed is not spelt out again
// letter by letter.
const GRAPHICS = /[\u2500-\u25FF]/g;
const GRAPHIC = /[\u2500-\u25FF]/;
const PICTURE_ROWS = 3;
const SPOKEN_ENTRIES = 20;
const SPEAK_DELAY_MS = 250;
const UNECHOED_ROOM = 256;

function noteTyped(keys) {
  for (const codes of keys) {
    if (codes.length !== 1) continue;
    if (codes[0] === BACKSPACE) run.unechoed = run.unechoed.slice(0, -1);
    else if (codes[0] > 0x20) run.unechoed += codeCharacter(codes[0]).toUpperCase();
  }
  run.unechoed = run.unechoed.slice(-UNECHOED_ROOM);
}

// Whether text is the echo of keys typed; the keys echoed are then taken
// off, so that each is echoed once.
function takeEcho(text) {
  const typed = text.replace(/ /g, '').toUpperCase();
  const at = run.unechoed.indexOf(typed);
  if (at < 0) return false;
  run.unechoed = run.unechoed.slice(at + typed.length);
  return true;
}

function rowWords(text) {
  return text.replace(GRAPHICS, ' ').split(' ').filter((word) => /[\p{L}\p{N}]/u.test(word))
    .join(' ');
}

function newWords(r, words) {
  const before = run.spokenWords[r] || '';
  run.spokenWords[r] = words;
  if (words === before || words === '' || before.startsWith(words)) return '';
  if (before === '' || !words.startsWith(before)) return words;
  const grown = words.slice(before.length).trim();
  return takeEcho(grown) ? '' : grown;
}

// A screen that waits for a key and has been heard asks afresh: the keys
// typed before it that it did not echo are not to be taken for an echo
// later.
function speak(cells, waiting) {
  clearTimeout(run.speechTimer);
  run.speechTimer = 0;
  const lines = [];
  let pictureRows = 0;
  let pictureChanged = false;
  for (let r = 0; r <= ROWS; ++r) {
    const text = r < ROWS ? rowCharacters(cells, r) : '';
    const words = rowWords(text);
    if (words === '' && GRAPHIC.test(text)) {
      ++pictureRows;
      pictureChanged = pictureChanged || run.spokenPictures[r] !== text;
      run.spokenPictures[r] = text;
      run.spokenWords[r] = '';
      continue;
    }
    if (pictureRows >= PICTURE_ROWS && pictureChanged) lines.push(document.title);
    pictureRows = 0;
    pictureChanged = false;
    run.spokenPictures[r] = '';
    const line = r < ROWS ? newWords(r, words) : '';
    if (line !== '') lines.push(line);
  }
  if (lines.length === 0) return;
  const entry = document.createElement('div');
  for (const line of lines) {
    const paragraph = document.createElement('p');
    paragraph.textContent = line;
    entry.appendChild(paragraph);
  }
  spokenElement.appendChild(entry);
  while (spokenElement.childElementCount > SPOKEN_ENTRIES) spokenElement.firstElementChild.remove();
  if (waiting) run.unechoed = '';
}

function showScreen(message) {
  const classesOf = message.mode === MONOCHROME_MODE ? monochromeClasses : colourClasses;
  screenElement.classList.toggle('monochrome', message.mode === MONOCHROME_MODE);
  for (let r = 0; r < ROWS; ++r) drawRow(r, message.cells, classesOf);
  drawCursor(message.cells, message.row, message.col, classesOf);
  if (message.bells > run.bellsHeard) ringBell();
  run.bellsHeard = message.bells;
  // Heard at once: a screen that waits for a key, and the first after one,
  // with what a key set going (the running notice); later ones while the
  // program works at most every SPEAK_DELAY_MS.
  const afterWait = run.lastScreen === null || run.lastWaiting;
  run.lastScreen = message.cells;
  run.lastWaiting = message.waiting;
  if (message.waiting) run.keptScreen = message.cells;
  if (message.waiting || afterWait) speak(message.cells, message.waiting);
  else if (!run.speechTimer) run.speechTimer = setTimeout(function () { speak(run.lastScreen, false); }, SPEAK_DELAY_MS);
}

const DRIVE_NOTES = {
  insecure: "the page's storage needs an https address (or localhost).",
  none: 'this browser gives pages no storage of their own (the origin-private file system).',
  refused: "the browser refused the page its storage (as a private window may).",
  'no-sync-handles': "this browser has no synchronous access handles for the page's storage.",
  'async-handles': "this browser's access handles for the page's storage are not synchronous.",
};
function showDriveNote(reason) {
  driveNote.textContent = 'Drive C does not exist here, so the disk tests cannot run: ' +
                          DRIVE_NOTES[reason];
  driveNote.hidden = false;
}

// What one run of the program has, made afresh for each: its worker, the
// bells heard, the screens seen (the last one, whether it waited for a key,
// and the one at the last wait, for the copy after the exit, which blanks
// the screen), and what the screen reader's log has taken of them: the
// words and pictures of each row, the timer of a screen to take, and the
// characters typed and not yet seen echoed, upper-cased (the program may
// echo an answer so) and without spaces, which no word holds; at most a
// line's worth.
function newRun() {
  return { worker: null, running: false, endText: '', bellsHeard: 0,
           lastScreen: null, lastWaiting: false, keptScreen: null,
           spokenWords: [], spokenPictures: [], speechTimer: 0, unechoed: '' };
}
let run = newRun();

const NOT_LOADED = 'Stopped: the program could not be loaded';

// The focus, when it was on the screen, which takes no more keys, goes to
// the button that starts again.
function end(text) {
  run.running = false;
  run.endText = text;
  statusElement.textContent = text;
  restartButton.hidden = false;
  copyButton.hidden = run.keptScreen === null;
  if (document.activeElement === keysElement) restartButton.focus();
}

function start() {
  if (run.worker) run.worker.terminate();
  clearTimeout(run.speechTimer);
  run = newRun();
  buildScreen();
  statusElement.textContent = 'Running';
  restartButton.hidden = true;
  copyButton.hidden = true;
  run.running = true;
  let worker;
  try {
    worker = new Worker('quorvalen.js' + (monochrome ? '?mono' : ''));
  } catch (error) {
    // Refused at once, as a page opened as a file may be.
    end(NOT_LOADED + ' (' + error.message + ')');
    return;
  }
  run.worker = worker;
  worker.onmessage = function (event) {
    const message = event.data;
    if (message.type === 'code-page') {
      codePage = String.fromCodePoint(...message.points);
    } else if (message.type === 'screen') {
      showScreen(message);
    } else if (message.type === 'full') {
      ringBell();
    } else if (message.type === 'drive') {
      showDriveNote(message.reason);
    } else if (message.type === 'exit') {
      if (run.lastScreen) speak(run.lastScreen, false);
      end('Ended with exit code ' + message.code);
    } else if (message.type === 'error') {
      worker.terminate();
      end('Stopped by an error in the program\'s worker: ' + message.message);
    }
  };
  // An error stops the program (its worker goes); a script that did not
  // load gives one without a message.
  worker.onerror = function (event) {
    worker.terminate();
    end(event.message ? 'Stopped by an error: ' + event.message : NOT_LOADED);
  };
  takeFocus();
}

function sendKeys(keys) {
  if (!run.running || keys.length === 0) return;
  noteTyped(keys);
  run.worker.postMessage({ type: 'keys', keys: keys });
}

function takeFocus() {
  if (document.activeElement !== keysElement) keysElement.focus({ preventScroll: true });
}

// Keys go to the program while the keys' element has the focus, or while
// nothing has it (after a click beside the controls or a selection), when
// they take the focus back to the screen.
function keysForProgram() {
  const focused = document.activeElement;
  return run.running && (focused === keysElement || focused === null || focused === document.body);
}

window.addEventListener('keydown', function (event) {
  if (!keysForProgram() || browserKey(event) || composing(event)) return;
  event.preventDefault();
  takeFocus();
  const codes = pcCodes(event);
  if (codes === BREAK) run.worker.postMessage({ type: 'break' });
  else if (codes) sendKeys([codes]);
}, true);

// Pasted text is typed, character by character, as the program takes it.
document.addEventListener('paste', function (event) {
  if (!keysForProgram()) return;
  event.preventDefault();
  takeFocus();
  const keys = textKeys(event.clipboardData ? event.clipboardData.getData('text/plain') : '');
  if (keys.length === 0) return;
  noteTyped(keys);
  run.worker.postMessage({ type: 'paste', keys: keys });
});

// What a touch keyboard or an input method types into the keys' element
// goes to the program, and the element stays empty.
keysElement.addEventListener('beforeinput', function (event) {
  if (/Composition/.test(event.inputType)) return;
  event.preventDefault();
  if (event.inputType === 'insertText' || event.inputType === 'insertReplacementText')
    sendKeys(textKeys(event.data || (event.dataTransfer ? event.dataTransfer.getData('text/plain') : '')));
  else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph')
    sendKeys([[ENTER]]);
  else if (event.inputType === 'deleteContentBackward')
    sendKeys([[BACKSPACE]]);
});
keysElement.addEventListener('compositionend', function (event) {
  keysElement.value = '';
  sendKeys(textKeys(event.data || ''));
});
// Text that reached the element without a beforeinput that could be
// cancelled (an editing command, some touch keyboards) is typed as well.
keysElement.addEventListener('input', function (event) {
  if (event.isComposing) return;
  const text = keysElement.value;
  keysElement.value = '';
  sendKeys(textKeys(text));
});

// A click on the screen gives it the focus (and on a touch device brings
// up the keyboard); one that ends a selection leaves it to be copied.
screenElement.addEventListener('click', function () {
  if (!hasSelection()) takeFocus();
});

// The keys a touch keyboard lacks, each named by its key (and Ctrl), whose
// codes are those of the keyboard's key; pressing one leaves the focus, and
// the keyboard, where they are.
touchKeys.addEventListener('mousedown', function (event) { event.preventDefault(); });
touchKeys.addEventListener('click', function (event) {
  const button = event.target.closest('button');
  if (!button) return;
  const codes = pcCodes({ key: button.dataset.key, code: '', ctrlKey: 'ctrl' in button.dataset, altKey: false });
  if (Array.isArray(codes)) sendKeys([codes]);
});
function showTouchKeys() {
  document.documentElement.classList.add('touched');
}
window.addEventListener('touchstart', showTouchKeys, { passive: true, once: true });

copyButton.addEventListener('click', function () {
  const text = screenText(run.keptScreen);
  const put = function (event) {
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  };
  document.addEventListener('copy', put);
  const copied = document.execCommand('copy');
  document.removeEventListener('copy', put);
  statusElement.textContent = run.endText + (copied ? '; the last screen is on the clipboard'
                                                : '; the browser did not let the page copy');
});

restartButton.addEventListener('click', start);

window.addEventListener('resize', function () {
  setPixel();
  placeRows();
});

buildScreen();
fitFont();
setPixel();
placeRows();
start();
