"""Writes the benchmark's quote collections, the same bytes every time."""
import random
import sys

WORDS = ("sysop caller modem board message door file node echo mail line "
         "baud carrier upload download handle chat bulletin menu screen "
         "quote night patience friend signal ansi block colour time").split()


LONG = 20_000_000


def collection(quotes, seed, lines=(3, 8), widths=(40, 75)):
    rnd = random.Random(seed)
    out = []
    for _ in range(quotes):
        for _ in range(rnd.randint(*lines)):
            width = rnd.randint(*widths)
            line = ""
            while len(line) < width:
                line += rnd.choice(WORDS) + " "
            out.append(line[:width].rstrip().ljust(width, ".") + "\n")
        out.append("%\n")
    return "".join(out)


def fortunelike(quotes, seed):
    """Quotes as fortune files have them: lines indented by a tab, and an
    attribution after two; five lines with a tab a quote."""
    rnd = random.Random(seed)

    def words(width):
        line = ""
        while len(line) < width:
            line += rnd.choice(WORDS) + " "
        return line[:width].rstrip()

    out = []
    for _ in range(quotes):
        for _ in range(rnd.randint(1, 3)):
            out.append(words(rnd.randint(40, 75)) + "\n")
        for _ in range(4):
            out.append("\t" + words(rnd.randint(30, 71)) + "\n")
        out.append("\t\t-- " + words(rnd.randint(8, 20)) + "\n")
        out.append("%\n")
    return "".join(out)


def moving(text):
    """The same quotes with the first line of each moving the cursor up a
    row (ESC[1A), as quotes drawn over the row above do."""
    out = []
    first = True
    for line in text.splitlines(keepends=True):
        out.append(("\x1b[1A" if first and line != "%\n" else "") + line)
        first = line == "%\n"
    return "".join(out)


# a footer line with colours, as the example's
FOOTERLINE = "\x1b[0;36m  Quotes change at every call.  \x1b[1;37mEnjoy your stay!\x1b[0m\r\n"


def writecost(folder):
    """The kits of the checker's cost: 3,000 quotes below a footer of
    1000 KB, and 30,000 quotes, each as plain quotes and as the same quotes
    whose first lines move the cursor; lines of at most 71 characters, so
    that the ESC[1A leaves them as wide as a line is shown."""
    for name, quotes, seed in (("cost-3000", 3000, 1995), ("cost-30000", 30000, 1996)):
        text = collection(quotes, seed, widths=(40, 71))
        with open(f"{folder}/{name}-plain.txt", "w", newline="") as f:
            f.write(text)
        with open(f"{folder}/{name}-moving.txt", "w", newline="") as f:
            f.write(moving(text))
    with open(f"{folder}/FOOTER-1000KB.ANS", "w", newline="") as f:
        f.write(FOOTERLINE * (1000 * 1000 // len(FOOTERLINE)))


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
    # 20 MB of ordinary quotes, and a quote before 20 MB of words in one line
    # without a line end
    quotes = (large * 2)[:LONG]
    with open(f"{folder}/quotes-20mb.txt", "w", newline="") as f:
        f.write(quotes[:quotes.rindex("%\n") + 2])
    # for vkncheck, 20 MB of quotes the index can count: 32767 of 8 lines
    with open(f"{folder}/shown-20mb.txt", "w", newline="") as f:
        f.write(collection(32767, 1994, lines=(8, 8), widths=(74, 78)))
    head = "A short quote.\n%\n"
    words = " ".join(WORDS) + " "
    with open(f"{folder}/line-20mb.txt", "w", newline="") as f:
        f.write(head + (words * (LONG // len(words) + 1))[:LONG - len(head)])
    # the large collection with CR line ends, which are no line ends in DOS
    # text: one long line; and long lines with a separator byte inside them
    with open(f"{folder}/large-cr.txt", "w", newline="") as f:
        f.write(large.replace("\n", "\r"))
    with open(f"{folder}/inside.txt", "w", newline="") as f:
        f.write(("x" * 300 + "%") * (len(large) // 301))

    # 100,000 tabs in centred quotes for vkncheck, and the same with spaces
    tabs = fortunelike(20000, 24)
    with open(f"{folder}/tabs.txt", "w", newline="") as f:
        f.write(tabs)
    with open(f"{folder}/spaces.txt", "w", newline="") as f:
        f.write(tabs.expandtabs())
    writecost(folder)


if __name__ == "__main__":
    write(sys.argv[1])
