// Takes the pictures of the web edition for docs/web.md in the system's
// headless chromium: the page with the banner and first page, the report of
// a disk pass on C, and a CPU-only report on a phone held upright, with the
// keys under the screen.
//
//   node scripts/web-screenshots.mjs SITE_DIR WORK_DIR OUT_DIR
import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { KnownDevices, PROMPTS, launchBrowser, serveSite, startDiskPass, waitForScreenText }
  from '../tools/web/browser.mjs';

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
    const shoot = async (name, from = page) => {
      const main = await from.$('main');
      await main.screenshot({ path: join(outDir, name) });
      console.log(join(outDir, name));
    };
    await page.goto(site.url);
    await waitForScreenText(page, PROMPTS.PAGE_PROMPT);
    await shoot('web-banner.png');
    await startDiskPass(page, 'Headless chromium');
    await waitForScreenText(page, PROMPTS.RUN_AGAIN_PROMPT);
    await shoot('web-report.png');

    // The phone at two device pixels to the CSS pixel, which keeps the
    // picture small.
    const phone = await browser.newPage();
    await phone.emulate(KnownDevices['iPhone 13']);
    await phone.setViewport({ ...phone.viewport(), deviceScaleFactor: 2 });
    await phone.goto(site.url);
    await waitForScreenText(phone, PROMPTS.PAGE_PROMPT);
    await phone.keyboard.press('s');
    await waitForScreenText(phone, PROMPTS.NAME_PROMPT);
    await phone.keyboard.type('Phone');
    await phone.keyboard.press('Enter');
    await waitForScreenText(phone, PROMPTS.DRIVE_PROMPT);
    await phone.keyboard.press('Enter');
    await waitForScreenText(phone, PROMPTS.CPU_ONLY_PROMPT);
    await phone.keyboard.press('y');
    await waitForScreenText(phone, PROMPTS.RUN_AGAIN_PROMPT);
    await shoot('web-phone.png', phone);
  } finally {
    await browser.close();
    await site.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

await main();
