// The standard checkers of a web page, from the npm project beside this
// file: axe-core's script, to run in a page, and Lighthouse driving the
// system's chromium (started with the flags of browser.mjs).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import { CHROMIUM, chromiumFlags } from './browser.mjs';

export const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Lighthouse's report (its lhr) of one load of url in a fresh headless
// chromium with its profile in profileDir, with Lighthouse's defaults but
// for the categories named: a phone, throttled by simulation.
export async function runLighthouse(url, profileDir, categories) {
  const chrome = await chromeLauncher.launch({
    chromePath: CHROMIUM,
    userDataDir: profileDir,
    chromeFlags: ['--headless=new', ...chromiumFlags()],
  });
  try {
    const { lhr } = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error',
                                            onlyCategories: categories });
    return lhr;
  } finally {
    chrome.kill();
  }
}
