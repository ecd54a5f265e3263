#!/usr/bin/env python3
"""Fetches real voices and the speech recogniser from the model hub.

Run it with the Python of the hub environment (scripts/hub_env.sh prints its
path); the hub client takes its settings (HF_HUB_*, HF_HOME, ...) from the
environment, and keeps what it downloads in its own cache, so a second fetch
reads only the cache.

  hub_voices.py voice NAME [NAME ...] --dest DIR
      Copies each Piper voice in its original form, NAME.onnx and
      NAME.onnx.json, into DIR/NAME/ and prints the path of NAME.onnx.
      NAME is a voice of rhasspy/piper-voices, e.g. en_US-ljspeech-medium.
  hub_voices.py recogniser
      Fetches the recogniser's files and prints the directory holding them.
  hub_voices.py list
      Prints the voices the project's tests and benchmarks use.

Exit status: 0 on success; 77 when the hub cannot be reached or does not
have the files (the reason is printed on stderr, starting with "hub: ");
1 on any other error.
"""
import argparse
import os
import shutil
import sys

VOICE_REPO = 'rhasspy/piper-voices'
# The voices the tests and benchmarks use, the first one the reference.
KNOWN_VOICES = ('en_US-ljspeech-medium', 'en_US-john-medium', 'en_GB-cori-high')
RECOGNISER_REPO = 'onnx-community/whisper-tiny.en'
RECOGNISER_FILES = ('onnx/encoder_model.onnx', 'onnx/decoder_model_merged.onnx',
                    'tokenizer.json', 'preprocessor_config.json', 'generation_config.json')
UNREACHABLE = 77


class HubUnavailable(Exception):
    """The hub cannot be reached, or it lacks the repository or file."""


def voice_path(name):
    """The voice's folder in the repository: en_US-ljspeech-medium is under
    en/en_US/ljspeech/medium/."""
    try:
        locale, speaker, quality = name.split('-', 2)
        family = locale.split('_', 1)[0]
    except ValueError:
        raise ValueError(f'not a Piper voice name (LANG_REGION-SPEAKER-QUALITY): {name}')
    if not all(part.replace('_', '').isalnum() for part in (locale, speaker, quality)):
        raise ValueError(f'not a Piper voice name: {name}')
    return f'{family}/{locale}/{speaker}/{quality}'


def download(repo, filename):
    """The path of the file in the hub client's cache."""
    try:
        from huggingface_hub import hf_hub_download
    except ImportError as error:
        raise HubUnavailable(f'the hub client is not installed ({error}); run scripts/hub_env.sh')
    try:
        return hf_hub_download(repo, filename)
    except Exception as error:  # connection, missing repository or file, refused access
        raise HubUnavailable(f'cannot fetch {repo}/{filename}: {type(error).__name__}: '
                             f'{str(error).splitlines()[0] if str(error) else ""}')


def copy_if_changed(source, target):
    if os.path.exists(target) and os.path.getsize(target) == os.path.getsize(source) \
            and os.path.getmtime(target) >= os.path.getmtime(source):
        return
    partial = target + '.partial'
    shutil.copyfile(source, partial)
    os.replace(partial, target)


def fetch_voice(name, dest):
    """Copies NAME.onnx and NAME.onnx.json into dest/NAME/; the model's path."""
    folder = voice_path(name)
    target = os.path.join(dest, name)
    os.makedirs(target, exist_ok=True)
    for suffix in ('.onnx', '.onnx.json'):
        source = download(VOICE_REPO, f'{folder}/{name}{suffix}')
        copy_if_changed(source, os.path.join(target, name + suffix))
    return os.path.join(target, name + '.onnx')


def fetch_recogniser():
    """The directory of the recogniser's files in the hub client's cache."""
    paths = [download(RECOGNISER_REPO, name) for name in RECOGNISER_FILES]
    return os.path.dirname(os.path.dirname(paths[0]))  # the snapshot, above onnx/


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    sub = parser.add_subparsers(dest='command', required=True)
    voice = sub.add_parser('voice', help='copy Piper voices in their original form')
    voice.add_argument('names', nargs='+', metavar='NAME')
    voice.add_argument('--dest', required=True)
    sub.add_parser('recogniser', help="fetch the recogniser's files")
    sub.add_parser('list', help='the voices the tests and benchmarks use')
    args = parser.parse_args(argv)
    try:
        if args.command == 'voice':
            for name in args.names:
                print(fetch_voice(name, args.dest))
        elif args.command == 'recogniser':
            print(fetch_recogniser())
        else:
            print('\n'.join(KNOWN_VOICES))
    except HubUnavailable as error:
        print(f'hub: {error}', file=sys.stderr)
        return UNREACHABLE
    except (ValueError, OSError) as error:
        print(f'error: {error}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
