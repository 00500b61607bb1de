#!/usr/bin/env node
// The content folder as the web page packs it: what the game reads, in its smallest form. JSON
// loses the whitespace between its tokens (numbers, strings and key order are kept byte for
// byte), fonts are cut to the glyphs the UI bakes (subset_font.js), notes (*.md) stay out.
// Files already up to date are left alone, files no longer in the source are removed; the
// stamp file is written at the end (the page's link depends on it).
//   node tools/web/pack_content.js <content folder> <output folder> <stamp file>
'use strict';
const fs = require('fs');
const path = require('path');
const { subset, CODEPOINTS } = require('./subset_font.js');

// JSON text without insignificant whitespace.
function minifyJson(text) {
  let out = '';
  let from = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i++;  // backslash: the next character is escaped
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) {
      inString = true;
    } else if (c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09) {
      out += text.slice(from, i);
      from = i + 1;
    }
  }
  return out + text.slice(from);
}

function packed(file) {
  const ext = path.extname(file);
  if (ext === '.json') return Buffer.from(minifyJson(fs.readFileSync(file, 'utf8')), 'utf8');
  if (ext === '.ttf') return subset(fs.readFileSync(file), CODEPOINTS).font;
  return fs.readFileSync(file);
}

function walk(dir, rel, out) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const r = rel ? `${rel}/${e.name}` : e.name;
    if (e.isDirectory()) walk(path.join(dir, e.name), r, out);
    else if (e.isFile() && !e.name.endsWith('.md')) out.push(r);
  }
  return out;
}

function main() {
  const [src, dst, stamp] = process.argv.slice(2);
  if (!src || !dst || !stamp) {
    console.error('usage: pack_content.js <content folder> <output folder> <stamp file>');
    process.exit(2);
  }
  const files = walk(src, '', []);
  const keep = new Set(files);
  const tools = Math.max(...[__filename, require.resolve('./subset_font.js')].map((f) => fs.statSync(f).mtimeMs));
  for (const rel of files) {
    const from = path.join(src, rel), to = path.join(dst, rel);
    if (fs.existsSync(to) && fs.statSync(to).mtimeMs >= Math.max(fs.statSync(from).mtimeMs, tools)) continue;
    fs.mkdirSync(path.dirname(to), { recursive: true });
    fs.writeFileSync(to, packed(from));
  }
  if (fs.existsSync(dst))
    for (const rel of walk(dst, '', [])) if (!keep.has(rel)) fs.rmSync(path.join(dst, rel));
  fs.writeFileSync(stamp, `${files.length} files\n`);
}

main();
