#!/usr/bin/env python3
"""Transcribes WAV files with a small speech recogniser from the model hub.

The recogniser is Whisper tiny.en in ONNX form (onnx-community/whisper-tiny.en,
fetched through scripts/hub_voices.py), run with onnxruntime; the log-mel
features are computed here with numpy as Whisper's own feature extractor
computes them, the tokens are read back from its tokenizer.json, and
decoding is greedy. Run it with the Python of the hub
environment (scripts/hub_env.sh prints its path).

  transcribe.py FILE.wav [FILE.wav ...] [--from SECONDS] [--to SECONDS] [--json]

Prints one line per file: the file name, a tab, what the recogniser heard
(with --json: one JSON object per line, {"file": ..., "text": ...}). --from
and --to cut a stretch of each file first. WAV files: PCM 16-bit, mono or
more channels (mixed down), any rate (resampled to 16 kHz). Exit status 77
when the hub cannot be reached (reason on stderr), 1 on other errors.

As a module: Recogniser().transcribe(samples, rate) with float samples in
[-1, 1]; read_wav(path) gives (samples, rate).
"""
import argparse
import json
import os
import sys
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hub_voices  # noqa: E402

RATE = 16000
N_FFT = 400
HOP = 160
N_MELS = 80
CHUNK_SAMPLES = 30 * RATE  # the encoder's fixed window
MAX_TOKENS = 224


def read_wav(path):
    """(float32 samples in [-1, 1], sample rate) of a 16-bit PCM WAV file."""
    with wave.open(path, 'rb') as wav:
        if wav.getsampwidth() != 2:
            raise ValueError(f'{path}: only 16-bit PCM is read')
        channels, rate = wav.getnchannels(), wav.getframerate()
        data = np.frombuffer(wav.readframes(wav.getnframes()), dtype='<i2')
    samples = data.astype(np.float32) / 32768.0
    if channels > 1:
        samples = samples.reshape(-1, channels).mean(axis=1)
    return samples, rate


def resample(samples, rate):
    """To 16 kHz: a windowed-sinc low-pass below the new Nyquist frequency when
    the rate goes down, then linear interpolation at the new sample times."""
    if rate == RATE or len(samples) == 0:
        return samples.astype(np.float32)
    if rate > RATE:
        cutoff = 0.5 * RATE / rate * 0.95  # in cycles per input sample
        taps = np.arange(-32, 33)
        kernel = 2 * cutoff * np.sinc(2 * cutoff * taps) * np.hamming(len(taps))
        samples = np.convolve(samples, kernel / kernel.sum(), mode='same')
    times = np.arange(int(len(samples) * RATE / rate)) * (rate / RATE)
    return np.interp(times, np.arange(len(samples)), samples).astype(np.float32)


def _hz_to_mel(hz):
    """The Slaney mel scale (librosa's default, used by Whisper)."""
    hz = np.asarray(hz, dtype=np.float64)
    linear = hz / (200.0 / 3)
    log_part = 15.0 + np.log(np.maximum(hz, 1e-10) / 1000.0) / (np.log(6.4) / 27.0)
    return np.where(hz >= 1000.0, log_part, linear)


def _mel_to_hz(mel):
    mel = np.asarray(mel, dtype=np.float64)
    linear = mel * (200.0 / 3)
    log_part = 1000.0 * np.exp((np.log(6.4) / 27.0) * (mel - 15.0))
    return np.where(mel >= 15.0, log_part, linear)


def mel_filters():
    """[N_MELS, N_FFT/2 + 1] triangular filters, Slaney-normalised."""
    fft_freqs = np.linspace(0, RATE / 2, N_FFT // 2 + 1)
    mel_freqs = _mel_to_hz(np.linspace(_hz_to_mel(0.0), _hz_to_mel(RATE / 2), N_MELS + 2))
    widths = np.diff(mel_freqs)
    ramps = mel_freqs[:, None] - fft_freqs[None, :]
    lower = -ramps[:-2] / widths[:-1, None]
    upper = ramps[2:] / widths[1:, None]
    weights = np.maximum(0, np.minimum(lower, upper))
    weights *= (2.0 / (mel_freqs[2:] - mel_freqs[:-2]))[:, None]
    return weights.astype(np.float32)


def log_mel(samples):
    """Whisper's input features [1, 80, 3000] for up to 30 s of 16 kHz audio."""
    audio = np.zeros(CHUNK_SAMPLES, dtype=np.float32)
    audio[:min(len(samples), CHUNK_SAMPLES)] = samples[:CHUNK_SAMPLES]
    padded = np.pad(audio, N_FFT // 2, mode='reflect')
    window = (0.5 - 0.5 * np.cos(2 * np.pi * np.arange(N_FFT) / N_FFT)).astype(np.float32)
    frames = 1 + (len(padded) - N_FFT) // HOP
    index = np.arange(N_FFT)[None, :] + HOP * np.arange(frames)[:, None]
    spectrum = np.fft.rfft(padded[index] * window, axis=1)
    power = (np.abs(spectrum) ** 2)[:-1].T  # the last frame is dropped, as Whisper does
    mel = np.log10(np.maximum(mel_filters() @ power, 1e-10))
    mel = np.maximum(mel, mel.max() - 8.0)
    return ((mel + 4.0) / 4.0)[None].astype(np.float32)


class _ByteLevel:
    """GPT-2's byte-level alphabet: every byte is written as a printable
    character; decoding maps the characters back and reads the bytes as UTF-8."""

    def __init__(self):
        printable = (list(range(ord('!'), ord('~') + 1)) + list(range(0xA1, 0xAD)) +
                     list(range(0xAE, 0x100)))
        extra = iter(range(256, 512))
        self._byte = {}
        for byte in range(256):
            self._byte[chr(byte) if byte in printable else chr(next(extra))] = byte

    def decode(self, text):
        data = bytes(self._byte[c] for c in text if c in self._byte)
        return data.decode('utf-8', errors='replace').strip()


_BYTE_LEVEL = _ByteLevel()


def _read_vocabulary(path):
    """id -> token text, and the ids of the special tokens, from tokenizer.json."""
    with open(path, encoding='utf-8') as f:
        tokenizer = json.load(f)
    vocab = {index: token for token, index in tokenizer['model']['vocab'].items()}
    special = set()
    for added in tokenizer.get('added_tokens', []):
        vocab[added['id']] = added['content']
        if added.get('special'):
            special.add(added['id'])
    return vocab, special


class Recogniser:
    """Whisper tiny.en: ONNX encoder and merged decoder with greedy decoding."""

    def __init__(self, model_dir=None):
        import onnxruntime
        model_dir = model_dir or hub_voices.fetch_recogniser()
        options = onnxruntime.SessionOptions()
        options.log_severity_level = 3
        self._encoder = onnxruntime.InferenceSession(
            os.path.join(model_dir, 'onnx', 'encoder_model.onnx'), options)
        self._decoder = onnxruntime.InferenceSession(
            os.path.join(model_dir, 'onnx', 'decoder_model_merged.onnx'), options)
        self._vocab, self._special = _read_vocabulary(os.path.join(model_dir, 'tokenizer.json'))
        with open(os.path.join(model_dir, 'generation_config.json'), encoding='utf-8') as f:
            generation = json.load(f)
        self._start = [generation['decoder_start_token_id']] + \
            [token for _, token in sorted(generation.get('forced_decoder_ids') or [])]
        self._end = generation['eos_token_id']
        self._suppress = list(generation.get('suppress_tokens') or [])
        self._suppress_first = list(generation.get('begin_suppress_tokens') or [])
        self._past_names = [i.name for i in self._decoder.get_inputs()
                            if i.name.startswith('past_key_values.')]
        self._heads, self._head_size = (self._decoder.get_inputs()[2].shape[1],
                                        self._decoder.get_inputs()[2].shape[3])

    def transcribe(self, samples, rate=RATE):
        """The text heard in the samples (float, any rate), chunk by 30 s."""
        samples = resample(np.asarray(samples, dtype=np.float32), rate)
        texts = []
        for start in range(0, max(len(samples), 1), CHUNK_SAMPLES):
            chunk = samples[start:start + CHUNK_SAMPLES]
            if len(chunk) < RATE // 10 or not np.any(chunk):
                continue
            texts.append(self._decode(log_mel(chunk)))
        return ' '.join(t for t in texts if t)

    def _decode(self, features):
        hidden = self._encoder.run(None, {'input_features': features})[0]
        empty = np.zeros((1, self._heads, 0, self._head_size), dtype=np.float32)
        past = {name: empty for name in self._past_names}
        tokens = list(self._start)
        feed_ids = tokens
        for step in range(MAX_TOKENS):
            outputs = self._decoder.run(None, {
                'input_ids': np.array([feed_ids], dtype=np.int64),
                'encoder_hidden_states': hidden,
                'use_cache_branch': np.array([step > 0]),
                **past,
            })
            names = [o.name for o in self._decoder.get_outputs()]
            logits = outputs[0][0, -1].copy()
            logits[self._suppress] = -np.inf
            if step == 0:
                logits[self._suppress_first] = -np.inf
            token = int(np.argmax(logits))
            if token == self._end:
                break
            tokens.append(token)
            for name, value in zip(names[1:], outputs[1:]):
                key = name.replace('present.', 'past_key_values.')
                # The encoder's keys and values are made once, at the first step.
                if step == 0 or '.decoder.' in key:
                    past[key] = value
            feed_ids = [token]
        pieces = ''.join(self._vocab.get(t, '') for t in tokens[len(self._start):]
                         if t not in self._special)
        return _BYTE_LEVEL.decode(pieces)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('files', nargs='+', metavar='FILE.wav')
    parser.add_argument('--from', dest='start', type=float, default=0.0, metavar='SECONDS')
    parser.add_argument('--to', dest='end', type=float, default=None, metavar='SECONDS')
    parser.add_argument('--json', action='store_true')
    args = parser.parse_args(argv)
    try:
        recogniser = Recogniser()
    except hub_voices.HubUnavailable as error:
        print(f'hub: {error}', file=sys.stderr)
        return hub_voices.UNREACHABLE
    status = 0
    for path in args.files:
        try:
            samples, rate = read_wav(path)
        except (OSError, ValueError, wave.Error) as error:
            print(f'error: {path}: {error}', file=sys.stderr)
            status = 1
            continue
        end = len(samples) if args.end is None else int(args.end * rate)
        text = recogniser.transcribe(samples[int(args.start * rate):end], rate)
        print(json.dumps({'file': path, 'text': text}) if args.json else f'{path}\t{text}',
              flush=True)
    return status


if __name__ == '__main__':
    sys.exit(main())
