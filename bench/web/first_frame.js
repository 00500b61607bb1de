// Time to the first frame of the web page beside the trivial WebGL2 page, in the same run and
// the same headless Chromium as the page's test (portrait phone, pixel ratio 2). Each load is a
// first visit (a fresh browser profile: no offline cache, nothing kept in the browser's storage);
// the game is also loaded a second time in the same profile, as a returning player opens it.
// With BEFORE_URL (another build of the page, say main's), that build is loaded the same way
// in each round too, so both see the same machine.
//   node bench/web/first_frame.js GAME_URL TRIVIAL_URL [rounds] [BEFORE_URL]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '../..');
const { chromium } = require(path.join(ROOT, 'tools/web/node_modules/playwright-core'));
const CHROMIUM = process.env.GF_CHROMIUM || '/usr/bin/chromium';
const [GAME, TRIVIAL, ROUNDS = '5', BEFORE] = process.argv.slice(2);

async function launch(dir) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launchPersistentContext(dir, {
    executablePath: CHROMIUM, headless: true, args,
    viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
  });
}

async function firstFrame(context, url, game) {
  const page = context.pages()[0] || (await context.newPage());
  await page.goto(url, { waitUntil: 'load' });
  const ready = game ? () => window.giantfall && window.giantfall.firstFrameMs > 0 : () => window.firstFrameMs > 0;
  await page.waitForFunction(ready, null, { timeout: 90000 });
  return page.evaluate(game ? () => window.giantfall.firstFrameMs : () => window.firstFrameMs);
}

function spread(v) {
  const s = [...v].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
}
const fmt = (x) => `${(x.min / 1000).toFixed(2)} / ${(x.median / 1000).toFixed(2)} / ${(x.max / 1000).toFixed(2)} s`;

(async () => {
  const pages = [{ name: 'web page', url: GAME, first: [], again: [] }];
  if (BEFORE) pages.push({ name: 'before', url: BEFORE, first: [], again: [] });
  const trivial = [];
  for (let r = 0; r < Number(ROUNDS); r++) {
    for (const which of pages.concat([null])) {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gf-bench-web-'));
      const context = await launch(dir);
      try {
        if (which) {
          which.first.push(await firstFrame(context, which.url, true));
          // Let the page keep what it made (its storage is copied out after each write) and
          // install its offline cache.
          await new Promise((res) => setTimeout(res, 3000));
          const page = context.pages()[0];
          await page.evaluate(() => window.giantfall.storeSettled && window.giantfall.storeSettled());
          await page.evaluate(() => 'serviceWorker' in navigator &&
            Promise.race([navigator.serviceWorker.ready, new Promise((res) => setTimeout(res, 15000))]));
          which.again.push(await firstFrame(context, which.url, true));
        } else {
          trivial.push(await firstFrame(context, TRIVIAL, false));
        }
      } finally {
        await context.close();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
  }
  const t = spread(trivial);
  for (const p of pages) {
    const g = spread(p.first), a = spread(p.again);
    console.log(`${p.name} first frame on loopback: first visit ${fmt(g)}, second visit ${fmt(a)} (min / median / max); ` +
      `trivial WebGL2 page ${fmt(t)}; first visit / trivial ${(g.median / t.median).toFixed(2)}x, ` +
      `second visit / trivial ${(a.median / t.median).toFixed(2)}x (medians)`);
  }
})().catch((e) => {
  console.error(`web bench: ${e.message}`);
  process.exit(1);
});
