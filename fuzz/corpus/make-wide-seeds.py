#!/usr/bin/env python3
"""Writes the wide seeds of the container and packet targets: valid inputs with
one kind of table entry, packet, fragment or list element repeated thousands of
times, so that a fuzz run meets a cost that grows faster than its input.

    fuzz/corpus/make-wide-seeds.py [target ...]

Without names it writes every target's wide_* seeds into fuzz/corpus/<target>/.
The media ones are made by ffmpeg (bit-exact flags, so the same ffmpeg writes
the same bytes) or rebuilt from a small seed already in the folder; keep each
small: a run's inputs grow to its largest seed, and the fixed run's time with
them (10 to 20 KB hold hundreds of packets).
"""
import os
import struct
import subprocess
import sys
import tempfile

CORPUS = os.path.dirname(os.path.abspath(__file__))
FFMPEG = ['ffmpeg', '-hide_banner', '-loglevel', 'error', '-y']
BITEXACT = ['-fflags', '+bitexact', '-flags', '+bitexact']
BLACK = ['-f', 'lavfi', '-i', 'color=black:s=16x16:r=25']


def write(target, name, data):
    path = os.path.join(CORPUS, target, name)
    with open(path, 'wb') as f:
        f.write(data)
    print('%s: %d bytes' % (os.path.relpath(path, CORPUS), len(data)))


def read(target, name):
    with open(os.path.join(CORPUS, target, name), 'rb') as f:
        return f.read()


def ffmpeg(args, suffix):
    """The bytes ffmpeg writes for `args` (inputs, codecs, muxer)."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, 'out' + suffix)
        subprocess.run(FFMPEG + args + BITEXACT + [out], check=True)
        with open(out, 'rb') as f:
            return f.read()


# --- QuickTime atoms ---------------------------------------------------------

CONTAINERS = {b'moov', b'trak', b'mdia', b'minf', b'stbl', b'edts', b'dinf', b'udta'}


def atoms(data, start=0, end=None):
    """[type, payload or children] for each atom between start and end."""
    end = len(data) if end is None else end
    out = []
    while start + 8 <= end:
        size, kind = struct.unpack('>I4s', data[start:start + 8])
        size = end - start if size == 0 else size
        body = data[start + 8:start + size]
        out.append([kind, atoms(data, start + 8, start + size) if kind in CONTAINERS else body])
        start += size
    return out


def serialize(tree):
    out = b''
    for kind, body in tree:
        payload = serialize(body) if isinstance(body, list) else body
        out += struct.pack('>I4s', 8 + len(payload), kind) + payload
    return out


def child(tree, *path):
    for kind in path:
        tree = next(body for k, body in tree if k == kind)
    return tree


def replace(tree, kind, body):
    for entry in tree:
        if entry[0] == kind:
            entry[1] = body
            return
    tree.append([kind, body])


def set_word(tree, kind, at, value):
    body = child(tree, kind)
    replace(tree, kind, body[:at] + struct.pack('>I', value) + body[at + 4:])


def full(*words, entries=()):
    """A full atom's body: version and flags 0, then 32-bit words."""
    return struct.pack('>I', 0) + b''.join(struct.pack('>I', w) for w in words) + b''.join(entries)


def mov_sample_tables():
    """The H.264 clip with its video track spread over thousands of samples and
    chunks, every table entry its own (time-to-sample, sample-to-chunk,
    composition offsets, sync samples, sizes, offsets) and an edit list of
    thousands of edits; the timecode track is kept as it was."""
    source = read('fuzz_movreader', 'h264_bframes_timecode.mov')
    tree = atoms(source)
    mdat = child(tree, b'mdat')
    video = child(tree, b'moov', b'trak')
    stbl = child(video, b'mdia', b'minf', b'stbl')
    samples, edits = 3000, 1500
    # Chunks of one and two samples in turn, so that no two entries of the
    # sample-to-chunk table merge.
    per_chunk = [1 + (i % 2) for i in range(samples * 2 // 3)]
    sample = struct.pack('>I', 2) + b'\x09\xf0'  # an access unit delimiter, length-prefixed
    # The media data comes before the movie atom, so growing it moves nothing
    # the timecode track points at.
    mdat_at = next(len(serialize(tree[:i])) for i, e in enumerate(tree) if e[0] == b'mdat')
    first = mdat_at + 8 + len(mdat)
    offsets, at = [], first
    for n in per_chunk:
        offsets.append(at)
        at += n * len(sample)
    replace(tree, b'mdat', mdat + sample * samples)
    replace(stbl, b'stts', full(samples, entries=[struct.pack('>II', 1, 512)] * samples))
    replace(stbl, b'ctts', full(samples, entries=[struct.pack('>II', 1, 1024 * (i % 2)) for i in range(samples)]))
    replace(stbl, b'stss', full(samples // 2, entries=[struct.pack('>I', 1 + 2 * i) for i in range(samples // 2)]))
    replace(stbl, b'stsc', full(len(per_chunk), entries=[struct.pack('>III', i + 1, n, 1)
                                                         for i, n in enumerate(per_chunk)]))
    replace(stbl, b'stsz', full(0, samples, entries=[struct.pack('>I', len(sample))] * samples))
    replace(stbl, b'stco', full(len(offsets), entries=[struct.pack('>I', o) for o in offsets]))
    # Edits of 2 frames each, in the movie's 1000 units, across the track.
    replace(child(video, b'edts'), b'elst', full(edits, entries=[struct.pack('>IIHH', 80, 1024 * (i % samples), 1, 0)
                                                                 for i in range(edits)]))
    # Durations: the movie's and the track's in 1000ths, the media's in 12800ths.
    set_word(child(tree, b'moov'), b'mvhd', 16, samples * 40)
    set_word(video, b'tkhd', 20, samples * 40)
    set_word(child(video, b'mdia'), b'mdhd', 16, samples * 512)
    write('fuzz_movreader', 'wide_sample_tables.mov', serialize(tree))


def movreader():
    mov_sample_tables()
    write('fuzz_movreader', 'wide_fragments.mp4',
          ffmpeg(BLACK + ['-frames:v', '1000', '-c:v', 'libx264', '-preset', 'ultrafast', '-g', '50', '-bf', '0',
                          '-movflags', '+frag_every_frame+empty_moov+default_base_moof', '-f', 'mp4'], '.mp4'))


# --- FFmpeg containers (the first byte picks the file type) -------------------

def avformat():
    tiny = ['-g', '600', '-qscale:v', '31']
    write('fuzz_avformat', 'wide_avi-mpeg4-frames',
          b'\x00' + ffmpeg(BLACK + ['-frames:v', '400', '-c:v', 'mpeg4'] + tiny + ['-f', 'avi'], '.avi'))
    write('fuzz_avformat', 'wide_asf-wmv2-packets',
          b'\x02' + ffmpeg(BLACK + ['-frames:v', '400', '-c:v', 'wmv2'] + tiny +
                           ['-packet_size', '100', '-f', 'asf'], '.wmv'))
    write('fuzz_avformat', 'wide_flv-flv1-tags',
          b'\x03' + ffmpeg(BLACK + ['-frames:v', '200', '-c:v', 'flv'] + tiny + ['-f', 'flv'], '.flv'))


# --- MPEG-2 program, transport and raw streams (first byte: 0 PS, 1 TS, 2 raw) --

def mpeg2demux():
    intra = ['-c:v', 'mpeg2video', '-g', '1', '-qscale:v', '31']
    # Tables before every packet: thousands of PAT and PMT sections between
    # the pictures' and the audio's PES packets.
    write('fuzz_mpeg2demux', 'wide_ts-pes-and-tables',
          b'\x01' + ffmpeg(BLACK + ['-f', 'lavfi', '-i', 'anullsrc=r=48000:cl=mono', '-frames:v', '30', '-t', '1.2']
                           + intra + ['-c:a', 'mp2', '-b:a', '32k', '-mpegts_flags', '+resend_headers',
                                      '-f', 'mpegts'], '.ts'))
    # Packs of 64 bytes: thousands of pack headers, each picture split over several.
    write('fuzz_mpeg2demux', 'wide_ps-small-packs',
          b'\x00' + ffmpeg(BLACK + ['-frames:v', '150'] + intra + ['-packetsize', '64', '-f', 'vob'], '.mpg'))
    # A sequence header and a GOP before every picture.
    write('fuzz_mpeg2demux', 'wide_raw-intra-gops',
          b'\x02' + ffmpeg(BLACK + ['-frames:v', '250'] + intra + ['-f', 'mpeg2video'], '.m2v'))


# --- Video decoders' packets (first byte picks the decoder, then packets of a
# 2-byte little-endian length and their bytes, at most 12) ---------------------

def chunks(data):
    out, at = [], 1
    while at + 2 <= len(data):
        n = data[at] | data[at + 1] << 8
        out.append(data[at + 2:at + 2 + n])
        at += 2 + n
    return out


def units(packet):
    """The start-code units of a packet, each with its start code."""
    starts = []
    i = packet.find(b'\x00\x00\x01')
    while i >= 0:
        starts.append(i - 1 if i > 0 and packet[i - 1] == 0 else i)
        i = packet.find(b'\x00\x00\x01', i + 3)
    return [packet[s:e] for s, e in zip(starts, starts[1:] + [len(packet)])]


def code_of(unit):
    return unit[unit.index(b'\x00\x00\x01') + 3]


def packets_of(pick, packets):
    out = bytes([pick])
    for p in packets:
        assert len(p) < 65536
        out += struct.pack('<H', len(p)) + p
    return out


def wide_headers(source, pick, is_header, name, budget=6000):
    """The seed's first packet with its header units repeated to fill about
    `budget` bytes before its picture, then two more packets of the picture,
    each behind its headers once more."""
    first = chunks(read('fuzz_videodecoders', source))[0]
    parts = units(first)
    headers = b''.join(u for u in parts if is_header(u))
    picture = b''.join(u for u in parts if not is_header(u))
    packet = headers * max(1, (budget - len(picture)) // len(headers)) + picture
    write('fuzz_videodecoders', name, packets_of(pick, [packet] + [headers + picture] * 2))


def videodecoders():
    # H.264: sequence and picture parameter sets (types 7, 8); the encoder's
    # long SEI stays once, with the picture.
    wide_headers('h264', 0, lambda u: code_of(u) & 0x1f in (7, 8), 'wide_h264-parameter-sets')
    # HEVC: video, sequence and picture parameter sets (types 32-34).
    wide_headers('hevc', 1, lambda u: (code_of(u) >> 1) & 0x3f in (32, 33, 34), 'wide_hevc-parameter-sets')
    # MPEG-2: sequence headers, their extensions and user data.
    wide_headers('mpeg2', 2, lambda u: code_of(u) in (0xb3, 0xb5, 0xb2), 'wide_mpeg2-sequence-headers')


# --- Values over the RPC connections (QDataStream, Qt 5's form) ---------------

def qint(*values):
    return b''.join(struct.pack('>i', v) for v in values)


def qstring(text):
    data = text.encode('utf-16-be')
    return struct.pack('>I', len(data)) + data


def qlist(elements):
    return qint(len(elements)) + b''.join(elements)


def uuid(n):
    return struct.pack('>IHH8s', n, 0x1234, 0x4abc, b'\x80' + bytes(7))


def timecode(frames):
    return qint(frames // 90000 % 24, frames // 1500 % 60, frames // 25 % 60, frames % 25, 25, 1) + b'\x00'


def datastreams():
    # Pick 1: a restore job of thousands of items.
    items = [uuid(i) + qint(i, i + 1, i + 2, -1) + qstring('clip %d' % i) + timecode(i * 25) + timecode(i * 25 + 24)
             + qstring('') + qint(0) + uuid(i + 1) + uuid(i + 2) + qint(i, 1) + qlist([qstring('m')])
             for i in range(250)]
    utc_time = struct.pack('>qIB', 2459000, 3600000, 1)  # julian day, msecs, Qt::UTC
    job = (qint(3, -1) + b''.join(qstring(t) for t in 'abcde') + qlist(items) + qstring('target') + qstring('')
           + utc_time + b'\x01' + qint(0) + qlist([qstring('m')] * 500))
    write('fuzz_datastreams', 'wide_restorejob-items', b'\x01' + job)
    # Pick 3: backup details of many files each.
    details = [qstring('tag %d' % i) + qlist([struct.pack('>I', 2) + b'\x01\x02' + qstring('/p/%d' % j)
                                              for j in range(40)]) for i in range(50)]
    write('fuzz_datastreams', 'wide_backupdetails-files', b'\x03' + qlist(details))
    # Pick 4: thousands of restore targets.
    targets = [b''.join(qstring('%s%d' % (c, i)) for c in 'vwxyz') for i in range(600)]
    write('fuzz_datastreams', 'wide_restoretargets', b'\x04' + qlist(targets))


TARGETS = {'fuzz_movreader': movreader, 'fuzz_avformat': avformat, 'fuzz_mpeg2demux': mpeg2demux,
           'fuzz_videodecoders': videodecoders, 'fuzz_datastreams': datastreams}

if __name__ == '__main__':
    for name in sys.argv[1:] or TARGETS:
        TARGETS[name]()
