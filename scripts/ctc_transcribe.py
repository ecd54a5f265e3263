#!/usr/bin/env python3
"""Hears a recording letter by letter: facebook/wav2vec2-base-960h in numpy.

Whisper writes what it hears as digits ("555-0199"), so it cannot tell "five
five five" from "five hundred and fifty-five". wav2vec2-base-960h is a CTC
recogniser that writes the letters it hears ("FIVE FIVE FIVE ZERO ONE NINE
NINE") and normalises nothing, so it judges how a text was said. It runs here
in numpy from the model's safetensors weights (no deep-learning framework:
torch from the package index brings gigabytes of GPU wheels): the seven
convolutions of the feature encoder, the projection, the convolutional
position embedding, twelve transformer layers and the letter head, decoded
greedily (best letter a frame, repeats and blanks dropped).

  ctc_transcribe.py FILE.wav [FILE.wav ...]     one line a file: name, tab, letters heard

From Python: `CtcRecogniser().transcribe(samples, rate)` (lower case words).
Run it with the Python of the hub environment (scripts/hub_env.sh).
"""
import json
import os
import struct
import sys

# One thread for the matrix products: on a machine busy with other work,
# OpenBLAS's spinning threads make them ten times slower, not faster.
# (Read when numpy is first imported; a caller that imports numpy earlier
# sets it itself.)
os.environ.setdefault('OPENBLAS_NUM_THREADS', '1')

import numpy as np  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import transcribe  # noqa: E402  (WAV reading and resampling)

REPO = 'facebook/wav2vec2-base-960h'
FILES = ('config.json', 'vocab.json', 'model.safetensors')
RATE = 16000
PREFIX = 'wav2vec2.'


def fetch():
    """The directory holding the model's files (the hub client's cache)."""
    import hub_voices
    paths = [hub_voices.download(REPO, name) for name in FILES]
    return os.path.dirname(paths[0])


def read_safetensors(path):
    """{name: float32 array} of a safetensors file (8-byte header length,
    JSON header, raw little-endian data)."""
    with open(path, 'rb') as f:
        size = struct.unpack('<Q', f.read(8))[0]
        header = json.loads(f.read(size))
        data = f.read()
    tensors = {}
    for name, info in header.items():
        if name == '__metadata__':
            continue
        if info['dtype'] != 'F32':
            raise ValueError(f'{path}: {name} is {info["dtype"]}, only F32 is read')
        begin, end = info['data_offsets']
        tensors[name] = np.frombuffer(data, dtype='<f4', count=(end - begin) // 4,
                                      offset=begin).reshape(info['shape'])
    return tensors


def gelu(x):
    # The exact (erf) form, with erf to 1.5e-7 (Abramowitz and Stegun 7.1.26).
    z = np.abs(x) / np.sqrt(2.0)
    t = 1.0 / (1.0 + 0.3275911 * z)
    poly = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027
                                                                         + t * 1.061405429))))
    erf = np.sign(x) * (1.0 - poly * np.exp(-z * z))
    return (0.5 * x * (1.0 + erf)).astype(np.float32)


def layer_norm(x, weight, bias, eps=1e-5):
    mean = x.mean(axis=-1, keepdims=True)
    var = ((x - mean) ** 2).mean(axis=-1, keepdims=True)
    return (x - mean) / np.sqrt(var + eps) * weight + bias


def conv1d(x, weight, stride):
    """x [channels, time], weight [out, channels, kernel], no padding, no bias."""
    out, channels, kernel = weight.shape
    steps = (x.shape[1] - kernel) // stride + 1
    windows = np.lib.stride_tricks.as_strided(
        x, shape=(steps, channels, kernel),
        strides=(x.strides[1] * stride, x.strides[0], x.strides[1]))
    return weight.reshape(out, -1) @ windows.reshape(steps, -1).T


class CtcRecogniser:
    def __init__(self, model_dir=None):
        model_dir = model_dir or fetch()
        with open(os.path.join(model_dir, 'config.json'), encoding='utf-8') as f:
            self.config = json.load(f)
        with open(os.path.join(model_dir, 'vocab.json'), encoding='utf-8') as f:
            vocab = json.load(f)
        self.letters = {index: letter for letter, index in vocab.items()}
        self.blank = self.config.get('pad_token_id', 0)
        self.w = read_safetensors(os.path.join(model_dir, 'model.safetensors'))
        # The position convolution's weight norm (over all but the kernel axis).
        g = self.w[PREFIX + 'encoder.pos_conv_embed.conv.weight_g']
        v = self.w[PREFIX + 'encoder.pos_conv_embed.conv.weight_v']
        self.pos_weight = (g * v / np.sqrt((v ** 2).sum(axis=(0, 1), keepdims=True))
                           ).astype(np.float32)

    def _p(self, name):
        return self.w[PREFIX + name]

    def logits(self, samples):
        x = np.asarray(samples, dtype=np.float32)
        x = (x - x.mean()) / np.sqrt(x.var() + 1e-7)  # the feature extractor's normalisation
        h = x[np.newaxis, :]
        for index, stride in enumerate(self.config['conv_stride']):
            layer = f'feature_extractor.conv_layers.{index}.'
            h = conv1d(np.ascontiguousarray(h), self._p(layer + 'conv.weight'), stride)
            if index == 0:  # a group norm with one group a channel, over time
                mean = h.mean(axis=1, keepdims=True)
                var = h.var(axis=1, keepdims=True)
                h = ((h - mean) / np.sqrt(var + 1e-5) * self._p(layer + 'layer_norm.weight')[:, None]
                     + self._p(layer + 'layer_norm.bias')[:, None])
            h = gelu(h)
        h = h.T  # [frames, 512]
        h = layer_norm(h, self._p('feature_projection.layer_norm.weight'),
                       self._p('feature_projection.layer_norm.bias'))
        h = h @ self._p('feature_projection.projection.weight').T + self._p(
            'feature_projection.projection.bias')
        h = h + self._position(h)
        h = layer_norm(h, self._p('encoder.layer_norm.weight'), self._p('encoder.layer_norm.bias'))
        for index in range(self.config['num_hidden_layers']):
            h = self._layer(h, f'encoder.layers.{index}.')
        return h @ self.w['lm_head.weight'].T + self.w['lm_head.bias']

    def _position(self, h):
        kernel = self.pos_weight.shape[2]
        groups = self.config['num_conv_pos_embedding_groups']
        frames, size = h.shape
        per = size // groups
        padded = np.zeros((size, frames + kernel), dtype=np.float32)
        padded[:, kernel // 2:kernel // 2 + frames] = h.T
        out = np.empty((size, frames), dtype=np.float32)
        for group in range(groups):
            rows = slice(group * per, (group + 1) * per)
            # An even kernel gives one frame too many; it is dropped.
            out[rows] = conv1d(np.ascontiguousarray(padded[rows]), self.pos_weight[rows], 1)[:, :frames]
        out += self._p('encoder.pos_conv_embed.conv.bias')[:, None]
        return gelu(out).T

    def _layer(self, h, layer):
        heads = self.config['num_attention_heads']
        frames, size = h.shape
        depth = size // heads

        def dense(x, name):
            return x @ self._p(layer + name + '.weight').T + self._p(layer + name + '.bias')

        q = dense(h, 'attention.q_proj') * depth ** -0.5
        k = dense(h, 'attention.k_proj')
        v = dense(h, 'attention.v_proj')
        q, k, v = (m.reshape(frames, heads, depth).transpose(1, 0, 2) for m in (q, k, v))
        scores = q @ k.transpose(0, 2, 1)
        scores = np.exp(scores - scores.max(axis=-1, keepdims=True))
        scores /= scores.sum(axis=-1, keepdims=True)
        attended = (scores @ v).transpose(1, 0, 2).reshape(frames, size)
        h = layer_norm(h + dense(attended, 'attention.out_proj'),
                       self._p(layer + 'layer_norm.weight'), self._p(layer + 'layer_norm.bias'))
        forward = dense(gelu(dense(h, 'feed_forward.intermediate_dense')), 'feed_forward.output_dense')
        return layer_norm(h + forward, self._p(layer + 'final_layer_norm.weight'),
                          self._p(layer + 'final_layer_norm.bias'))

    def transcribe(self, samples, rate=RATE):
        samples = transcribe.resample(np.asarray(samples, dtype=np.float32), rate)
        if len(samples) < RATE // 10:
            return ''
        best = self.logits(samples).argmax(axis=-1)
        letters = []
        previous = None
        for index in best:
            if index != previous and index != self.blank:
                letters.append(self.letters.get(int(index), ''))
            previous = index
        text = ''.join(letter for letter in letters if not letter.startswith('<'))
        return ' '.join(text.replace('|', ' ').split()).lower()


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if not argv:
        print(__doc__.split('\n\n')[-2].strip(), file=sys.stderr)
        return 1
    recogniser = CtcRecogniser()
    for path in argv:
        samples, rate = transcribe.read_wav(path)
        print(f'{path}\t{recogniser.transcribe(samples, rate)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
