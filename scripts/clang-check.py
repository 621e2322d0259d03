#!/usr/bin/python3
"""Checks that the tree compiles with clang as well as with GCC, cheaply.

    clang-check.py BUILD [COVERED_BUILD]

Runs clang's front end (-fsyntax-only: parsing, semantic analysis and template
instantiation, no code generation) over every C++ compile of BUILD, a GCC build
configured by CMake (it writes compile_commands.json and the files moc
generates). The compiles that COVERED_BUILD (the fuzz build, a clang build)
itself runs for its fuzz_all target are left out (same object path, same unit);
every other unit is checked here, whatever that build's compile database lists
(CMake lists every target's units there, built or not). The precompiled headers are built
once for clang. Prints the errors of each unit that fails and exits 1;
warnings are GCC's business here and are not shown.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile
import time

CLANG = os.environ.get("KELM_CLANG_CXX", "clang++")
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The headers CMake's precompiled-header wrappers stand for, by the folder of
# the target that builds them.
PCH_HEADERS = {
    "kelm_pch.dir": os.path.join(ROOT, "cmake", "kelm_pch.h"),
    "kelm_tests_pch.dir": os.path.join(ROOT, "cmake", "kelm_tests_pch.h"),
}


def load(build):
    path = os.path.join(build, "compile_commands.json")
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def output_of(entry):
    output = entry.get("output")
    if output:
        return os.path.normpath(os.path.join(entry["directory"], output))
    args = arguments_of(entry)
    return os.path.normpath(os.path.join(entry["directory"], args[args.index("-o") + 1])) if "-o" in args else ""


def arguments_of(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def relative_output(entry, build):
    return os.path.relpath(output_of(entry), os.path.abspath(build))


def compiled_for(build, target):
    """The object files (relative to BUILD) that building TARGET compiles: the
    edges ninja runs for it, built already or not. Empty when ninja cannot say,
    so that every unit is checked here rather than none."""
    done = subprocess.run(["ninja", "-C", build, "-t", "commands", target], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, errors="replace")
    if done.returncode != 0:
        print(f"clang-check: {build} cannot list the compiles of {target} ({done.stderr.strip()});"
              " every unit is checked here", file=sys.stderr)
        return set()
    objects = set()
    for line in done.stdout.splitlines():
        try:
            args = shlex.split(line)
        except ValueError:
            continue
        if "-c" in args and "-o" in args and args.index("-o") + 1 < len(args):
            objects.add(os.path.normpath(args[args.index("-o") + 1]))
    return objects


def front_end_arguments(entry):
    """The compile's own options for clang's front end, and the wrapper of the
    precompiled header it includes (or None)."""
    args = arguments_of(entry)
    # The compiler, behind a launcher (ccache) or not.
    while args and not args[0].startswith("-") and os.path.basename(args[0]) not in ("c++", "g++", "gcc", "cc") \
            and not os.path.basename(args[0]).startswith(("g++", "c++")):
        args = args[1:]
    args = args[1:]
    kept, pch = [], None
    skip_next = False
    for i, arg in enumerate(args):
        if skip_next:
            skip_next = False
            continue
        if arg in ("-o", "-MT", "-MF", "-MQ"):
            skip_next = True
            continue
        if arg in ("-c", "-MD", "-MMD", "-Winvalid-pch") or arg == entry["file"]:
            continue
        if arg == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            pch = os.path.basename(os.path.dirname(args[i + 1]))
            skip_next = True
            continue
        if arg.startswith(("-g", "-W", "-fdiagnostics")):
            continue
        kept.append(arg)
    return kept, pch


def definitions(args):
    return {a for a in args if a.startswith(("-D", "-U"))}


def run(command):
    started = time.monotonic()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    return done.returncode, done.stdout, time.monotonic() - started


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build = sys.argv[1]
    covered = set()
    if len(sys.argv) == 3 and os.path.exists(os.path.join(sys.argv[2], "compile_commands.json")):
        compiled = compiled_for(sys.argv[2], "fuzz_all")
        covered = {relative_output(e, sys.argv[2]) for e in load(sys.argv[2])} & compiled
    jobs = int(os.environ.get("KELM_JOBS", os.cpu_count() or 2))

    units = []
    for entry in load(build):
        if not entry["file"].endswith((".cpp", ".cxx", ".cc")) or entry["file"].endswith("cmake_pch.hxx.cxx"):
            continue
        if relative_output(entry, build) in covered:
            continue
        args, pch = front_end_arguments(entry)
        if pch is not None and pch not in PCH_HEADERS:
            print(f"clang-check: unknown precompiled header {pch} in {entry['file']}", file=sys.stderr)
            return 2
        units.append((entry, args, pch))

    with tempfile.TemporaryDirectory(prefix="kelm-clang-check-") as scratch:
        # One clang header per kind, built with the options its users share
        # (clang takes a header built with fewer definitions than its users').
        headers = {}
        for kind in sorted({pch for _, _, pch in units if pch}):
            users = [args for _, args, pch in units if pch == kind]
            shared = set.intersection(*(definitions(a) for a in users))
            options = [a for a in users[0] if not a.startswith(("-D", "-U"))] + sorted(shared)
            headers[kind] = os.path.join(scratch, kind + ".pch")
            code, out, _ = run([CLANG, "-w", *options, "-x", "c++-header", PCH_HEADERS[kind], "-o", headers[kind]])
            if code != 0:
                print(f"clang-check: the precompiled header {PCH_HEADERS[kind]} does not compile with clang:\n{out}")
                return 1

        def check(unit):
            entry, args, pch = unit
            command = [CLANG, "-fsyntax-only", "-w", *args]
            if pch:
                command += ["-include-pch", headers[pch]]
            code, out, _ = run(command + [entry["file"]])
            return entry["file"], code, out

        failed = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for file, code, out in pool.map(check, units):
                if code != 0:
                    failed.append(file)
                    print(f"clang-check: {os.path.relpath(file, ROOT)} does not compile with clang:")
                    print("\n".join(out.splitlines()[:60]))
    print(f"clang-check: {len(units) - len(failed)} of {len(units)} units compile with clang"
          f" ({len(covered)} left to the clang build beside it)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
