#!/usr/bin/env python3
"""Installs a real voice from the model hub through the plug-in's own import
(scripts/real_voice_call.py: a simulated Vrel folder, Settings > Download
voices > Install from file, one short text spoken) and prints the folder the
import made, ready to be copied into another plug-in's data directory. For the
benchmark of speech prepared ahead (scripts/bench.sh), run with the Python of
the hub environment inside a virtual display.

  prepare_real_voice.py --work DIR [--build DIR] [VOICE]

VOICE defaults to the reference voice of scripts/hub_voices.py list.
Exit status: 0 with the folder printed; 77 when the hub cannot be reached
(reason on stderr); 1 otherwise.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hub_voices  # noqa: E402
import real_voice_call  # noqa: E402
from real_voice_bench import installed_voice_dir  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--work', required=True)
    parser.add_argument('--build', default=os.path.join(real_voice_call.ROOT, 'build'))
    parser.add_argument('voice', nargs='?', default=hub_voices.KNOWN_VOICES[0])
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    texts = os.path.join(args.work, 'texts.txt')
    with open(texts, 'w', encoding='utf-8') as f:
        f.write('Hello.\n')
    code, output, session = real_voice_call.run(args.voice, args.work, texts, args.build,
                                                echo=False)
    if code != 0:
        sys.stderr.write(output + '\n')
        return code
    folder = installed_voice_dir(session)
    if folder is None:
        sys.stderr.write(f'no installed voice folder in {session.data}\n')
        return 1
    print(folder)
    return 0


if __name__ == '__main__':
    sys.exit(main())
