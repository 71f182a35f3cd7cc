#!/usr/bin/env python3
"""Draws the crypto source's 1,626-word list from a Debian word list (wamerican), the same
words on every machine with the same list: plain lower-case words of 3 to 8 letters, sorted
by bytes, taken at evenly spaced places."""
import sys

COUNT = 1626


def main():
    src, out = sys.argv[1], sys.argv[2]
    with open(src, encoding="utf-8", errors="replace") as f:
        words = sorted({w.strip() for w in f
                        if 3 <= len(w.strip()) <= 8 and w.strip().isascii()
                        and w.strip().isalpha() and w.strip().islower()})
    if len(words) < COUNT:
        sys.exit(f"{src}: only {len(words)} usable words")
    picked = [words[i * len(words) // COUNT] for i in range(COUNT)]
    with open(out, "w", encoding="ascii") as f:
        f.write("// Made at build time by scripts/crypto_words.py from %s.\n" % src)
        for w in picked:
            f.write('"%s",\n' % w)


if __name__ == "__main__":
    main()
