// Takes the pictures of the web edition for the README in the system's
// headless chromium: the page with the banner and first page, and the report
// of a disk pass on C.
//
//   node scripts/web-screenshots.mjs SITE_DIR WORK_DIR OUT_DIR
import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, serveSite, startDiskPass, waitForScreenText } from '../tests/web/browser.mjs';

const [siteDir, workDir, outDir] = process.argv.slice(2);

async function main() {
  const profile = join(workDir, 'web-screenshot-profile');
  rmSync(profile, { recursive: true, force: true });
  mkdirSync(profile, { recursive: true });
  const site = await serveSite(siteDir);
  const browser = await launchBrowser(profile);
  try {
    const page = await browser.newPage();
    // The picture is of the page's content, without the empty space around.
    const shoot = async (name) => {
      const main = await page.$('main');
      await main.screenshot({ path: join(outDir, name) });
      console.log(join(outDir, name));
    };
    await page.goto(site.url);
    await waitForScreenText(page, 'Q to quit program');
    await shoot('web-banner.png');
    await startDiskPass(page, 'Headless chromium');
    await waitForScreenText(page, 'run the benchmark again');
    await shoot('web-report.png');
  } finally {
    await browser.close();
    await site.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

await main();
