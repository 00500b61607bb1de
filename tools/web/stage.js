#!/usr/bin/env node
// Completes a web build folder: index.html, the app manifest, the icons (drawn here) and
// the offline cache script with the list and hash of the files it keeps.
//   node tools/web/stage.js <web source folder> <build output folder>
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const crypto = require('crypto');

// ---- PNG ------------------------------------------------------------------------------
const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}
function png(size, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8;   // bit depth
  ihdr[9] = 6;   // RGBA
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    raw[y * (size * 4 + 1)] = 0;  // no filter
    rgba.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// ---- the icon -----------------------------------------------------------------------------
// A titan's head and shoulders against a dusk sky, a grappling rope from the lower left to
// its neck, the hook's glint where it bites. Shapes are signed distances in the unit
// square (y down), coloured back to front and supersampled 4x4.
const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);
function circle(px, py, cx, cy, r) { return Math.hypot(px - cx, py - cy) - r; }
function roundBox(px, py, cx, cy, hw, hh, r) {
  const qx = Math.abs(px - cx) - hw + r, qy = Math.abs(py - cy) - hh + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}
function segment(px, py, ax, ay, bx, by, r) {
  const pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
  const h = Math.max(0, Math.min(1, (pax * bax + pay * bay) / (bax * bax + bay * bay)));
  return Math.hypot(pax - bax * h, pay - bay * h) - r;
}
function shade(u, v, maskable) {
  // In a maskable icon the launcher may cut everything outside the central 80% circle.
  const s = maskable ? 0.78 : 1.0;
  const x = 0.5 + (u - 0.5) / s, y = 0.5 + (v - 0.5) / s;
  let c = mix([242, 163, 58], [16, 22, 43], Math.min(1, Math.max(0, (1.05 - v) / 1.05)) ** 0.8);
  const sun = circle(x, y, 0.72, 0.36, 0.11);
  if (sun < 0) c = mix(c, [255, 214, 140], 0.85);
  const titan = [38, 30, 52];
  const head = circle(x, y, 0.5, 0.4, 0.15);
  const jaw = roundBox(x, y, 0.5, 0.5, 0.11, 0.09, 0.06);
  const neck = roundBox(x, y, 0.5, 0.62, 0.08, 0.08, 0.02);
  const shoulders = roundBox(x, y, 0.5, 0.93, 0.44, 0.24, 0.14);
  if (Math.min(head, jaw, neck, shoulders) < 0) c = titan;
  const eye1 = circle(x, y, 0.45, 0.41, 0.022), eye2 = circle(x, y, 0.55, 0.41, 0.022);
  if (Math.min(eye1, eye2) < 0) c = [255, 120, 70];
  const rope = segment(x, y, -0.05, 1.05, 0.5, 0.63, 0.012);
  if (rope < 0) c = [246, 240, 226];
  const glint = circle(x, y, 0.5, 0.63, 0.035);
  if (glint < 0) c = [255, 232, 120];
  return c;
}
function drawIcon(size, maskable) {
  const out = Buffer.alloc(size * size * 4);
  const n = 4;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let acc = [0, 0, 0];
      for (let j = 0; j < n; j++)
        for (let i = 0; i < n; i++) {
          const c = shade((px + (i + 0.5) / n) / size, (py + (j + 0.5) / n) / size, maskable);
          acc = acc.map((a, k) => a + c[k]);
        }
      const o = (py * size + px) * 4;
      out[o] = Math.round(acc[0] / (n * n));
      out[o + 1] = Math.round(acc[1] / (n * n));
      out[o + 2] = Math.round(acc[2] / (n * n));
      out[o + 3] = 255;
    }
  }
  return png(size, out);
}

// ---- staging ------------------------------------------------------------------------------
function main() {
  const [src, out] = process.argv.slice(2);
  if (!src || !out) {
    console.error('usage: stage.js <web source folder> <build output folder>');
    process.exit(2);
  }
  const icons = path.join(out, 'icons');
  fs.mkdirSync(icons, { recursive: true });
  const sizes = [[32, false], [180, false], [192, false], [512, false], [512, true]];
  for (const [size, maskable] of sizes) {
    const name = maskable ? `icon-maskable-${size}.png` : `icon-${size}.png`;
    const file = path.join(icons, name);
    // Icons only change with this script; redrawing them on every link is wasted time.
    if (fs.existsSync(file) && fs.statSync(file).mtimeMs > fs.statSync(__filename).mtimeMs) continue;
    fs.writeFileSync(file, drawIcon(size, maskable));
  }
  fs.copyFileSync(path.join(src, 'manifest.webmanifest'), path.join(out, 'manifest.webmanifest'));

  // The build's version: a hash of everything the page loads. index.html asks for the game's
  // files under addresses that carry it, so the offline cache can serve them without asking
  // the network and a new build is never mixed with an old one's files.
  const versioned = ['giantfall.js', 'giantfall.wasm', 'giantfall.data'];
  const files = versioned.concat(['manifest.webmanifest'], fs.readdirSync(icons).sort().map((f) => 'icons/' + f))
    .filter((f) => fs.existsSync(path.join(out, f)));
  const hash = crypto.createHash('sha256');
  for (const f of files) hash.update(f).update(fs.readFileSync(path.join(out, f)));
  hash.update(fs.readFileSync(path.join(out, 'giantfall.html')));
  const version = hash.digest('hex').slice(0, 16);
  const html = fs.readFileSync(path.join(out, 'giantfall.html'), 'utf8');
  if (!html.includes('src="giantfall.js"') || !html.includes("'@BUILD@'"))
    throw new Error('stage.js: giantfall.html has no script tag for giantfall.js or no build placeholder');
  fs.writeFileSync(path.join(out, 'index.html'),
    html.replace('src="giantfall.js"', `src="giantfall.js?v=${version}"`).replace("'@BUILD@'", `'${version}'`));
  const list = JSON.stringify(['./'].concat(files.map((f) => (versioned.includes(f) ? `${f}?v=${version}` : f))));
  const sw = fs.readFileSync(path.join(src, 'sw.js'), 'utf8').replace('@VERSION@', version).replace('@FILES@', list);
  fs.writeFileSync(path.join(out, 'sw.js'), sw);
}

main();
