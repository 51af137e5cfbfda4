// Figures of the web edition: the site's size as a browser loads it (each
// file raw and compressed with gzip, as a server sends it) and the time from
// the start of the page's load to the banner on the screen, in the system's
// headless chromium, over fresh loads with an empty cache; then one disk
// pass on C, with its indices and how long the test file was in the
// storage. Goals: the site under 200 KB with gzip, the banner within 300 ms.
//
//   node bench/web_bench.mjs SITE_DIR WORK_DIR [LOADS]
import { mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { PROMPTS, launchBrowser, readScreen, rowText, serveSite, startDiskPass, testFileExists }
  from '../tools/web/browser.mjs';

const [siteDir, workDir, loadsArgument] = process.argv.slice(2);
const LOADS = Number(loadsArgument || 20);
const SIZE_GOAL = 200 * 1024;
const BANNER_GOAL_MS = 300;

function sizes() {
  let raw = 0;
  let packed = 0;
  console.log('| File | Bytes | gzip |');
  console.log('|---|---|---|');
  for (const name of readdirSync(siteDir).sort()) {
    const body = readFileSync(join(siteDir, name));
    const gzip = gzipSync(body, { level: 9 }).length;
    raw += body.length;
    packed += gzip;
    console.log(`| ${name} | ${body.length} | ${gzip} |`);
  }
  console.log(`| all | ${raw} | ${packed} |`);
  console.log(`\nSite: ${raw} bytes, ${packed} with gzip (goal: under ${SIZE_GOAL}): ` +
              (packed < SIZE_GOAL ? 'met' : 'NOT met'));
}

// Milliseconds from the start of the navigation to the first frame that
// shows the banner, on the page's own clock.
async function bannerTime(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setCacheEnabled(false);
  await page.goto(url);
  const handle = await page.waitForFunction(() => {
    const screen = document.getElementById('screen');
    return screen && screen.textContent.includes('\u2588') && performance.now();
  }, { polling: 'mutation', timeout: 10_000 });
  const ms = await handle.jsonValue();
  await context.close();
  return ms;
}

async function diskPass(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await startDiskPass(page, 'Headless chromium');
  let first = 0;
  let last = 0;
  while (!(await page.$eval('#screen', (e, text) => e.textContent.includes(text),
                            PROMPTS.RUN_AGAIN_PROMPT))) {
    if (await testFileExists(page)) {
      last = performance.now();
      first = first || last;
    }
  }
  const rows = await readScreen(page);
  const mine = [];
  for (let r = 14; r < 20; ++r) if (rowText(rows, r).includes('Headless chromium')) mine.push(rowText(rows, r).trimEnd());
  console.log(`\nDisk pass on C (the origin-private storage): ${mine.join('')}`);
  console.log(`The test file was seen in the storage for about ${Math.round(last - first)} ms.`);
  await page.close();
}

async function main() {
  sizes();
  const profile = join(workDir, 'web-bench-profile');
  rmSync(profile, { recursive: true, force: true });
  mkdirSync(profile, { recursive: true });
  const site = await serveSite(siteDir);
  const browser = await launchBrowser(profile);
  try {
    await bannerTime(browser, site.url); // the browser's own start-up is not the page's
    const times = [];
    for (let i = 0; i < LOADS; ++i) times.push(await bannerTime(browser, site.url));
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    console.log(`\nLoad to banner over ${LOADS} fresh loads: median ${median.toFixed(1)} ms, ` +
                `fastest ${times[0].toFixed(1)} ms, slowest ${times.at(-1).toFixed(1)} ms ` +
                `(goal: under ${BANNER_GOAL_MS} ms): ${median < BANNER_GOAL_MS ? 'met' : 'NOT met'}`);
    await diskPass(browser, site.url);
  } finally {
    await browser.close();
    await site.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

await main();
