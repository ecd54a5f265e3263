#!/usr/bin/env python3
"""Figures of the real voices (run by scripts/bench.sh inside its display).

For each voice (default: every voice of scripts/hub_voices.py list):
1. the voice is fetched from the hub, installed through the plug-in's import
   in a fresh simulated Vrel folder and the texts of tests/real/call-texts.txt
   are spoken into a simulated call (scripts/real_voice_call.py): the model's
   load time (the plug-in's log), the host process's memory before the voice
   was installed and with it loaded, Enter to the first "PlayAudioFile" of
   each text, and the pauses between the parts of each text in the call's
   recording; the recogniser's transcripts give the word error rate
   (scripts/call_check.py);
2. the first-words benchmark (tests/bench/first_words_bench.cpp) runs with
   the installed voice: Enter to the first "PlayAudioFile" of a six-sentence
   text and of its first sentence alone, in turns, and the voice's real-time
   factor (bare synthesis / length of the speech).
Then a table of every voice's figures. Measured side by side in one run;
nothing is asserted.

  real_voice_bench.py --build DIR [--repeats N] [--work DIR] [VOICE ...]

Exit status 0; 77 when the hub cannot be reached; 1 when a voice failed.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import call_check  # noqa: E402
import hub_voices  # noqa: E402
import real_voice_call  # noqa: E402
import transcribe  # noqa: E402

ROOT = real_voice_call.ROOT
TEXTS = os.path.join(ROOT, 'tests', 'real', 'call-texts.txt')


def installed_voice_dir(session):
    """The folder the import made in the data directory (not the generated voice)."""
    for name in sorted(os.listdir(session.data)):
        path = os.path.join(session.data, name)
        if os.path.isdir(path) and name != real_voice_call.GENERATED_VOICE and \
                any(f.endswith('.onnx') for f in os.listdir(path)):
            return path
    return None


# A sample above this (of full scale) counts as speech.
LOUD = 0.01


def part_pauses_ms(manifest, recording):
    """Between consecutive parts of each text in the call's recording: the
    pauses heard (from the last loud sample of a part to the first of the
    next, so the quiet the library and the plug-in put at a file's ends
    counts) and the gaps between the files (the call's input without a file)."""
    import numpy
    items, rate = call_check.read_manifest(manifest)
    samples, _ = transcribe.read_wav(recording)
    loud = numpy.abs(samples) > LOUD
    heard, gaps = [], []
    for item in items:
        parts = item['parts']
        for before, after in zip(parts, parts[1:]):
            end = before['start'] + before['samples']
            gaps.append((after['start'] - end) * 1000.0 / rate)
            last = numpy.nonzero(loud[before['start']:end])[0]
            first = numpy.nonzero(loud[after['start']:after['start'] + after['samples']])[0]
            if len(last) and len(first):
                heard.append((after['start'] + first[0] - before['start'] - last[-1]) * 1000.0 / rate)
    return heard, gaps


def first_words(build, voice_dir, repeats):
    """The first-words benchmark's output and its figures."""
    wine = os.path.join(ROOT, 'scripts', 'wine-run.sh')
    command = [wine, os.path.join(build, 'bin', 'parlix-first-words-bench.exe'),
               real_voice_call.windows_path(os.path.join(build, 'bin', 'Parlix.dll')),
               real_voice_call.windows_path(real_voice_call.SHERPA),
               real_voice_call.windows_path(voice_dir), str(repeats)]
    process = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             errors='replace')
    output = '\n'.join(l for l in process.stdout.splitlines()
                       if l != 'Failed to create DXGI factory.')
    figures = {}
    for key, pattern in (('rtf', r"real-time factor: ([\d.]+)"),
                         ('six_ms', r'\(1\) Enter to first PlayAudioFile, six sentences \(median\): ([\d.]+)'),
                         ('one_ms', r'\(2\) Enter to PlayAudioFile, first sentence alone \(median\): ([\d.]+)'),
                         ('added_pause_ms', r'added by the plug-in: median ([\d.]+) ms'),
                         ('added_pause_max_ms', r'added by the plug-in: median [\d.]+ ms, largest ([\d.]+) ms')):
        match = re.search(pattern, output)
        figures[key] = float(match.group(1)) if match else None
    return process.returncode, output, figures


def bench_voice(voice, args, recogniser):
    print(f'== {voice}: installed through "Install from file...", {TEXTS} into a call', flush=True)
    work = os.path.join(args.work, voice)
    # The user's settings: the typing sound on (the manifest holds the speech
    # parts alone), speech prepared ahead and a long first sentence cut.
    code, output, session = real_voice_call.run(voice, work, TEXTS, args.build, memory=True,
                                                echo=False, typing_cue=True)
    figures = {'voice': voice, 'ok': code == 0}
    if code != 0:
        print(output)
        print(f'{voice}: the host simulator ended with {code}')
        return figures
    figures['load_ms'] = real_voice_call.load_time_ms(output, voice)
    memory = real_voice_call.memory_figures(output)
    figures['memory_before'] = memory.get('before the voice is installed')
    figures['memory_loaded'] = memory.get('with the voice loaded')
    result = call_check.check(session.manifest, session.recording, recogniser)
    call_check.print_report(result)
    figures['wer'] = result['wer']
    figures['words'], figures['errors'] = result['words'], result['errors']
    figures['lost'] = len(result['lost'])
    enter = [t['enter_to_first_play_ms'] for t in result['texts'] if t['enter_to_first_play_ms'] >= 0]
    figures['enter_median_ms'] = statistics.median(enter) if enter else None
    pauses, gaps = part_pauses_ms(session.manifest, session.recording)
    figures['pauses'] = pauses
    print(f'Enter to the first "PlayAudioFile" over the {len(enter)} texts: median '
          f'{figures["enter_median_ms"]:.0f} ms, largest {max(enter):.0f} ms')
    if pauses:
        print(f'pauses heard between parts in the recording ({len(pauses)}), from the last '
              f'sound of a part to the first of the next: median {statistics.median(pauses):.0f} ms, '
              f'smallest {min(pauses):.0f} ms, largest {max(pauses):.0f} ms; of them between the '
              f'files: median {statistics.median(gaps):.0f} ms, largest {max(gaps):.0f} ms')
    voice_dir = installed_voice_dir(session)
    if voice_dir is None:
        print(f'{voice}: no installed voice folder in {session.data}')
        figures['ok'] = False
        return figures
    print(f'== {voice}: first words, {args.repeats} runs (voice folder {os.path.basename(voice_dir)})',
          flush=True)
    code, output, words = first_words(args.build, voice_dir, args.repeats)
    print(output)
    figures.update(words)
    figures['ok'] = figures['ok'] and code == 0
    return figures


def fmt(value, pattern='{:.0f}'):
    return '-' if value is None else pattern.format(value)


def print_table(all_figures):
    print('== Real voices, side by side')
    print('| Voice | Load | Real-time factor | Enter to first "PlayAudioFile", one sentence | '
          'six sentences | Pause heard between parts, median (largest) | Commit charge before / with '
          'the voice | Private committed before / with | Word error rate |')
    print('|---|---|---|---|---|---|---|---|---|')
    for f in all_figures:
        before, loaded = f.get('memory_before') or {}, f.get('memory_loaded') or {}
        pauses = f.get('pauses') or []
        pause = (f'{statistics.median(pauses):.0f} ms ({max(pauses):.0f} ms)' if pauses else '-')
        mib = lambda d, k: fmt(d.get(k) / 1024 if d.get(k) is not None else None, '{:.0f} MiB')
        wer = (f"{100 * f['wer']:.1f} % ({f['errors']}/{f['words']})" if 'wer' in f else '-')
        print(f"| {f['voice']} | {fmt(f.get('load_ms'), '{:.0f} ms')} | {fmt(f.get('rtf'), '{:.2f}')} | "
              f"{fmt(f.get('one_ms'), '{:.0f} ms')} | {fmt(f.get('six_ms'), '{:.0f} ms')} | {pause} | "
              f"{mib(before, 'commit')} / {mib(loaded, 'commit')} | "
              f"{mib(before, 'private')} / {mib(loaded, 'private')} | {wer} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('voices', nargs='*')
    parser.add_argument('--build', required=True)
    parser.add_argument('--repeats', type=int, default=3)
    parser.add_argument('--work')
    args = parser.parse_args()
    args.work = args.work or os.path.join(args.build, 'bench', 'real-voices')
    voices = args.voices or list(hub_voices.KNOWN_VOICES)
    try:
        recogniser = transcribe.Recogniser()
        all_figures = [bench_voice(voice, args, recogniser) for voice in voices]
    except hub_voices.HubUnavailable as error:
        print(f'real voices skipped: the model hub cannot be reached: {error}')
        return hub_voices.UNREACHABLE
    print_table(all_figures)
    return 0 if all(f['ok'] for f in all_figures) else 1


if __name__ == '__main__':
    sys.exit(main())
