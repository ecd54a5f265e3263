#!/usr/bin/env python3
"""The model check on a real voice's header.

Fetches the Piper voice en_US-ljspeech-medium from the model hub in its
original form and runs the model check's unit test program on it (its
RealVoiceHeader tests): the voice is imported as a user would import it, and
its header cut, flipped byte by byte and given fields twice; every such model
goes through LoadModel with the real library and is either refused with a
text or loaded, and the program lives to the end.

Without the hub (or without the hub environment of scripts/hub_env.sh) the
test reports itself skipped (exit 77) with the reason.

  model_check_real.py --build DIR --results DIR [--voice NAME]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_voice_test  # noqa: E402  (the hub environment's entry)

SCRIPTS = real_voice_test.SCRIPTS
SKIP = real_voice_test.SKIP


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--build', required=True)
    parser.add_argument('--results', required=True)
    parser.add_argument('--voice', default='en_US-ljspeech-medium')
    args = parser.parse_args()
    # The hub client lives in the hub environment; the test goes on there.
    if not real_voice_test.enter_hub_environment():
        print('skipped: the hub environment is not installed (scripts/hub_env.sh)')
        return SKIP
    import hub_voices
    try:
        model = hub_voices.fetch_voice(args.voice, os.path.join(args.build, 'real-model-check'))
    except hub_voices.HubUnavailable as error:
        print(f'skipped: the model hub cannot be reached: {error}')
        return SKIP
    os.makedirs(args.results, exist_ok=True)
    program = os.path.join(args.build, 'bin', 'unit_model_check_test.exe')
    report = windows_path(os.path.join(args.results, 'real_voice_model_check.xml'))
    env = dict(os.environ, PARLIX_REAL_PIPER_VOICE=windows_path(model))
    return subprocess.run(['bash', os.path.join(SCRIPTS, 'wine-run.sh'), program,
                           '--gtest_filter=RealVoiceHeader.*',
                           f'--gtest_output=xml:{report}'], env=env).returncode


if __name__ == '__main__':
    sys.exit(main())
