#!/usr/bin/python3
"""Writes the stock AVC-Intra and XAVC parameter-set headers that the AVC-Intra
decoder feeds to streams that carry none: 512 bytes each, an access unit
delimiter at 0, the SPS unit (with its start code) from byte 6, the PPS unit
from byte 256, zeros elsewhere. The parameter sets come from libx264 in its
AVC-Intra mode (-avcintra-class); 1080p at 50 and 60 fps, which that mode
does not make, take the sets of 25 and 30 fps, and "xavc" those of a 4:2:2
10-bit intra stream. Usage: make-avc-intra-headers.py <output folder>"""
import os
import subprocess
import sys
import tempfile

RATES = {"23976": "24000/1001", "25": "25", "30": "30000/1001", "50": "50", "60": "60000/1001"}
# prefix: (class, width, height, interlaced, rate parts)
HEADERS = {
    "50-1080i": ("50", 1440, 1080, True, ["25", "30"]),
    "100-1080i": ("100", 1920, 1080, True, ["25", "30"]),
    "50-1080p": ("50", 1440, 1080, False, ["23976", "25", "30", "50"]),
    "100-1080p": ("100", 1920, 1080, False, ["23976", "25", "30", "50", "60"]),
    "50-720p": ("50", 960, 720, False, ["23976", "25", "30", "50", "60"]),
    "100-720p": ("100", 1280, 720, False, ["23976", "25", "30", "50", "60"]),
    "xavc": (None, 1920, 1080, False, ["23976", "25", "30", "50", "60"]),
}
FALLBACK_1080P = {"50": "25", "60": "30"}


def units(stream):
    """(type, bytes with a four-byte start code) for each NAL unit."""
    out = []
    starts = []
    i = 0
    while True:
        i = stream.find(b"\x00\x00\x01", i)
        if i < 0:
            break
        starts.append(i + 3)
        i += 3
    for n, s in enumerate(starts):
        end = starts[n + 1] - 3 if n + 1 < len(starts) else len(stream)
        body = stream[s:end].rstrip(b"\x00")
        out.append((body[0] & 0x1F, b"\x00\x00\x00\x01" + body))
    return out


def encode(folder, klass, width, height, interlaced, rate):
    path = os.path.join(folder, "h.h264")
    args = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
            "testsrc2=size=%dx%d:rate=%s" % (width, height, RATES[rate]), "-frames:v", "1", "-c:v", "libx264"]
    if klass:
        args += ["-avcintra-class", klass, "-pix_fmt", "yuv422p10le" if klass == "100" else "yuv420p10le"]
    else:
        args += ["-pix_fmt", "yuv422p10le", "-profile:v", "high422", "-g", "1", "-bf", "0"]
    if interlaced:
        args += ["-flags", "+ildct+ilme", "-top", "1"]
    subprocess.run(args + ["-f", "h264", path], check=True)
    with open(path, "rb") as f:
        return f.read()


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        for prefix, (klass, width, height, interlaced, rates) in HEADERS.items():
            for rate in rates:
                made = FALLBACK_1080P.get(rate, rate) if prefix.endswith("1080p") and klass else rate
                found = dict(units(encode(folder, klass, width, height, interlaced, made)))
                sps, pps = found[7], found[8]
                assert len(sps) <= 250 and len(pps) <= 256
                header = b"\x00\x00\x00\x01\x09\x10" + sps
                header += b"\x00" * (256 - len(header)) + pps
                header += b"\x00" * (512 - len(header))
                with open(os.path.join(target, "%s%s.bin" % (prefix, rate)), "wb") as f:
                    f.write(header)


main()
