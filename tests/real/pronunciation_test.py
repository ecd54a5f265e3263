#!/usr/bin/env python3
"""A pronunciation heard by a speech recogniser, with a real voice.

The Piper voice en_US-ljspeech-medium (from the model hub, installed through
the plug-in's own import, as tests/real/real_voice_test.py does) says a text
with a name it pronounces wrongly ("Nguyen", which it reads letter by letter
as "Nuggen" where English speakers say "Win"), three times, in two fresh
simulated Vrel folders: once with no pronunciations, once with the settings'
"Tts" / "Pronunciations" telling it how the name is said. VITS draws fresh
noise each time, so one hearing can go either way; the three decide. A speech
recogniser from the hub (Whisper tiny.en, scripts/call_check.py) transcribes
each. The checks:

- without the pronunciation the recogniser hears the name as it is said at
  most once (the case is a real one: the voice gets it wrong);
- with it, at least twice;
- the history shows every text as it was typed.

Without the hub (or the hub environment of scripts/hub_env.sh) the test
reports itself skipped (exit 77) with the reason, and writes a
GoogleTest-style XML report for scripts/test_summary.py.

  pronunciation_test.py --build DIR --results DIR [--work DIR]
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
TYPED = 'My friend Nguyen is coming.'
PRONUNCIATION = {'Write': 'Nguyen', 'Say': 'Win'}
# What the recogniser may write for the name said right.
HEARD_RIGHT = ('nguyen', 'win', 'wynn', 'wen', 'when')
TIMES = 3
CASES = ('WrongWithoutThePronunciation', 'RightWithThePronunciation', 'HistoryKeepsWhatWasTyped')


def speak(work, pronunciations, build):
    """The text spoken TIMES into a call with these pronunciations; ([heard], [history])."""
    import call_check
    import hub_voices
    import real_voice_call
    session = real_voice_call.Session(work, build)
    session.prepare()
    with open(os.path.join(session.profile, 'Parlix.cfg'), 'w', encoding='utf-8') as f:
        json.dump({'Tts': {'Pronunciations': pronunciations}}, f)
    texts = os.path.join(session.work, 'texts.txt')
    with open(texts, 'w', encoding='utf-8') as f:
        f.write((TYPED + '\n') * TIMES)
    model = hub_voices.fetch_voice(VOICE, session.downloads)  # HubUnavailable propagates
    process = subprocess.run(session.host_command(model, texts, False), stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, errors='replace')
    if process.returncode != 0:
        raise RuntimeError(f'the host simulator failed ({process.returncode}):\n{process.stdout}')
    items, _ = call_check.read_manifest(session.manifest)
    result = call_check.check(session.manifest, session.recording)
    return [t['heard'] for t in result['texts']], [item['history'] for item in items]


def heard_right(heard):
    words = re.findall(r"[a-z']+", heard.lower())
    return any(word in HEARD_RIGHT for word in words)


def run_checks(args, report):
    without, history_without = speak(os.path.join(args.work, 'without'), [], args.build)
    with_it, history_with = speak(os.path.join(args.work, 'with'), [PRONUNCIATION], args.build)
    for label, heard in (('without the pronunciation', without),
                         (f'with "{PRONUNCIATION["Write"]}" = "{PRONUNCIATION["Say"]}"', with_it)):
        print(f'{label}: ' + '; '.join(f'heard "{h}"' for h in heard))
    right_without = sum(heard_right(h) for h in without)
    right_with = sum(heard_right(h) for h in with_it)
    report.add(CASES[0], failure=None if right_without <= 1 and len(without) == TIMES else
               f'heard right {right_without} of {len(without)} times without help: pick another case')
    report.add(CASES[1], failure=None if right_with >= 2 and len(with_it) == TIMES else
               f'heard right only {right_with} of {len(with_it)} times')
    histories = [h for h in history_without + history_with if not h.endswith(') ' + TYPED)]
    report.add(CASES[2], failure='; '.join(histories) or None)
    return 1 if report.failed() else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--build', required=True)
    parser.add_argument('--results', required=True)
    parser.add_argument('--work')
    args = parser.parse_args()
    args.work = args.work or os.path.join(args.build, 'pronunciation-test')
    os.makedirs(args.results, exist_ok=True)
    report = real_voice_test.Report(os.path.join(args.results, 'real_pronunciation.xml'),
                                    'RealPronunciation')
    return real_voice_test.run_main(report, CASES, run_checks, args)


if __name__ == '__main__':
    sys.exit(main())
