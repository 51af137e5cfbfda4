// The web edition in the system's headless chromium: the site served by a
// plain static server on a local port, each case on a fresh page, with a
// time limit of its own (a hang fails it). The screens are compared cell by
// cell, characters and colours, with the unit tests' golden screens, which
// golden_print writes out.
//
//   node browser_test.mjs SITE_DIR GOLDEN_PRINT WORK_DIR
//
// The last line is "N passed, N failed"; the exit status is 1 when a case
// failed.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { CHROMIUM, launchBrowser, readScreen, rowText, serveSite, TEST_FILE, testFileExists,
         waitForScreenText as waitForText } from './browser.mjs';

const [siteDir, goldenPrint, workDir] = process.argv.slice(2);
const CASE_LIMIT_MS = 90_000;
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

// The PC's 16 text colours, and the monochrome adapter's looks as the page
// draws them.
const PALETTE = ['0,0,0', '0,0,170', '0,170,0', '0,170,170', '170,0,0', '170,0,170', '170,85,0',
                 '170,170,170', '85,85,85', '85,85,255', '85,255,85', '85,255,255', '255,85,85',
                 '255,85,255', '255,255,85', '255,255,255'].map((c) => `rgb(${c.replaceAll(',', ', ')})`);
const MONO = { normal: 'rgb(51, 187, 85)', bright: 'rgb(153, 255, 170)', black: 'rgb(0, 0, 0)' };
function colours(attr, mono) {
  if (!mono) return { color: PALETTE[attr & 0x0F], background: PALETTE[(attr >> 4) & 0x07] };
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
  return page.$eval('#status', (element) => element.textContent);
}


async function press(page, key, modifier) {
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  if (modifier) await page.keyboard.up(modifier);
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
          cursor.colour === PALETTE[7], `the cursor is at ${JSON.stringify(cursor)}, not 13,${col}`);
  }
  await press(page, 'Enter');
  await waitForScreenText(page, DRIVE_QUESTION);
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
    await page.click('#restart');
    await waitForScreenText(page, 'Q to quit program');
    expectScreen(await readScreen(page), golden('first-page'));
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
    check(/^ +Web +(Inf|\d+\.\d) +>/.test(row), `machine row "${row}"`);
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

  'Ctrl-C during the disk tests': async (page) => {
    await toDriveQuestion(page);
    await press(page, 'c');
    await waitForScreenText(page, 'Run hard disk benchmarks using drive C?');
    await press(page, 'y');
    await page.waitForFunction(async (name) => {
      const root = await navigator.storage.getDirectory();
      for await (const entryName of root.keys()) if (entryName === name) return true;
      return false;
    }, { timeout: STEP_LIMIT_MS, polling: 2 }, TEST_FILE);
    await press(page, 'c', 'Control');
    check((await waitForExit(page)) === 'Ended with exit code 1', 'Ctrl-C did not end with code 1');
    check(!(await testFileExists(page)), 'the test file is left after Ctrl-C');
    expectScreen(await readScreen(page), golden('exit'));
  },

  'Ctrl-Break at the drive question': async (page) => {
    await toDriveQuestion(page);
    await press(page, 'Pause', 'Control');
    check((await waitForExit(page)) === 'Ended with exit code 2', 'Ctrl-Break did not end with code 2');
    expectScreen(await readScreen(page), golden('exit'));
  },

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

function withinLimit(promise, ms) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no end within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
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
  } else if (!existsSync(CHROMIUM)) {
    fail('the browser', new Error(`${CHROMIUM} is missing (scripts/install-deps.sh web installs it)`));
  } else {
    const profile = join(workDir, 'web-test-profile');
    rmSync(profile, { recursive: true, force: true });
    mkdirSync(profile, { recursive: true });
    const site = await serveSite(siteDir);
    const browser = await launchBrowser(profile);
    try {
      for (const [name, run] of Object.entries(cases)) {
        const page = await browser.newPage();
        const errors = [];
        page.on('pageerror', (error) => errors.push(error.message));
        try {
          await page.goto(site.url + (name.startsWith('?mono') ? '?mono' : ''));
          await withinLimit(run(page), CASE_LIMIT_MS);
          check(errors.length === 0, 'the page reported: ' + errors.join('; '));
          console.log(`ok ${name}`);
          ++passed;
        } catch (error) {
          fail(name, error);
        } finally {
          await page.close().catch(() => {});
        }
      }
    } finally {
      await browser.close();
      await site.close();
      rmSync(profile, { recursive: true, force: true });
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed > 0 ? 1 : 0;
}

await main();
