"""Measures vkn against its performance targets; prints a table.
With --cost, only vkncheck's rows of its cost against the sum of its
inputs (the quotes, the footer, the screen's height).

Needs a C and a C++ compiler, hyperfine, valgrind, GNU time, strace and
fortune-mod (with strfile). Builds vkn in build-bench, and bench/floor.c and
bench/separators.cpp beside it, and vkncheck once more in build-bench-plain
with its quote scan's fast path left out (VKN_PLAIN_SCAN), to hold the fast
path to the plain loop; works in a scratch folder under build-bench, on the
disk the build is on. Not part of
the test suite.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "build-bench")
ROUNDS = 11
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import makequotes  # noqa: E402

CONFIG = """1
15
0
14
{quotes}
{index}
HEADER.ANS
{footer}
QUOTE.ANS
{random}
1
%
{rows}
"""


# The quote files that separators counts: the file, what it is, and the
# most that the jump over whole lines may take of the plain loop's
# instructions there: it must pay on a collection, and cost nothing where it
# cannot jump.
SHAPES = [
    ("large-lf.txt", "10 MB collection, LF", 0.75),
    ("large-crlf.txt", "10 MB collection, CR LF", 0.75),
    ("line-20mb.txt", "a 20 MB line", 1.25),
    ("large-cr.txt", "10 MB collection, CR only", 1.25),
    ("inside.txt", "10 MB line, a separator byte every 301", 1.25),
]


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


def build(costonly=False):
    run(["cmake", "-S", ROOT, "-B", OUT, "-DCMAKE_BUILD_TYPE=Release", "-DVKN_TESTS=OFF"])
    run(["cmake", "--build", OUT, "-j", str(os.cpu_count()), "--target", "vkn", "vkncheck"])
    if costonly:
        return os.path.join(OUT, "vkncheck")
    floor = os.path.join(OUT, "floor")
    run([os.environ.get("CC", "cc"), "-O2", "-o", floor, os.path.join(ROOT, "bench", "floor.c")])
    plain = OUT + "-plain"
    run(["cmake", "-S", ROOT, "-B", plain, "-DCMAKE_BUILD_TYPE=Release", "-DVKN_TESTS=OFF",
         "-DCMAKE_CXX_FLAGS=-DVKN_PLAIN_SCAN"])
    run(["cmake", "--build", plain, "-j", str(os.cpu_count()), "--target", "vkncheck"])
    separators = os.path.join(OUT, "separators")
    run([os.environ.get("CXX", "c++"), "-O2", "-std=c++17", "-I", os.path.join(ROOT, "src"), "-o",
         separators, os.path.join(ROOT, "bench", "separators.cpp"), os.path.join(OUT, "libvkncore.a")])
    return (os.path.join(OUT, "vkn"), os.path.join(OUT, "vkncheck"), floor,
            os.path.join(plain, "vkncheck"), separators)


def instructions(work, args):
    out = os.path.join(work, "callgrind.out")
    result = run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + args, cwd=work)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


CALL = re.compile(r"(\w+)\((.*)\)\s+= (-?\d+)")


def calls(work, args):
    """System calls of one run by what they are for: the lock on the quote
    file, the look for leftovers of runs that died (the two files' links
    looked at, their folder read), the hold on each temporary file, and all
    of them."""
    trace = os.path.join(work, "strace.out")
    run(["strace", "-qq", "-o", trace] + args, cwd=work)
    counts = {"all": 0, "lock": 0, "leftovers": 0, "holds": 0}
    opened = {}  # descriptor -> what it was opened for
    pending = {}  # calls on a descriptor that may turn out the lock's
    checking = False  # from the lock taken to the folder read
    with open(trace) as f:
        for line in f:
            m = CALL.match(line)
            if not m:
                continue
            name, callargs, result = m.group(1), m.group(2), int(m.group(3))
            counts["all"] += 1
            first = callargs.split(",")[0]
            fd = int(first) if first.isdigit() else None
            what = None
            if name == "openat":
                if "O_DIRECTORY" in callargs and "O_NONBLOCK" in callargs:
                    what = "leftovers"
                elif "O_NOCTTY" in callargs and "O_NONBLOCK" in callargs:
                    # the lock's file, or an input opened without waiting:
                    # the one that is flocked is the lock's
                    what = "maybe"
                if result >= 0:
                    opened[result] = what or ("temporary" if "O_EXCL" in callargs else None)
                if what == "maybe":
                    pending[result] = 1
                    what = None
            elif checking and name == "newfstatat" and "AT_SYMLINK_NOFOLLOW" in callargs:
                what = "leftovers"
            elif fd is not None and fd in opened:
                what = opened[fd]
                if what == "maybe":
                    if name == "flock":
                        counts["lock"] += pending.pop(fd, 0)
                        what = opened[fd] = "lock"
                    else:
                        pending[fd] = pending.get(fd, 0) + 1
                        what = None
                        if name == "close":
                            pending.pop(fd, None)
                if what == "lock" and name == "flock":
                    checking = True
                if what == "leftovers" and name == "close":
                    checking = False
                if what == "temporary":
                    # its open, writes and close are the replace's own
                    what = "holds" if name in ("flock", "newfstatat", "fstat", "dup") else None
                if name == "dup" and result >= 0:
                    opened[result] = "holds"
                if name == "close":
                    del opened[fd]
            if what:
                counts[what] += 1
    return counts


def peakkb(work, args, before=None):
    """Least peak resident memory of nine runs. Address randomisation is
    off for them: where the mappings fall moves the peak by up to 200 KB.
    Even so the same run of the same file peaks 128 KB higher now and then,
    whatever the file's size; the least of several runs is the program's
    own need."""
    peaks = []
    for _ in range(9):
        if before:
            before()
        result = run(["setarch", "-R", "/usr/bin/time", "-v"] + args, cwd=work)
        peaks.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1)))
    return min(peaks)


def writeconfig(work, name, quotes, index, random=0, footer="FOOTER.ANS", rows=25):
    with open(os.path.join(work, name), "w") as f:
        f.write(CONFIG.format(quotes=quotes, index=index, random=random, footer=footer, rows=rows))


# vkncheck's kits of its cost (makequotes.writecost): the configuration,
# its quotes, footer and screen height. A quote whose lines move the cursor
# has a block of its own shape, measured against the footer on the screen;
# the time must grow with the inputs' sizes, not with their product.
COST = [
    ("cost-moving-1000kb", "cost-3000-moving.txt", "FOOTER-1000KB.ANS", 25),
    ("cost-plain-1000kb", "cost-3000-plain.txt", "FOOTER-1000KB.ANS", 25),
    ("cost-moving-32767", "cost-30000-moving.txt", "FOOTER.ANS", 32767),
    ("cost-plain-32767", "cost-30000-plain.txt", "FOOTER.ANS", 32767),
    ("cost-moving-25", "cost-30000-moving.txt", "FOOTER.ANS", 25),
]
COSTROUNDS = 5


def costrows(vkncheck, work):
    """The rows and the figures for reference of vkncheck's cost, from a
    hyperfine run of their own (fewer runs: each takes up to 150 ms)."""
    for name, quotes, footer, rows in COST:
        writeconfig(work, f"{name}.cfg", quotes, f"{name}.idx", footer=footer, rows=rows)
    json_out = os.path.join(work, "cost.json")
    args = ["hyperfine", "-N", "--warmup", "2", "--runs", "10", "--export-json", json_out]
    args += [f"{vkncheck} {name}.cfg" for name, _, _, _ in COST]
    rounds = []
    for _ in range(COSTROUNDS):
        run(args, cwd=work)
        with open(json_out) as f:
            medians = [r["median"] * 1000 for r in json.load(f)["results"]]
        rounds.append({name: ms for (name, _, _, _), ms in zip(COST, medians)})
    t = {name: statistics.median(r[name] for r in rounds) for name, _, _, _ in COST}

    def ratio(a, b):
        return statistics.median(r[a] / r[b] for r in rounds)

    def row(measure, a, b, most):
        figure = ratio(a, b)
        return (measure, f"{t[a]:.2f} vs {t[b]:.2f} ms", f"{figure:.2f}x", f"<= {most:g}x",
                figure <= most)

    rows = [
        row("time, vkncheck, 3000 quotes moving the cursor, 1000 KB footer, vs plain",
            "cost-moving-1000kb", "cost-plain-1000kb", 2.0),
        row("time, vkncheck, 30000 quotes moving the cursor, 32767 rows, vs 25 rows",
            "cost-moving-32767", "cost-moving-25", 2.0),
    ]
    # the rest is the quote scan's: each line with an ESC has its finding
    info = [("time, vkncheck, 30000 quotes moving the cursor, 32767 rows, vs plain",
             f"{t['cost-moving-32767']:.2f} vs {t['cost-plain-32767']:.2f} ms "
             f"({ratio('cost-moving-32767', 'cost-plain-32767'):.2f}x)")]
    return rows, info


def printtable(rows, info):
    width = max(len(r[0]) for r in rows + info)
    print(f"{'measure':<{width}}  {'measured':<26}  {'figure':>9}  {'target':<10}  result")
    for name, measured, figure, target, ok in rows:
        print(f"{name:<{width}}  {measured:<26}  {figure:>9}  {target:<10}  {'met' if ok else 'MISSED'}")
    for name, measured in info:
        print(f"{name:<{width}}  {measured}  (for reference)")
    return 0 if all(r[4] for r in rows) else 1


def costonly():
    vkncheck = build(costonly=True)
    work = tempfile.mkdtemp(prefix="work.", dir=OUT)
    try:
        makequotes.writecost(work)
        for name in ("HEADER.ANS", "FOOTER.ANS"):
            shutil.copy(os.path.join(ROOT, "example", name), work)
        return printtable(*costrows(vkncheck, work))
    finally:
        shutil.rmtree(work)


def main():
    if sys.argv[1:] == ["--cost"]:
        return costonly()
    vkn, vkncheck, floor, plaincheck, separators = build()
    work = tempfile.mkdtemp(prefix="work.", dir=OUT)
    try:
        makequotes.write(work)
        for name in ("HEADER.ANS", "FOOTER.ANS"):
            shutil.copy(os.path.join(ROOT, "example", name), work)
        for kind in ("lf", "crlf"):
            writeconfig(work, f"large-{kind}.cfg", f"large-{kind}.txt", f"large-{kind}.idx")
            with open(os.path.join(work, f"last-{kind}.idx"), "w") as f:
                f.write("32767\n32766\n")
        writeconfig(work, "medium.cfg", "medium-lf.txt", "medium.idx")
        writeconfig(work, "quotes-20mb.cfg", "quotes-20mb.txt", "quotes-20mb.idx")
        writeconfig(work, "line-20mb.cfg", "line-20mb.txt", "line-20mb.idx")
        writeconfig(work, "shown-20mb.cfg", "shown-20mb.txt", "shown-20mb.idx")
        with open(os.path.join(work, "last-medium.idx"), "w") as f:
            f.write("3277\n3276\n")
        writeconfig(work, "small.cfg", "small.txt", "small.idx")
        writeconfig(work, "random.cfg", "small.txt", "random.idx", random=1)
        for name in ("tabs", "spaces"):
            writeconfig(work, f"{name}.cfg", f"{name}.txt", f"{name}.idx")
        run([vkn, "small.cfg"], cwd=work)
        run([vkn, "random.cfg"], cwd=work)
        run(["strfile", "-c", "%", "small.txt", "small.txt.dat"], cwd=work)
        fortune = shutil.which("fortune") or "/usr/games/fortune"
        # fortune takes a relative path from $PWD, not from its working folder
        smallpath = os.path.join(work, "small.txt")

        def restore(kind):
            shutil.copy(os.path.join(work, f"last-{kind}.idx"), os.path.join(work, f"large-{kind}.idx"))

        # one hyperfine run, so that every command meets the same machine
        commands = [
            ("vkn, last of 32767", "cp last-lf.idx large-lf.idx", f"{vkn} large-lf.cfg"),
            # the same fresh index to replace as vkn gets: flushing it flushes
            # what the copy wrote, too
            ("floor, 32767", "cp last-lf.idx floor.idx", f"{floor} large-lf.txt floor.idx floor.ans"),
            ("vkn, 300 quotes", "true", f"{vkn} small.cfg"),
            ("floor, 300", "true", f"{floor} small.txt floor.idx floor.ans"),
            ("floor, 300, no flush", "true", f"{floor} -n small.txt floor.idx floor.ans"),
            ("floor, 300, folder flushed", "true", f"{floor} -d small.txt floor.idx floor.ans"),
            ("vkn, random of 300", "true", f"{vkn} random.cfg"),
            ("fortune, 300", "true", f"{fortune} {smallpath}"),
            ("cat, 32767", "true", "cat large-lf.txt"),
            ("vkn, counting 32767", "rm -f large-lf.idx", f"{vkn} large-lf.cfg"),
            ("vkncheck, 32767", "cp last-lf.idx large-lf.idx", f"{vkncheck} large-lf.cfg"),
            ("vkncheck, 32767, plain loop", "cp last-lf.idx large-lf.idx", f"{plaincheck} large-lf.cfg"),
            ("vkn, counting 20 MB of quotes", "rm -f quotes-20mb.idx", f"{vkn} quotes-20mb.cfg"),
            ("vkn, counting a 20 MB line", "rm -f line-20mb.idx", f"{vkn} line-20mb.cfg"),
            ("vkncheck, 20 MB of quotes", "true", f"{vkncheck} shown-20mb.cfg"),
            ("vkncheck, a 20 MB line", "true", f"{vkncheck} line-20mb.cfg"),
        ] + [(f"separators, {how}, {name}", "true", f"{separators} {how} {name}")
             for name, _, _ in SHAPES for how in ("fast", "plain")]
        # Several rounds of it: this machine has slow spells that last longer
        # than one command's runs, so a pair's figure is the median over the
        # rounds of its ratio within a round.
        json_out = os.path.join(work, "hyperfine.json")
        args = ["hyperfine", "-N", "--warmup", "10", "--runs", "60", "--export-json", json_out]
        for _, prepare, _ in commands:
            args += ["--prepare", prepare]
        args += [command for _, _, command in commands]
        rounds = []
        for _ in range(ROUNDS):
            run(args, cwd=work)
            with open(json_out) as f:
                medians = [r["median"] * 1000 for r in json.load(f)["results"]]
            rounds.append({name: ms for (name, _, _), ms in zip(commands, medians)})
        t = {name: statistics.median(r[name] for r in rounds) for name, _, _ in commands}

        def ratio(a, b):
            return statistics.median(r[a] / r[b] for r in rounds)

        sizes = {kind: os.path.getsize(os.path.join(work, f"large-{kind}.txt")) for kind in ("lf", "crlf")}
        per_byte = {}
        for kind in ("lf", "crlf"):
            restore(kind)
            per_byte[f"search, {kind.upper()}"] = instructions(work, [vkn, f"large-{kind}.cfg"]) / sizes[kind]
            os.remove(os.path.join(work, f"large-{kind}.idx"))
            per_byte[f"count, {kind.upper()}"] = instructions(work, [vkn, f"large-{kind}.cfg"]) / sizes[kind]

        largekb = peakkb(work, [vkn, "large-lf.cfg"], lambda: restore("lf"))
        mediumkb = peakkb(work, [vkn, "medium.cfg"], lambda: shutil.copy(
            os.path.join(work, "last-medium.idx"), os.path.join(work, "medium.idx")))

        restore("lf")
        fastscan = instructions(work, [vkncheck, "large-lf.cfg"])
        plainscan = instructions(work, [plaincheck, "large-lf.cfg"])
        skipping = {(name, how): instructions(work, [separators, how, name])
                    for name, _, _ in SHAPES for how in ("fast", "plain")}

        # vkncheck keeps ten findings of a kind and counts the rest
        tabskb = peakkb(work, [vkncheck, "tabs.cfg"])
        spaceskb = peakkb(work, [vkncheck, "spaces.cfg"])

        callcounts = calls(work, [vkn, "small.cfg"])
        fortunecount = instructions(work, [fortune, smallpath])
        smallcount = instructions(work, [vkn, "small.cfg"])

        def timerow(measure, command, against, most):
            figure = ratio(command, against)
            return (measure, f"{t[command]:.2f} vs {t[against]:.2f} ms", f"{figure:.2f}x",
                    f"<= {most:g}x", figure <= most)

        rows = [
            timerow("time, last of 32767 quotes, vs floor", "vkn, last of 32767", "floor, 32767", 1.25),
            timerow("time, 300 quotes, vs floor", "vkn, 300 quotes", "floor, 300", 1.25),
            timerow("time, random of 300, vs fortune", "vkn, random of 300", "fortune, 300", 1.0),
            timerow("time, vkncheck of 32767, vs vkn counting", "vkncheck, 32767",
                    "vkn, counting 32767", 1.5),
            # the quote scan's fast path stays only while it pays
            timerow("time, vkncheck of 32767, vs its plain loop", "vkncheck, 32767",
                    "vkncheck, 32767, plain loop", 0.5),
            ("instructions, vkncheck of 32767, vs its plain loop", f"{fastscan} vs {plainscan}",
             f"{fastscan / plainscan:.3f}", "<= 0.5", fastscan / plainscan <= 0.5),
            timerow("time, counting a 20 MB line, vs 20 MB of quotes", "vkn, counting a 20 MB line",
                    "vkn, counting 20 MB of quotes", 2.0),
            timerow("time, vkncheck of a 20 MB line, vs 20 MB of quotes", "vkncheck, a 20 MB line",
                    "vkncheck, 20 MB of quotes", 2.0),
        ]
        for name, what, most in SHAPES:
            fast, plain = skipping[(name, "fast")], skipping[(name, "plain")]
            rows.append((f"instructions, separators skipped vs the plain loop, {what}",
                         f"{fast} vs {plain}", f"{fast / plain:.2f}x", f"<= {most:g}x",
                         fast / plain <= most))
        for name, value in per_byte.items():
            rows.append((f"instructions per byte, {name}", f"{value:.3f}", f"{value:.3f}", "<= 1.5",
                         value <= 1.5))
        rows += [
            ("peak memory, 10 MB collection", f"{largekb} KB", f"{largekb} KB", "<= 2048 KB",
             largekb <= 2048),
            ("peak memory, 10 MB over 1 MB", f"{largekb} - {mediumkb} KB", f"{largekb - mediumkb} KB",
             "<= 64 KB", largekb - mediumkb <= 64),
            ("peak memory, vkncheck, 100,000 tab findings over none", f"{tabskb} - {spaceskb} KB",
             f"{tabskb - spaceskb} KB", "<= 512 KB", tabskb - spaceskb <= 512),
            ("instructions, 300 quotes, vs fortune", f"{smallcount} vs {fortunecount}",
             f"{smallcount / fortunecount:.3f}", "<= 0.1", smallcount / fortunecount <= 0.1),
            # index and screen in one folder, as in most kits
            ("system calls of the index lock, per run", f"{callcounts['lock']} calls",
             f"{callcounts['lock']}", "<= 3", callcounts["lock"] <= 3),
            ("system calls of the leftover check, per run", f"{callcounts['leftovers']} calls",
             f"{callcounts['leftovers']}", "<= 7", callcounts["leftovers"] <= 7),
        ]
        info = [
            ("time, cat of the 32767 quotes", f"{t['cat, 32767']:.2f} ms"),
            ("flush of the index, per run", f"{t['floor, 300'] - t['floor, 300, no flush']:.2f} ms "
             "(floor with and without fsync)"),
            ("system calls of a run", f"{callcounts['all']}, of them {callcounts['holds']} holding "
             "the two temporary files against the leftover check of other runs"),
            ("flush of its folder, per run",
             f"{t['floor, 300, folder flushed'] - t['floor, 300']:.2f} ms (floor -d against floor; "
             "vkn does it, the floor does not)"),
        ] + [
            (f"time, separators skipped vs the plain loop, {what}",
             f"{t[f'separators, fast, {name}']:.2f} vs {t[f'separators, plain, {name}']:.2f} ms "
             f"({ratio(f'separators, fast, {name}', f'separators, plain, {name}'):.2f}x)")
            for name, what, _ in SHAPES
        ]
        extra, extrainfo = costrows(vkncheck, work)
        return printtable(rows + extra, info + extrainfo)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
