#!/usr/bin/env node
// Cuts a TrueType font down to the glyphs the game bakes into its UI atlas (engine/ui/font.cpp:
// printable ASCII, Latin-1 and a few punctuation marks and symbols), for the web page's content
// package. The outlines are copied as they are (their hinting instructions dropped: the atlas
// is rasterised without hinting), so the baked atlas is the same pixel for pixel; kerning,
// substitution and hinting tables go, as nothing reads them.
//   node tools/web/subset_font.js <in.ttf> <out.ttf>
'use strict';
const fs = require('fs');

// What Font::Load bakes; a code point the font lacks is left out, as it leaves it out.
const CODEPOINTS = [];
for (let c = 32; c < 127; c++) CODEPOINTS.push(c);
for (let c = 160; c < 256; c++) CODEPOINTS.push(c);
CODEPOINTS.push(0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2026, 0x20ac, 0x2191, 0x2193,
  0x2190, 0x2192, 0x2605, 0x221e, 0x00d7);

function tables(buf) {
  const n = buf.readUInt16BE(4);
  const out = {};
  for (let i = 0; i < n; i++) {
    const at = 12 + 16 * i;
    out[buf.toString('latin1', at, at + 4)] = buf.subarray(buf.readUInt32BE(at + 8), buf.readUInt32BE(at + 8) + buf.readUInt32BE(at + 12));
  }
  return out;
}

// Code point -> glyph from the font's Unicode map (format 4 or 12, Windows Unicode).
function readCmap(cmap) {
  const map = new Map();
  const n = cmap.readUInt16BE(2);
  let best = null;
  for (let i = 0; i < n; i++) {
    const platform = cmap.readUInt16BE(4 + 8 * i), encoding = cmap.readUInt16BE(6 + 8 * i);
    const sub = cmap.subarray(cmap.readUInt32BE(8 + 8 * i));
    const format = sub.readUInt16BE(0);
    if (platform === 3 && (encoding === 1 || encoding === 10) && (format === 4 || format === 12)) {
      if (!best || format === 12) best = sub;
    }
  }
  if (!best) throw new Error('the font has no Unicode map');
  if (best.readUInt16BE(0) === 12) {
    const groups = best.readUInt32BE(12);
    for (let g = 0; g < groups; g++) {
      const start = best.readUInt32BE(16 + 12 * g), end = best.readUInt32BE(20 + 12 * g), glyph = best.readUInt32BE(24 + 12 * g);
      for (let c = start; c <= end; c++) map.set(c, glyph + c - start);
    }
    return map;
  }
  const segs = best.readUInt16BE(6) / 2;
  const ends = 14, starts = 16 + 2 * segs, deltas = starts + 2 * segs, ranges = deltas + 2 * segs;
  for (let s = 0; s < segs; s++) {
    const end = best.readUInt16BE(ends + 2 * s), start = best.readUInt16BE(starts + 2 * s);
    const delta = best.readInt16BE(deltas + 2 * s), range = best.readUInt16BE(ranges + 2 * s);
    for (let c = start; c <= end && c !== 0xffff; c++) {
      let glyph;
      if (range === 0) {
        glyph = (c + delta) & 0xffff;
      } else {
        const at = ranges + 2 * s + range + 2 * (c - start);
        glyph = best.readUInt16BE(at);
        if (glyph) glyph = (glyph + delta) & 0xffff;
      }
      if (glyph) map.set(c, glyph);
    }
  }
  return map;
}

// The glyphs a composite glyph is built from, and where their indices sit in its data.
function components(glyph) {
  const out = [];
  if (glyph.length < 10 || glyph.readInt16BE(0) >= 0) return out;
  let at = 10;
  for (;;) {
    const flags = glyph.readUInt16BE(at);
    out.push({ at: at + 2, glyph: glyph.readUInt16BE(at + 2) });
    at += 4 + (flags & 0x0001 ? 4 : 2);
    if (flags & 0x0008) at += 2;
    else if (flags & 0x0040) at += 4;
    else if (flags & 0x0080) at += 8;
    if (!(flags & 0x0020)) break;
  }
  return out;
}

// A glyph's data without its hinting instructions.
function withoutInstructions(glyph) {
  if (glyph.length < 10) return Buffer.alloc(0);
  const contours = glyph.readInt16BE(0);
  if (contours < 0) {
    const parts = components(glyph);
    const copy = Buffer.from(glyph);
    if (!parts.length) return copy;
    // The last component's flags say whether instructions follow the components.
    let at = 10, last = 0;
    for (;;) {
      const flags = copy.readUInt16BE(at);
      last = at;
      at += 4 + (flags & 0x0001 ? 4 : 2);
      if (flags & 0x0008) at += 2;
      else if (flags & 0x0040) at += 4;
      else if (flags & 0x0080) at += 8;
      if (!(flags & 0x0020)) break;
    }
    copy.writeUInt16BE(copy.readUInt16BE(last) & ~0x0100, last);
    return copy.subarray(0, at);
  }
  const head = 10 + 2 * contours;
  const n = glyph.readUInt16BE(head);
  return Buffer.concat([glyph.subarray(0, head), Buffer.alloc(2), glyph.subarray(head + 2 + n)]);
}

function checksum(buf) {
  let sum = 0;
  const padded = Buffer.concat([buf, Buffer.alloc((4 - (buf.length % 4)) % 4)]);
  for (let i = 0; i < padded.length; i += 4) sum = (sum + padded.readUInt32BE(i)) >>> 0;
  return sum;
}

function writeFont(tableMap) {
  const tags = Object.keys(tableMap).sort();
  const n = tags.length;
  let pow = 1, log = 0;
  while (pow * 2 <= n) pow *= 2, log++;
  const header = Buffer.alloc(12 + 16 * n);
  header.writeUInt32BE(0x00010000, 0);
  header.writeUInt16BE(n, 4);
  header.writeUInt16BE(pow * 16, 6);
  header.writeUInt16BE(log, 8);
  header.writeUInt16BE(n * 16 - pow * 16, 10);
  const parts = [header];
  let offset = header.length;
  tags.forEach((tag, i) => {
    const data = tableMap[tag];
    header.write(tag, 12 + 16 * i, 'latin1');
    header.writeUInt32BE(checksum(data), 16 + 16 * i);
    header.writeUInt32BE(offset, 20 + 16 * i);
    header.writeUInt32BE(data.length, 24 + 16 * i);
    const padded = Buffer.concat([data, Buffer.alloc((4 - (data.length % 4)) % 4)]);
    parts.push(padded);
    offset += padded.length;
  });
  const font = Buffer.concat(parts);
  const headAt = header.readUInt32BE(12 + 16 * tags.indexOf('head') + 8);
  font.writeUInt32BE((0xb1b0afba - checksum(font)) >>> 0, headAt + 8);
  return font;
}

function subset(buf, codepoints) {
  const t = tables(buf);
  for (const need of ['head', 'hhea', 'maxp', 'hmtx', 'cmap', 'loca', 'glyf'])
    if (!t[need]) throw new Error(`the font has no ${need} table (not a TrueType outline font?)`);
  const numGlyphs = t.maxp.readUInt16BE(4);
  const longLoca = t.head.readInt16BE(50) === 1;
  const loca = (g) => (longLoca ? t.loca.readUInt32BE(4 * g) : 2 * t.loca.readUInt16BE(2 * g));
  const glyphData = (g) => t.glyf.subarray(loca(g), loca(g + 1));
  const numMetrics = t.hhea.readUInt16BE(34);
  const metric = (g) => {
    const m = Math.min(g, numMetrics - 1);
    const lsb = g < numMetrics ? t.hmtx.readInt16BE(4 * g + 2) : t.hmtx.readInt16BE(4 * numMetrics + 2 * (g - numMetrics));
    return [t.hmtx.readUInt16BE(4 * m), lsb];
  };

  // New glyph order: the missing glyph, then the code points' glyphs in code point order,
  // then the pieces of composite glyphs.
  const cmap = readCmap(t.cmap);
  const order = [0], newId = new Map([[0, 0]]);
  const add = (g) => {
    if (!newId.has(g)) newId.set(g, order.push(g) - 1);
  };
  const mapped = [];
  for (const c of [...new Set(codepoints)].sort((a, b) => a - b)) {
    const g = cmap.get(c);
    if (g === undefined || g >= numGlyphs) continue;
    add(g);
    mapped.push([c, g]);
  }
  for (let i = 0; i < order.length; i++) for (const part of components(glyphData(order[i]))) add(part.glyph);

  const glyphs = order.map((g) => {
    const data = withoutInstructions(glyphData(g));
    for (const part of components(data)) data.writeUInt16BE(newId.get(part.glyph), part.at);
    return Buffer.concat([data, Buffer.alloc(data.length % 2)]);
  });
  const glyf = Buffer.concat(glyphs);
  const short = glyf.length < 0x20000;
  const newLoca = Buffer.alloc((order.length + 1) * (short ? 2 : 4));
  let at = 0;
  glyphs.forEach((g, i) => {
    if (short) newLoca.writeUInt16BE(at / 2, 2 * i);
    else newLoca.writeUInt32BE(at, 4 * i);
    at += g.length;
  });
  if (short) newLoca.writeUInt16BE(at / 2, 2 * order.length);
  else newLoca.writeUInt32BE(at, 4 * order.length);

  const hmtx = Buffer.alloc(4 * order.length);
  order.forEach((g, i) => {
    const [advance, lsb] = metric(g);
    hmtx.writeUInt16BE(advance, 4 * i);
    hmtx.writeInt16BE(lsb, 4 * i + 2);
  });

  // Format 4 map (Windows Unicode BMP): one segment per run of code points whose glyphs follow
  // each other, then the closing segment.
  const segs = [];
  for (const [c, g] of mapped) {
    const id = newId.get(g), last = segs[segs.length - 1];
    if (last && c === last.end + 1 && id === last.id + (c - last.start)) last.end = c;
    else segs.push({ start: c, end: c, id });
  }
  segs.push({ start: 0xffff, end: 0xffff, id: 0 });
  const segCount = segs.length;
  const sub = Buffer.alloc(16 + 8 * segCount);
  let searchRange = 2, selector = 0;
  while (searchRange * 2 <= 2 * segCount) searchRange *= 2, selector++;
  sub.writeUInt16BE(4, 0);
  sub.writeUInt16BE(sub.length, 2);
  sub.writeUInt16BE(2 * segCount, 6);
  sub.writeUInt16BE(searchRange, 8);
  sub.writeUInt16BE(selector, 10);
  sub.writeUInt16BE(2 * segCount - searchRange, 12);
  segs.forEach((s, i) => {
    sub.writeUInt16BE(s.end, 14 + 2 * i);
    sub.writeUInt16BE(s.start, 16 + 2 * segCount + 2 * i);
    sub.writeUInt16BE((s.id - s.start) & 0xffff, 16 + 4 * segCount + 2 * i);
  });
  const cmapHeader = Buffer.alloc(12);
  cmapHeader.writeUInt16BE(1, 2);
  cmapHeader.writeUInt16BE(3, 4);
  cmapHeader.writeUInt16BE(1, 6);
  cmapHeader.writeUInt32BE(12, 8);

  const head = Buffer.from(t.head);
  head.writeUInt32BE(0, 8);
  head.writeInt16BE(short ? 0 : 1, 50);
  const hhea = Buffer.from(t.hhea);
  hhea.writeUInt16BE(order.length, 34);
  const maxp = Buffer.from(t.maxp);
  maxp.writeUInt16BE(order.length, 4);
  if (maxp.length >= 32) maxp.writeUInt16BE(0, 26);  // no instructions left
  const out = { head, hhea, maxp, hmtx, cmap: Buffer.concat([cmapHeader, sub]), loca: newLoca, glyf };
  if (t['OS/2']) out['OS/2'] = t['OS/2'];
  if (t.name) out.name = t.name;  // the font's names and copyright
  if (t.post) {
    const post = Buffer.from(t.post.subarray(0, 32));
    post.writeUInt32BE(0x00030000, 0);  // no glyph names
    out.post = post;
  }
  return { font: writeFont(out), glyphs: order.length, codepoints: mapped.length };
}

module.exports = { subset, CODEPOINTS };

function main() {
  const [input, output] = process.argv.slice(2);
  if (!input || !output) {
    console.error('usage: subset_font.js <in.ttf> <out.ttf>');
    process.exit(2);
  }
  const src = fs.readFileSync(input);
  const { font, glyphs, codepoints } = subset(src, CODEPOINTS);
  fs.writeFileSync(output, font);
  console.log(`subset_font: ${output}: ${codepoints} code points, ${glyphs} glyphs, ${src.length} -> ${font.length} bytes`);
}

if (require.main === module) main();
