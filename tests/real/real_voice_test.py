#!/usr/bin/env python3
"""What the other side of a call hears from a real voice.

The Piper voice en_US-ljspeech-medium is fetched from the model hub in its
original form (NAME.onnx and NAME.onnx.json) and installed through the
plug-in's own import (Settings > Download voices > Install from file, in the
host simulator); then the texts of call-texts.txt (short replies, numbers,
names, questions, texts of several sentences spoken in parts, quick texts)
are spoken one after another into a simulated call. A speech recogniser from
the hub (Whisper tiny.en, scripts/transcribe.py) transcribes each text's
stretch of the call's recording and each part alone. The checks:

- every text was spoken with the imported voice, every part played to its end,
  and every text of several sentences came in parts: one a sentence after the
  first, which is a long first sentence's first clause, one sentence or the
  first few (the plug-in plans it by the voice's pace, so that each later
  sentence is ready in time), never in more parts than sentences and clauses;
- the pooled word error rate, after normalising case, punctuation and
  numbers (scripts/wer.py), is at most 10 %;
- no part lost its first or last word (no cut at a join, also where a long
  first sentence was cut after its first clause);
- and that this last check has teeth: the parts of the longest text, each
  heard again without the first 40 % of its speech, are reported as having
  lost their first word. (A cut of a fixed 0.3 s is not enough: the
  recogniser then often guesses a first word, "Well" for "Hello" or a
  hallucinated "I", which counts as misheard, not lost.)

Without the hub (or without the hub environment of scripts/hub_env.sh) the
test reports itself skipped (exit 77) with the reason. It writes a
GoogleTest-style XML report for scripts/test_summary.py.

  real_voice_test.py --build DIR --results DIR [--voice NAME] [--work DIR]
"""
import argparse
import os
import subprocess
import sys
import traceback
from xml.sax.saxutils import quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(ROOT, 'scripts')
TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'call-texts.txt')
HUB_VENV = os.path.join(ROOT, '.cache', 'hub-venv')
VENV_PYTHON = os.path.join(HUB_VENV, 'bin', 'python')
SKIP = 77
MAX_WER = 0.10
SUITE = 'RealVoice'


class Report:
    """GoogleTest's XML form, so that the test summary counts these cases."""

    def __init__(self, path, suite=SUITE):
        self.path = path
        self.suite = suite
        self.cases = []

    def add(self, name, failure=None, skipped=None, figure=None):
        self.cases.append((name, failure, skipped, figure))
        state = 'FAILED' if failure else 'SKIPPED' if skipped else 'OK'
        print(f'[{state:>7}] {self.suite}.{name}' +
              (f': {failure or skipped}' if failure or skipped else ''))

    def failed(self):
        return any(failure for _, failure, _, _ in self.cases)

    def skip_all(self, names, reason):
        """Reports every one of `names` that has no result yet skipped for
        `reason`, writes the report and returns the exit code CTest reads as
        skipped."""
        print(f'skipped: {reason}')
        for name in self._without_result(names):
            self.add(name, skipped=reason)
        self.write()
        return SKIP

    def fail_the_rest(self, names, failure):
        """Fails each of `names` that has no result yet."""
        for name in self._without_result(names):
            self.add(name, failure=failure)

    def _without_result(self, names):
        done = {name for name, _, _, _ in self.cases}
        return [name for name in names if name not in done]

    def write(self):
        failures = sum(1 for _, f, _, _ in self.cases if f)
        lines = ['<?xml version="1.0" encoding="UTF-8"?>',
                 f'<testsuites tests="{len(self.cases)}" failures="{failures}" name="AllTests">',
                 f'  <testsuite name="{self.suite}" tests="{len(self.cases)}" failures="{failures}">']
        for name, failure, skipped, figure in self.cases:
            result = 'skipped' if skipped else 'completed'
            # A figure travels as a testcase attribute, as GoogleTest's RecordProperty writes it,
            # so that the run's summary can print it beside the counts.
            extra = f' figure={quoteattr(figure)}' if figure else ''
            lines.append(f'    <testcase name="{name}" classname="{self.suite}" '
                         f'result="{result}"{extra}>')
            if failure:
                lines.append(f'      <failure message={quoteattr(failure)}/>')
            if skipped:
                lines.append(f'      <skipped message={quoteattr(skipped)}/>')
            lines.append('    </testcase>')
        lines += ['  </testsuite>', '</testsuites>']
        with open(self.path, 'w', encoding='utf-8') as f:
            f.write('\n'.join(lines) + '\n')


def enter_hub_environment():
    """The hub client and the recogniser live in the hub environment: outside
    it, the script starts again with its Python (this call then does not
    return). False when that environment is not installed."""
    if os.path.realpath(sys.prefix) != os.path.realpath(HUB_VENV):
        check = subprocess.run(['bash', os.path.join(SCRIPTS, 'hub_env.sh'), '--check'])
        if check.returncode != 0:
            return False
        os.execv(VENV_PYTHON, [VENV_PYTHON] + sys.argv)
    if SCRIPTS not in sys.path:
        sys.path.insert(0, SCRIPTS)
    return True


def run_main(report, cases, run_checks, args):
    """Runs a real-voice test's `run_checks(args, report)` in the hub
    environment and writes its report. Without that environment or the hub,
    every case is reported skipped with the reason; a run that breaks off
    fails the cases it did not reach. The exit status for CTest."""
    if not enter_hub_environment():
        return report.skip_all(cases, 'the hub environment is not installed (scripts/hub_env.sh '
                                      'failed in setup: no package index?)')
    import hub_voices
    try:
        status = run_checks(args, report)
    except hub_voices.HubUnavailable as error:
        return report.skip_all(cases, f'the model hub cannot be reached: {error}')
    except Exception:  # a broken run fails the cases it did not reach
        traceback.print_exc()
        report.fail_the_rest(cases, 'the test broke off (see the traceback above)')
        status = 1
    report.write()
    return status


CASES = ('SpokenThroughTheImport', 'WordErrorRate', 'NoWordLostAtAJoin', 'EdgeCheckSeesACut')
CUT_SHARE = 0.4  # of the speech at a part's start, for the control case
LOUD = 0.02  # a sample above this (of full scale) counts as speech


def cut_parts_lose_first_word(result, session, recogniser):
    """The parts of the text with the most parts, heard without the first
    CUT_SHARE of their speech (first to last loud sample): the problems
    (empty when each part is reported as having lost its first word)."""
    import call_check
    import numpy
    import transcribe
    items, rate = call_check.read_manifest(session.manifest)
    samples, _ = transcribe.read_wav(session.recording)
    number = max(result['texts'], key=lambda entry: entry['parts'])['number']
    texts = call_check.sentences(result['texts'][number - 1]['typed'])
    problems = []
    for index, part in enumerate(items[number - 1]['parts']):
        stretch = samples[part['start']:part['start'] + part['samples']]
        loud = numpy.nonzero(numpy.abs(stretch) > LOUD)[0]
        if len(loud) == 0:
            problems.append(f'part {index + 1} of text {number} is silent')
            continue
        heard = recogniser.transcribe(
            stretch[loud[0] + int(CUT_SHARE * (loud[-1] - loud[0])):], rate)
        if ('first' not in [edge for edge, _ in call_check.lost_at_edges(texts[index], heard)]):
            problems.append(f'part {index + 1} of text {number} without the first '
                            f'{100 * CUT_SHARE:.0f} % of its speech, '
                            f'heard as "{heard}", was not reported as cut')
    return problems


def run_checks(args, report):
    import call_check
    import hub_voices
    import real_voice_call
    work = os.path.abspath(args.work)
    recogniser_dir = hub_voices.fetch_recogniser()  # HubUnavailable propagates
    code, output, session = real_voice_call.run(args.voice, work, TEXTS, args.build)

    # Spoken with the imported voice, every part to its end, one part a
    # sentence (a long first sentence in two: its first clause, the rest).
    problems = []
    if code != 0:
        problems.append(f'the host simulator ended with {code} (see {session.log})')
    if real_voice_call.load_time_ms(output, args.voice) is None:
        problems.append(f'the plug-in never loaded {args.voice}')
    if not os.path.exists(session.manifest) or not os.path.exists(session.recording):
        problems.append('no manifest or recording was written')
        report.add(CASES[0], failure='; '.join(problems))
        report.add(CASES[1], failure='nothing to transcribe')
        report.add(CASES[2], failure='nothing to transcribe')
        report.add(CASES[3], failure='nothing to transcribe')
        return 1
    import transcribe
    recogniser = transcribe.Recogniser(recogniser_dir)
    result = call_check.check(session.manifest, session.recording, recogniser)
    call_check.print_report(result)
    expected = sum(1 for line in open(TEXTS, encoding='utf-8') if line.strip())
    if len(result['texts']) != expected:
        problems.append(f"{len(result['texts'])} of {expected} texts were spoken")
    for entry in result['texts']:
        sentences = len(call_check.spoken_parts(entry['typed']))
        if not 1 <= entry['parts'] <= sentences:
            problems.append(f"text {entry['number']} ({sentences} sentences and clauses) came in "
                            f"{entry['parts']} parts")
    history_voice = f'({args.voice}) '
    with open(session.manifest, encoding='utf-8') as f:
        voices_ok = all(history_voice in line for line in f if '"parts"' in line)
    if not voices_ok:
        problems.append(f'not every history line names {args.voice}')
    for cut in result['cut_parts']:
        problems.append(f"text {cut['text']} part {cut['part']} did not play to its end ({cut['end']})")
    report.add(CASES[0], failure='; '.join(problems) or None)

    rate = result['wer']
    measured = (f"pooled word error rate {100 * rate:.1f} % "
                f"({result['errors']} errors in {result['words']} words, {args.voice})")
    report.add(CASES[1], failure=None if rate <= MAX_WER else
               f"{measured} > {100 * MAX_WER:.0f} %", figure=measured)
    lost = [f"text {l['text']} part {l['part']}: {l['edge']} word \"{l['word']}\"" for l in result['lost']]
    checked = sum(len(entry['heard_parts']) for entry in result['texts'])
    if checked == 0:
        lost.append('no part was heard alone')
    report.add(CASES[2], failure='; '.join(lost) or None)
    report.add(CASES[3], failure='; '.join(cut_parts_lose_first_word(result, session, recogniser))
               or None)
    return 1 if report.failed() else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--build', required=True)
    parser.add_argument('--results', required=True)
    parser.add_argument('--voice', default='en_US-ljspeech-medium')
    parser.add_argument('--work')
    args = parser.parse_args()
    args.work = args.work or os.path.join(args.build, 'real-voice-test')
    os.makedirs(args.results, exist_ok=True)
    report = Report(os.path.join(args.results, f'real_voice_{args.voice}.xml'))
    return run_main(report, CASES, run_checks, args)


if __name__ == '__main__':
    sys.exit(main())
