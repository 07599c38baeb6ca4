#!/usr/bin/env node
// What drawing one 960x540 video picture into a WebGL 2 texture costs in headless Chromium
// (SwiftShader): straight from the <video> element (texSubImage2D, what the browser build's
// video backend does) against the copy through our memory (drawImage on a 2D canvas,
// getImageData, texSubImage2D from the bytes). Prints the milliseconds per picture of each.
//
//   node bench/web/video_upload.mjs        (needs ffmpeg for the clip, tests/web's packages)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const lib = path.join(here, '..', '..', 'tests', 'web', 'lib');
const { launchBrowser, openPage } = await import(path.join(lib, 'browser.mjs'));
const { startServer } = await import(path.join(lib, 'server.mjs'));

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-bench-video-'));
execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc=size=960x540:rate=30', '-t', '20',
  '-pix_fmt', 'yuv420p', '-c:v', 'libx264', '-an', '-y', path.join(folder, 'clip.mp4')]);
fs.writeFileSync(path.join(folder, 'index.html'), '<!doctype html><canvas id="c" width="960" height="540"></canvas>');
const server = await startServer(folder);
const chromium = await launchBrowser();
try {
  const page = await openPage(chromium.browser, `${server.url}index.html`);
  const result = await page.page.evaluate(async () => {
    const gl = document.getElementById('c').getContext('webgl2');
    const v = document.createElement('video');
    v.muted = true;
    v.playsInline = true;
    v.src = 'clip.mp4';
    document.body.appendChild(v);
    await v.play();
    await new Promise((r) => v.requestVideoFrameCallback(r));
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, 960, 540);
    const pixel = new Uint8Array(4);
    const fb = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    const canvas = document.createElement('canvas');
    canvas.width = 960;
    canvas.height = 540;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    const heap = new Uint8Array(960 * 540 * 4);
    const ways = {
      'straight from the video element': () => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 960, 540, gl.RGBA, gl.UNSIGNED_BYTE, v),
      'copied through memory': () => {
        context.drawImage(v, 0, 0);
        heap.set(context.getImageData(0, 0, 960, 540).data);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 960, 540, gl.RGBA, gl.UNSIGNED_BYTE, heap);
      },
    };
    const out = {};
    for (const [name, upload] of Object.entries(ways)) {
      const times = [];
      for (let i = 0; i < 60; ++i) {
        await new Promise((r) => v.requestVideoFrameCallback(r));  // a new picture each time
        const t0 = performance.now();
        upload();
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);  // wait for the GPU's work
        times.push(performance.now() - t0);
      }
      times.sort((a, b) => a - b);
      out[name] = { median: times[30], p90: times[54] };
    }
    return out;
  });
  for (const [name, t] of Object.entries(result))
    console.log(`video picture 960x540, ${name}: ${t.median.toFixed(2)} ms median, ${t.p90.toFixed(2)} ms at the 90th percentile`);
} finally {
  await chromium.close();
  await server.close();
  fs.rmSync(folder, { recursive: true, force: true });
}
