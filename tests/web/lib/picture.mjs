// Comparing a picture from the browser with a kept reference PNG, by the same rule and figures
// as the desktop's offscreen pictures (tests/support/pictures.h), so that one reference serves
// both. A pixel counts as different when a colour channel is off by more than the channel
// tolerance; a picture matches when at most `share` of all its pixels differ and at most
// `tileShare` of the pixels of any 16x16 tile do (a small missing part fills the tiles it sits in
// long before it shows in the whole). A uniform picture never matches: a page that drew nothing
// must not pass against a reference that is blank too.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PNG } from 'pngjs';

export const kChannelTolerance = 40;
export const kTileSide = 16;
export const kDifferentShare = 0.01;
export const kTileShare = 0.1;

// { width, height, rgba } (rgba: a Buffer of width * height * 4 bytes) from PNG bytes or a file.
export function readPng(source) {
  const bytes = Buffer.isBuffer(source) ? source : fs.readFileSync(source);
  let png;
  try {
    png = PNG.sync.read(bytes);
  } catch (error) {
    throw new Error(`${Buffer.isBuffer(source) ? 'the picture' : source} is not a readable PNG: ${error.message}`);
  }
  return { width: png.width, height: png.height, rgba: png.data };
}

// Writes a picture as a PNG file, whole or not at all (a temporary file renamed over the target).
export function writePng(file, picture) {
  const png = new PNG({ width: picture.width, height: picture.height });
  picture.rgba.copy(png.data);
  const temporary = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(temporary, PNG.sync.write(png));
  fs.renameSync(temporary, file);
}

// Whether every pixel lies within `tolerance` of the first one in each colour channel.
export function isUniform(picture, tolerance = kChannelTolerance) {
  const { rgba } = picture;
  for (let i = 4; i < rgba.length; i += 4)
    for (let c = 0; c < 3; ++c) if (Math.abs(rgba[i + c] - rgba[c]) > tolerance) return false;
  return true;
}

// The share of pixels that differ and the share in the worst tile; both 1 when the sizes differ.
export function comparePictures(a, b, { tolerance = kChannelTolerance } = {}) {
  if (a.width !== b.width || a.height !== b.height || a.width <= 0 || a.height <= 0) return { share: 1, worstTile: 1 };
  const tilesX = Math.ceil(a.width / kTileSide);
  const tiles = new Uint32Array(tilesX * Math.ceil(a.height / kTileSide));
  let different = 0;
  for (let y = 0; y < a.height; ++y)
    for (let x = 0; x < a.width; ++x) {
      const i = (y * a.width + x) * 4;
      for (let c = 0; c < 3; ++c)
        if (Math.abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
          ++different;
          ++tiles[Math.floor(y / kTileSide) * tilesX + Math.floor(x / kTileSide)];
          break;
        }
    }
  let worst = 0;
  for (const t of tiles) worst = Math.max(worst, t);
  return { share: different / (a.width * a.height), worstTile: worst / (kTileSide * kTileSide) };
}

// Why `actual` does not match `reference`, or null when it does.
export function pictureMismatch(actual, reference, { share = kDifferentShare, tileShare = kTileShare } = {}) {
  if (actual.width !== reference.width || actual.height !== reference.height)
    return `the picture is ${actual.width}x${actual.height}, the reference ${reference.width}x${reference.height}`;
  if (isUniform(actual)) return 'the picture is one flat colour (nothing was drawn)';
  if (isUniform(reference)) return 'the reference is one flat colour';
  const d = comparePictures(actual, reference);
  if (d.share > share) return `${(d.share * 100).toFixed(2)}% of the pixels differ (at most ${share * 100}% may)`;
  if (d.worstTile > tileShare)
    return `${(d.worstTile * 100).toFixed(1)}% of one ${kTileSide}x${kTileSide} tile differs (at most ${tileShare * 100}% may)`;
  return null;
}

// Checks a picture (PNG bytes) against the reference file `referenceFile`. Throws when it does not
// match, naming the reference and where the new picture was kept for a look. With
// VITRINE_UPDATE_REFERENCES set, the picture becomes the reference instead (look at it before
// committing it).
export function expectMatchesReference(png, referenceFile, { name = path.basename(referenceFile, '.png'), ...limits } = {}) {
  const actual = readPng(png);
  if (process.env.VITRINE_UPDATE_REFERENCES) {
    writePng(referenceFile, actual);
    return;
  }
  if (!fs.existsSync(referenceFile))
    throw new Error(`no reference ${referenceFile}; make it with VITRINE_UPDATE_REFERENCES=1 and look at it`);
  const why = pictureMismatch(actual, readPng(referenceFile), limits);
  if (why === null) return;
  const kept = path.join(os.tmpdir(), `vitrine-web-${name}.png`);
  writePng(kept, actual);
  throw new Error(`${name}: ${why} against ${referenceFile}; the new picture is ${kept}`);
}
