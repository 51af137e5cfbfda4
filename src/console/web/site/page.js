// The page of the web edition: it starts the program in a dedicated worker,
// shows the screen that the worker sends as 25 rows of 80 cells of text,
// and sends it the keys as the PC's keyboard gives them.
'use strict';

const ROWS = 25;
const COLS = 80;
const CONTROL_C = 3;

// Code page 437 as Unicode, by character code.
const CP437 = (
  ' \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C' +
  '\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC' +
  ' !"#$%&\u0027()*+,-./' +
  '0123456789:;<=>?' +
  '@ABCDEFGHIJKLMNO' +
  'PQRSTUVWXYZ[\u005C]^_' +
  '`abcdefghijklmno' +
  'pqrstuvwxyz{|}~\u2302' +
  '\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4\u00C5' +
  '\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5\u20A7\u0192' +
  '\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB\u00BB' +
  '\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C\u255B\u2510' +
  '\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550\u256C\u2567' +
  '\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C\u2588\u2584\u258C\u2590\u2580' +
  '\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5\u2229' +
  '\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0\u00A0');

// The PC's scan codes of the keys that come as 0 and a scan code.
const SPECIAL_KEYS = {
  F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F5: 0x3F,
  F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44, F11: 0x85, F12: 0x86,
  Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D,
  End: 0x4F, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
};
const PLAIN_KEYS = { Enter: 0x0D, Backspace: 0x08, Escape: 0x1B, Tab: 0x09 };

// The codes a key gives, or null for a key the PC has no code for.
function pcCodes(event) {
  if (event.ctrlKey && !event.altKey && !event.metaKey) {
    // Ctrl+Pause: Ctrl-Break, which the program takes as Ctrl-C.
    if (event.code === 'Pause' || event.key === 'Pause' || event.key === 'Cancel')
      return [CONTROL_C];
    if (event.key.length === 1) {
      const code = event.key.toUpperCase().charCodeAt(0);
      if (code >= 0x40 && code <= 0x5F) return [code - 0x40];
    }
    return null;
  }
  if (event.altKey || event.metaKey) return null;
  if (event.key in PLAIN_KEYS) return [PLAIN_KEYS[event.key]];
  if (event.key in SPECIAL_KEYS) return [0, SPECIAL_KEYS[event.key]];
  if ([...event.key].length !== 1) return null;
  const point = event.key.codePointAt(0);
  if (point >= 0x20 && point < 0x7F) return [point];
  const code = CP437.indexOf(event.key, 0x80);
  return code >= 0x80 ? [code] : null;
}

// The classes that show an attribute byte. Colour: bits 0-3 the foreground,
// 4-6 the background, 7 blink. Monochrome: the adapter's few looks.
function colourClasses(attr) {
  const blink = attr & 0x80 ? ' blink' : '';
  return 'f' + (attr & 0x0F) + ' b' + ((attr >> 4) & 0x07) + blink;
}
function monochromeClasses(attr) {
  const fore = attr & 0x07;
  const back = (attr >> 4) & 0x07;
  const blink = attr & 0x80 ? ' blink' : '';
  if (fore === 0 && back === 7) return 'm-reverse' + blink;
  if (fore === 0 && (back === 0 || back === 7)) return 'm-hidden';
  if (fore === 0) return 'm-hidden';
  const look = attr & 0x08 ? 'm-bright' : 'm-normal';
  return look + (fore === 1 && back === 0 ? ' m-underline' : '') + blink;
}
const MONOCHROME_MODE = 7;

const screenElement = document.getElementById('screen');
const statusElement = document.getElementById('status');
const restartButton = document.getElementById('restart');
const monochrome = new URLSearchParams(location.search).has('mono');

const rows = [];
const cursor = document.createElement('span');
cursor.className = 'cursor';
cursor.setAttribute('aria-hidden', 'true');

function buildScreen() {
  screenElement.textContent = '';
  rows.length = 0;
  for (let r = 0; r < ROWS; ++r) {
    const row = document.createElement('div');
    row.className = 'row';
    row.textContent = ' '.repeat(COLS);
    screenElement.appendChild(row);
    rows.push({ element: row, key: '' });
  }
  // Rows a whole number of pixels high and no higher than the full block
  // of the font, so that the blocks of one row meet those of the next
  // without a seam.
  screenElement.style.lineHeight = '';
  const context = document.createElement('canvas').getContext('2d');
  context.font = getComputedStyle(screenElement).font;
  const block = context.measureText('\u2588');
  const blockHeight = block.actualBoundingBoxAscent + block.actualBoundingBoxDescent;
  const height = Math.floor(Math.min(blockHeight, rows[0].element.getBoundingClientRect().height));
  if (height > 0) screenElement.style.lineHeight = height + 'px';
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
      text += CP437[cells[start + c * 2]];
      ++c;
    }
    const run = document.createElement('span');
    run.className = classesOf(attr);
    run.textContent = text;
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
  const cellWidth = rows[row].element.getBoundingClientRect().width / COLS;
  cursor.style.left = col * cellWidth + 'px';
  cursor.style.width = cellWidth + 'px';
  rows[row].element.appendChild(cursor);
}

let bellsHeard = 0;
let audio = null;
function ringBell() {
  try {
    audio = audio || new AudioContext();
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

function showScreen(message) {
  const classesOf = message.mode === MONOCHROME_MODE ? monochromeClasses : colourClasses;
  screenElement.classList.toggle('monochrome', message.mode === MONOCHROME_MODE);
  for (let r = 0; r < ROWS; ++r) drawRow(r, message.cells, classesOf);
  drawCursor(message.cells, message.row, message.col, classesOf);
  if (message.bells > bellsHeard) ringBell();
  bellsHeard = message.bells;
}

let worker = null;
let running = false;

function start() {
  buildScreen();
  bellsHeard = 0;
  statusElement.textContent = 'Running';
  restartButton.hidden = true;
  running = true;
  worker = new Worker('quorvalen.js' + (monochrome ? '?mono' : ''));
  worker.onmessage = function (event) {
    const message = event.data;
    if (message.type === 'screen') {
      showScreen(message);
    } else if (message.type === 'exit') {
      running = false;
      statusElement.textContent = 'Ended with exit code ' + message.code;
      restartButton.hidden = false;
    }
  };
  worker.onerror = function (event) {
    running = false;
    statusElement.textContent = 'Stopped by an error: ' + event.message;
    restartButton.hidden = false;
  };
  screenElement.focus();
}

// While the program runs, every key is its own: the page takes none for
// itself (no find, no reload), and keys the PC has no code for do nothing.
window.addEventListener('keydown', function (event) {
  if (!running) return;
  event.preventDefault();
  const codes = pcCodes(event);
  if (codes) worker.postMessage({ type: 'keys', codes: codes });
}, true);
screenElement.addEventListener('blur', function () {
  if (running) setTimeout(function () { if (running) screenElement.focus(); }, 0);
});

restartButton.addEventListener('click', function () {
  worker.terminate();
  start();
});

start();
