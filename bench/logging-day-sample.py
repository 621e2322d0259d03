#!/usr/bin/python3
"""What a day's heap grew by between two dumps of bench/logging-day-sample.c.

    bench/logging-day-sample.py EARLIER LATER [STACKS]

Prints the estimated growth, then the growth summed by the first two of the
program's own functions on each stack (allocators and containers passed over),
then the STACKS (10) stacks that grew most, each with its frames. The program's
frames are named through addr2line from the program file the dump names, so the
dumps must come from a client built with its symbols (RelWithDebInfo). A dump
holds the blocks of one moment: compare moments of the same clip open (the day
opens the five demo clips in turn, one a minute) or the clip's own buffers count.
"""
import collections
import re
import subprocess
import sys

PASSED_OVER = ('Mem::', 'Util::PackedImage', 'QHash<', 'QList<', 'QMap<', 'QVector<', 'QSet<', 'std::',
               'QString', 'QByteArray', 'operator', 'QArrayData', 'QListData')


def load(path):
    stacks = {}
    frames = None
    for line in open(path):
        if line.startswith('S '):
            _, stack, estimate, _blocks = line.split()
            frames = []
            stacks[int(stack)] = (int(estimate), frames)
        elif frames is not None:
            parts = line.split()
            if len(parts) < 4:
                continue
            number = lambda text: int(text, 16) if text.startswith('0x') else 0
            frames.append((number(parts[0]), parts[1], number(parts[2]), parts[3]))
    return stacks


def program_of(stacks):
    for _, frames in stacks.values():
        for _, binary, _, _ in frames:
            if binary.endswith('/kelm-logger'):
                return binary
    return None


def names(binary, offsets):
    """The function at each offset of the program, through addr2line."""
    offsets = sorted(offsets)
    if not binary or not offsets:
        return {}
    lines = subprocess.run(['addr2line', '-f', '-C', '-e', binary] + ['%x' % o for o in offsets],
                           capture_output=True, text=True).stdout.split('\n')
    return {offset: lines[2 * i] for i, offset in enumerate(offsets) if 2 * i < len(lines)}


def demangled(symbols):
    out = subprocess.run(['c++filt'], input='\n'.join(symbols), capture_output=True, text=True).stdout
    return out.split('\n')


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    earlier, later = load(sys.argv[1]), load(sys.argv[2])
    shown = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    binary = program_of(later) or program_of(earlier)
    growth = []
    for stack in set(earlier) | set(later):
        before = earlier.get(stack, (0, None))[0]
        now, frames = later.get(stack, (0, None))
        if frames is None:
            frames = earlier[stack][1]
        growth.append((now - before, stack, frames, now))
    own = {pc - base - 1 for _, _, frames, _ in growth for pc, f, base, _ in frames if f == binary}
    function = names(binary, own)

    def frame_names(frames):
        shown_names = []
        for pc, f, base, symbol in frames:
            if f == binary:
                shown_names.append(function.get(pc - base - 1, '?'))
            else:
                shown_names.append(f.split('/')[-1] + ' ' + (symbol if symbol != '?' else hex(pc - base)))
        return shown_names

    total = sum(g for g, _, _, _ in growth)
    print('estimated heap held by the sampled stacks: %.2f MB -> %.2f MB (%+.2f MB)'
          % (sum(v for v, _ in earlier.values()) / 1e6, sum(v for v, _ in later.values()) / 1e6, total / 1e6))
    by_function = collections.defaultdict(int)
    for g, _, frames, _ in growth:
        ours = [function.get(pc - base - 1, '?') for pc, f, base, _ in frames if f == binary]
        ours = [name for name in ours if not name.startswith(PASSED_OVER)]
        key = ' < '.join(name[:80] for name in ours[:2]) if ours else '(in libraries only) ' + ' | '.join(
            demangled([s for _, _, _, s in frames[:3]]))[:120]
        by_function[key] += g
    print('\nby the program\'s first functions on the stack:')
    for key, g in sorted(by_function.items(), key=lambda item: -abs(item[1]))[:25]:
        print('  %+9.1f KB  %s' % (g / 1024, key))
    print('\nthe stacks that grew most:')
    growth.sort(key=lambda item: -item[0])
    for g, stack, frames, now in growth[:shown]:
        print('%+9.1f KB (now %.1f KB), stack %d' % (g / 1024, now / 1024, stack))
        listed = 0
        for name in demangled(frame_names(frames)):
            if not name or (listed == 0 and re.search(r'operator new|malloc|QArrayData::|reallocData', name)):
                continue
            print('      ' + name[:160])
            listed += 1
            if listed == 14:
                break


if __name__ == '__main__':
    main()
