"""Writes the benchmark's quote collections, the same bytes every time."""
import random
import sys

WORDS = ("sysop caller modem board message door file node echo mail line "
         "baud carrier upload download handle chat bulletin menu screen "
         "quote night patience friend signal ansi block colour time").split()


def collection(quotes, seed):
    rnd = random.Random(seed)
    out = []
    for _ in range(quotes):
        for _ in range(rnd.randint(3, 8)):
            width = rnd.randint(40, 75)
            line = ""
            while len(line) < width:
                line += rnd.choice(WORDS) + " "
            out.append(line[:width].rstrip().ljust(width, ".") + "\n")
        out.append("%\n")
    return "".join(out)


def write(folder):
    large = collection(32767, 1992)
    with open(f"{folder}/large-lf.txt", "w", newline="") as f:
        f.write(large)
    with open(f"{folder}/large-crlf.txt", "w", newline="") as f:
        f.write(large.replace("\n", "\r\n"))
    with open(f"{folder}/small.txt", "w", newline="") as f:
        f.write(collection(300, 2026))
    # a tenth of the large one, still far larger than any buffer
    with open(f"{folder}/medium-lf.txt", "w", newline="") as f:
        f.write(collection(3277, 1993))


if __name__ == "__main__":
    write(sys.argv[1])
