#!/usr/bin/env python3
"""Word error rate between what was typed and what a recogniser heard.

Both texts are normalised the same way before the words are counted: lower
case; punctuation dropped (apostrophes vanish inside words, hyphens and
slashes part words); numbers written out in words ("42" and "forty-two" both
become "forty two", "3.5" "three point five", "1,250" "one thousand two
hundred fifty"); "and" inside a spelled number dropped; a few spellings made
one ("ok" and "okay", "mr" and "mister").

  wer.py REFERENCE HYPOTHESIS     prints the normalised words and the counts

As a module: normalise(text) -> list of words; align(ref, hyp) -> list of
(op, ref_word, hyp_word) with op one of "ok", "sub", "del", "ins";
errors(ref_words, hyp_words) -> (substitutions, deletions, insertions).
"""
import re
import sys

_ONES = ('zero one two three four five six seven eight nine ten eleven twelve thirteen '
         'fourteen fifteen sixteen seventeen eighteen nineteen').split()
_TENS = 'twenty thirty forty fifty sixty seventy eighty ninety'.split()
_SCALES = ((10 ** 9, 'billion'), (10 ** 6, 'million'), (1000, 'thousand'), (100, 'hundred'))
_NUMBER_WORDS = set(_ONES) | set(_TENS) | {name for _, name in _SCALES}
_SAME = {'okay': 'ok', 'mister': 'mr', 'doctor': 'dr', 'alright': 'all right'}


def number_words(n):
    """A whole number in words, without "and": 342 -> three hundred forty two."""
    if n < 20:
        return [_ONES[n]]
    if n < 100:
        return [_TENS[n // 10 - 2]] + ([_ONES[n % 10]] if n % 10 else [])
    for value, name in _SCALES:
        if n >= value:
            rest = n % value
            return number_words(n // value) + [name] + (number_words(rest) if rest else [])
    raise AssertionError(n)


def _spell_number(match):
    text = match.group(0).replace(',', '')
    whole, _, fraction = text.partition('.')
    words = number_words(int(whole)) if whole else ['zero']
    if fraction:
        words += ['point'] + [_ONES[int(d)] for d in fraction]
    return ' ' + ' '.join(words) + ' '


def normalise(text):
    """The words of the text as they are counted."""
    text = text.lower().replace('\u2019', "'")
    text = re.sub(r"(?<=\w)'(?=\w)", '', text)  # don't -> dont
    text = re.sub(r'\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:\.\d+)?', _spell_number, text)
    text = text.replace('%', ' percent ')
    words = re.sub(r'[^a-z0-9]+', ' ', text).split()
    words = ' '.join(_SAME.get(w, w) for w in words).split()
    # "three hundred and five": the "and" between number words is not counted.
    return [w for i, w in enumerate(words)
            if not (w == 'and' and 0 < i < len(words) - 1 and words[i - 1] in _NUMBER_WORDS
                    and words[i + 1] in _NUMBER_WORDS)]


def align(ref, hyp):
    """A least-cost alignment of two word lists (Levenshtein, cost 1 each)."""
    rows, cols = len(ref) + 1, len(hyp) + 1
    cost = [[0] * cols for _ in range(rows)]
    for i in range(rows):
        cost[i][0] = i
    for j in range(cols):
        cost[0][j] = j
    for i in range(1, rows):
        for j in range(1, cols):
            cost[i][j] = min(cost[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]),
                             cost[i - 1][j] + 1, cost[i][j - 1] + 1)
    steps, i, j = [], len(ref), len(hyp)
    while i or j:
        if i and j and cost[i][j] == cost[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]):
            steps.append(('ok' if ref[i - 1] == hyp[j - 1] else 'sub', ref[i - 1], hyp[j - 1]))
            i, j = i - 1, j - 1
        elif i and cost[i][j] == cost[i - 1][j] + 1:
            steps.append(('del', ref[i - 1], None))
            i -= 1
        else:
            steps.append(('ins', None, hyp[j - 1]))
            j -= 1
    return steps[::-1]


def errors(ref, hyp):
    """(substitutions, deletions, insertions) between two word lists."""
    ops = [op for op, _, _ in align(ref, hyp)]
    return ops.count('sub'), ops.count('del'), ops.count('ins')


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    ref, hyp = normalise(argv[1]), normalise(argv[2])
    subs, dels, ins = errors(ref, hyp)
    print('reference: ' + ' '.join(ref))
    print('heard:     ' + ' '.join(hyp))
    print(f'{len(ref)} words, {subs} substituted, {dels} deleted, {ins} inserted: '
          f'WER {100.0 * (subs + dels + ins) / max(len(ref), 1):.1f} %')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
