#!/usr/bin/env python3
"""What the other side of a simulated call heard, text by text.

Reads the manifest and the call's recording that the host simulator writes
(parlix-host --speak-list LIST --manifest FILE --record FILE.wav, see
host/SpeakList.h), transcribes each text's stretch of the recording and each
of its parts alone with scripts/transcribe.py, and counts word errors with
scripts/wer.py against what was typed (for a quick text: the text the history
shows).

  call_check.py MANIFEST RECORDING.wav [--json FILE]

Prints, text by text, what was typed, what was heard and its errors, then the
pooled word error rate and every word lost where two parts of a text meet.
--json writes the same as one object (see check()). Run it with the Python
of the hub environment (scripts/hub_env.sh). Exit status 0, 77 when the hub
cannot be reached, 1 on errors.
"""
import argparse
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hub_voices  # noqa: E402
import transcribe  # noqa: E402
import wer  # noqa: E402

# Silence kept on each side of a stretch: what the plug-in and the library
# put around speech, so that the recogniser hears a word's first and last
# sounds whole.
MARGIN_S = 0.15


def read_manifest(path):
    with open(path, encoding='utf-8') as f:
        lines = [json.loads(line) for line in f if line.strip()]
    rate = next((l['recording_rate'] for l in lines if 'recording_rate' in l), 16000)
    return [l for l in lines if 'parts' in l], rate


def typed_text(item):
    """What was sent: the typed text, or the quick text as the history names it
    (the history line reads "(voice) text")."""
    if item['text']:
        return item['text']
    return re.sub(r'^\([^)]*\)\s*', '', item['history'])


def sentences(text):
    """The text's sentences, split after . ? ! as the speech library splits."""
    return [s for s in re.split(r'(?<=[.?!])\s+', text.strip()) if s]


# The plug-in cuts a first sentence of more words than this after its first
# clause (src/speech/ClauseSplit.cpp), with at least two words on each side.
LONG_SENTENCE_WORDS = 12
MIN_CLAUSE_WORDS = 2
CLAUSE_MARK = re.compile(r'[,;:](?=\s|$)|(?<=\s)(?:-|\u2013|\u2014)(?=\s|$)')


def planned_parts(text, count):
    """The texts of the `count` parts the plug-in plays `text` in: its
    sentences and first clause (spoken_parts), the first part holding the
    first few of them when there are fewer parts (the plug-in plans the first
    part by the voice's pace, each later part is one sentence)."""
    pieces = spoken_parts(text)
    if count <= 1:
        return [text]
    if count >= len(pieces):
        return pieces
    merged = len(pieces) - count + 1
    return [' '.join(pieces[:merged])] + pieces[merged:]


def first_clause(sentence):
    """The first clause of a long sentence, mark included, as the plug-in cuts
    it; None when it does not cut the sentence."""
    words = [w for w in sentence.split() if w not in ('-', '\u2013', '\u2014')]
    if len(words) <= LONG_SENTENCE_WORDS:
        return None
    for match in CLAUSE_MARK.finditer(sentence):
        before = len(re.findall(r'[^\s,;:]+', sentence[:match.start()]))
        after = len(sentence[match.end():].split())
        if before >= MIN_CLAUSE_WORDS:
            return sentence[:match.end()] if after >= MIN_CLAUSE_WORDS else None
    return None


def spoken_parts(text):
    """The texts of the parts the plug-in speaks a text in: one a sentence,
    the first sentence cut after its first clause when it is long."""
    parts = sentences(text)
    clause = first_clause(parts[0]) if parts else None
    if clause is not None:
        parts[0:1] = [clause, parts[0][len(clause):].strip()]
    return parts


def _stretch(samples, rate, start, end):
    margin = int(MARGIN_S * rate)
    return samples[max(0, start - margin):min(len(samples), end + margin)]


def lost_at_edges(reference, heard):
    """The first and last words of the reference that the alignment with what
    was heard shows as deleted."""
    ref, hyp = wer.normalise(reference), wer.normalise(heard)
    if not ref:
        return []
    steps = [s for s in wer.align(ref, hyp) if s[0] != 'ins']
    lost = []
    for position, step in ((0, steps[0]), (len(steps) - 1, steps[-1])):
        if step[0] == 'del':
            lost.append(('first' if position == 0 else 'last', step[1]))
    return lost


def lost_at_joins(part_texts, parts_heard, typed, heard):
    """The words lost where two parts of one text meet, as (part index, edge,
    word): the last word of a part followed by another, the first word of a
    part that follows one. A word counts only when its part, heard alone,
    lost it and the whole text, heard in one piece, lost it too: audio that
    was cut is missing from both, while the recogniser, given a short part,
    now and then mishears a word at its edge that it hears right in context.
    A text's own start and end are no join; a word lost there counts in the
    word error rate."""
    whole = wer.normalise(typed)
    deleted, index = set(), 0
    for step in wer.align(whole, wer.normalise(heard)):
        if step[0] == 'del':
            deleted.add(index)
        if step[0] != 'ins':
            index += 1
    starts, offset = [], 0
    for part in part_texts:
        starts.append(offset)
        offset += len(wer.normalise(part))
    in_step = offset == len(whole)
    lost = []
    for number, (part, part_heard) in enumerate(zip(part_texts, parts_heard)):
        words = len(wer.normalise(part))
        for edge, word in lost_at_edges(part, part_heard):
            if (edge == 'first' and number == 0) or (edge == 'last' and number == len(part_texts) - 1):
                continue
            at = starts[number] if edge == 'first' else starts[number] + words - 1
            if not in_step or at in deleted:
                lost.append((number, edge, word))
    return lost


def check(manifest_path, recording_path, recogniser=None):
    """{"texts": [...], "words", "errors", "wer", "lost": [...], "cut_parts": [...]}:
    per text its typed and heard text, word counts and parts; "lost" lists
    words lost at a part's start or end, "cut_parts" parts that did not play
    to their end."""
    items, rate = read_manifest(manifest_path)
    samples, file_rate = transcribe.read_wav(recording_path)
    if file_rate != rate:
        raise ValueError(f'{recording_path}: {file_rate} Hz, the manifest says {rate} Hz')
    recogniser = recogniser or transcribe.Recogniser()
    result = {'texts': [], 'words': 0, 'errors': 0, 'lost': [], 'cut_parts': []}
    for number, item in enumerate(items, 1):
        text = typed_text(item)
        parts = item['parts']
        entry = {'number': number, 'typed': text, 'quick': item.get('quick', 0),
                 'parts': len(parts), 'enter_to_first_play_ms': item['enter_to_first_play_ms']}
        if not parts:
            entry.update(heard='', words=len(wer.normalise(text)), errors=len(wer.normalise(text)))
        else:
            start = parts[0]['start']
            end = parts[-1]['start'] + parts[-1]['samples']
            entry['heard'] = recogniser.transcribe(_stretch(samples, rate, start, end), rate)
            ref, hyp = wer.normalise(text), wer.normalise(entry['heard'])
            subs, dels, ins = wer.errors(ref, hyp)
            entry.update(words=len(ref), errors=subs + dels + ins, substituted=subs,
                         deleted=dels, inserted=ins)
        # Each part heard alone: its first and last words must be there.
        part_texts = planned_parts(text, len(parts))
        entry['part_texts_match'] = len(part_texts) == len(parts)
        entry['heard_parts'] = []
        for index, part in enumerate(parts):
            if part['end'] != 'completed':
                result['cut_parts'].append({'text': number, 'part': index + 1, 'end': part['end']})
            if not entry['part_texts_match']:
                continue
            heard = recogniser.transcribe(
                _stretch(samples, rate, part['start'], part['start'] + part['samples']), rate)
            entry['heard_parts'].append(heard)
        if entry['part_texts_match'] and parts:
            for index, edge, word in lost_at_joins(part_texts, entry['heard_parts'], text,
                                                    entry['heard']):
                result['lost'].append({'text': number, 'part': index + 1, 'edge': edge,
                                       'word': word, 'typed': part_texts[index],
                                       'heard': entry['heard_parts'][index]})
        result['texts'].append(entry)
        result['words'] += entry['words']
        result['errors'] += entry['errors']
    result['wer'] = result['errors'] / result['words'] if result['words'] else 1.0
    return result


def print_report(result, out=sys.stdout):
    for entry in result['texts']:
        label = f"quick text {entry['quick']}" if entry['quick'] else 'typed'
        parts = f", {entry['parts']} parts" if entry['parts'] > 1 else ''
        print(f"{entry['number']:2}. {label}{parts}: {entry['typed']}", file=out)
        print(f"    heard: {entry['heard']}", file=out)
        print(f"    {entry['errors']} error(s) in {entry['words']} words", file=out)
        if entry['parts'] > 1 and not entry['part_texts_match']:
            print(f"    {entry['parts']} parts for {len(spoken_parts(entry['typed']))} sentences "
                  'and clauses: the parts are not checked one by one', file=out)
    print(f"pooled word error rate: {100.0 * result['wer']:.1f} % "
          f"({result['errors']} errors in {result['words']} words, {len(result['texts'])} texts)",
          file=out)
    parts = sum(entry['parts'] for entry in result['texts'])
    print(f"words lost where two parts meet: {len(result['lost'])} in {parts} parts",
          file=out)
    for lost in result['lost']:
        print(f"  text {lost['text']} part {lost['part']}: {lost['edge']} word "
              f"\"{lost['word']}\" lost (typed \"{lost['typed']}\", heard \"{lost['heard']}\")",
              file=out)
    print(f"parts that did not play to their end: {len(result['cut_parts'])}", file=out)
    for cut in result['cut_parts']:
        print(f"  text {cut['text']} part {cut['part']}: {cut['end']}", file=out)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('manifest')
    parser.add_argument('recording')
    parser.add_argument('--json', dest='json_path')
    args = parser.parse_args(argv)
    try:
        result = check(args.manifest, args.recording)
    except hub_voices.HubUnavailable as error:
        print(f'hub: {error}', file=sys.stderr)
        return hub_voices.UNREACHABLE
    except (OSError, ValueError) as error:
        print(f'error: {error}', file=sys.stderr)
        return 1
    print_report(result)
    if args.json_path:
        with open(args.json_path, 'w', encoding='utf-8') as f:
            json.dump(result, f, indent=1)
    return 0


if __name__ == '__main__':
    sys.exit(main())
