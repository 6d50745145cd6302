#!/usr/bin/python3
"""Writes BMP files with Pillow and ImageMagick into a folder, with each
file's pixels as Pillow decodes them (name.rgb, rows top-down; name.a for the
fourth bytes of 32-bit files) and a manifest
line "name width height bits rows" (bits: 15 or 16 for 16-bit files, else 0;
rows: up or down as stored)."""
import os
import struct
import subprocess
import sys

from PIL import Image

out = sys.argv[1]
W, H = 13, 7


def pattern():
    img = Image.new("RGB", (W, H))
    for y in range(H):
        for x in range(W):
            img.putpixel((x, y), ((x * 37 + y * 11) % 256, (y * 41 + 5) % 256, (x * y * 13 + 90) % 256))
    return img


def path(name):
    return os.path.join(out, name)


manifest = []


def record(name, bits=0, rows="up", fourth=None):
    decoded = Image.open(path(name))
    img = decoded.convert("RGB")
    with open(path(name) + ".rgb", "wb") as f:
        f.write(img.tobytes())
    if decoded.mode == "RGBA":
        fourth = decoded.getchannel("A").tobytes()
    if fourth is not None:
        with open(path(name) + ".a", "wb") as f:
            f.write(fourth)
    manifest.append("%s %d %d %d %s" % (name, img.width, img.height, bits, rows))


base = pattern()
base.save(path("source.png"))
base.convert("1").save(path("pil_1.bmp"))
record("pil_1.bmp")
base.convert("L").save(path("pil_8l.bmp"))
record("pil_8l.bmp")
base.quantize(60).save(path("pil_8p.bmp"))
record("pil_8p.bmp")
base.save(path("pil_24.bmp"))
record("pil_24.bmp")
rgba = base.convert("RGBA")
rgba.save(path("pil_32.bmp"))
record("pil_32.bmp", fourth=rgba.getchannel("A").tobytes())  # Pillow reads these files as RGB

im = ["/usr/bin/convert", path("source.png"), "-compress", "none"]
subprocess.run(im + ["-colors", "12", "-type", "Palette", "BMP3:" + path("im_4.bmp")], check=True)
record("im_4.bmp")
subprocess.run(im + ["-type", "Palette", "BMP3:" + path("im_8.bmp")], check=True)
record("im_8.bmp")
subprocess.run(im + ["-define", "bmp:subtype=RGB565", path("im_565.bmp")], check=True)
record("im_565.bmp", 16)
subprocess.run(im + ["-define", "bmp:subtype=RGB555", path("im_555.bmp")], check=True)
record("im_555.bmp", 15)
subprocess.run(im + ["-alpha", "set", "-define", "bmp:subtype=ARGB8888", path("im_32.bmp")], check=True)
record("im_32.bmp")
subprocess.run(im + ["BMP3:" + path("im_24.bmp")], check=True)
record("im_24.bmp")

# Top-down: Pillow's 24-bit file with its rows reversed and the height negated.
data = bytearray(open(path("pil_24.bmp"), "rb").read())
offset = struct.unpack_from("<I", data, 10)[0]
stride = (W * 3 + 3) // 4 * 4
rows = [data[offset + i * stride: offset + (i + 1) * stride] for i in range(H)]
data[offset:offset + stride * H] = b"".join(reversed(rows))
struct.pack_into("<i", data, 22, -H)
open(path("top_24.bmp"), "wb").write(bytes(data))
record("top_24.bmp", rows="down")

with open(path("manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
