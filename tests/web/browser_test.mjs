// The web edition in the system's headless chromium and firefox-esr: the
// site served by a plain static server on a local port, each case on a
// fresh page, with a time limit of its own (a hang fails it), in both
// browsers unless it needs what only chromium's DevTools protocol gives
// (keys with chosen fields, an input method, the accessibility tree) or
// what only chromium does (refusing a worker on a page opened as a file,
// playing sound headless). A case fails when the page reports an error it
// does not expect. The screens are compared cell by cell, characters and colours, with the unit
// tests' golden screens, which golden_print writes out.
//
//   node browser_test.mjs SITE_DIR GOLDEN_PRINT WORK_DIR [PATTERN]
//
// PATTERN, a regular expression, runs only the cases whose names, as
// "browser: case", it matches.
// The last line is "N passed, N failed"; the exit status is 1 when a case
// failed.
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { readPng } from './png.mjs';
import { CHROMIUM, FIREFOX, KnownDevices, launchBrowser, launchFirefox, readScreen, rowText, serveSite,
         status, TEST_FILE, testFileExists, waitForScreenText as waitForText } from '../../tools/web/browser.mjs';

const [siteDir, goldenPrint, workDir, pattern = ''] = process.argv.slice(2);
const chosen = new RegExp(pattern);
const CASE_LIMIT_MS = 90_000;
// A name for the test server that is not local, so that its pages are not a
// secure context.
const INSECURE_HOST = 'insecure.test';
const STEP_LIMIT_MS = 20_000;

// The characters of the golden screens as the page must show them: ASCII,
// and the PC's line, block and triangle characters as their Unicode forms.
const GLYPHS = { 0xDB: '\u2588', 0xDC: '\u2584', 0xDF: '\u2580', 0xC4: '\u2500',
                 0xDD: '\u258C', 0x10: '\u25BA', 0x11: '\u25C4', 0xCD: '\u2550' };
function glyph(code) {
  if (code >= 0x20 && code < 0x7F) return String.fromCharCode(code);
  if (code in GLYPHS) return GLYPHS[code];
  throw new Error(`no Unicode form known for character ${code.toString(16)}`);
}
// The readable stand-ins that golden_print takes for a report row.
const STAND_INS = { '\u2588': '#', '\u258C': '|', '\u25BA': '>', '\u25C4': '<', '\u2550': '=' };

// The PC's 16 text colours, with light grey a shade lighter as a
// foreground (for 7:1 on blue), and the monochrome adapter's looks as the
// page draws them.
const PALETTE = ['0,0,0', '0,0,170', '0,170,0', '0,170,170', '170,0,0', '170,0,170', '170,85,0',
                 '170,170,170', '85,85,85', '85,85,255', '85,255,85', '85,255,255', '255,85,85',
                 '255,85,255', '255,255,85', '255,255,255'].map((c) => `rgb(${c.replaceAll(',', ', ')})`);
const FOREGROUNDS = PALETTE.map((colour, i) => (i === 7 ? 'rgb(192, 192, 192)' : colour));
const MONO = { normal: 'rgb(51, 187, 85)', bright: 'rgb(153, 255, 170)', black: 'rgb(0, 0, 0)' };
function colours(attr, mono) {
  if (!mono) return { color: FOREGROUNDS[attr & 0x0F], background: PALETTE[(attr >> 4) & 0x07] };
  switch (attr) {
    case 0x70: return { color: MONO.black, background: MONO.normal };
    case 0x07: return { color: MONO.normal, background: MONO.black };
    case 0x0F: return { color: MONO.bright, background: MONO.black };
    default: throw new Error(`no monochrome look known for attribute ${attr.toString(16)}`);
  }
}

// A golden screen: { row: [{ ch, attr }] } for the rows it holds.
function golden(...args) {
  const text = execFileSync(goldenPrint, args, { encoding: 'latin1' });
  const screen = {};
  for (const line of text.trim().split('\n')) {
    const [row, chars, attrs] = line.split(' ');
    screen[row] = [];
    for (let c = 0; c < 80; ++c)
      screen[row].push({ ch: parseInt(chars.substr(c * 2, 2), 16),
                         attr: parseInt(attrs.substr(c * 2, 2), 16) });
  }
  return screen;
}

function expectScreen(rows, expected, mono = false) {
  const wrong = [];
  for (const [row, cells] of Object.entries(expected)) {
    if (rows[row].length !== 80) wrong.push(`row ${row} has ${rows[row].length} cells`);
    cells.forEach((cell, col) => {
      const shown = rows[row][col] || {};
      const want = { ch: glyph(cell.ch), ...colours(cell.attr, mono) };
      if (shown.ch !== want.ch || shown.color !== want.color || shown.background !== want.background)
        wrong.push(`${row},${col}: ${JSON.stringify(shown)} instead of ${JSON.stringify(want)}`);
    });
    if (wrong.length > 0) wrong.push(`row ${row} reads "${rowText(rows, row)}"`);
    if (wrong.length > 6) break;
  }
  if (wrong.length > 0) throw new Error('screen differs:\n  ' + wrong.slice(0, 8).join('\n  '));
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

function waitForScreenText(page, text) {
  return waitForText(page, text, STEP_LIMIT_MS);
}

async function waitForExit(page) {
  await page.waitForFunction(
    () => document.getElementById('status').textContent.startsWith('Ended'),
    { timeout: STEP_LIMIT_MS, polling: 'mutation' });
  return status(page);
}


// A key as the browser's input layer makes it, trusted, with the fields
// that other keyboards and systems give: key, code, the modifiers, the
// text it types, and for a Mac's menu shortcut the editing command.
const MODIFIERS = { Alt: 1, Control: 2, Meta: 4, Shift: 8 };
const sessions = new WeakMap();
async function devtools(page) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  return sessions.get(page);
}
async function sendKey(page, { key, code = '', modifiers = [], text, keyCode = 0, commands }) {
  const session = await devtools(page);
  const fields = { key, code, modifiers: modifiers.reduce((mask, name) => mask | MODIFIERS[name], 0),
                   windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  await session.send('Input.dispatchKeyEvent',
                     { type: text ? 'keyDown' : 'rawKeyDown', text, unmodifiedText: text, commands, ...fields });
  await session.send('Input.dispatchKeyEvent', { type: 'keyUp', ...fields });
}
const CTRL_C = { key: 'c', code: 'KeyC', modifiers: ['Control'], keyCode: 67 };

// The system's clipboard, read and written as a person would: on a page
// of its own, with Ctrl+V into a text field and Ctrl+C from one. The page
// under test is brought to the front again.
async function withTextField(page, act) {
  const helper = await page.browser().newPage();
  try {
    await helper.goto(new URL('page.css', page.url()).href);
    await helper.evaluate(() => {
      document.body.innerHTML = '<textarea id="field"></textarea>';
    });
    return await act(helper);
  } finally {
    await helper.close();
    await page.bringToFront();
  }
}
function clipboard(page) {
  return withTextField(page, async (helper) => {
    await helper.focus('#field');
    await chord(helper, ['Control'], 'v');
    return helper.$eval('#field', (field) => field.value);
  });
}
function setClipboard(page, text) {
  return withTextField(page, async (helper) => {
    await helper.$eval('#field', (field, t) => {
      field.value = t;
      field.select();
    }, text);
    await chord(helper, ['Control'], 'c');
  });
}

// A key pressed with modifiers as a keyboard sends them: each modifier's
// own keydown first, and its keyup after the key's.
async function chord(page, modifiers, key) {
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
}

// Counts the page's beeps from now on: the tones it starts.
function countBeeps(page) {
  return page.evaluate(() => {
    window.beeps = 0;
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...args) {
      ++window.beeps;
      return start.apply(this, args);
    };
  });
}
const beeps = (page) => page.evaluate(() => window.beeps);

// A screen as text, as the page copies it: the rows without the spaces at
// their ends, without the empty rows at the end.
function screenText(rows) {
  const lines = rows.map((_, r) => rowText(rows, r).trimEnd());
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines.join('\n') + '\n';
}

function box(page, selector) {
  return page.$eval(selector, (element) => {
    const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  });
}

function press(page, key, modifier) {
  return chord(page, modifier ? [modifier] : [], key);
}

// The cell the cursor is drawn on, and the colour it is drawn in.
function cursorCell(page) {
  return page.evaluate(() => {
    const cursor = document.querySelector('#screen .cursor');
    if (!cursor) return null;
    const rows = [...document.querySelectorAll('#screen > .row')];
    const row = cursor.parentElement.getBoundingClientRect();
    const cell = row.width / 80;
    const box = cursor.getBoundingClientRect();
    return { row: rows.indexOf(cursor.parentElement), col: Math.round((box.left - row.left) / cell),
             width: Math.round(box.width / cell), colour: getComputedStyle(cursor).color };
  });
}

// The highlighted row of the report (the machine under test), its position
// among the six and its text in stand-ins.
function machineRow(rows, firstTableRow, mono) {
  const highlight = colours(mono ? 0x0F : 0x1E, mono).color;
  for (let position = 0; position < 6; ++position) {
    const cells = rows[firstTableRow + position];
    if (cells[0].color !== highlight) continue;
    const text = cells.map((cell) => STAND_INS[cell.ch] || cell.ch).join('').trimEnd();
    return { position, text };
  }
  throw new Error('no highlighted row in the report');
}

const DRIVE_QUESTION = 'or type Q to quit this program:';
const NAME_PROMPT = '(26 characters maximum):';
const RUN_AGAIN = 'Would you like to run the benchmark again?';

// From the first page to the drive question, with the name given.
// The cursor stands after the name typed so far.
async function toDriveQuestion(page, name = '') {
  await waitForScreenText(page, 'Q to quit program');
  check((await cursorCell(page)) === null, 'a cursor is drawn while it lies below the screen');
  await press(page, 's');
  await waitForScreenText(page, NAME_PROMPT);
  if (name) {
    await page.keyboard.type(name);
    await waitForScreenText(page, NAME_PROMPT + ' ' + name);
    const cursor = await cursorCell(page);
    const col = 12 + NAME_PROMPT.length + 1 + name.length;
    check(cursor && cursor.row === 13 && cursor.col === col && cursor.width === 1 &&
          cursor.colour === FOREGROUNDS[7], `the cursor is at ${JSON.stringify(cursor)}, not 13,${col}`);
  }
  await press(page, 'Enter');
  await waitForScreenText(page, DRIVE_QUESTION);
}

// From the first page to the disk tests on C, running: the test file is in
// the storage.
async function intoDiskTests(page) {
  await toDriveQuestion(page);
  await press(page, 'c');
  await waitForScreenText(page, 'Run hard disk benchmarks using drive C?');
  await press(page, 'y');
  await page.waitForFunction(async (name) => {
    const root = await navigator.storage.getDirectory();
    for await (const entryName of root.keys()) if (entryName === name) return true;
    return false;
  }, { timeout: STEP_LIMIT_MS, polling: 2 }, TEST_FILE);
}

async function reportAndEnd(page, layout, mono = false) {
  await waitForScreenText(page, RUN_AGAIN);
  const rows = await readScreen(page);
  const firstTableRow = layout === 'cpu-report' ? 13 : 14;
  const mine = machineRow(rows, firstTableRow, mono);
  expectScreen(rows, golden(...(mono ? ['--mono'] : []), layout, String(mine.position), mine.text), mono);
  await press(page, 'n');
  check((await waitForExit(page)) === 'Ended with exit code 0', 'N did not end with code 0');
  expectScreen(await readScreen(page), golden(...(mono ? ['--mono'] : []), 'exit'), mono);
  return mine.text;
}

// A selection made as a person makes one: a drag with the mouse across a
// row of the screen, from its first cell to its last.
async function dragAcross(page, r) {
  const row = await box(page, `#screen > .row:nth-of-type(${r + 1})`);
  await page.mouse.move(row.left + 1, row.top + row.height / 2);
  await page.mouse.down();
  await page.mouse.move(row.right - 1, row.top + row.height / 2, { steps: 4 });
  await page.mouse.up();
}
const selectedText = (page) => page.evaluate(() => getSelection().toString());
const focusedElement = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);

// The keys that copy a selection: a keyboard's, and on a Mac the browser's
// menu, whose key event carries its command.
const COPY_KEYS = [
  { name: 'Ctrl+C', send: (page) => chord(page, ['Control'], 'c') },
  { name: 'Ctrl+Insert', send: (page) => chord(page, ['Control'], 'Insert') },
  { name: 'Cmd+C', send: (page) => sendKey(page, { ...CTRL_C, modifiers: ['Meta'], commands: ['copy'] }), chromium: true },
];

const cases = {
  'banner and first page': async (page) => {
    await waitForScreenText(page, 'Q to quit program');
    expectScreen(await readScreen(page), golden('first-page'));
    check((await page.$eval('#status', (e) => e.textContent)) === 'Running', 'status is not Running');
  },

  'Q at the first page, then the button starts afresh': async (page) => {
    await waitForScreenText(page, 'Q to quit program');
    await press(page, 'q');
    check((await waitForExit(page)) === 'Ended with exit code 1', 'Q did not end with code 1');
    expectScreen(await readScreen(page), golden('exit'));
    // The focus, which was on the screen, is on the button, for Enter.
    check((await focusedElement(page)) === 'restart', `the focus is on ${await focusedElement(page)} at the end`);
    await press(page, 'Enter');
    await waitForScreenText(page, 'Q to quit program');
    expectScreen(await readScreen(page), golden('first-page'));
    check((await focusedElement(page)) === 'keys', `the focus is on ${await focusedElement(page)} after the start`);
    await press(page, 'q');
    check((await waitForExit(page)) === 'Ended with exit code 1', 'Q did not end the second run with code 1');
    await page.click('#restart');
    await waitForScreenText(page, 'Q to quit program');
  },

  'keys: F1 and Down turn the pages, Backspace edits the name': async (page) => {
    await waitForScreenText(page, 'Q to quit program');
    await press(page, 'F1');
    await waitForScreenText(page, 'RESTRICTED DISTRIBUTION');
    const second = rowText(await readScreen(page), 12);
    await press(page, 'ArrowDown');
    await page.waitForFunction((row) => !document.getElementById('screen').textContent.includes(row),
                               { timeout: STEP_LIMIT_MS, polling: 'mutation' }, second);
    await waitForScreenText(page, 'Q to quit program');
    await press(page, 's');
    await waitForScreenText(page, NAME_PROMPT);
    await page.keyboard.type('Wx');
    await waitForScreenText(page, NAME_PROMPT + ' Wx');
    await press(page, 'Backspace');
    await page.keyboard.type('eb');
    await waitForScreenText(page, NAME_PROMPT + ' Web ');
    await press(page, 'Enter');
    await waitForScreenText(page, DRIVE_QUESTION);
    await press(page, 'q');
    check((await waitForExit(page)) === 'Ended with exit code 1', 'Q did not end with code 1');
  },

  'a CPU-only pass to the report, then N': async (page) => {
    await toDriveQuestion(page, 'Web');
    expectScreen(await readScreen(page), golden('drive-question'));
    await press(page, 'Enter');
    await waitForScreenText(page, 'Perform CPU benchmark tests only?');
    expectScreen(await readScreen(page), golden('cpu-confirmation'));
    await press(page, 'y');
    const row = await reportAndEnd(page, 'cpu-report');
    check(/^ +Web *(Inf|\d+\.\d) +>/.test(row), `machine row "${row}"`);
  },

  'a disk pass on C: the test file during the run and gone after': async (page) => {
    check(!(await testFileExists(page)), 'a test file is there before the run');
    await toDriveQuestion(page);
    await press(page, 'c');
    await waitForScreenText(page, 'Run hard disk benchmarks using drive C?');
    expectScreen(await readScreen(page), golden('disk-confirmation', 'C'));
    await press(page, 'y');
    let seen = false;
    while (!(await page.$eval('#screen', (e) => e.textContent.includes('run the benchmark again')))) {
      seen = seen || (await testFileExists(page));
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    check(seen, 'the test file was never seen in the storage during the run');
    check(!(await testFileExists(page)), 'the test file is still there after the disk tests');
    const row = await reportAndEnd(page, 'disk-report');
    // The sequential and the random index end the row.
    const figures = row.match(/ (Inf|\d+\.\d) +(Inf|\d+\.\d)$/);
    check(figures && figures.slice(1).every((f) => f === 'Inf' || Number(f) > 0),
          `the machine row "${row}" has no disk figures`);
  },

  'Ctrl-Break at the drive question': async (page) => {
    await toDriveQuestion(page);
    await press(page, 'Pause', 'Control');
    check((await waitForExit(page)) === 'Ended with exit code 2', 'Ctrl-Break did not end with code 2');
    expectScreen(await readScreen(page), golden('exit'));
  },

  // Only chromium: headless firefox never lets the sound start here.
  'the bell: a sound that the browser suspended plays again at the next bell': Object.assign(async (page) => {
    await countBeeps(page);
    await toDriveQuestion(page);
    await press(page, 'Escape');
    await page.waitForFunction(() => window.beeps === 1, { timeout: STEP_LIMIT_MS });
    await page.evaluate(() => audio.suspend());
    await press(page, 'Escape');
    await page.waitForFunction(() => window.beeps === 2, { timeout: STEP_LIMIT_MS });
    await page.waitForFunction(() => audio.state === 'running', { timeout: STEP_LIMIT_MS })
      .catch(async () => check(false, `the sound is ${await page.evaluate(() => audio.state)} after the bell`));
    await press(page, 'q');
    check((await waitForExit(page)) === 'Ended with exit code 1', 'Q did not end with code 1');
  }, { browsers: ['chromium'] }),

  'a letter that is no drive': async (page) => {
    await toDriveQuestion(page);
    await press(page, 'd');
    await waitForScreenText(page, 'Press Q to quit or any other key');
    expectScreen(await readScreen(page), golden('shortage', 'D', '0'));
    await press(page, 'x');
    await page.waitForFunction(
      () => !document.getElementById('screen').textContent.includes('Press Q to quit'),
      { timeout: STEP_LIMIT_MS, polling: 'mutation' });
    await waitForScreenText(page, DRIVE_QUESTION);
    expectScreen(await readScreen(page), golden('drive-question'));
    await press(page, 'q');
    check((await waitForExit(page)) === 'Ended with exit code 1', 'Q did not end with code 1');
  },

  '?mono: the monochrome adapter throughout': async (page) => {
    await waitForScreenText(page, 'Q to quit program');
    expectScreen(await readScreen(page), golden('--mono', 'first-page'), true);
    await toDriveQuestion(page);
    await press(page, 'Enter');
    await waitForScreenText(page, 'Perform CPU benchmark tests only?');
    expectScreen(await readScreen(page), golden('--mono', 'cpu-confirmation'), true);
    await press(page, 'y');
    await reportAndEnd(page, 'cpu-report', true);
  },
};

// Ctrl-C stops the tests on any layout: on a Cyrillic one key is "с" and
// only code tells the letter's place (which only chromium's protocol sets;
// on the Latin one the keys are a keyboard's, Control down first).
const CTRL_C_LAYOUTS = [
  { layout: 'Latin', send: (page) => chord(page, ['Control'], 'c') },
  { layout: 'Cyrillic', send: (page) => sendKey(page, { ...CTRL_C, key: '\u0441' }), chromium: true },
];
for (const { layout, send, chromium } of CTRL_C_LAYOUTS) {
  const run = async (page) => {
    await intoDiskTests(page);
    await send(page);
    check((await waitForExit(page)) === 'Ended with exit code 1', 'Ctrl-C did not end with code 1');
    check(!(await testFileExists(page)), 'the test file is left after Ctrl-C');
    expectScreen(await readScreen(page), golden('exit'));
  };
  cases[`Ctrl-C during the disk tests, ${layout} layout`] = chromium ? chromiumOnly(run) : run;
}

// The PC's keyboard buffer holds 15 keys: keys typed during the disk tests
// wait there, and a Ctrl-C behind them ends the program at the next
// question, unless the buffer was full, when it is dropped with a beep.
// Ctrl-Break empties the buffer and gets through.
const FULL_BUFFER_CASES = [
  { typed: 14, then: 'Ctrl-C', end: 'Ended with exit code 2', beeps: 0 },
  { typed: 15, then: 'Ctrl-C', end: null, beeps: 1 },
  { typed: 15, then: 'Ctrl-Break', end: 'Ended with exit code 1', beeps: 0 },
];
for (const { typed, then, end, beeps: dropped } of FULL_BUFFER_CASES) {
  cases[`the key buffer: ${typed} keys during the disk tests, then ${then}`] = async (page) => {
    await countBeeps(page);
    await intoDiskTests(page);
    await page.keyboard.type('x'.repeat(typed));
    await chord(page, ['Control'], then === 'Ctrl-C' ? 'c' : 'Pause');
    if (end) {
      check((await waitForExit(page)) === end, `the program did not end "${end}"`);
    } else {
      await waitForScreenText(page, RUN_AGAIN);
      await press(page, 'n');
      check((await waitForExit(page)) === 'Ended with exit code 0', 'N did not end with code 0');
    }
    check((await beeps(page)) === dropped, `${await beeps(page)} beeps, not ${dropped}`);
  };
}

Object.assign(cases, {
  'copy: a selection made with the mouse is copied, the program going on; without one Ctrl+C is the program\'s':
  async (page, { kind }) => {
    await toDriveQuestion(page);
    const line = "Type the hard disk drive letter (such as 'C'),";
    await dragAcross(page, 12);
    check((await selectedText(page)).trim() === line, `the drag selected "${await selectedText(page)}"`);
    // A modifier on its own leaves the focus and the selection alone.
    const before = await focusedElement(page);
    for (const modifier of ['Shift', 'Control', 'Alt', 'Meta']) {
      await page.keyboard.down(modifier);
      await page.keyboard.up(modifier);
      check((await selectedText(page)).trim() === line && (await focusedElement(page)) === before,
            `${modifier} alone left "${await selectedText(page)}" selected and the focus on ${await focusedElement(page)}`);
    }
    for (const { name, send } of COPY_KEYS.filter((copy) => !copy.chromium || kind === 'chromium')) {
      await setClipboard(page, '-');
      await send(page);
      const copied = await clipboard(page);
      check(copied.trim() === line, `${name} copied "${copied}"`);
    }
    // A double click selects a word, and Shift with the cursor keys extends
    // the selection (in both browsers).
    const row = await box(page, '#screen > .row:nth-of-type(13)');
    await page.mouse.click(row.left + (row.width * 10.5) / 80, row.top + row.height / 2, { count: 2 });
    await page.keyboard.down('Shift');
    for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowRight');
    await page.keyboard.up('Shift');
    await setClipboard(page, '-');
    await chord(page, ['Control'], 'c');
    const word = await clipboard(page);
    check(word === 'hard disk', `the double-clicked word, extended, was copied as "${word}"`);
    check((await status(page)) === 'Running', `the copying ended the program: ${await status(page)}`);
    // A click clears the selection. None of the keys above reached the
    // program, which takes D as its answer; then Ctrl+C is the program's.
    await page.click('#screen');
    check((await selectedText(page)) === '', 'the click left a selection');
    await press(page, 'd');
    await waitForScreenText(page, 'Press Q to quit or any other key');
    await chord(page, ['Control'], 'c');
    check((await waitForExit(page)) === 'Ended with exit code 2', 'Ctrl-C did not end with code 2');
  },

  'copy the last screen: the report, after the exit has blanked it': async (page) => {
    await toDriveQuestion(page, 'Web');
    await press(page, 'Enter');
    await waitForScreenText(page, 'Perform CPU benchmark tests only?');
    await press(page, 'y');
    await waitForScreenText(page, RUN_AGAIN);
    const report = screenText(await readScreen(page));
    check(await page.$eval('#copy', (e) => e.hidden), 'the copy control shows while the program runs');
    await press(page, 'n');
    check((await waitForExit(page)) === 'Ended with exit code 0', 'N did not end with code 0');
    expectScreen(await readScreen(page), golden('exit'));
    await setClipboard(page, '-');
    await page.click('#copy');
    const copied = await clipboard(page);
    check(copied === report && copied.includes(RUN_AGAIN) && /\n +Web *(Inf|\d+\.\d)/.test(copied),
          `the copied text is not the report:\n${copied}`);
  },

  'other keyboards: AltGr, Option, a dead key, an input method and paste type a name': chromiumOnly(async (page) => {
    await waitForScreenText(page, 'Q to quit program');
    await press(page, 's');
    await waitForScreenText(page, NAME_PROMPT);
    // AltGr on Windows comes as Ctrl+Alt with the character in key (German
    // layout); the euro sign has no code in code page 437 and types nothing.
    await sendKey(page, { key: '@', code: 'KeyQ', modifiers: ['Control', 'Alt'], text: '@', keyCode: 81 });
    await sendKey(page, { key: '{', code: 'Digit7', modifiers: ['Control', 'Alt'], text: '{', keyCode: 55 });
    await sendKey(page, { key: '\u20AC', code: 'KeyE', modifiers: ['Control', 'Alt'], text: '\u20AC', keyCode: 69 });
    // Option on a Mac comes as Alt (German and US layouts).
    await sendKey(page, { key: '|', code: 'Digit7', modifiers: ['Alt'], text: '|', keyCode: 55 });
    await sendKey(page, { key: '\u0192', code: 'KeyF', modifiers: ['Alt'], text: '\u0192', keyCode: 70 });
    // A dead key, then the character it made.
    await sendKey(page, { key: 'Dead', code: 'Equal', keyCode: 187 });
    await sendKey(page, { key: '\u00E9', code: 'KeyE', text: '\u00E9', keyCode: 69 });
    // An input method's composition, which ends as its character.
    const session = await devtools(page);
    await session.send('Input.imeSetComposition', { text: 'u', selectionStart: 1, selectionEnd: 1 });
    await session.send('Input.imeSetComposition', { text: '\u00FC', selectionStart: 1, selectionEnd: 1 });
    await session.send('Input.insertText', { text: '\u00FC' });
    // Paste: more keys than the buffer holds, without the control characters.
    await setClipboard(page, 'pasted\tinto the name\r\n');
    await sendKey(page, { key: 'v', code: 'KeyV', modifiers: ['Control'], keyCode: 86 });
    const line = `${' '.repeat(12)}${NAME_PROMPT} @{|\u0192\u00E9\u00FCpastedinto the name`;
    await waitForScreenText(page, line);
    const rows = await readScreen(page);
    check(rowText(rows, 13).trimEnd() === line, `the name row reads "${rowText(rows, 13)}"`);
    check(!rowText(rows, 14).trim(), 'the paste ended the line');
    check((await page.$eval('#keys', (e) => e.value)) === '', 'text was left in the keys element');
    await press(page, 'Enter');
    await waitForScreenText(page, DRIVE_QUESTION);
  }),

  'other layouts by a keyboard\'s keys: AltGr, Option, a letter beyond ASCII, and paste with Ctrl+V': async (page) => {
    await waitForScreenText(page, 'Q to quit program');
    await press(page, 's');
    await waitForScreenText(page, NAME_PROMPT);
    // AltGr as Windows sends it, Control and Alt down first; Option as Alt.
    await chord(page, ['Control', 'Alt'], '@');
    await chord(page, ['Alt'], '|');
    await page.keyboard.type('\u00E9');
    await setClipboard(page, 'pasted\tinto the name\n');
    await chord(page, ['Control'], 'v');
    const line = `${' '.repeat(12)}${NAME_PROMPT} @|\u00E9pastedinto the name`;
    await waitForScreenText(page, line);
    const rows = await readScreen(page);
    check(rowText(rows, 13).trimEnd() === line, `the name row reads "${rowText(rows, 13)}"`);
    check(!rowText(rows, 14).trim(), 'the paste ended the line');
    await press(page, 'Enter');
    await waitForScreenText(page, DRIVE_QUESTION);
  },

  'the browser keeps its own keys; the others are the program\'s': async (page) => {
    await waitForScreenText(page, 'Q to quit program');
    const LEFT = { prevented: false, sent: [] };
    const program = (...keys) => ({ prevented: true, sent: keys.length ? [{ type: 'keys', keys }] : [] });
    const KEYS = [
      // zoom, tabs, address bar, reload, full screen, developer tools, history, menus
      [{ key: '+', code: 'Equal', ctrlKey: true, shiftKey: true }, LEFT],
      [{ key: '-', code: 'Minus', ctrlKey: true }, LEFT],
      [{ key: '0', code: 'Digit0', ctrlKey: true }, LEFT],
      [{ key: '+', code: 'NumpadAdd', ctrlKey: true }, LEFT],
      [{ key: 'l', code: 'KeyL', ctrlKey: true }, LEFT],
      [{ key: '\u0434', code: 'KeyL', ctrlKey: true }, LEFT],
      [{ key: 't', code: 'KeyT', ctrlKey: true }, LEFT],
      [{ key: 'w', code: 'KeyW', ctrlKey: true }, LEFT],
      [{ key: 'Tab', code: 'Tab', ctrlKey: true }, LEFT],
      [{ key: 'Tab', code: 'Tab', ctrlKey: true, shiftKey: true }, LEFT],
      [{ key: 'PageDown', code: 'PageDown', ctrlKey: true }, LEFT],
      [{ key: '2', code: 'Digit2', ctrlKey: true }, LEFT],
      [{ key: 'r', code: 'KeyR', ctrlKey: true }, LEFT],
      [{ key: 'F5', code: 'F5' }, LEFT],
      [{ key: 'F11', code: 'F11' }, LEFT],
      [{ key: 'F12', code: 'F12' }, LEFT],
      [{ key: 'I', code: 'KeyI', ctrlKey: true, shiftKey: true }, LEFT],
      [{ key: 'R', code: 'KeyR', ctrlKey: true, shiftKey: true }, LEFT],
      [{ key: 'K', code: 'KeyK', ctrlKey: true, shiftKey: true }, LEFT],
      [{ key: 'ArrowLeft', code: 'ArrowLeft', altKey: true }, LEFT],
      [{ key: 'd', code: 'KeyD', altKey: true }, LEFT],
      [{ key: 'q', code: 'KeyQ', metaKey: true }, LEFT],
      [{ key: 'Tab', code: 'Tab' }, LEFT],
      [{ key: 'Tab', code: 'Tab', shiftKey: true }, LEFT],
      // paste, which its own event brings
      [{ key: 'v', code: 'KeyV', ctrlKey: true }, LEFT],
      [{ key: 'Insert', code: 'Insert', shiftKey: true }, LEFT],
      // keys that compose a character in the keys' element
      [{ key: 'Dead', code: 'Equal' }, LEFT],
      [{ key: 'Process', code: 'KeyA' }, LEFT],
      [{ key: 'a', code: 'KeyA', isComposing: true }, LEFT],
      // the program's
      [{ key: 'a', code: 'KeyA' }, program([0x61])],
      [{ key: 'A', code: 'KeyA', shiftKey: true }, program([0x41])],
      [{ key: '\u00E9', code: 'Digit2' }, program([0x82])],
      [{ key: 'a', code: 'KeyA', ctrlKey: true }, program([0x01])],
      [{ key: 'A', code: 'KeyA', ctrlKey: true, shiftKey: true }, program([0x01])],
      [{ key: '\u0444', code: 'KeyA', ctrlKey: true }, program([0x01])],
      [{ key: '[', code: 'BracketLeft', ctrlKey: true }, program([0x1B])],
      // Ctrl+@ (Ctrl+Shift+2 on a US layout) is NUL, which the PC's keyboard
      // gives as an extended key with scan code 3
      [{ key: '@', code: 'Digit2', ctrlKey: true, shiftKey: true }, program([0x00, 0x03])],
      [{ key: 'Escape', code: 'Escape' }, program([0x1B])],
      [{ key: 'F1', code: 'F1' }, program([0x00, 0x3B])],
      [{ key: 'ArrowDown', code: 'ArrowDown' }, program([0x00, 0x50])],
      // a modifier on its own, and Shift with a cursor key with no selection to extend
      ...['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock'].map((key) => [{ key, code: key + 'Left' }, LEFT]),
      [{ key: 'ArrowRight', code: 'ArrowRight', shiftKey: true }, program([0x00, 0x4D])],
      [{ key: 'f', code: 'KeyF', ctrlKey: true, altKey: true }, program()],
      [{ key: 'Pause', code: 'Pause', ctrlKey: true }, { prevented: true, sent: [{ type: 'break' }] }],
    ];
    const results = await page.evaluate((events) => {
      const sent = [];
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message) {
        sent.push(message);
        return post.call(this, message);
      };
      try {
        return events.map((init) => {
          sent.length = 0;
          const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
          document.activeElement.dispatchEvent(event);
          return { prevented: event.defaultPrevented, sent: structuredClone(sent) };
        });
      } finally {
        Worker.prototype.postMessage = post;
      }
    }, KEYS.map(([init]) => init));
    const wrong = KEYS.filter(([, want], i) => JSON.stringify(results[i]) !== JSON.stringify(want))
      .map(([init, want]) => `${JSON.stringify(init)}: ${JSON.stringify(results[KEYS.findIndex((k) => k[0] === init)])}, not ${JSON.stringify(want)}`);
    check(wrong.length === 0, 'keys taken wrongly:\n  ' + wrong.join('\n  '));
  },

  'Tab leaves the screen; Shift+Tab, a click and a key bring it back': async (page) => {
    await waitForScreenText(page, 'Q to quit program');
    await press(page, 's');
    await waitForScreenText(page, NAME_PROMPT);
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    await press(page, 'Tab');
    check((await focused()) !== 'keys', 'Tab left the focus on the screen');
    await page.keyboard.type('ab');
    await press(page, 'Tab', 'Shift');
    check((await focused()) === 'keys', `Shift+Tab gave the focus to ${await focused()}`);
    await page.keyboard.type('W');
    await press(page, 'Tab');
    await page.click('#screen');
    check((await focused()) === 'keys', `a click on the screen gave the focus to ${await focused()}`);
    await page.keyboard.type('e');
    // A click on the text beside the controls leaves the focus to nobody: a
    // key brings it back.
    const help = await box(page, '#help');
    await page.mouse.click(help.left + 4, help.top + 4);
    check((await focused()) === 'BODY', `the click beside gave the focus to ${await focused()}`);
    await page.keyboard.type('b');
    check((await focused()) === 'keys', `a key gave the focus to ${await focused()}`);
    await waitForScreenText(page, `${NAME_PROMPT} Web`);
    check(rowText(await readScreen(page), 13).trimEnd() === `${' '.repeat(12)}${NAME_PROMPT} Web`,
          'keys typed away from the screen reached the program');
  },

  'screen readers hear a changed screen at a time, not the echo of the keys typed': async (page) => {
    const log = () => page.$$eval('#spoken > *', (entries) => entries.map((entry) =>
      [...entry.children].map((line) => line.textContent)));
    // Waits until an entry holds the line, and gives the entries added since
    // the count given.
    const heardSince = async (count, line) => {
      await page.waitForFunction((text) => [...document.querySelectorAll('#spoken p')].some((p) => p.textContent === text),
                                 { timeout: STEP_LIMIT_MS, polling: 'mutation' }, line);
      return (await log()).slice(count);
    };
    await waitForScreenText(page, 'Q to quit program');
    await press(page, 's');
    const prompt = await heardSince(0, NAME_PROMPT);
    let count = (await log()).length;
    await page.keyboard.type('Tester');
    await waitForScreenText(page, `${NAME_PROMPT} Tester`);
    await nextFrames(page);
    check((await log()).length === count, `the typed name was announced: ${JSON.stringify((await log()).slice(count))}`);
    check(prompt.some((entry) => entry.includes('Please enter the name of this system') && entry.includes(NAME_PROMPT)),
          `the prompt was not heard as one screen: ${JSON.stringify(prompt)}`);
    await press(page, 'Enter');
    const question = await heardSince(count, 'or type Q to quit this program:');
    check(question.length === 1 && question[0].length === 3 && !JSON.stringify(question).includes('Tester'),
          `the drive question was heard as ${JSON.stringify(question)}`);
    count = (await log()).length;
    // The drive letter, which the program echoes before its confirmation,
    // is heard once: as the key typed, not again from the log.
    await press(page, 'c');
    const confirmation = await heardSince(count, 'Run hard disk benchmarks using drive C? (Y, N, Q):');
    check(confirmation.length === 1 && confirmation[0].length === 1,
          `the confirmation was heard as ${JSON.stringify(confirmation)}`);
    await press(page, 'q');
    check((await waitForExit(page)) === 'Ended with exit code 1', 'Q did not end with code 1');
  },

  'screen readers: the screen\'s role and name, the lines announced, no blinking on request': chromiumOnly(async (page) => {
    await waitForScreenText(page, 'Q to quit program');
    const session = await devtools(page);
    const tree = async () => {
      const { nodes } = await session.send('Accessibility.getFullAXTree');
      const byId = new Map(nodes.map((node) => [node.nodeId, node]));
      const find = (role) => nodes.find((node) => !node.ignored && node.role && node.role.value === role);
      const texts = (node) => (node.childIds || []).flatMap((id) => {
        const child = byId.get(id);
        return child.role && child.role.value === 'StaticText' ? [child.name.value] : texts(child);
      });
      return { nodes, find, texts, byId };
    };
    const first = await tree();
    const application = first.find('application');
    check(application && /Quorvalen/.test(application.name.value), 'no application named after the program');
    const focused = first.nodes.find((node) => node.role.value !== 'RootWebArea' &&
      (node.properties || []).some((p) => p.name === 'focused' && p.value.value));
    check(focused && focused.role.value === 'textbox' && focused.name.value,
          `the focus is on ${focused && focused.role.value}`);
    let parent = focused;
    while (parent && parent !== application) parent = first.byId.get(parent.parentId);
    check(parent === application, 'the focused element is not in the screen');
    const log = first.find('log');
    check(log && log.properties.some((p) => p.name === 'live' && p.value.value === 'polite'),
          'no polite log');
    const heard = first.texts(log);
    for (const line of ['Quorvalen', 'Quorvalen Demonstration Benchmark System',
                        'Q to quit program, S to skip the rest, any other key to continue'])
      check(heard.includes(line), `"${line}" was not announced: ${JSON.stringify(heard)}`);
    const blocks = first.nodes.filter((node) => !node.ignored && node.name && /[\u2500-\u259F]/.test(node.name.value));
    check(blocks.length === 0, `line and block characters reach the screen reader: ${blocks.map((n) => n.name.value)}`);

    await toDriveQuestion(page, 'Web');
    await press(page, 'Enter');
    await waitForScreenText(page, 'Perform CPU benchmark tests only?');
    await press(page, 'y');
    await waitForScreenText(page, RUN_AGAIN);
    const later = await tree();
    const lines = later.texts(later.find('log'));
    for (const line of ['Benchmark now running. Please wait...', 'IBM PC AT Model 99 (6/1) 1.0',
                        'Compaq 386 (16/0) 3.5', 'Would you like to run the benchmark again? (Y,N,Q):'])
      check(lines.includes(line), `"${line}" was not announced: ${JSON.stringify(lines.slice(-20))}`);

    const animation = () => page.$eval('#screen .cursor', (e) => getComputedStyle(e).animationName);
    check((await animation()) === 'blink', 'the cursor does not blink');
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    check((await animation()) === 'none', 'the cursor blinks under prefers-reduced-motion');
  }),
});

// What a row grows by is heard unless it is the echo of keys just typed:
// text that matches keys typed at an earlier question is heard. Here the
// program is a stand-in that shows its screens as the keys come: the
// answer "ok", taken without an echo; a question that waits; then, with
// the program working, a row that grows by "OK".
const ECHOLESS_PROGRAM = `
postMessage({ type: 'code-page', points: Array.from({ length: 256 }, (_, i) => (i > 0x20 && i < 0x7F ? i : 0x20)) });
function show(lines, waiting) {
  const cells = new Uint8Array(80 * 25 * 2);
  for (let i = 0; i < 80 * 25; ++i) cells.set([0x20, 0x07], i * 2);
  lines.forEach((line, r) => [...line].forEach((ch, c) => { cells[(r * 80 + c) * 2] = ch.charCodeAt(0); }));
  postMessage({ type: 'screen', cells, row: 25, col: 0, mode: 3, bells: 0, waiting });
}
let keys = 0;
show(['Your answer:'], true);
onmessage = () => {
  ++keys;
  if (keys === 2) show(['Press a key to check the disk'], true);
  if (keys === 3) {
    show(['Checking the disk'], false);
    setTimeout(() => show(['Checking the disk OK'], false), 50);
    setTimeout(() => show(['Checking the disk OK', 'Done'], true), 600);
  }
};
`;
cases['screen readers hear a row that grows by text typed at an earlier question'] = async (page) => {
  const site = await serveSite(siteDir, { '/quorvalen.js': () => ECHOLESS_PROGRAM });
  try {
    await page.goto(site.url);
    await waitForScreenText(page, 'Your answer:');
    await page.keyboard.type('ok');
    await waitForScreenText(page, 'Press a key to check the disk');
    await press(page, 'Enter');
    await waitForScreenText(page, 'Done');
    const heard = await page.$$eval('#spoken p', (lines) => lines.map((line) => line.textContent));
    check(heard.includes('OK'), `the row's growth was not heard: ${JSON.stringify(heard)}`);
  } finally {
    await page.close();
    await site.close();
  }
};

// The screen fits the window in the font's proportions, in real text, as
// large as what stays in sight below it lets it be: the status, and in a
// window 720 pixels high or more the help (three lines). From 1280x800 up
// the whole page is within the window; nowhere does it scroll sideways.
const WINDOWS = [
  { width: 390, height: 844, deviceScaleFactor: 3 },
  { width: 1100, height: 760 },
  { width: 1280, height: 800 },
  { width: 2560, height: 1440 },
  { width: 3840, height: 2160 },
];
const HELP_IN_SIGHT_FROM = 720;
cases['any window: the screen fits from a phone to a 4K monitor'] = async (page) => {
  await waitForScreenText(page, 'Q to quit program');
  for (const window of WINDOWS) {
    await page.setViewport(window);
    await nextFrames(page);
    const size = `${window.width}x${window.height}`;
    const shown = await page.evaluate(() => {
      const rect = (e) => e.getBoundingClientRect().toJSON();
      const rows = document.querySelectorAll('#screen > .row');
      const page = document.documentElement;
      return { scrollWidth: page.scrollWidth, clientWidth: page.clientWidth, scrollHeight: page.scrollHeight,
               screen: rect(document.getElementById('screen')), status: rect(document.getElementById('status')),
               help: rect(document.getElementById('help')),
               cell: rows[0].getBoundingClientRect().width / 80, row: rows[1].getBoundingClientRect().top - rows[0].getBoundingClientRect().top,
               font: parseFloat(getComputedStyle(document.getElementById('screen')).fontSize),
               ratios: ['--cell-ratio', '--row-ratio'].map((name) =>
                 parseFloat(getComputedStyle(document.getElementById('screen')).getPropertyValue(name))) };
    });
    check(shown.scrollWidth <= shown.clientWidth, `${size}: the page scrolls sideways`);
    const { screen } = shown;
    const inSight = window.height >= HELP_IN_SIGHT_FROM ? shown.help : shown.status;
    check(screen.left >= 0 && screen.top >= 0 && screen.right <= window.width && inSight.bottom <= window.height,
          `${size}: the screen ${JSON.stringify(screen)} and ${inSight === shown.help ? 'the help' : 'the status'} ` +
          `(to ${inSight.bottom}) are not within the window`);
    // One row more would not fit: the width is filled, or what stays in
    // sight ends less than a row (and its share of the width's rounding)
    // above the window's bottom.
    check(screen.width >= window.width - 32 - 2 * shown.cell || window.height - inSight.bottom < 2 * shown.row,
          `${size}: the screen is ${Math.round(screen.width)}x${Math.round(screen.height)}, small for the window`);
    if (window.width >= 1280 && window.height >= 800)
      check(shown.scrollHeight <= window.height, `${size}: the page is ${shown.scrollHeight} pixels high`);
    // A cell and a row are the font's, each less than a device pixel short.
    const pixel = 1 / (window.deviceScaleFactor || 1);
    const [cellRatio, rowRatio] = shown.ratios;
    for (const [name, length, full] of [['cell', shown.cell, shown.font * cellRatio], ['row', shown.row, shown.font * rowRatio]])
      check(length <= full + 0.01 && length > full - pixel, `${size}: a ${name} of ${length} pixels for a font of ${shown.font}`);
    expectScreen(await readScreen(page), golden('first-page'));
  }
};

// No jolt at load: the stylesheet lays the page out at its final size
// before page.js runs (here: a site whose page.js is empty), on a phone and
// on displays, so that nothing moves when the program's screen appears.
const LOAD_WINDOWS = [
  { width: 412, height: 823, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true },
  { width: 1280, height: 800 },
  { width: 2560, height: 1440, deviceScaleFactor: 1.5 },
];
const LAID_OUT = ['#screen', '#touch-keys', '.bar', '#help'];
function boxes(page) {
  return page.evaluate((selectors) => selectors.map((selector) => {
    const { left, top, width, height } = document.querySelector(selector).getBoundingClientRect();
    return { selector, left, top, width, height };
  }), LAID_OUT);
}
cases['no jolt at load: the page has its final layout before page.js runs'] = async (page, { site }) => {
  const bare = await serveSite(siteDir, { '/page.js': () => '' });
  try {
    const moved = [];
    for (const window of LOAD_WINDOWS) {
      await page.setViewport(window);
      await page.goto(bare.url);
      const before = await boxes(page);
      await page.goto(site.url);
      await waitForScreenText(page, 'Q to quit program');
      const after = await boxes(page);
      before.forEach((box, i) => {
        if (['left', 'top', 'width', 'height'].some((side) => Math.abs(box[side] - after[i][side]) > 0.5))
          moved.push(`${window.width}x${window.height}: ${box.selector} from ${JSON.stringify(box)} to ${JSON.stringify(after[i])}`);
      });
    }
    check(moved.length === 0, 'the page moved as page.js ran:\n  ' + moved.join('\n  '));
  } finally {
    await bare.close();
  }
};

// Where the browser took another font than the stylesheet's first (whose
// proportions the stylesheet holds), page.js measures it and sizes the
// cells by it: here the stylesheet's proportions are made wrong instead.
cases['another font: page.js sizes the cells by the font the browser took'] = async (page) => {
  const wrong = { '--cell-ratio': '0.5', '--row-ratio': '1.3' };
  // Made here, not as the file is served, so that a rewrite that finds
  // nothing to change fails the test rather than passing it.
  const stylesheet = Object.entries(wrong).reduce((css, [name, value]) => {
    const changed = css.replace(new RegExp(`${name}: [0-9.]+;`), `${name}: ${value};`);
    check(changed !== css, `page.css sets no ${name} to change`);
    return changed;
  }, readFileSync(join(siteDir, 'page.css'), 'utf8'));
  const site = await serveSite(siteDir, { '/page.css': () => stylesheet });
  try {
    await page.goto(site.url);
    await waitForScreenText(page, 'Q to quit program');
    const shown = await page.evaluate(() => {
      const row = document.querySelector('#screen > .row').getBoundingClientRect();
      const screen = document.getElementById('screen');
      const context = document.createElement('canvas').getContext('2d');
      context.font = '100px ' + getComputedStyle(screen).fontFamily;
      return { cell: row.width / 80, row: row.height, font: parseFloat(getComputedStyle(screen).fontSize),
               advance: context.measureText('0').width / 100, stylesheet: getComputedStyle(screen).getPropertyValue('--cell-ratio') };
    });
    check(shown.stylesheet.trim() !== wrong['--cell-ratio'], 'the wrong proportions stayed');
    check(Math.abs(shown.cell - shown.font * shown.advance) < 1 && shown.row / shown.font < 1.25,
          `cells of ${shown.cell}x${shown.row} pixels for a font of ${shown.font} whose digits are ${shown.advance} wide`);
    expectScreen(await readScreen(page), golden('first-page'));
  } finally {
    await site.close();
  }
};

// The screen at the device pixel ratios of phones and scaled displays and
// of a browser's zoom, in the windows of a phone held upright and on its
// side: 25 rows of 80 cells, each a whole number of device pixels, every
// run of characters on its cells, and in the picture the browser shows no
// seam between rows, in the text area, the banner's bands and its blocks.
// At three of the zoom's ratios chromium's picture has faint lines (5 to 13
// steps of 255) where rows meet, so there only the geometry is checked.
const RATIOS = [0.8, 0.9, 1, 1.1, 1.2, 1.25, 1.333, 1.5, 1.75, 2, 2.625, 2.75, 3];
const FAINT_LINES = { chromium: [1.1, 1.2, 1.333], firefox: [] };
const SEAM_WINDOWS = [{ width: 412, height: 915 }, { width: 844, height: 390 }];
const nextFrames = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

function screenGeometry(page) {
  return page.evaluate(() => {
    const rows = [...document.querySelectorAll('#screen > .row')];
    return rows.map((row) => {
      const box = row.getBoundingClientRect();
      let col = 0;
      const runs = [...row.querySelectorAll('span:not(.cursor)')].map((run) => {
        const { left, width } = run.getBoundingClientRect();
        const shown = { col, length: run.textContent.length, left: left - box.left, width };
        col += shown.length;
        return shown;
      });
      return { left: box.left, top: box.top, width: box.width, height: box.height, runs };
    });
  });
}

// What is wrong with the geometry, in device pixels: sizes and the rows'
// places whole within a twentieth (the browsers lay out in 64ths and 60ths
// of a CSS pixel), each run within a quarter of its cells.
function geometryFaults(rows, ratio) {
  const faults = [];
  const near = (css, want, within) => Math.abs((css - want) * ratio) <= within;
  const whole = (css) => near(css, Math.round(css * ratio) / ratio, 0.05);
  const cell = rows[0].width / 80;
  if (rows.length !== 25) faults.push(`${rows.length} rows`);
  if (!whole(cell) || !whole(rows[0].height)) faults.push(`cells of ${cell * ratio}x${rows[0].height * ratio} device pixels`);
  rows.forEach((row, r) => {
    if (!whole(row.left) || !whole(row.top) || !near(row.top - rows[0].top, (r * Math.round(rows[0].height * ratio)) / ratio, 0.05) ||
        !near(row.height, rows[0].height, 0.05))
      faults.push(`row ${r} at ${row.top * ratio}, ${row.height * ratio} high`);
    for (const run of row.runs)
      if (!near(run.left, run.col * cell, 0.25) || !near(run.width, run.length * cell, 0.25))
        faults.push(`row ${r}: the run at column ${run.col} starts at ${run.left / cell} cells, ${run.width / cell} wide`);
  });
  return faults.slice(0, 3);
}

// The first seam found, or null. A cell is of one colour when it is blank
// (its background) or a full block (its foreground); where two such cells
// of the same colour stand one above the other, the picture is that colour
// from the middle of the upper to the middle of the lower. A colour
// blended with itself, or a glyph's anti-aliased edge drawn on its own
// colour, may come out a few steps off in a channel (of 255); no eye tells
// them apart, where a seam is tens of steps off.
const SAME_COLOUR = 4;
function seam(picture, geometry, rows, cursor, ratio) {
  const rgb = (css) => css.match(/\d+/g).map(Number);
  const solid = (r, c) => {
    if (cursor && cursor.row === r && cursor.col === c) return null;
    if (rows[r][c].ch === ' ') return rows[r][c].background;
    return rows[r][c].ch === '\u2588' ? rows[r][c].color : null;
  };
  const cell = geometry[0].width / 80;
  for (let r = 0; r + 1 < 25; ++r) {
    const [upper, lower] = [geometry[r], geometry[r + 1]];
    const top = Math.floor((upper.top + upper.height / 2) * ratio);
    const bottom = Math.floor((lower.top + lower.height / 2) * ratio);
    for (let c = 0; c < 80;) {
      const colour = solid(r, c);
      let end = c;
      while (colour && end < 80 && solid(r, end) === colour && solid(r + 1, end) === colour) ++end;
      if (end - c >= 2) {
        const want = rgb(colour);
        // Three device pixels from the characters beside: a glyph may stand
        // two into the next cell in firefox, which places the glyphs of a
        // run in 60ths of a CSS pixel, so that they drift from their cells
        // by up to 1/120 of a CSS pixel each.
        const left = Math.ceil((upper.left + c * cell) * ratio) + 3;
        const right = Math.floor((upper.left + end * cell) * ratio) - 4;
        for (let y = top; y <= bottom; ++y) {
          for (let x = left; x <= right; ++x) {
            const shown = picture.pixel(x, y);
            if (shown.some((v, i) => Math.abs(v - want[i]) > SAME_COLOUR))
              return `rgb(${shown}) instead of ${colour} at device pixel ${x},${y}, between rows ${r} and ${r + 1}`;
          }
        }
      }
      c = Math.max(end, c + 1);
    }
  }
  return null;
}

// At the drive question (the banner) and at the report of a CPU pass (its
// bars).
const SEAM_SCREENS = [
  ['the drive question', (page) => toDriveQuestion(page, 'Web')],
  ['the report', async (page) => {
    await press(page, 'Enter');
    await waitForScreenText(page, 'Perform CPU benchmark tests only?');
    await press(page, 'y');
    await waitForScreenText(page, RUN_AGAIN);
  }],
];
cases['no seams: 25 whole rows of 80 cells, one unbroken colour, at the ratios of phones, displays and zoom'] = async (page, { kind }) => {
  const faults = [];
  for (const [screen, reach] of SEAM_SCREENS) {
    await page.setViewport({ width: 1100, height: 760 });
    await reach(page);
    for (const ratio of RATIOS) {
      for (const window of SEAM_WINDOWS) {
        await page.setViewport({ ...window, deviceScaleFactor: ratio });
        await nextFrames(page);
        const where = `${screen}, ${window.width}x${window.height} at ${ratio}`;
        const geometry = await screenGeometry(page);
        const wrong = geometryFaults(geometry, ratio);
        if (wrong.length > 0) {
          faults.push(`${where}: ${wrong.join('; ')}`);
          continue;
        }
        if (FAINT_LINES[kind].includes(ratio)) continue;
        const picture = readPng(Buffer.from(await page.screenshot({ type: 'png' })));
        const found = seam(picture, geometry, await readScreen(page), await cursorCell(page), ratio);
        if (found) faults.push(`${where}: ${found}`);
      }
    }
  }
  check(faults.length === 0, 'the screen is drawn wrongly:\n  ' + faults.join('\n  '));
};

// A phone: chromium takes the whole device (touch and a coarse pointer);
// firefox takes its window and touch input.
const PHONE = KnownDevices['iPhone 13'];
const onPhone = {
  chromium: (page) => page.emulate(PHONE),
  firefox: (page) => page.setViewport(PHONE.viewport),
};
// What the system keyboard of a touch device types: text into the focused
// element, without key events.
const systemKeyboard = {
  chromium: async (page, text) => (await devtools(page)).send('Input.insertText', { text }),
  firefox: async (page, text) => {
    for (const ch of text) await page.keyboard.sendCharacter(ch);
  },
};
cases['a phone: a CPU-only pass by touch, the system keyboard and the keys under the screen'] = async (page, { kind }) => {
  await onPhone[kind](page);
  await page.goto(page.url());
  await waitForScreenText(page, 'Q to quit program');
  await countBeeps(page);
  const viewport = page.viewport();
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
  const tapAt = ({ left, top, width, height }) => page.touchscreen.tap(left + width / 2, top + height / 2);
  const tap = async (selector) => tapAt(await box(page, selector));
  const tapKey = async (label) => tapAt(await page.evaluate((text) => {
    const button = [...document.querySelectorAll('#touch-keys button')].find((b) => b.textContent === text);
    return button.getBoundingClientRect().toJSON();
  }, label));
  await page.evaluate(() => document.activeElement.blur());
  await tap('#screen');
  check((await focused()) === 'keys', `a tap on the screen gave the focus to ${await focused()}`);
  const keysRow = await box(page, '#touch-keys');
  check(keysRow.height > 0 && keysRow.bottom <= viewport.height, `the keys under the screen are at ${JSON.stringify(keysRow)}`);
  check(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth),
        'the page scrolls sideways');
  const typeOnKeyboard = (text) => systemKeyboard[kind](page, text);
  await typeOnKeyboard('s');
  await waitForScreenText(page, NAME_PROMPT);
  await typeOnKeyboard('Webx');
  await waitForScreenText(page, `${NAME_PROMPT} Webx`);
  await tapKey('Backspace');
  await waitForScreenText(page, `${NAME_PROMPT} Web `);
  await tapKey('Enter');
  await waitForScreenText(page, DRIVE_QUESTION);
  await tapKey('Esc');
  await page.waitForFunction(() => window.beeps === 1, { timeout: STEP_LIMIT_MS });
  await tapKey('Enter');
  await waitForScreenText(page, 'Perform CPU benchmark tests only?');
  await typeOnKeyboard('y');
  await waitForScreenText(page, RUN_AGAIN);
  const rows = await readScreen(page);
  const mine = machineRow(rows, 13, false);
  expectScreen(rows, golden('cpu-report', String(mine.position), mine.text));
  check(/^ +Web *(Inf|\d+\.\d) +>/.test(mine.text), `machine row "${mine.text}"`);
  check((await focused()) === 'keys', 'the keys under the screen took the focus from the keyboard');
  await tapKey('Ctrl-C');
  check((await waitForExit(page)) === 'Ended with exit code 2', 'the Ctrl-C key did not end with code 2');
};

// Where the browser gives no synchronous access handles to the page's
// storage, drive C does not exist and the page says why. Older browsers are
// stood in for by a change to the worker's own objects before it starts.
const PROMISE_HANDLES = `{
  const open = FileSystemFileHandle.prototype.createSyncAccessHandle;
  FileSystemFileHandle.prototype.createSyncAccessHandle = async function () {
    const handle = await open.call(this);
    for (const name of ['getSize', 'truncate', 'flush', 'close']) {
      const method = handle[name].bind(handle);
      handle[name] = (...args) => Promise.resolve().then(() => method(...args));
    }
    return handle;
  };
}
`;
const NO_DRIVE_CASES = [
  { browser: 'without createSyncAccessHandle', note: /no synchronous access handles/,
    prelude: 'delete FileSystemFileHandle.prototype.createSyncAccessHandle;\n' },
  { browser: 'whose access handles return Promises', note: /not synchronous/, prelude: PROMISE_HANDLES },
  { browser: 'on an insecure origin', note: /https/, insecure: true },
];
for (const { browser, note, prelude, insecure } of NO_DRIVE_CASES) {
  cases[`no drive C in a browser ${browser}: the shortage message, and the page says why`] = async (page) => {
    const site = await serveSite(siteDir, prelude ? { '/quorvalen.js': (body) => prelude + body } : {});
    try {
      await page.goto(insecure ? `http://${INSECURE_HOST}:${site.port}/` : site.url);
      await page.waitForFunction(() => !document.getElementById('drive-note').hidden, { timeout: STEP_LIMIT_MS });
      const shown = await page.$eval('#drive-note', (e) => e.textContent);
      check(note.test(shown) && /disk tests/.test(shown), `the note reads "${shown}"`);
      const [screen, noted] = [await box(page, '#screen'), await box(page, '#drive-note')];
      check(noted.top >= screen.bottom && noted.bottom <= page.viewport().height, 'the note is not under the screen, in sight');
      await toDriveQuestion(page);
      await press(page, 'c');
      await waitForScreenText(page, 'Press Q to quit or any other key');
      expectScreen(await readScreen(page), golden('shortage', 'C', '0'));
      await press(page, 'q');
      check((await waitForExit(page)) === 'Ended with exit code 1', 'Q did not end with code 1');
      if (!insecure) {
        const left = await page.evaluate(async () => {
          const names = [];
          for await (const name of (await navigator.storage.getDirectory()).keys()) names.push(name);
          return names;
        });
        check(left.length === 0, `the storage holds ${left}`);
      }
    } finally {
      await page.close();
      await site.close();
    }
  };
}

// A failure in the worker's storage or start-up never leaves the page
// waiting: the storage's listing failing at the start leaves drive C to the
// program, an open whose storage call throws gives the program its storage
// error, and a promise that fails with nobody waiting for it ends the run
// with the page saying so. Each failure is brought about by a change to the
// worker's own objects before it starts.
const WORKER_FAILURE_CASES = [
  { failure: 'the storage\'s listing fails at the start',
    prelude: `FileSystemDirectoryHandle.prototype.values = function () {
      return { next: () => Promise.reject(new DOMException('a broken listing', 'UnknownError')) };
    };\n`,
    run: async (page) => {
      await toDriveQuestion(page);
      await press(page, 'c');
      await waitForScreenText(page, 'Run hard disk benchmarks using drive C?');
      await press(page, 'q');
      check((await waitForExit(page)) === 'Ended with exit code 1', 'Q did not end with code 1');
    } },
  { failure: 'an open whose storage call throws',
    prelude: `navigator.locks.request = function () { throw new Error('a broken lock'); };\n`,
    run: async (page) => {
      await toDriveQuestion(page);
      await press(page, 'c');
      await waitForScreenText(page, 'Run hard disk benchmarks using drive C?');
      await press(page, 'y');
      await waitForScreenText(page, 'Storage error');
    } },
  // firefox reports the failure as the page's too.
  { failure: 'a promise that fails with nobody waiting for it', reported: /nobody waits for this/,
    prelude: `setTimeout(() => Promise.reject(new Error('nobody waits for this')), 0);\n`,
    run: async (page) => {
      await page.waitForFunction(() => document.getElementById('status').textContent !== 'Running',
                                 { timeout: STEP_LIMIT_MS, polling: 'mutation' });
      const shown = await status(page);
      check(/error/.test(shown) && shown.includes('nobody waits for this'), `the status reads "${shown}"`);
      check(!(await page.$eval('#restart', (e) => e.hidden)), 'no button to start again');
    } },
];
for (const { failure, prelude, run, reported } of WORKER_FAILURE_CASES) {
  cases[`a failure in the worker: ${failure}`] = Object.assign(async (page) => {
    const site = await serveSite(siteDir, { '/quorvalen.js': (body) => prelude + body });
    try {
      await page.goto(site.url);
      await run(page);
    } finally {
      await page.close();
      await site.close();
    }
  }, { reported });
}

// A worker held up for a second as it starts.
const HOLD_UP = 'for (const until = Date.now() + 1000; Date.now() < until;);\n';

// A key pressed before the program has sent its code page (here: a worker
// held up for a second as it starts) is sent to it, as any other (the
// program's first question then discards it, as it discards any key typed
// ahead).
cases['a key pressed before the program has started is sent to it'] = async (page) => {
  const site = await serveSite(siteDir, { '/quorvalen.js': (body) => HOLD_UP + body });
  try {
    await page.goto(site.url);
    await page.evaluate(() => {
      window.sentToWorker = [];
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message) {
        window.sentToWorker.push(message);
        return post.call(this, message);
      };
    });
    await press(page, 'q');
    const sent = await page.evaluate(() => JSON.stringify(window.sentToWorker));
    check(sent === JSON.stringify([{ type: 'keys', keys: [[0x71]] }]), `the page sent ${sent}`);
    await waitForScreenText(page, 'Q to quit program');
  } finally {
    await page.close();
    await site.close();
  }
};

// A run that an error ends while the screen reader's log waits to take the
// screen (the program working), started again at once: the new run starts
// clean. Each run's worker is held up as it starts, and the first one
// reports a failure right after its second screen in a row without waiting
// (in the CPU tests, which sets the log's timer going); the page presses
// the button as soon as the status shows the error.
const FAILURE_WHILE_WORKING = `{
  const post = self.postMessage;
  let working = false;
  let failed = false;
  self.postMessage = function (message, transfer) {
    post.call(self, message, transfer);
    if (message.type !== 'screen') return;
    if (working && !message.waiting && !failed) {
      failed = true;
      post.call(self, { type: 'error', message: 'a fault on purpose' });
    }
    working = !message.waiting;
  };
}
`;
cases['started again at once after an error: the new run starts clean'] = async (page) => {
  let served = 0;
  const site = await serveSite(siteDir, { '/quorvalen.js': (body) => HOLD_UP + (++served === 1 ? FAILURE_WHILE_WORKING : '') + body });
  try {
    await page.goto(site.url);
    await page.evaluate(() => {
      const status = document.getElementById('status');
      const restart = new MutationObserver(() => {
        if (!status.textContent.startsWith('Stopped')) return;
        restart.disconnect();
        window.stoppedAs = status.textContent;
        document.getElementById('restart').click();
      });
      restart.observe(status, { childList: true, characterData: true, subtree: true });
    });
    await toDriveQuestion(page);
    await press(page, 'Enter');
    await waitForScreenText(page, 'Perform CPU benchmark tests only?');
    await press(page, 'y');
    await page.waitForFunction(() => window.stoppedAs, { timeout: STEP_LIMIT_MS });
    const stopped = await page.evaluate(() => window.stoppedAs);
    check(stopped.includes('a fault on purpose'), `the first run ended as "${stopped}"`);
    await waitForScreenText(page, 'Q to quit program');
    check((await status(page)) === 'Running', `the second run is "${await status(page)}"`);
  } finally {
    await page.close();
    await site.close();
  }
};

// A program that cannot be loaded ends the run with the page saying so,
// rather than "Running" over a blank screen: a site without the program's
// script (whose error event carries no message), and the page opened as a
// file, where chromium refuses the worker at once (firefox runs it; firefox
// reports the refused script as the page's error too).
const UNLOADED_CASES = [
  { unloaded: 'a site without the program\'s script', reported: /quorvalen\.js/, open: async (page) => {
    const bare = join(workDir, 'web-test-site-without-program');
    rmSync(bare, { recursive: true, force: true });
    cpSync(siteDir, bare, { recursive: true, filter: (path) => !path.endsWith('quorvalen.js') });
    const site = await serveSite(bare);
    await page.goto(site.url);
    return async () => {
      await site.close();
      rmSync(bare, { recursive: true, force: true });
    };
  } },
  { unloaded: 'the page opened as a file', browsers: ['chromium'], open: async (page) => {
    await page.goto('file://' + join(siteDir, 'index.html'));
    return async () => {};
  } },
];
for (const { unloaded, open, reported, browsers } of UNLOADED_CASES) {
  cases[`the program not loaded: ${unloaded}`] = Object.assign(async (page) => {
    const close = await open(page);
    try {
      await page.waitForFunction(() => !['Starting', 'Running'].includes(document.getElementById('status').textContent),
                                 { timeout: STEP_LIMIT_MS, polling: 'mutation' });
      const shown = await status(page);
      check(/could not be loaded/.test(shown) && !/undefined/.test(shown), `the status reads "${shown}"`);
      check(!(await page.$eval('#restart', (e) => e.hidden)), 'no button to start again');
    } finally {
      await close();
    }
  }, { reported, browsers });
}

// A test file left in the storage (by a tab closed or reloaded in the
// middle of a disk pass) is deleted when the page loads, unless another tab
// holds it open. The free-space answer to C comes once the page has done.
async function holdFile(page, name) {
  await page.evaluate(async (file) => {
    const source = `onmessage = async (event) => {
      const root = await navigator.storage.getDirectory();
      self.held = await (await root.getFileHandle(event.data)).createSyncAccessHandle();
      postMessage('held');
    };`;
    const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    await new Promise((resolve, reject) => {
      worker.onmessage = resolve;
      worker.onerror = (event) => reject(new Error(event.message));
      worker.postMessage(file);
    });
  }, name);
}
// The free-space answer to C comes once the page has looked at its storage.
async function storageLookedAt(page) {
  await toDriveQuestion(page);
  await press(page, 'c');
  await waitForScreenText(page, 'Run hard disk benchmarks using drive C?');
}
for (const held of [false, true]) {
  cases[`a test file left in the storage ${held ? 'and held by another tab is kept' : 'is deleted at load'}`] =
    async (page, { browser, site }) => {
      // The file is written where no program runs, after the first load has
      // looked at the storage.
      await storageLookedAt(page);
      await page.goto(site.url + 'page.css');
      await page.evaluate(async (name, size) => {
        const entry = await (await navigator.storage.getDirectory()).getFileHandle(name, { create: true });
        const writable = await entry.createWritable();
        await writable.write(new Uint8Array(size));
        await writable.close();
      }, TEST_FILE, 2_048_000);
      const holder = held ? await browser.newPage() : null;
      try {
        if (holder) {
          await holder.goto(site.url + 'page.css');
          await holdFile(holder, TEST_FILE);
        }
        await page.goto(site.url);
        await storageLookedAt(page);
        check((await testFileExists(page)) === held, held ? 'the held file was deleted' : 'the left file is still there');
        await press(page, 'q');
        check((await waitForExit(page)) === 'Ended with exit code 1', 'Q did not end with code 1');
      } finally {
        if (holder) await holder.close();
        await page.evaluate((name) => navigator.storage.getDirectory().then((root) => root.removeEntry(name)), TEST_FILE)
          .catch(() => {});
      }
    };
}

function withinLimit(promise, ms) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no end within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// The browsers, each launched with a name for the test server that is not
// local (for the insecure origin).
const BROWSERS = [
  { name: 'chromium', path: CHROMIUM,
    launch: (profile) => launchBrowser(profile, undefined, [`--host-resolver-rules=MAP ${INSECURE_HOST} 127.0.0.1`]) },
  { name: 'firefox', path: FIREFOX,
    launch: (profile) => launchFirefox(profile, undefined, { 'network.dns.localDomains': INSECURE_HOST }) },
];

// A case that needs what only chromium's DevTools protocol gives.
function chromiumOnly(run) {
  return Object.assign(run, { browsers: ['chromium'] });
}

async function runCases(kind, fail) {
  let passed = 0;
  const profile = join(workDir, `web-test-profile-${kind.name}`);
  rmSync(profile, { recursive: true, force: true });
  mkdirSync(profile, { recursive: true });
  const site = await serveSite(siteDir);
  const browser = await kind.launch(profile);
  try {
    for (const [name, run] of Object.entries(cases)) {
      if ((run.browsers && !run.browsers.includes(kind.name)) || !chosen.test(`${kind.name}: ${name}`)) continue;
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      try {
        await page.goto(site.url + (name.startsWith('?mono') ? '?mono' : ''));
        await withinLimit(run(page, { browser, site, kind: kind.name }), CASE_LIMIT_MS);
        const unexpected = errors.filter((error) => !(run.reported && run.reported.test(error)));
        check(unexpected.length === 0, 'the page reported: ' + unexpected.join('; '));
        console.log(`ok ${kind.name}: ${name}`);
        ++passed;
      } catch (error) {
        fail(`${kind.name}: ${name}`, error);
      } finally {
        await page.close().catch(() => {});
      }
    }
  } finally {
    await browser.close();
    await site.close();
    rmSync(profile, { recursive: true, force: true });
  }
  return passed;
}

async function main() {
  let passed = 0;
  let failed = 0;
  const fail = (name, error) => {
    console.log(`FAIL ${name}: ${error.message}`);
    ++failed;
  };
  if (!existsSync(join(siteDir, 'index.html')) || !existsSync(join(siteDir, 'quorvalen.wasm'))) {
    fail('the site', new Error(`${siteDir} holds no built site (scripts/build-web.sh builds it)`));
  } else {
    for (const kind of BROWSERS) {
      if (existsSync(kind.path)) passed += await runCases(kind, fail);
      else fail(kind.name, new Error(`${kind.path} is missing (scripts/install-deps.sh web installs it)`));
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed > 0 ? 1 : 0;
}

await main();
