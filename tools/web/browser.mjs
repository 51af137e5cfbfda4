// What the browser tests, the benchmark and the screenshots share: a plain
// static server for the site on a free local port, the system's headless
// chromium and firefox-esr driven by puppeteer-core (chromium over its
// DevTools protocol, firefox over WebDriver BiDi), the page's screen read
// back cell by cell, and the program's prompts to wait for.
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

export { KnownDevices } from 'puppeteer-core';

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
export const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Serves the files of root on 127.0.0.1 with their types and no other
// header, as any static host does; rewrite maps a path to a function that
// changes the file's text (a test's stand-in for another browser). Resolves
// to { url, port, close }.
export function serveSite(root, rewrite = {}) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(normalize(root))) {
      response.writeHead(403).end();
      return;
    }
    try {
      let body = await readFile(file);
      if (rewrite[path]) body = rewrite[path](body.toString('utf8'));
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/`, port, close: () => new Promise((done) => {
        server.closeAllConnections();
        server.close(done);
      }) });
    });
  });
}

// The flags of the system's chromium, headless, here: root needs
// --no-sandbox, and a container's small /dev/shm is not used. Lighthouse
// starts it with the same.
export function chromiumFlags() {
  return [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu',
          '--disable-dev-shm-usage', '--no-first-run', '--no-default-browser-check'];
}

// The system's chromium, headless. The profile lives in profileDir, so that
// the origin's storage is a real folder.
export function launchBrowser(profileDir, viewport = { width: 1100, height: 760 }, extraArgs = []) {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profileDir,
    defaultViewport: viewport,
    args: [...chromiumFlags(), ...extraArgs],
  });
}

// The system's firefox-esr, headless, with its profile in profileDir and
// the preferences given.
export function launchFirefox(profileDir, viewport = { width: 1100, height: 760 }, prefs = {}) {
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: FIREFOX,
    headless: true,
    userDataDir: profileDir,
    defaultViewport: viewport,
    extraPrefsFirefox: prefs,
  });
}

// The screen as shown: for each of the 25 rows, its 80 cells with the
// character and the colours the browser computed for it.
export function readScreen(page) {
  return page.evaluate(() => {
    const rows = [];
    for (const row of document.querySelectorAll('#screen > .row')) {
      const cells = [];
      for (const run of row.querySelectorAll('span:not(.cursor)')) {
        const style = getComputedStyle(run);
        for (const ch of run.textContent)
          cells.push({ ch, color: style.color, background: style.backgroundColor });
      }
      rows.push(cells);
    }
    return rows;
  });
}

// The row's characters as one string.
export function rowText(rows, r) {
  return rows[r].map((cell) => cell.ch).join('');
}

export function status(page) {
  return page.$eval('#status', (element) => element.textContent);
}

// The test file's name, read from the program's sources.
export const TEST_FILE = (() => {
  const header = readFileSync(new URL('../../src/disk/test_file_name.h', import.meta.url), 'utf8');
  const found = header.match(/^#define TEST_FILE_NAME "(.*)"$/m);
  if (!found) throw new Error('src/disk/test_file_name.h defines no TEST_FILE_NAME');
  return found[1];
})();

// The program's prompts by their names in src/control/prompt_texts.h
// (PROMPTS.PAGE_PROMPT and the rest), read from that header, where the
// program takes them from.
export const PROMPTS = Object.freeze(Object.fromEntries(
  [...readFileSync(new URL('../../src/control/prompt_texts.h', import.meta.url), 'utf8')
    .matchAll(/^#define ([A-Z_]+) "(.*)"$/gm)].map(([, name, text]) => [name, text])));

// The confirmation of disk tests on the drive.
export function diskPrompt(letter) {
  return PROMPTS.DISK_PROMPT.replace('%c', letter);
}

// Waits until the screen shows text somewhere.
export async function waitForScreenText(page, text, timeout = 60_000) {
  await page.waitForFunction((t) => document.getElementById('screen').textContent.includes(t),
                             { timeout, polling: 'mutation' }, text);
}

// Whether the test file is in the origin's storage.
export function testFileExists(page) {
  return page.evaluate(async (name) => {
    const root = await navigator.storage.getDirectory();
    for await (const entryName of root.keys()) if (entryName === name) return true;
    return false;
  }, TEST_FILE);
}

// From the first page to a disk pass on C, started: S, the name, Enter, C
// and Y.
export async function startDiskPass(page, name) {
  await waitForScreenText(page, PROMPTS.PAGE_PROMPT);
  await page.keyboard.press('s');
  await waitForScreenText(page, PROMPTS.NAME_PROMPT);
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await waitForScreenText(page, PROMPTS.DRIVE_PROMPT);
  await page.keyboard.press('c');
  await waitForScreenText(page, diskPrompt('C'));
  await page.keyboard.press('y');
}
