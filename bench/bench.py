"""Measures vkn against its performance targets; prints a table.

Needs hyperfine, valgrind, GNU time and fortune-mod (with strfile), and a
build of vkn (made here in build-bench). Not part of the test suite.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import makequotes  # noqa: E402

CONFIG = """1
15
0
14
{quotes}
{index}
HEADER.ANS
FOOTER.ANS
QUOTE.ANS
0
1
%
25
"""


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


def build():
    out = os.path.join(ROOT, "build-bench")
    run(["cmake", "-S", ROOT, "-B", out, "-DCMAKE_BUILD_TYPE=Release", "-DVKN_TESTS=OFF"])
    run(["cmake", "--build", out, "-j", str(os.cpu_count()), "--target", "vkn"])
    return os.path.join(out, "vkn")


def instructions(work, args):
    out = os.path.join(work, "callgrind.out")
    result = run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + args, cwd=work)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


def peakkb(work, args, before=None):
    """Median peak resident memory of five runs. Address randomisation is
    off for them: where the mappings fall moves the peak by up to 200 KB
    from run to run, more than the difference measured."""
    peaks = []
    for _ in range(5):
        if before:
            before()
        result = run(["setarch", "-R", "/usr/bin/time", "-v"] + args, cwd=work)
        peaks.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1)))
    return sorted(peaks)[2]


def main():
    vkn = build()
    work = tempfile.mkdtemp(prefix="vknbench.")
    try:
        makequotes.write(work)
        for name in ("HEADER.ANS", "FOOTER.ANS"):
            shutil.copy(os.path.join(ROOT, "example", name), work)
        for kind in ("lf", "crlf"):
            with open(os.path.join(work, f"large-{kind}.cfg"), "w") as f:
                f.write(CONFIG.format(quotes=f"large-{kind}.txt", index=f"large-{kind}.idx"))
        with open(os.path.join(work, "small.cfg"), "w") as f:
            f.write(CONFIG.format(quotes="small.txt", index="small.idx"))
        last = "32767\n32766\n"
        for kind in ("lf", "crlf"):
            with open(os.path.join(work, f"last-{kind}.idx"), "w") as f:
                f.write(last)

        def restore(kind):
            shutil.copy(os.path.join(work, f"last-{kind}.idx"), os.path.join(work, f"large-{kind}.idx"))

        # whole-process time of the last quote against cat of the same file
        json_out = os.path.join(work, "hyperfine.json")
        # and, to show what the scan costs, the first quote of the same file
        with open(os.path.join(work, "first.idx"), "w") as f:
            f.write("32767\n0\n")
        run(["hyperfine", "-N", "--warmup", "20", "--runs", "300", "--export-json", json_out,
             "--prepare", "cp last-lf.idx large-lf.idx", "--prepare", "true",
             "--prepare", "cp first.idx large-lf.idx",
             f"{vkn} large-lf.cfg", "cat large-lf.txt", f"{vkn} large-lf.cfg"], cwd=work)
        with open(json_out) as f:
            results = json.load(f)["results"]
        vkntime, cattime, firsttime = (r["median"] * 1000 for r in results)

        sizes = {kind: os.path.getsize(os.path.join(work, f"large-{kind}.txt")) for kind in ("lf", "crlf")}
        per_byte = {}
        for kind in ("lf", "crlf"):
            restore(kind)
            per_byte[f"search, {kind.upper()}"] = instructions(work, [vkn, f"large-{kind}.cfg"]) / sizes[kind]
            os.remove(os.path.join(work, f"large-{kind}.idx"))
            per_byte[f"count, {kind.upper()}"] = instructions(work, [vkn, f"large-{kind}.cfg"]) / sizes[kind]

        largekb = peakkb(work, [vkn, "large-lf.cfg"], lambda: restore("lf"))
        run([vkn, "small.cfg"], cwd=work)
        smallkb = peakkb(work, [vkn, "small.cfg"])

        run(["strfile", "-c", "%", "small.txt", "small.txt.dat"], cwd=work)
        fortune = shutil.which("fortune") or "/usr/games/fortune"
        fortunecount = instructions(work, [fortune, os.path.join(work, "small.txt")])
        smallcount = instructions(work, [vkn, "small.cfg"])

        rows = [
            ("time, last of 32767 quotes", f"{vkntime:.2f} ms vs cat {cattime:.2f} ms",
             f"{vkntime / cattime:.2f}x", "<= 1.5x", vkntime / cattime <= 1.5),
        ]
        info = [("time, first quote of the same file", f"{firsttime:.2f} ms (no scan)")]
        for name, value in per_byte.items():
            rows.append((f"instructions per byte, {name}", f"{value:.3f}", f"{value:.3f}", "<= 1.5",
                         value <= 1.5))
        rows += [
            ("peak memory, large collection", f"{largekb} KB", f"{largekb} KB", "<= 2048 KB",
             largekb <= 2048),
            ("peak memory, large over small", f"{largekb} - {smallkb} KB", f"{largekb - smallkb} KB",
             "<= 64 KB", largekb - smallkb <= 64),
            ("instructions, 300 quotes, vs fortune", f"{smallcount} vs {fortunecount}",
             f"{smallcount / fortunecount:.3f}", "<= 0.1", smallcount / fortunecount <= 0.1),
        ]
        width = max(len(r[0]) for r in rows)
        print(f"{'measure':<{width}}  {'measured':<30}  {'figure':>9}  {'target':<10}  result")
        for name, measured, figure, target, ok in rows:
            print(f"{name:<{width}}  {measured:<30}  {figure:>9}  {target:<10}  {'met' if ok else 'MISSED'}")
        for name, measured in info:
            print(f"{name:<{width}}  {measured:<30}  (for comparison)")
        return 0 if all(r[4] for r in rows) else 1
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
