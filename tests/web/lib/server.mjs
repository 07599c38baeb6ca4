// A static file server for the browser tests: one folder, on 127.0.0.1, on a port the system
// picks. GET and HEAD only, one byte range at most (video elements ask for ranges), no
// directory listings, nothing cached. A path that could leave the folder is refused before the
// file system is asked: any segment that is, or decodes to, "." or "..", a backslash or a NUL
// byte (plain or percent-encoded), malformed percent-encoding, and a symbolic link whose target
// lies outside the folder.
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';

const kTypes = new Map(Object.entries({
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.xml': 'application/xml',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.glb': 'model/gltf-binary',
  '.gltf': 'model/gltf+json',
  '.mp4': 'video/mp4',
  '.webm': 'video/webm',
}));

// The Content-Type for a file name; unknown endings are plain bytes.
export function contentType(name) {
  return kTypes.get(path.extname(name).toLowerCase()) ?? 'application/octet-stream';
}

// The request target as a path relative to the served folder ('' for the root), or
// { status, reason } when it is refused.
export function resolveRequestPath(target) {
  if (typeof target !== 'string' || !target.startsWith('/')) return { status: 400, reason: 'not an absolute path' };
  const raw = target.split(/[?#]/, 1)[0];
  const segments = [];
  for (const encoded of raw.split('/').slice(1)) {
    let segment;
    try {
      segment = decodeURIComponent(encoded);
    } catch {
      return { status: 400, reason: 'malformed percent-encoding' };
    }
    if (segment === '.' || segment === '..') return { status: 403, reason: 'a dot segment' };
    if (/[\\/\0]/.test(segment)) return { status: 403, reason: 'an encoded separator or NUL' };
    if (segment !== '') segments.push(segment);
  }
  return segments.join('/');
}

// Parses a Range header against a file size: null for none, { start, end } (inclusive), or
// 'unsatisfiable'. A header of another unit or with several ranges is ignored (the whole file
// is sent), as a server may.
function parseRange(header, size) {
  if (!header) return null;
  const m = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!m || (m[1] === '' && m[2] === '')) return null;
  let start, end;
  if (m[1] === '') {
    const suffix = Number(m[2]);
    if (suffix === 0) return 'unsatisfiable';
    start = Math.max(0, size - suffix);
    end = size - 1;
  } else {
    start = Number(m[1]);
    end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
  }
  if (start >= size || start > end) return 'unsatisfiable';
  return { start, end };
}

// Starts serving `folder`. Resolves to { url, port, root, requests, close() }: `url` ends in
// '/', `requests` lists { method, path, status } of every request, in order. Options, for a
// folder served as another origin's bucket: `cors` allows every origin to read the answers;
// `answer(method, path)` may choose one before the file is looked for: a status (sent with an
// empty body), { status = 200, body, type } (a chosen body, a string or a Buffer, of that
// Content-Type), 'hang' (no answer until close), or undefined (the file as usual), or a promise
// of one of these (an answer held back until the test lets it go).
export async function startServer(folder, { cors = false, answer: chosen = null } = {}) {
  const root = await fsp.realpath(folder);
  if (!(await fsp.stat(root)).isDirectory()) throw new Error(`startServer: ${folder} is not a folder`);
  const requests = [];

  async function answer(req, res) {
    const finish = (status, body = '', headers = {}) => {
      res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store', ...headers });
      res.end(req.method === 'HEAD' ? undefined : body);
      return status;
    };
    if (cors) res.setHeader('Access-Control-Allow-Origin', '*');
    if (req.method !== 'GET' && req.method !== 'HEAD') return finish(405, 'only GET and HEAD\n', { Allow: 'GET, HEAD' });
    const choice = await chosen?.(req.method, req.url);
    if (choice === 'hang') return new Promise(() => {});
    if (typeof choice === 'number') return finish(choice);
    if (choice && typeof choice === 'object') {
      const body = Buffer.from(choice.body ?? '');
      return finish(choice.status ?? 200, body, {
        'Content-Type': choice.type ?? contentType(req.url.split(/[?#]/, 1)[0]),
        'Content-Length': String(body.length),
      });
    }
    const relative = resolveRequestPath(req.url);
    if (typeof relative !== 'string') return finish(relative.status, `refused: ${relative.reason}\n`);

    let file = path.join(root, relative);
    let real, stat;
    try {
      real = await fsp.realpath(file);
      stat = await fsp.stat(real);
      if (stat.isDirectory()) {
        file = path.join(file, 'index.html');
        real = await fsp.realpath(file);
        stat = await fsp.stat(real);
      }
    } catch {
      return finish(404, 'not found\n');
    }
    if (real !== root && !real.startsWith(root + path.sep)) return finish(403, 'refused: a link out of the served folder\n');
    if (!stat.isFile()) return finish(404, 'not found\n');

    const headers = { 'Content-Type': contentType(file), 'Cache-Control': 'no-store', 'Accept-Ranges': 'bytes' };
    const range = parseRange(req.headers.range, stat.size);
    if (range === 'unsatisfiable') return finish(416, 'range not satisfiable\n', { 'Content-Range': `bytes */${stat.size}` });
    const start = range ? range.start : 0;
    const end = range ? range.end : stat.size - 1;
    const status = range ? 206 : 200;
    if (range) headers['Content-Range'] = `bytes ${start}-${end}/${stat.size}`;
    headers['Content-Length'] = String(Math.max(0, end - start + 1));
    res.writeHead(status, headers);
    if (req.method === 'HEAD' || stat.size === 0) {
      res.end();
      return status;
    }
    await new Promise((resolve) => {
      const stream = fs.createReadStream(real, { start, end });
      stream.on('error', () => {
        res.destroy();
        resolve();
      });
      res.on('close', resolve);
      stream.pipe(res);
    });
    return status;
  }

  const server = http.createServer((req, res) => {
    const entry = { method: req.method, path: req.url, status: 0 };
    requests.push(entry);
    answer(req, res).then(
      (status) => {
        entry.status = status;
      },
      () => {
        entry.status = 500;
        if (!res.headersSent) res.writeHead(500);
        res.end();
      },
    );
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    root,
    requests,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
