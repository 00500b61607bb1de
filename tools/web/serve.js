#!/usr/bin/env node
// A small static server for the web build: the right types for WebAssembly and the app
// manifest, gzip for clients that ask, no caching (the service worker does that), and the
// address printed once it listens.
//   node tools/web/serve.js --root DIR [--host 127.0.0.1] [--port 8080]   (port 0: any free one)
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const opts = { root: null, host: '127.0.0.1', port: 8080 };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i++) {
  const k = argv[i].replace(/^--/, '');
  if (!(k in opts) || i + 1 >= argv.length) {
    console.error('usage: serve.js --root DIR [--host H] [--port N]');
    process.exit(2);
  }
  opts[k] = argv[++i];
}
if (!opts.root) {
  console.error('serve.js: --root is required');
  process.exit(2);
}
const root = path.resolve(opts.root);

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
};
const COMPRESSIBLE = new Set(['.html', '.js', '.wasm', '.data', '.webmanifest', '.json']);
const gzipped = new Map();  // path -> { mtimeMs, body }

function send(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  res.end(text);
}

const server = http.createServer((req, res) => {
  if (req.method !== 'GET' && req.method !== 'HEAD') return send(res, 405, 'GET only\n');
  let rel;
  try {
    rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch (e) {
    return send(res, 400, 'bad address\n');
  }
  if (rel.endsWith('/')) rel += 'index.html';
  const file = path.join(root, path.normalize(rel));
  if (file !== root && !file.startsWith(root + path.sep)) return send(res, 403, 'outside the build\n');
  fs.stat(file, (err, st) => {
    if (err || !st.isFile()) return send(res, 404, 'not found\n');
    const ext = path.extname(file);
    const headers = {
      'Content-Type': TYPES[ext] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
    };
    if (ext === '.js' && path.basename(file) === 'sw.js') headers['Service-Worker-Allowed'] = '/';
    const wantsGzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    if (wantsGzip && COMPRESSIBLE.has(ext)) {
      let hit = gzipped.get(file);
      if (!hit || hit.mtimeMs !== st.mtimeMs) {
        hit = { mtimeMs: st.mtimeMs, body: zlib.gzipSync(fs.readFileSync(file), { level: 6 }) };
        gzipped.set(file, hit);
      }
      headers['Content-Encoding'] = 'gzip';
      headers['Content-Length'] = hit.body.length;
      headers['Vary'] = 'Accept-Encoding';
      res.writeHead(200, headers);
      return res.end(req.method === 'HEAD' ? undefined : hit.body);
    }
    headers['Content-Length'] = st.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') return res.end();
    fs.createReadStream(file).pipe(res);
  });
});

server.listen(Number(opts.port), opts.host, () => {
  const a = server.address();
  console.log(`serving ${root} at http://${a.address}:${a.port}/`);
});
