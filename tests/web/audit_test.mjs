// The web page by the standard checkers: axe-core in chromium and
// firefox-esr, every rule of WCAG 2.2 A to AAA (the 7:1 contrast among
// them) and of its best practices, with no violation, on the first page,
// at a question, on a phone and after the program's exit; and Lighthouse
// in chromium as a phone loads the page, its first load with an empty
// cache: accessibility 100, performance 95 or more, layout shift under 0.1.
// Lighthouse throttles by simulation (a slow 4G network and a CPU four
// times slower, computed from the load's trace), so that its figures hold on
// a busy machine.
//
//   node audit_test.mjs SITE_DIR WORK_DIR
//
// The last line is "N passed, N failed"; the exit status is 1 when a check
// failed.
import { existsSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { CHROMIUM, FIREFOX, KnownDevices, launchBrowser, launchFirefox, serveSite, status, waitForScreenText }
  from '../../tools/web/browser.mjs';
import { AXE_SOURCE, runLighthouse } from '../../tools/web/checkers.mjs';

const [siteDir, workDir] = process.argv.slice(2);
const AXE_TAGS = ['wcag2a', 'wcag2aa', 'wcag2aaa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];
const STEP_LIMIT_MS = 20_000;
const GOALS = { accessibility: 1, performance: 0.95, layoutShift: 0.1 };

function check(condition, message) {
  if (!condition) throw new Error(message);
}

async function axeViolations(page) {
  await page.evaluate(AXE_SOURCE);
  return page.evaluate(async (tags) => {
    const { violations } = await window.axe.run(document, { runOnly: { type: 'tag', values: tags } });
    return violations.map((v) => `${v.id} (${v.impact}): ${v.help}; ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  }, AXE_TAGS);
}

// The states of the page that axe looks at, one after the other on one
// page: each reaches its state from the one before.
const AXE_STATES = [
  ['the first page', async (page) => waitForScreenText(page, 'Q to quit program', STEP_LIMIT_MS)],
  ['the name prompt', async (page) => {
    await page.keyboard.press('s');
    await waitForScreenText(page, '(26 characters maximum):', STEP_LIMIT_MS);
  }],
  ['the exit, with its buttons', async (page) => {
    await page.keyboard.press('Enter');
    await waitForScreenText(page, 'or type Q to quit this program:', STEP_LIMIT_MS);
    await page.keyboard.press('q');
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Ended'),
                               { timeout: STEP_LIMIT_MS, polling: 'mutation' });
    check(/exit code 1/.test(await status(page)), `the page reads "${await status(page)}"`);
  }],
];

// A phone: chromium as the whole device, firefox by its window (and touch
// input, which shows the keys under the screen).
const PHONE = KnownDevices['iPhone 13'];
const ON_PHONE = {
  chromium: (page) => page.emulate(PHONE),
  firefox: async (page) => {
    await page.setViewport(PHONE.viewport);
    await page.touchscreen.tap(10, 10);
  },
};

async function axeChecks(kind, launch, site, results) {
  const profile = join(workDir, `web-audit-profile-${kind}`);
  rmSync(profile, { recursive: true, force: true });
  mkdirSync(profile, { recursive: true });
  const browser = await launch(profile);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(site.url);
    for (const [state, reach] of AXE_STATES) {
      await results.run(`${kind}: axe-core on ${state}`, async () => {
        await reach(page);
        const violations = await axeViolations(page);
        check(violations.length === 0, 'violations:\n  ' + violations.join('\n  '));
      });
    }
    for (const [name, url] of [['a phone', site.url], ['a phone, ?mono', site.url + '?mono']]) {
      await results.run(`${kind}: axe-core on ${name}`, async () => {
        const phone = await browser.newPage();
        try {
          await ON_PHONE[kind](phone);
          await phone.goto(url);
          await waitForScreenText(phone, 'Q to quit program', STEP_LIMIT_MS);
          if (kind === 'firefox') await ON_PHONE.firefox(phone);
          check(await phone.$eval('#touch-keys', (e) => e.getBoundingClientRect().height > 0),
                'the keys under the screen do not show');
          const violations = await axeViolations(phone);
          check(violations.length === 0, 'violations:\n  ' + violations.join('\n  '));
        } finally {
          await phone.close();
        }
      });
    }
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

// Lighthouse as a phone loads the page (its default: a mid-range phone's
// screen, touch, slow 4G and a CPU four times slower, simulated).
async function lighthouseChecks(site, results) {
  const profile = join(workDir, 'web-lighthouse-profile');
  rmSync(profile, { recursive: true, force: true });
  mkdirSync(profile, { recursive: true });
  try {
    const lhr = await runLighthouse(site.url, profile, ['performance', 'accessibility']);
    const figure = (id) => lhr.audits[id].numericValue;
    console.log(`Lighthouse ${lhr.lighthouseVersion}, ${lhr.configSettings.formFactor}, ` +
                `throttling ${lhr.configSettings.throttlingMethod}: ` +
                `performance ${Math.round(lhr.categories.performance.score * 100)}, ` +
                `accessibility ${Math.round(lhr.categories.accessibility.score * 100)}; ` +
                `FCP ${Math.round(figure('first-contentful-paint'))} ms, ` +
                `LCP ${Math.round(figure('largest-contentful-paint'))} ms, ` +
                `TBT ${Math.round(figure('total-blocking-time'))} ms, ` +
                `CLS ${figure('cumulative-layout-shift').toFixed(3)}, ` +
                `Speed Index ${Math.round(figure('speed-index'))} ms`);
    await results.run('Lighthouse: accessibility 100', async () => {
      const failing = Object.values(lhr.audits).filter((audit) => audit.scoreDisplayMode === 'binary' &&
        audit.score === 0 && lhr.categories.accessibility.auditRefs.some((ref) => ref.id === audit.id));
      check(lhr.categories.accessibility.score >= GOALS.accessibility,
            `accessibility ${lhr.categories.accessibility.score * 100}: ${failing.map((a) => a.id).join(', ')}`);
    });
    await results.run('Lighthouse: mobile performance 95 or more', async () => {
      check(lhr.configSettings.formFactor === 'mobile' && lhr.configSettings.throttlingMethod === 'simulate',
            'Lighthouse did not load the page as a throttled phone');
      check(lhr.categories.performance.score >= GOALS.performance,
            `performance ${lhr.categories.performance.score * 100}`);
    });
    await results.run('Lighthouse: layout shift under 0.1', async () => {
      const shift = figure('cumulative-layout-shift');
      check(shift < GOALS.layoutShift, `cumulative layout shift ${shift}`);
    });
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
}

async function main() {
  let passed = 0;
  let failed = 0;
  const results = {
    run: async (name, body) => {
      try {
        await body();
        console.log(`ok ${name}`);
        ++passed;
      } catch (error) {
        console.log(`FAIL ${name}: ${error.message}`);
        ++failed;
      }
    },
  };
  if (!existsSync(join(siteDir, 'index.html')) || !existsSync(join(siteDir, 'quorvalen.wasm'))) {
    await results.run('the site', () => check(false, `${siteDir} holds no built site (scripts/build-web.sh builds it)`));
  } else {
    const site = await serveSite(siteDir);
    try {
      for (const [kind, path, launch] of [['chromium', CHROMIUM, (p) => launchBrowser(p)],
                                          ['firefox', FIREFOX, (p) => launchFirefox(p)]]) {
        if (existsSync(path)) await axeChecks(kind, launch, site, results);
        else await results.run(kind, () => check(false, `${path} is missing (scripts/install-deps.sh web installs it)`));
      }
      if (existsSync(CHROMIUM)) await lighthouseChecks(site, results);
    } finally {
      await site.close();
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed > 0 ? 1 : 0;
}

await main();
