"""Measures VKN.COM against the floor of a run on DOS; prints a table.

Runs in DOSBox (Debian dosbox, headless) at fixed cycles: a 386 on the
normal core at 10,000 cycles a millisecond, so that the figures are the
emulated machine's, alike on any host. Builds VKN.COM (cmake/dos.cmake,
in build-dosbench; or takes the one given with --com) and assembles
bench/dosfloor.S and bench/dostimer.S with clang and lld beside it.

Each run is timed inside DOS by TIMER.COM (bench/dostimer.S), from the PC
timer's counter and the BIOS tick count: emulated time, which the host's
load does not move, to about a microsecond. The time of an empty program
run the same way (a .COM of one ret: loading and starting a program) is
subtracted. As a check, the wall time of a headless DOSBox start that runs
one row once, less that of an empty start, is printed too: DOSBox keeps
fixed cycles to the host's clock, so the two agree to the noise of a start.

usage: python3 bench/dosbench.py [--com VKN.COM] [--cycles N] [--rounds N]
Not part of the test suite.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "build-dosbench")
TICKS = 1193182  # the PC timer's counts a second
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import makequotes  # noqa: E402

CONFIG = "1\r\n15\r\n0\r\n14\r\nQUOTES.TXT\r\nQUOTES.IDX\r\nHEADER.ANS\r\nFOOTER.ANS\r\nQUOTE.ANS\r\n0\r\n1\r\n%\r\n25\r\n"


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


def assemble(name):
    source = os.path.join(ROOT, "bench", f"dos{name}.S")
    obj = os.path.join(OUT, f"dos{name}.o")
    com = os.path.join(OUT, f"{name.upper()}.COM")
    run(["clang", "--target=i386-none-elf", "-c", source, "-o", obj])
    run(["ld.lld", "-T", os.path.join(ROOT, "cmake", "dos.ld"), "--defsym=VKN_STACK=1024",
         "--oformat", "binary", obj, "-o", com])
    return com


def build(com):
    os.makedirs(OUT, exist_ok=True)
    if com is None:
        run(["cmake", "-S", ROOT, "-B", OUT, "--no-warn-unused-cli",
             f"-DCMAKE_TOOLCHAIN_FILE={ROOT}/cmake/dos.cmake"])
        run(["cmake", "--build", OUT])
        com = os.path.join(OUT, "VKN.COM")
    return com, assemble("floor"), assemble("timer")


def dosbox(work, cycles, batch):
    """One headless start of DOSBox that runs the batch; its wall time."""
    with open(os.path.join(work, "RUN.BAT"), "w", newline="") as f:
        f.write("@echo off\r\n" + "".join(line + "\r\n" for line in batch) + "cd \\\r\nexit\r\n")
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(f"[sdl]\noutput=surface\n[cpu]\ncore=normal\ncputype=386\ncycles=fixed {cycles}\n"
                f"[autoexec]\nmount c \"{work}\"\nc:\nRUN.BAT\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    started = time.monotonic()
    subprocess.run(["dosbox", "-conf", conf, "-noconsole", "-exit"], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    return time.monotonic() - started


def kit(work, folder, quotes, index):
    path = os.path.join(work, folder)
    os.makedirs(path)
    with open(os.path.join(path, "VKN.CFG"), "w", newline="") as f:
        f.write(CONFIG)
    with open(os.path.join(path, "QUOTES.TXT"), "w", newline="") as f:
        f.write(quotes)
    for name in ("HEADER.ANS", "FOOTER.ANS"):
        shutil.copy(os.path.join(ROOT, "example", name), path)
    if index is not None:
        with open(os.path.join(path, "START.IDX"), "w", newline="") as f:
            f.write(f"{index[0]}\r\n{index[1]}\r\n")


# the rows: name, folder, program, and what goes before each run
RUNS = [
    ("empty", "LAST", "\\EMPTY.COM", None),
    ("VKN.COM, last of 10000", "LAST", "\\VKN.COM VKN.CFG", "copy START.IDX QUOTES.IDX > NUL"),
    ("floor, 10000", "LAST", "\\FLOOR.COM QUOTES.TXT", None),
    ("VKN.COM, counting 10000", "COUNT", "\\VKN.COM VKN.CFG", "if exist QUOTES.IDX del QUOTES.IDX"),
    ("VKN.COM, 300 quotes in turn", "TURN", "\\VKN.COM VKN.CFG", "copy START.IDX QUOTES.IDX > NUL"),
    ("floor, 300", "TURN", "\\FLOOR.COM QUOTES.TXT", None),
]


def batchof(names):
    batch = []
    for name in names:
        _, folder, program, before = next(r for r in RUNS if r[0] == name)
        batch.append(f"cd \\{folder}")
        if before:
            batch.append(before)
        batch.append(f"\\TIMER.COM {program} > NUL")
    return batch


def main():
    parser = argparse.ArgumentParser(description="VKN.COM against the floor, in DOSBox")
    parser.add_argument("--com", help="the VKN.COM to measure (default: build one)")
    parser.add_argument("--cycles", type=int, default=10000, help="DOSBox's fixed cycles")
    parser.add_argument("--rounds", type=int, default=3, help="runs of each row")
    args = parser.parse_args()
    com, floor, timer = build(os.path.abspath(args.com) if args.com else None)
    work = tempfile.mkdtemp(prefix="work.", dir=OUT)
    try:
        large = makequotes.collection(10000, 1992, lines=(1, 2), widths=(50, 75)).replace("\n", "\r\n")
        small = makequotes.collection(300, 2026).replace("\n", "\r\n")
        kit(work, "LAST", large, (10000, 9999))
        kit(work, "COUNT", large, None)
        kit(work, "TURN", small, (300, 149))
        for path, name in ((com, "VKN.COM"), (floor, "FLOOR.COM"), (timer, "TIMER.COM")):
            shutil.copy(path, os.path.join(work, name))
        with open(os.path.join(work, "EMPTY.COM"), "wb") as f:
            f.write(b"\xc3")  # ret: to the int 20h at the start of its segment

        names = [r[0] for r in RUNS]
        dosbox(work, args.cycles, batchof(names * args.rounds))
        with open(os.path.join(work, "TIMES.TXT")) as f:
            lines = [line.split() for line in f.read().splitlines()]
        if len(lines) != len(names) * args.rounds:
            sys.exit(f"dosbench: {len(lines)} runs timed, {len(names) * args.rounds} expected")
        for (name, _, _, _), (_, code) in zip(RUNS * args.rounds, lines):
            if code != "0":
                sys.exit(f"dosbench: {name} ended with exit code {code}")
        with open(os.path.join(work, "COUNT", "QUOTES.IDX"), newline="") as f:
            if not f.read().startswith("10000"):
                sys.exit("dosbench: VKN.COM did not count 10000 quotes")
        ticks = {name: [] for name in names}
        for (name, _, _, _), (count, _) in zip(RUNS * args.rounds, lines):
            ticks[name].append(int(count))
        empty = statistics.median(ticks["empty"])
        seconds = {name: (statistics.median(ticks[name]) - empty) / TICKS for name in names}

        # the check by wall time: one row once, against an empty start
        wall, none = [], []
        for _ in range(args.rounds):
            none.append(dosbox(work, args.cycles, []))
            wall.append(dosbox(work, args.cycles, batchof(["VKN.COM, last of 10000"])))
        wallfigure = statistics.median(wall) - statistics.median(none)

        size = len(large.encode())
        cycles = args.cycles * 1000

        def row(measure, vkn, against, target=None):
            ratio = seconds[vkn] / seconds[against]
            verdict = "" if target is None else ("met" if ratio <= target else "MISSED")
            goal = "" if target is None else f"<= {target:g}x"
            return (measure, f"{seconds[vkn]:.3f} s", f"{seconds[against]:.3f} s", f"{ratio:.1f}x", goal,
                    verdict)

        rows = [
            row("last of 10,000 quotes (1 MB)", "VKN.COM, last of 10000", "floor, 10000", 2),
            row("counting 10,000 quotes, no index", "VKN.COM, counting 10000", "floor, 10000", 2),
            row("300 quotes, the next in turn", "VKN.COM, 300 quotes in turn", "floor, 300"),
        ]
        print(f"DOSBox, core=normal, cputype=386, cycles=fixed {args.cycles}; emulated time, "
              f"less an empty program's ({empty / TICKS * 1000:.2f} ms); median of {args.rounds}")
        head = ("run", "VKN.COM", "floor", "ratio", "target", "result")
        widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(6)]
        for r in [head] + rows:
            print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
        for name in ("VKN.COM, last of 10000", "VKN.COM, counting 10000", "floor, 10000"):
            print(f"emulated cycles per byte, {name}: {seconds[name] * cycles / size:.2f}")
        print(f"wall-time check, last of 10,000: {wallfigure:.3f} s (a DOSBox start less an empty "
              f"start, median of {args.rounds}) against {seconds['VKN.COM, last of 10000']:.3f} s emulated")
        return 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
