#!/usr/bin/env python3
"""Numbers, times, money and shorthand as the other side of a call hears them.

The call texts of said-as-people-do.txt (phone and account numbers, times,
dates, prices, units, addresses, codes, the shorthand of typed messages) are
spoken with the Piper voice en_US-ljspeech-medium (from the model hub,
installed through the plug-in's own import) into simulated calls, each in a
fresh simulated Vrel folder: once with "SayNumbersAsPeopleDo" off (the text
as typed goes to the library), once with it on. The calls play in real time,
so the list is spoken in three stretches at the same time, each into a pair
of calls (off and on). A recogniser
that writes the letters it hears and normalises nothing (wav2vec2-base-960h,
scripts/ctc_transcribe.py; four processes side by side) hears each text's
stretch of its call; a text is
said as a person would say it when every one of its key phrases is heard
("five five five | zero one nine nine"), allowing for its spelling: words that
sound alike ("to" for "two"), gaps it puts or leaves out between words, and
a letter misheard in six. The checks:

- with the setting on, at least 95 % of the texts are said as a person says
  them (the share before and after is the test's figure). VITS draws fresh
  noise each time and the recogniser slips on a word now and then, so a text
  missed at the first hearing is spoken and heard once more, in both calls
  alike, and counts when that hearing has all its key phrases;
- with it off, the library's own reading gets most of them wrong (the
  texts are real cases, and the judge tells the readings apart);
- the library was handed another text than the one typed with the setting
  on and the typed one with it off (the plug-in's log with
  "LogTextForSpeech"), and the history shows every text as it was typed.

Without the hub (or the hub environment of scripts/hub_env.sh) the test
reports itself skipped (exit 77) with the reason, and writes a
GoogleTest-style XML report for scripts/test_summary.py.

  said_as_people_do_test.py --build DIR --results DIR [--work DIR] [--texts FILE]
"""
import argparse
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import real_voice_test  # noqa: E402  (the report and the hub environment's entry)

VOICE = 'en_US-ljspeech-medium'
TEXTS = os.path.join(HERE, 'said-as-people-do.txt')
GOAL = 0.95
MOST_WRONG = 0.5  # at most this share right without the setting
CALL_PAIRS = 3  # the list is spoken in so many stretches side by side
HEARERS = 4  # recogniser processes side by side
CASES = ('SaidAsPeopleDo', 'WrongWithoutIt', 'LibraryGetsTheWordsHistoryTheTyping')


def read_texts(path):
    """[(typed, [[word alternatives] per word] per key phrase])]."""
    texts = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            typed, keys = line.split('\t')
            phrases = [[word.split('/') for word in phrase.split()] for phrase in keys.split(' | ')]
            texts.append((typed, phrases))
    return texts


# Words the recogniser cannot tell apart by their sound: it writes what it
# hears letter by letter, so "two" may come out as "to" and "oh" as "o".
SOUNDS_ALIKE = {'to': 'two', 'too': 'two', 'for': 'four', 'fore': 'four', 'o': 'oh',
                'won': 'one', 'ate': 'eight', 'ay': 'a', 'pe': 'p', 'pee': 'p', 'em': 'm'}
LETTERS_PER_SLIP = 6  # one letter misheard allowed in so many of a phrase


def heard_letters(heard):
    """The letters heard, homophones made one, without the gaps between words
    (the recogniser writes "to morrow", "per cent", "zerozero")."""
    words = re.findall(r"[a-z]+", heard.lower().replace("'", ''))
    return ''.join(SOUNDS_ALIKE.get(word, word) for word in words)


def slips(pattern, text):
    """The fewest letters changed, added or dropped for `pattern` to stand
    somewhere in `text` (approximate matching: a match may begin anywhere)."""
    previous = [0] * (len(text) + 1)
    for i, letter in enumerate(pattern, 1):
        current = [i] + [0] * len(text)
        for j, other in enumerate(text, 1):
            current[j] = min(previous[j] + 1, current[j - 1] + 1,
                             previous[j - 1] + (letter != other))
        previous = current
    return min(previous)


def phrase_heard(letters, phrase):
    """`phrase` (words with their alternatives) heard, allowing the
    recogniser's spelling: a letter in LETTERS_PER_SLIP."""
    import itertools
    for words in itertools.product(*phrase):
        pattern = ''.join(word.replace("'", '') for word in words)
        if slips(pattern, letters) <= len(pattern) // LETTERS_PER_SLIP:
            return True
    return False


def said_right(heard, phrases):
    letters = heard_letters(heard)
    return [' '.join('/'.join(w) for w in p) for p in phrases if not phrase_heard(letters, p)]


def start_speaking(work, build, texts, normalise):
    """Starts the host simulator speaking every text into a call; (session, process)."""
    import hub_voices
    import real_voice_call
    session = real_voice_call.Session(work, build)
    session.prepare()
    config = json.loads(real_voice_call.settings_json())
    config['Tts'].update({'SayNumbersAsPeopleDo': normalise, 'LogTextForSpeech': True})
    with open(os.path.join(session.profile, 'Parlix.cfg'), 'w', encoding='utf-8') as f:
        json.dump(config, f)
    list_path = os.path.join(session.work, 'texts.txt')
    with open(list_path, 'w', encoding='utf-8') as f:
        f.write(''.join(typed + '\n' for typed, _ in texts))
    model = hub_voices.fetch_voice(VOICE, session.downloads)  # HubUnavailable propagates
    log = open(session.log, 'w', encoding='utf-8')
    process = subprocess.Popen(session.host_command(model, list_path, False), stdout=log,
                               stderr=subprocess.STDOUT)
    log.close()
    return session, process


def spoken_in_call(session, process):
    """Waits for the simulator; the stretch of the call's recording that each
    text took ([(samples, rate)], None for a text with no speech), its
    history lines and the texts the library was handed."""
    import call_check
    import transcribe
    code = process.wait()
    with open(session.log, encoding='utf-8', errors='replace') as f:
        output = f.read()
    if code != 0:
        raise RuntimeError(f'the host simulator failed ({code}), see {session.log}')
    items, rate = call_check.read_manifest(session.manifest)
    samples, _ = transcribe.read_wav(session.recording)
    stretches = []
    for item in items:
        parts = item['parts']
        if not parts:
            stretches.append(None)
            continue
        start, end = parts[0]['start'], parts[-1]['start'] + parts[-1]['samples']
        stretches.append((samples[start:end], rate))
    handed = re.findall(r'Parlix: Text for speech: (.*)', output)
    return stretches, [item['history'] for item in items], handed


_HEARER = None  # the recogniser of the worker processes, inherited at their start


def _hear(stretch):
    return '' if stretch is None else _HEARER.transcribe(*stretch)


def hear_all(stretches, recogniser):
    """What the recogniser heard of each stretch, in order. The stretches are
    heard side by side by worker processes (one a core, at most HEARERS),
    which share the recogniser's loaded weights with this process."""
    import multiprocessing
    global _HEARER
    _HEARER = recogniser
    workers = max(1, min(HEARERS, len(os.sched_getaffinity(0)), len(stretches)))
    with multiprocessing.get_context('fork').Pool(workers) as pool:
        return pool.map(_hear, stretches, chunksize=1)


def judge(label, texts, heard):
    """The indices of the texts whose key phrases were not all heard."""
    missed = []
    for index, ((typed, phrases), hearing) in enumerate(zip(texts, heard)):
        missing = said_right(hearing, phrases)
        if missing:
            missed.append(index)
        mark = 'ok  ' if not missing else 'MISS'
        print(f'{label} {mark} {typed}\n           heard: {hearing}' +
              (f'\n           not heard: {"; ".join(missing)}' if missing else ''))
    return missed


def speak_and_hear(work, build, texts, recogniser):
    """The texts spoken with the setting off and on, and heard. Every call
    plays its texts in real time, so the list is spoken in CALL_PAIRS
    stretches at once, each into a pair of calls of its own (off and on,
    each in a fresh simulated Vrel folder); this takes the time of one
    stretch. ((heard, history, handed) off, the same on), in the list's order."""
    size = -(-len(texts) // CALL_PAIRS)
    chunks = [texts[i:i + size] for i in range(0, len(texts), size)]
    started = []
    try:
        for label, normalise in (('before', False), ('after', True)):
            for number, chunk in enumerate(chunks, 1):
                started.append(start_speaking(os.path.join(work, f'{label}-{number}'), build,
                                              chunk, normalise))
        results = [spoken_in_call(session, process) for session, process in started]
    finally:
        for _, process in started:  # a run broken off leaves no simulator behind
            if process.poll() is None:
                process.kill()
                process.wait()
    stretches = [stretch for result in results for stretch in result[0]]
    heard = hear_all(stretches, recogniser)
    joined = []
    for side in (results[:len(chunks)], results[len(chunks):]):
        count = sum(len(result[0]) for result in side)
        joined.append((heard[:count], [line for result in side for line in result[1]],
                       [text for result in side for text in result[2]]))
        heard = heard[count:]
    return joined[0], joined[1]


def hear_again(args, texts, missed_before, missed_after, recogniser):
    """VITS draws fresh noise for every synthesis and the recogniser slips on
    a word now and then ("zero" heard as "dear"), whichever text the library
    got. A text missed at the first hearing is spoken and heard once more, in
    both calls alike; it counts as said right when that second hearing has
    every key phrase. Gives the misses left (off, on)."""
    again = sorted(set(missed_before) | set(missed_after))
    if not again:
        return missed_before, missed_after
    print(f'second hearing of {len(again)} texts missed at the first')
    subset = [texts[i] for i in again]
    (before, _, _), (after, _, _) = speak_and_hear(os.path.join(args.work, 'again'), args.build,
                                                 subset, recogniser)
    still_before = judge('before (again)', subset, before) if len(before) == len(subset) else \
        list(range(len(subset)))
    still_after = judge('after  (again)', subset, after) if len(after) == len(subset) else \
        list(range(len(subset)))
    left_before = [again[i] for i in still_before if again[i] in missed_before]
    left_after = [again[i] for i in still_after if again[i] in missed_after]
    return left_before, left_after


def run_checks(args, report):
    import ctc_transcribe
    texts = read_texts(args.texts)
    recogniser = ctc_transcribe.CtcRecogniser()
    (before, history_before, handed_before), (after, history_after, handed) = speak_and_hear(
        args.work, args.build, texts, recogniser)
    count = len(texts)
    spoken = len(after) == count and len(before) == count
    missed_before = judge('before', texts, before)
    missed_after = judge('after ', texts, after)
    first_after = count - len(missed_after)
    if spoken:
        missed_before, missed_after = hear_again(args, texts, missed_before, missed_after,
                                                 recogniser)
    right_before = count - len(missed_before)
    right_after = count - len(missed_after)
    figure = (f'said as a person would: before {right_before} of {count} '
              f'({100.0 * right_before / count:.0f} %), after {right_after} of {count} '
              f'({100.0 * right_after / count:.0f} %; {first_after} at the first hearing), '
              f'{VOICE}, heard by wav2vec2-base-960h')
    print(figure)
    report.add(CASES[0], figure=figure, failure=None if spoken and right_after >= GOAL * count else
               f'{figure}: below {100 * GOAL:.0f} %' if spoken else f'{len(after)} of {count} spoken')
    report.add(CASES[1], failure=None if spoken and right_before <= MOST_WRONG * count else
               f'{right_before} of {count} said right without the setting: the judge or the '
               'texts no longer tell the readings apart')
    # Every text of the list has something a person reads otherwise: with the
    # setting on the library gets another text, with it off the typed one.
    problems = []
    for label, got, changed in (('off', handed_before, False), ('on', handed, True)):
        if len(got) != count:
            problems.append(f'setting {label}: the log shows {len(got)} texts for the library, '
                            f'{count} were sent')
        for (typed, _), text in zip(texts, got):
            if (text != typed) != changed:
                problems.append(f'setting {label}: the library got "{text}" for "{typed}"')
    for history in (history_before, history_after):
        for (typed, _), line in zip(texts, history):
            if not line.endswith(') ' + typed):
                problems.append(f'history "{line}" for "{typed}"')
    report.add(CASES[2], failure='; '.join(problems) or None)
    return 1 if report.failed() else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--build', required=True)
    parser.add_argument('--results', required=True)
    parser.add_argument('--work')
    parser.add_argument('--texts', default=TEXTS)
    args = parser.parse_args()
    args.work = args.work or os.path.join(args.build, 'said-as-people-do-test')
    os.makedirs(args.results, exist_ok=True)
    report = real_voice_test.Report(os.path.join(args.results, 'real_said_as_people_do.xml'),
                                    'RealSaidAsPeopleDo')
    # The recogniser's matrix products on one thread (see scripts/ctc_transcribe.py);
    # set before numpy is first imported, and kept across the start in the hub environment.
    os.environ.setdefault('OPENBLAS_NUM_THREADS', '1')
    return real_voice_test.run_main(report, CASES, run_checks, args)


if __name__ == '__main__':
    sys.exit(main())
