#!/usr/bin/env python3
"""Speaks a list of texts with a real voice into a simulated call.

It makes a simulated Vrel folder in WORK (the built Parlix.dll, the
sherpa-onnx 1.13.8 DLLs from the cache, the generated Piper-style test voice,
whose espeak-ng data an imported Piper voice can share, and a settings file
with quick texts), fetches the real voice from the model hub in its original
form (scripts/hub_voices.py), and runs the host simulator: the plug-in
starts, the voice is installed through Settings > Download voices > Install
from file, chosen and loaded, and the texts of the list are spoken one after
another into call 7. It leaves in WORK the call's recording (call.wav), the
manifest of the texts and their parts (manifest.jsonl, see host/SpeakList.h)
and the simulator's output (host.log), and prints that output.

  real_voice_call.py --voice NAME --work DIR --list FILE [--memory]

Paths of the build come from --build (default: build/ of the checkout).
Exit status: 0 when every text was spoken; 77 when the hub cannot be reached
(reason on stderr); 1 otherwise. As a module: run(voice, work, list_path).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hub_voices  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHERPA = os.path.join(ROOT, '.cache', 'npm', 'sherpa-onnx-win-ia32-1.13.8', 'package')
SHERPA_FILES = ('sherpa-onnx-c-api.dll', 'onnxruntime.dll', 'onnxruntime_providers_shared.dll')
GENERATED_VOICE = 'vits-piper-en_US-parlix-test'
CALL = 7
# The quick texts of the settings file; "quick:N" in a list sends text N.
QUICK_TEXTS = (
    ('Hello', 'Hello, this is Anna. I type, and my computer speaks for me.'),
    ('Moment', 'Please give me a moment to type my answer.'),
    ('Yes', 'Yes.'),
    ('No', 'No.'),
    ('Repeat?', 'Could you repeat that, please?'),
    ('Bye', 'Thank you, goodbye.'),
)
# Generous: a real voice under emulation may synthesise slower than real time.
WAIT_MS = 600000


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def settings_json(typing_cue=False):
    import json
    quick = [{'Caption': caption, 'Text': text} for caption, text in QUICK_TEXTS]
    # The tests speak without the typing sound: the recording then holds the
    # speech alone, for the recogniser and the checks of the parts. The
    # benchmarks keep it on, as a user has it.
    return json.dumps({'Tts': {'QuickTexts': quick}, 'Conversation': {'TypingCue': typing_cue}},
                      indent=1)


class Session:
    """The folders and files of one run."""

    def __init__(self, work, build, typing_cue=False):
        self.typing_cue = typing_cue
        self.work = os.path.abspath(work)
        self.build = os.path.abspath(build)
        self.plugins = os.path.join(self.work, 'vrel', 'plugins')
        self.data = os.path.join(self.plugins, 'Parlix')
        self.profile = os.path.join(self.work, 'vrel', 'profile')
        self.downloads = os.path.join(self.work, 'downloads')
        self.recording = os.path.join(self.work, 'call.wav')
        self.manifest = os.path.join(self.work, 'manifest.jsonl')
        self.log = os.path.join(self.work, 'host.log')

    def prepare(self):
        shutil.rmtree(os.path.join(self.work, 'vrel'), ignore_errors=True)
        for path in (self.recording, self.manifest, self.log):
            if os.path.exists(path):
                os.remove(path)
        os.makedirs(self.data)
        os.makedirs(self.profile)
        shutil.copy(os.path.join(self.build, 'bin', 'Parlix.dll'), self.plugins)
        for name in SHERPA_FILES:
            shutil.copy(os.path.join(SHERPA, name), self.data)
        shutil.copytree(os.path.join(self.build, 'test-voices', GENERATED_VOICE),
                        os.path.join(self.data, GENERATED_VOICE))
        with open(os.path.join(self.profile, 'Parlix.cfg'), 'w', encoding='utf-8') as f:
            f.write(settings_json(self.typing_cue))

    def host_command(self, model, list_path, memory):
        command = [os.path.join(ROOT, 'scripts', 'wine-run.sh'),
                   os.path.join(self.build, 'bin', 'parlix-host.exe'),
                   windows_path(os.path.join(self.plugins, 'Parlix.dll')),
                   '--profile', windows_path(self.profile), '--wait', ' loaded in ',
                   '--call', str(CALL), '--install-first', windows_path(model),
                   '--speak-list', windows_path(list_path), '--manifest', windows_path(self.manifest),
                   '--record', windows_path(self.recording), '--timeout', str(WAIT_MS)]
        return command + (['--memory'] if memory else [])


def run(voice, work, list_path, build=None, memory=False, echo=True, typing_cue=False):
    """Runs the host; (exit code, the simulator's output, the Session)."""
    session = Session(work, build or os.path.join(ROOT, 'build'), typing_cue)
    session.prepare()
    model = hub_voices.fetch_voice(voice, session.downloads)  # HubUnavailable propagates
    process = subprocess.run(session.host_command(model, list_path, memory),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             errors='replace', env=os.environ.copy())
    output = '\n'.join(line for line in process.stdout.splitlines()
                       if not line.startswith('GetCallAudioState ')
                       and line != 'Failed to create DXGI factory.')
    with open(session.log, 'w', encoding='utf-8') as f:
        f.write(output + '\n')
    if echo:
        print(output)
    return process.returncode, output, session


def load_time_ms(output, voice):
    """The plug-in's "Model ... loaded in N ms" for the voice, or None."""
    for match in re.finditer(r'Model (\S+) loaded in (\d+) ms', output):
        if re.split(r'[\\/]', match.group(1))[-1] == voice + '.onnx':
            return int(match.group(2))
    return None


def memory_figures(output):
    """{"before the voice is installed": {...}, "with the voice loaded": {...}} in KiB."""
    figures = {}
    for match in re.finditer(r'memory (.+?): working set (\d+) KiB, commit charge (\d+) KiB, '
                             r'private committed (\d+) KiB', output):
        figures[match.group(1)] = {'working_set': int(match.group(2)),
                                   'commit': int(match.group(3)),
                                   'private': int(match.group(4))}
    return figures


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--voice', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--list', required=True, dest='list_path')
    parser.add_argument('--build')
    parser.add_argument('--memory', action='store_true')
    args = parser.parse_args(argv)
    try:
        code, _, _ = run(args.voice, args.work, args.list_path, args.build, args.memory)
    except hub_voices.HubUnavailable as error:
        print(f'hub: {error}', file=sys.stderr)
        return hub_voices.UNREACHABLE
    return 0 if code == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
