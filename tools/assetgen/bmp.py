"""8-bit BMP writer: BITMAPINFOHEADER (40 bytes), 256-entry palette, no
compression, bottom-up rows padded to 4 bytes: the form Allegro 4 loads."""
import struct


def write_bmp(path, width, height, pixels, palette):
    """pixels: bytes/bytearray of width*height palette indices, top row first;
    palette: 256 (r, g, b) byte triples."""
    assert len(pixels) == width * height and len(palette) == 256
    stride = (width + 3) & ~3
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    body = bytearray()
    pad = bytes(stride - width)
    for y in range(height - 1, -1, -1):
        body += pixels[y * width:(y + 1) * width] + pad
    offset = 14 + 40 + len(pal)
    head = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(body), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(head + info + pal + bytes(body))
