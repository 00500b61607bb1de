// Plays the web build in headless Chromium as a phone would: portrait screen at a pixel
// ratio of 2 with touch. Checks that the game draws, that a tap reaches the game and
// unlocks audio, that the store survives a reload and a browser restart, and that the
// offline cache is installed. Prints the time to first frame.
//   GF_WEB_URL=http://127.0.0.1:PORT/ node tests/web/web_test.js
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { decodePng } = require('./png');

const ROOT = path.resolve(__dirname, '../..');
const { chromium } = require(path.join(ROOT, 'tools/web/node_modules/playwright-core'));

const URL_ = process.env.GF_WEB_URL;
const CHROMIUM = process.env.GF_CHROMIUM || '/usr/bin/chromium';
const ARTIFACTS = process.env.GF_WEB_ARTIFACTS || path.join(os.tmpdir(), 'giantfall-web-test');
const PHONE = { width: 360, height: 640, ratio: 2 };

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  return ok;
}

const ANDROID_UA = 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36';

async function launch(userDataDir, screen = { width: PHONE.width, height: PHONE.height, ratio: PHONE.ratio, touch: true, android: true }) {
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--autoplay-policy=user-gesture-required',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: CHROMIUM, headless: true, args,
    viewport: { width: screen.width, height: screen.height }, deviceScaleFactor: screen.ratio,
    hasTouch: screen.touch, isMobile: screen.touch,
    ...(screen.android ? { userAgent: ANDROID_UA } : {}),
  });
}

// Opens the game and waits for its first frame and a few more after it.
async function open(context, log) {
  const page = context.pages()[0] || (await context.newPage());
  page.on('console', (m) => log.push(`[${m.type()}] ${m.text()}`));
  page.on('pageerror', (e) => log.push(`[pageerror] ${e.message}`));
  const t0 = Date.now();
  await page.goto(URL_, { waitUntil: 'load' });
  const first = await firstFrame(page);
  return { page, first, wallMs: Date.now() - t0 };
}

async function firstFrame(page) {
  await page.waitForFunction(() => window.giantfall && window.giantfall.firstFrameMs > 0 && window.giantfall.frames, null, { timeout: 90000 });
  await page.waitForFunction(() => window.giantfall.frames() >= 30, null, { timeout: 60000 });
  return page.evaluate(() => window.giantfall.firstFrameMs);
}

// What a player would call "the game is showing": the canvas fills the portrait screen,
// the loading cover is gone, and the picture has the variety of a lit 3D scene with a UI,
// not a cleared screen or a single flat colour.
function pictureStats(png) {
  const { width, height, data } = decodePng(png);
  const buckets = new Map();
  let dark = 0, sum = 0;
  for (let i = 0; i < width * height; i++) {
    const r = data[i * 4], g = data[i * 4 + 1], b = data[i * 4 + 2];
    const key = (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    buckets.set(key, (buckets.get(key) || 0) + 1);
    if (r + g + b < 30) dark++;
    sum += r + g + b;
  }
  const n = width * height;
  const largest = Math.max(...buckets.values()) / n;
  // Colours that each cover at least 0.1% of the screen, and those worth a small object.
  const colours = [...buckets.values()].filter((c) => c >= n * 0.001).length;
  const details = [...buckets.values()].filter((c) => c >= n * 0.0001).length;
  return { width, height, colours, details, largest, darkShare: dark / n, mean: sum / (3 * n) };
}

// Frames per second over one second of the running page (informative: headless, CPU drawing).
function frameRate(page) {
  return page.evaluate(() => new Promise((r) => {
    const f0 = window.giantfall.frames(), t0 = performance.now();
    setTimeout(() => r((window.giantfall.frames() - f0) / ((performance.now() - t0) / 1000)), 1000);
  }));
}

// A busy scene: many colours, none filling most of the screen.
function drawn(s) { return s.colours >= 12 && s.largest < 0.8 && s.darkShare < 0.6; }
// Something drawn over the cleared screen: a lit object or a panel, however small, on a
// background that is not black (a frame that failed to draw is one flat colour).
function shows(s) { return s.details >= 4 && s.largest < 0.999 && s.darkShare < 0.9; }

async function main() {
  if (!URL_) throw new Error('GF_WEB_URL is not set');
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'giantfall-chromium-'));
  const log = [];
  const marker = 1000 + Math.floor(Math.random() * 1e6);
  let context = await launch(userDataDir);
  try {
    // ---- first start --------------------------------------------------------------
    let { page, first, wallMs } = await open(context, log);
    console.log(`first frame ${first.toFixed(0)} ms after navigation (page load to 30 frames: ${wallMs} ms)`);
    const layout = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, cssW: r.width, cssH: r.height,
               loading: getComputedStyle(document.getElementById('loading')).display };
    });
    check(layout.cssW === PHONE.width && layout.cssH === PHONE.height,
          `canvas fills the portrait screen (${layout.cssW}x${layout.cssH} CSS px)`);
    check(layout.w === PHONE.width * PHONE.ratio && layout.h === PHONE.height * PHONE.ratio,
          `canvas is drawn at the device pixel ratio (${layout.w}x${layout.h})`);
    check(layout.loading === 'none', 'loading cover is gone after the first frame');
    check(await page.evaluate(() => window.giantfall.store.getInt('firstLaunch', 0)) === 1,
          'the city ran its first-launch set-up into the store');
    check(await page.evaluate(() => window.giantfall.store.has('haptic') && window.giantfall.store.getInt('haptic', 1) === 0),
          'an Android phone\'s first start turns haptics off');

    // ---- a tap ----------------------------------------------------------------------
    const before = await page.evaluate(() => window.giantfall.presses());
    await page.touchscreen.tap(PHONE.width / 2, PHONE.height * 0.6);
    await page.waitForFunction((b) => window.giantfall.presses() > b, before, { timeout: 10000 }).catch(() => {});
    check(await page.evaluate((b) => window.giantfall.presses() === b + 1, before), 'a touch tap reaches the game as one press');
    // The game counts pixels from the bottom left: CSS (180, 384) at ratio 2 is (360, 512).
    const at = await page.evaluate(() => window.giantfall.lastPress());
    const want = [PHONE.width / 2 * PHONE.ratio, (PHONE.height - PHONE.height * 0.6) * PHONE.ratio];
    check(Math.abs(at[0] - want[0]) <= 1 && Math.abs(at[1] - want[1]) <= 1,
          `the tap lands where it was made, in the game's pixels (${at.map((v) => v.toFixed(0))}, expected ${want})`);
    check(await page.evaluate(() => !!(Module.gfAudio && Module.gfAudio.ctx)), 'the first touch starts the audio output');

    // A drag, the way the player steers: the finger held while it moves, released at the end;
    // a second finger meanwhile is not a second pointer.
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const frames = (n) => page.evaluate((k) => new Promise((r) => {
      const f0 = window.giantfall.frames();
      (function wait() { if (window.giantfall.frames() >= f0 + k) r(); else requestAnimationFrame(wait); })();
    }), n);
    const pressesBeforeDrag = await page.evaluate(() => window.giantfall.presses());
    await touch('touchStart', [{ x: 100, y: 500, id: 1 }]);
    await frames(2);
    await touch('touchMove', [{ x: 160, y: 450, id: 1 }]);
    await touch('touchStart', [{ x: 160, y: 450, id: 1 }, { x: 300, y: 100, id: 2 }]);
    await frames(2);
    const held = await page.evaluate(() => window.giantfall.pointer());
    await touch('touchEnd', []);
    await frames(2);
    const after = await page.evaluate(() => window.giantfall.pointer());
    check(held.held && Math.abs(held.x - 320) <= 1 && Math.abs(held.y - (640 - 450) * 2) <= 1,
          `a held finger moves the pointer (${held.x.toFixed(0)}, ${held.y.toFixed(0)}, held ${held.held})`);
    check(!after.held && await page.evaluate(() => window.giantfall.presses()) === pressesBeforeDrag + 1,
          'lifting the fingers releases the pointer; the second finger made no press');
    await page.waitForFunction(() => Module.gfAudio.blocks > 0, null, { timeout: 5000 }).catch(() => {});
    check(await page.evaluate(() => Module.gfAudio.ctx.state === 'running' && Module.gfAudio.blocks > 0),
          'the game\'s mixer feeds the running audio output');
    await page.waitForTimeout(500);

    // ---- hiding the page pauses the game and its sound --------------------------------------
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await page.waitForTimeout(300);
    check(await page.evaluate(() => Module.gfAudio.paused && Module.gfAudio.ctx.state !== 'running'), 'a hidden page pauses the audio');
    await setHidden(false);
    await page.waitForFunction(() => !Module.gfAudio.paused && Module.gfAudio.ctx.state === 'running', null, { timeout: 5000 }).catch(() => {});
    check(await page.evaluate(() => !Module.gfAudio.paused && Module.gfAudio.ctx.state === 'running'), 'the page shown again resumes the audio');
    const f0 = await page.evaluate(() => window.giantfall.frames());
    await page.waitForTimeout(300);
    check(await page.evaluate((f) => window.giantfall.frames() > f, f0), 'frames keep coming after the page is shown again');

    console.log(`${(await frameRate(page)).toFixed(0)} frames per second in the game`);

    const shot = await page.screenshot({ path: path.join(ARTIFACTS, 'game.png') });
    const s = pictureStats(shot);
    console.log(`screenshot ${s.width}x${s.height}: ${s.colours} colours (${s.details} with small ones), largest ${(100 * s.largest).toFixed(1)}%, ` +
                `near-black ${(100 * s.darkShare).toFixed(1)}%, mean ${s.mean.toFixed(0)}`);
    check(s.width === PHONE.width * PHONE.ratio && s.height === PHONE.height * PHONE.ratio, 'screenshot is the phone screen');
    check(shows(s), 'screenshot shows the game drawn, not a blank screen');

    // ---- the 3D scene's share of the canvas: chosen from the frame rate on the first start -----
    const chosen = await page.waitForFunction(() => window.giantfall.store.has('render_scale'), null, { timeout: 60000 })
      .then(() => true, () => false);
    const kept = await page.evaluate(() => window.giantfall.store.getFloat('render_scale'));
    const drawnAt = await page.evaluate(() => window.giantfall.renderScale());
    check(chosen && [1, 0.85, 0.75, 0.6, 0.5].some((v) => Math.abs(v - kept) < 1e-6) && Math.abs(drawnAt - kept) < 1e-6,
          `the first start timed its frames, chose the 3D scene's share and keeps it in the store (${kept}; drawn at ${drawnAt})`);

    // ---- the store across a reload ------------------------------------------------------
    await page.evaluate((m) => { window.giantfall.store.setInt('webTestMarker', m); }, marker);
    await page.evaluate(() => window.giantfall.storeSettled());
    check(await page.evaluate(() => window.giantfall.storeSyncs > 0 && !window.giantfall.storeError),
          'writes are copied to the browser\'s persistent storage');
    await page.reload({ waitUntil: 'load' });
    console.log(`first frame after a reload ${(await firstFrame(page)).toFixed(0)} ms`);
    check(await page.evaluate(() => window.giantfall.store.getInt('webTestMarker', -1)) === marker, 'a write survives a reload');
    check(await page.evaluate(() => window.giantfall.store.getInt('firstLaunch', 0)) === 1, 'first-launch state survives a reload');
    check(Math.abs(await page.evaluate(() => window.giantfall.renderScale()) - kept) < 1e-6,
          'a reload draws the 3D scene at the kept share from its first frame');

    const sw = await page.evaluate(async () => {
      if (!('serviceWorker' in navigator)) return { has: false };
      const reg = await Promise.race([navigator.serviceWorker.ready, new Promise((r) => setTimeout(() => r(null), 15000))]);
      if (!reg) return { has: true, ready: false };
      const names = await caches.keys();
      let wasm = false;
      for (const n of names) if (await (await caches.open(n)).match('giantfall.wasm', { ignoreSearch: true })) wasm = true;
      return { has: true, ready: true, wasm };
    });
    check(sw.ready && sw.wasm, 'the offline cache holds the game');
    if (sw.ready) {
      await context.setOffline(true);
      const offline = await page.reload({ waitUntil: 'load' }).then(() => firstFrame(page)).then(() => true, () => false);
      check(offline, 'the installed game starts without a network');
      await context.setOffline(false);
    }

    // ---- a second tab on the same save waits for the first ---------------------------------
    {
      const second = await context.newPage();
      second.on('console', (m) => log.push(`[${m.type()}] ${m.text()}`));
      second.on('pageerror', (e) => log.push(`[pageerror] ${e.message}`));
      await second.goto(URL_, { waitUntil: 'load' });
      const told = await second.waitForFunction(() => window.giantfall && window.giantfall.elsewhere === true, null, { timeout: 20000 })
        .then(() => true, () => false);
      const text = await second.evaluate(() => document.getElementById('status').textContent);
      const ran = await second.evaluate(() => window.giantfall.firstFrameMs > 0);
      await second.screenshot({ path: path.join(ARTIFACTS, 'second-tab.png') });
      check(told && /OPEN IN ANOTHER TAB/.test(text) && !ran, `a second tab on the same save says it is open in another tab (${text})`);
      await page.close();
      const started = await firstFrame(second).then(() => true, () => false);
      check(started && (await second.evaluate(() => window.giantfall.store.getInt('webTestMarker', -1))) === marker,
            'the second tab starts with the saved progress once the first is closed');
      page = second;
    }

    // ---- the store across a browser restart ------------------------------------------------
    await context.close();
    context = await launch(userDataDir);
    ({ page } = await open(context, log));
    check(await page.evaluate(() => window.giantfall.store.getInt('webTestMarker', -1)) === marker, 'a write survives closing the browser');
    await page.screenshot({ path: path.join(ARTIFACTS, 'game-after-restart.png') });

    // ---- the town: a finger on the joystick walks the character into the portal ------------
    {
      await page.goto(URL_, { waitUntil: 'load' });
      await firstFrame(page);
      await page.evaluate(() => window.giantfall.store.setInt('level', 1));
      check(await page.evaluate(() => window.giantfall.scene()) === 'MENUCITY', 'the plain address opens the town');
      const cdp = await context.newCDPSession(page);
      const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      const finger = { x: PHONE.width / 2, y: PHONE.height * 0.7 };
      await touch('touchStart', [{ ...finger, id: 1 }]);
      let scene = 'MENUCITY', reached = false;
      const until = Date.now() + 60000;
      while (Date.now() < until) {
        scene = await page.evaluate(() => window.giantfall.scene());
        if (scene !== 'MENUCITY') break;
        const [w, p] = await page.evaluate(() => [window.giantfall.position('Walker'), window.giantfall.position('Portal')]);
        const dx = p[0] - w[0], dz = p[2] - w[2], len = Math.hypot(dx, dz);
        if (len < 1.5) reached = true;
        // The stick's reach is 110 of the canvas's 720 units across: 55 CSS pixels here.
        const k = len > 0 ? 50 / len : 0;
        await touch('touchMove', [{ x: finger.x + dx * k, y: finger.y - dz * k, id: 1 }]);
        await page.waitForTimeout(50);
      }
      await touch('touchEnd', []);
      if (scene === 'MENUCITY') {
        await page.waitForFunction(() => window.giantfall.scene() !== 'MENUCITY', null, { timeout: 20000 }).catch(() => {});
        scene = await page.evaluate(() => window.giantfall.scene());
      }
      await page.screenshot({ path: path.join(ARTIFACTS, 'town-walk-end.png') });
      check(reached, 'the joystick walks the city character to the portal');
      check(scene === 'GAME', `walking into the portal enters a level (scene ${scene})`);
      await cdp.detach().catch(() => {});
    }

    // ---- a level: physics, animation and the HUD in the browser ------------------------------
    const logStart = log.length;
    await page.goto(URL_ + '?scene=GAME', { waitUntil: 'load' });
    await firstFrame(page);
    await page.waitForTimeout(1000);
    const level = pictureStats(await page.screenshot({ path: path.join(ARTIFACTS, 'level.png') }));
    console.log(`level ${level.width}x${level.height}: ${level.colours} colours, largest ${(100 * level.largest).toFixed(1)}%, ` +
                `${(await frameRate(page)).toFixed(0)} frames per second`);
    const why = log.slice(logStart).find((l) => /error/.test(l));
    check(shows(level), `a level scene plays and draws${why ? ' (' + why + ')' : ''}`);

    // ---- the renderer's showcase: every kind of drawing through WebGL2 ---------------------
    await page.goto(URL_ + '?scene=RenderDemo', { waitUntil: 'load' });
    await firstFrame(page);
    const demo = pictureStats(await page.screenshot({ path: path.join(ARTIFACTS, 'render-demo.png') }));
    console.log(`render demo ${demo.width}x${demo.height}: ${demo.colours} colours, largest ${(100 * demo.largest).toFixed(1)}%, ` +
                `${(await frameRate(page)).toFixed(0)} frames per second`);
    check(drawn(demo), 'the renderer\'s showcase scene draws through WebGL2');

    // A scene that does not exist: the page says so in one line instead of a black canvas.
    await page.goto(URL_ + '?scene=Nowhere', { waitUntil: 'load' });
    const refusal = await page.waitForFunction(() => {
      const e = document.getElementById('error');
      return e && getComputedStyle(e).display !== 'none' && e.textContent;
    }, null, { timeout: 30000 }).then((h) => h.jsonValue()).catch(() => '');
    await page.screenshot({ path: path.join(ARTIFACTS, 'unknown-scene.png') });
    check(/"Nowhere"/.test(refusal) && /GAME/.test(refusal), `an unknown scene is named on the page with the scenes there are (${refusal})`);
  } finally {
    await context.close().catch(() => {});
    fs.writeFileSync(path.join(ARTIFACTS, 'console.log'), log.join('\n') + '\n');
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
  // ---- a laptop: a portrait column in a landscape window, the mouse as the finger ---------------
  const desk = await launch(fs.mkdtempSync(path.join(os.tmpdir(), 'giantfall-chromium-')), { width: 1280, height: 720, ratio: 1, touch: false, android: false });
  try {
    const { page } = await open(desk, log);
    const box = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    });
    check(await page.evaluate(() => window.giantfall.store.getInt('firstLaunch', 0) === 1 && !window.giantfall.store.has('haptic')),
          'elsewhere the first start leaves haptics on');
    check(Math.abs(box.w - 405) <= 1 && box.h === 720 && Math.abs(box.x - (1280 - box.w) / 2) <= 1,
          `a wide window shows a centred 9:16 column (${box.w}x${box.h} at ${box.x})`);
    const before = await page.evaluate(() => window.giantfall.presses());
    await page.mouse.click(box.x + 100, box.y + 200);
    await page.waitForFunction((b) => window.giantfall.presses() > b, before, { timeout: 10000 }).catch(() => {});
    const at = await page.evaluate(() => window.giantfall.lastPress());
    check(await page.evaluate((b) => window.giantfall.presses() === b + 1, before) &&
          Math.abs(at[0] - 100) <= 1 && Math.abs(at[1] - (720 - 200)) <= 1,
          `a mouse click is one press where it was made (${at.map((v) => v.toFixed(0))})`);

    // A grapple in a level is felt: the game's haptic goes through the Vibration API. The
    // hook is stubbed to record what the page asks for; taps go over the level until one
    // catches a hookable surface.
    await desk.addInitScript(() => {
      window.__vibrations = [];
      navigator.vibrate = (pattern) => { window.__vibrations.push(pattern); return true; };
    });
    await page.goto(URL_ + '?scene=GAME', { waitUntil: 'load' });
    await firstFrame(page);
    await page.waitForTimeout(1000);
    const spots = [];
    for (const fy of [0.3, 0.22, 0.4, 0.15]) for (const fx of [0.1, 0.9, 0.5, 0.25, 0.75]) spots.push([fx, fy]);
    let felt = [];
    for (const [fx, fy] of spots) {
      await page.mouse.click(box.x + box.w * fx, box.y + box.h * fy);
      await page.waitForTimeout(400);
      felt = await page.evaluate(() => window.__vibrations.slice());
      if (felt.length) break;
    }
    check(felt.length > 0 && felt[0] === 30, `a grapple's haptic reaches the Vibration API (${JSON.stringify(felt)})`);
  } finally {
    await desk.close().catch(() => {});
  }

  const errors = log.filter((l) => l.startsWith('[pageerror]'));
  check(errors.length === 0, `no script errors on the page${errors.length ? ': ' + errors[0] : ''}`);
  if (failures.length) {
    console.log(`web test: ${failures.length} check(s) failed; page console in ${ARTIFACTS}/console.log`);
    process.exit(1);
  }
  console.log(`web test: all checks passed (screenshots in ${ARTIFACTS})`);
}

main().catch((e) => {
  console.error(`web test: ${e.stack || e}`);
  process.exit(1);
});
