"""PNG writing and reading for 8-bit RGBA images, with zlib and struct only.

    data = encode(width, height, pixels)          # pixels: bytes, 4 per pixel, rows top down
    width, height, pixels = decode(data)          # raises PngError on anything malformed

The encoder writes IHDR, one IDAT and IEND, each row led by filter byte 0; the decoder
accepts all five row filters, so it can read files that other tools re-saved.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class PngError(ValueError):
    pass


def _chunk(kind, payload):
    return (struct.pack(">I", len(payload)) + kind + payload
            + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))


def encode(width, height, pixels):
    if len(pixels) != width * height * 4:
        raise ValueError("expected %d bytes of RGBA, got %d" % (width * height * 4, len(pixels)))
    stride = width * 4
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter type None
        raw.extend(pixels[y * stride:(y + 1) * stride])
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    return (SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(data):
    """Reads an 8-bit RGBA, non-interlaced PNG; returns (width, height, pixel bytes)."""
    if not data.startswith(SIGNATURE):
        raise PngError("not a PNG signature")
    pos, header, idat, ended = len(SIGNATURE), None, bytearray(), False
    while pos < len(data):
        if pos + 8 > len(data):
            raise PngError("truncated chunk header at byte %d" % pos)
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        payload = data[pos + 8:pos + 8 + size]
        if len(payload) != size or pos + 12 + size > len(data):
            raise PngError("chunk %r runs past the end of the file" % kind)
        crc = struct.unpack(">I", data[pos + 8 + size:pos + 12 + size])[0]
        if crc != zlib.crc32(kind + payload) & 0xFFFFFFFF:
            raise PngError("bad CRC in chunk %r" % kind)
        pos += 12 + size
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", payload)
        elif kind == b"IDAT":
            idat.extend(payload)
        elif kind == b"IEND":
            ended = True
            break
    if header is None or not idat or not ended:
        raise PngError("missing IHDR, IDAT or IEND")
    if pos != len(data):
        raise PngError("%d bytes after IEND" % (len(data) - pos))
    width, height, depth, color, _, _, interlace = header
    if (depth, color, interlace) != (8, 6, 0):
        raise PngError("only 8-bit RGBA without interlace is read here")
    try:
        raw = zlib.decompress(bytes(idat))
    except zlib.error as e:
        raise PngError("IDAT does not inflate: %s" % e)
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise PngError("image data is %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = prev[i]
            corner = prev[i - 4] if i >= 4 else 0
            if kind == 0:
                pass
            elif kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, corner)) & 0xFF
            else:
                raise PngError("row %d has unknown filter %d" % (y, kind))
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return width, height, bytes(out)
