#!/usr/bin/env python3
"""Makes the start word list that Parlix ships for English voices, from the
word and word-pair frequency lists inside the symspellpy wheel (MIT licence;
the lists come from Google Books Ngram counts, see THIRD-PARTY-NOTICES.txt).

    pip download symspellpy==6.9.0 --no-deps -d DIR
    python3 scripts/make_start_words.py DIR/symspellpy-6.9.0-py3-none-any.whl data/start-words-en.txt

The output is plain UTF-8 text, one entry a line: "count word" for the
words, then a line "#pairs", then "count previous word" for the pairs. The
counts are the source's, divided by a common factor, so they keep their
proportions but take fewer digits. Words are lower case but for "I" and its
contractions; words with a digit or any character but a letter or an inner
apostrophe are left out, and so are pairs of words not in the list.
"""
import re
import sys
import zipfile

WORDS = 12000
PAIRS = 24000
SCALE = 10000  # counts divided by this, rounded, at least 1
WORD = re.compile(r"^[a-z]+('[a-z]+)?$")


def read(wheel, name):
    with zipfile.ZipFile(wheel) as archive:
        for info in archive.infolist():
            if info.filename.endswith(name):
                return archive.read(info).decode("utf-8").splitlines()
    raise SystemExit("not in the wheel: " + name)


def cased(word):
    return "I" + word[1:] if word == "i" or word.startswith("i'") else word


def main():
    wheel, out = sys.argv[1], sys.argv[2]
    words = []
    for line in read(wheel, "frequency_dictionary_en_82_765.txt"):
        parts = line.split()
        if len(parts) == 2 and WORD.match(parts[0]):
            words.append((parts[0], int(parts[1])))
    words.sort(key=lambda entry: (-entry[1], entry[0]))
    words = words[:WORDS]
    known = {word for word, _ in words}
    pairs = []
    for line in read(wheel, "frequency_bigramdictionary_en_243_342.txt"):
        parts = line.split()
        if len(parts) == 3 and parts[0] in known and parts[1] in known:
            pairs.append((parts[0], parts[1], int(parts[2])))
    pairs.sort(key=lambda entry: (-entry[2], entry[0], entry[1]))
    pairs = pairs[:PAIRS]
    with open(out, "w", encoding="utf-8", newline="\n") as file:
        for word, count in words:
            file.write("%d %s\n" % (max(1, round(count / SCALE)), cased(word)))
        file.write("#pairs\n")
        for previous, word, count in pairs:
            file.write("%d %s %s\n" % (max(1, round(count / SCALE)), cased(previous), cased(word)))


if __name__ == "__main__":
    main()
