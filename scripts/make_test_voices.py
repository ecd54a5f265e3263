#!/usr/bin/python3
"""Writes tiny synthetic voice models for the tests: make_test_voices.py OUTPUT_DIR

Each voice lives in its own directory laid out and named like a real sherpa-onnx
archive, so the voice detection, the installed-voice scan and the speech engine
can all be tested against the real library without downloading anything.

Every model is a small ONNX graph (opset 13, IR version 7) that emits, for each
input token, round(256 x length_scale) samples of a sine whose frequency
depends on the token and the speaker. The audio is therefore deterministic and
never silent, grows with the text and shrinks with the speed.

One Piper-style voice is heavy: besides the same sine it runs a stack of
matrix products over every token, whose result it multiplies by zero, so that
its synthesis takes about as long for its speech as a real voice's does on a
modest CPU (the tiny voices synthesise far faster than real voices).

Needs python3-onnx and python3-numpy (Debian); run with /usr/bin/python3.
"""

import json
import math
import os
import shutil
import sys
import tarfile

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
IR_VERSION = 7
SAMPLES_PER_TOKEN = 256.0

# Debian's espeak-ng-data package; these seven files are all that the
# library's built-in espeak-ng needs for English.
ESPEAK_SOURCES = ["/usr/lib/x86_64-linux-gnu/espeak-ng-data", "/usr/share/espeak-ng-data"]
ESPEAK_FILES = ["phontab", "phonindex", "phondata", "intonations", "en_dict",
                "lang/gmw/en", "lang/gmw/en-US"]

# Symbols of the character frontend: pad first, then space, letters, punctuation.
CHARACTER_SYMBOLS = ["_", " "] + [chr(c) for c in range(ord("a"), ord("z") + 1)] + list(",.!?'-")

# Symbols of the espeak-based frontends: Piper's specials, space, punctuation,
# Latin letters and the IPA symbols that espeak-ng writes for English.
PHONEME_SYMBOLS = (["_", "^", "$", " "] + list("!'(),-.:;?")
                   + [chr(c) for c in range(ord("a"), ord("z") + 1)]
                   + list("æçðøŋœɐɑɒɔəɚɛɜɞɟɡɣɪɫɬɯɲɳɵɹɾʁʃʊʌʍʒʔ")
                   + list("ʲˈˌːˑ˞βθχᵻ"))


# ---------------------------------------------------------------- graph pieces

class Graph:
    """Collects nodes and constants of one model under unique names."""

    def __init__(self):
        self.nodes = []
        self.initializers = []
        self.count = 0

    def name(self, hint):
        self.count += 1
        return f"{hint}_{self.count}"

    def const(self, value, dtype):
        name = self.name("const")
        array = np.array(value, dtype=dtype)
        self.initializers.append(numpy_helper.from_array(array, name))
        return name

    def op(self, op_type, inputs, output=None, **attributes):
        output = output or self.name(op_type.lower())
        self.nodes.append(helper.make_node(op_type, inputs, [output], **attributes))
        return output


def samples_per_token(g, length_scale):
    """Scalar int64: round(256 x length_scale)."""
    scaled = g.op("Mul", [length_scale, g.const(SAMPLES_PER_TOKEN, np.float32)])
    rounded = g.op("Floor", [g.op("Add", [scaled, g.const(0.5, np.float32)])])
    return g.op("Cast", [rounded], to=TensorProto.INT64)


def sine_per_token(g, token_ids, speaker_hz, length_scale, sample_rate, output, output_shape):
    """Writes `output`: per token a sine of 180 + 23 x id + speaker_hz Hz."""
    count = samples_per_token(g, length_scale)
    index = g.op("Range", [g.const(0, np.int64), count, g.const(1, np.int64)])
    time = g.op("Cast", [index], to=TensorProto.FLOAT)
    flat_ids = g.op("Reshape", [token_ids, g.const([-1], np.int64)])
    ids = g.op("Cast", [flat_ids], to=TensorProto.FLOAT)
    hz = g.op("Add", [g.op("Mul", [ids, g.const(23.0, np.float32)]), g.const(180.0, np.float32)])
    hz = g.op("Add", [hz, speaker_hz])
    column = g.op("Reshape", [hz, g.const([-1, 1], np.int64)])
    row = g.op("Reshape", [time, g.const([1, -1], np.int64)])
    phase = g.op("Mul", [g.op("Mul", [column, row]),
                         g.const(2.0 * math.pi / sample_rate, np.float32)])
    wave = g.op("Mul", [g.op("Sin", [phase]), g.const(0.5, np.float32)])
    g.op("Reshape", [wave, g.const(output_shape, np.int64)], output=output)


def token_work(g, token_ids, width, layers):
    """Scalar float 0 that costs layers x width x width multiply-adds per token.

    The matrix is random with a gain of 1.5, so that the values stay well away
    from zero through all layers: values that shrink towards the smallest
    floats would make the arithmetic far slower on some CPUs than on others."""
    ids = g.op("Cast", [g.op("Reshape", [token_ids, g.const([-1, 1], np.int64)])],
               to=TensorProto.FLOAT)
    spread = g.const(np.linspace(0.01, 0.02, width).reshape(1, width), np.float32)
    x = g.op("Tanh", [g.op("MatMul", [ids, spread])])
    random = np.random.RandomState(20240615)
    weights = g.const(random.standard_normal((width, width)) * 1.5 / math.sqrt(width), np.float32)
    for _ in range(layers):
        x = g.op("Tanh", [g.op("MatMul", [x, weights])])
    return g.op("Mul", [g.op("ReduceSum", [x], keepdims=0), g.const(0.0, np.float32)])


def zero_hz(g, value):
    """Scalar float 0 x value: ties an otherwise unused input into the graph."""
    as_float = g.op("Cast", [value], to=TensorProto.FLOAT)
    return g.op("Mul", [g.op("ReduceSum", [as_float], keepdims=0), g.const(0.0, np.float32)])


def save_model(g, inputs, output, metadata, path):
    graph = helper.make_graph(g.nodes, "parlix_test_voice", inputs, [output], g.initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                              producer_name="parlix-test-voices")
    model.ir_version = IR_VERSION
    for key, value in metadata.items():
        entry = model.metadata_props.add()
        entry.key = key
        entry.value = str(value)
    onnx.checker.check_model(model)
    with open(path, "wb") as f:
        f.write(model.SerializeToString())


# ---------------------------------------------------------------- model families

def vits_model(path, sample_rate, speakers, metadata, work=None):
    """VITS inputs: input [1,T], input_lengths [1], scales [3], sid [1] when multi-speaker.

    work: (width, layers) of the extra matrix products per token, or None."""
    g = Graph()
    inputs = [
        helper.make_tensor_value_info("input", TensorProto.INT64, [1, "T"]),
        helper.make_tensor_value_info("input_lengths", TensorProto.INT64, [1]),
        helper.make_tensor_value_info("scales", TensorProto.FLOAT, [3]),
    ]
    length_scale = g.op("Gather", ["scales", g.const(1, np.int64)], axis=0)
    speaker_hz = zero_hz(g, "input_lengths")
    if speakers > 1:
        inputs.append(helper.make_tensor_value_info("sid", TensorProto.INT64, [1]))
        sid_hz = g.op("Mul", [g.op("Cast", [g.op("ReduceSum", ["sid"], keepdims=0)],
                                   to=TensorProto.FLOAT), g.const(61.0, np.float32)])
        speaker_hz = g.op("Add", [speaker_hz, sid_hz])
    if work is not None:
        speaker_hz = g.op("Add", [speaker_hz, token_work(g, "input", *work)])
    sine_per_token(g, "input", speaker_hz, length_scale, sample_rate, "y", [1, 1, -1])
    output = helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, 1, "N"])
    metadata = dict(metadata, model_type="vits", sample_rate=sample_rate, n_speakers=speakers)
    save_model(g, inputs, output, metadata, path)


def styled_model(path, sample_rate, ids_name, output_name, style_dim, metadata):
    """Kokoro and Kitten inputs: token ids [1,T], style [1,D], speed [1]."""
    g = Graph()
    inputs = [
        helper.make_tensor_value_info(ids_name, TensorProto.INT64, [1, "T"]),
        helper.make_tensor_value_info("style", TensorProto.FLOAT, [1, style_dim]),
        helper.make_tensor_value_info("speed", TensorProto.FLOAT, [1]),
    ]
    speed = g.op("ReduceSum", ["speed"], keepdims=0)
    length_scale = g.op("Div", [g.const(1.0, np.float32), speed])
    # voices.bin holds the speaker index in every style value.
    speaker_hz = g.op("Mul", [g.op("ReduceMean", ["style"], keepdims=0),
                              g.const(61.0, np.float32)])
    sine_per_token(g, ids_name, speaker_hz, length_scale, sample_rate, output_name, [-1])
    output = helper.make_tensor_value_info(output_name, TensorProto.FLOAT, ["N"])
    save_model(g, inputs, output, dict(metadata, sample_rate=sample_rate), path)


def write_voices(path, speakers, rows, style_dim):
    """float32 [speakers][rows][style_dim], every value of speaker s equal to s."""
    voices = np.zeros((speakers, rows, style_dim), dtype="<f4")
    for s in range(speakers):
        voices[s, :, :] = float(s)
    voices.tofile(path)


def write_tokens(path, symbols):
    # A duplicate symbol makes the library end the process: never write one.
    assert len(set(symbols)) == len(symbols) and all(len(s) == 1 for s in symbols)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for index, symbol in enumerate(symbols):
            # The space token is written as a line holding only its number.
            f.write(f" {index}\n" if symbol == " " else f"{symbol} {index}\n")


def copy_espeak_data(target):
    source = next((s for s in ESPEAK_SOURCES if os.path.isfile(os.path.join(s, "phontab"))), None)
    if source is None:
        sys.exit("espeak-ng-data not found (install the Debian package espeak-ng-data)")
    for name in ESPEAK_FILES:
        destination = os.path.join(target, "espeak-ng-data", name)
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        shutil.copyfile(os.path.join(source, name), destination)  # a copy, never a link


# ---------------------------------------------------------------- the voices

CHARACTER_METADATA = {
    "comment": "coqui", "language": "English", "frontend": "characters", "add_blank": 0,
    "use_eos_bos": 0, "bos_id": 0, "eos_id": 0, "blank_id": 0, "pad_id": 0,
    "punctuation": ",.!?",
}


def make_character_vits(directory, sample_rate, speakers):
    vits_model(os.path.join(directory, "model.onnx"), sample_rate, speakers, CHARACTER_METADATA)
    write_tokens(os.path.join(directory, "tokens.txt"), CHARACTER_SYMBOLS)


PIPER_METADATA = {"comment": "piper", "language": "English", "voice": "en-us", "version": 1,
                  "has_espeak": 1}

# The heavy voice's matrix products per token: 1024 x 1024, 240 times, about
# 250 million multiply-adds for 11.6 ms of speech. With the plug-in's two
# library threads its synthesis takes some 40 % of the speech's length on the
# development machine under Wine when the machine is quiet (more when it is
# busy), like a Kokoro voice on a modest CPU.
HEAVY_WORK = (1024, 240)


def make_piper(directory, name="en_US-parlix-test", work=None):
    vits_model(os.path.join(directory, name + ".onnx"), 22050, 1, PIPER_METADATA, work)
    write_tokens(os.path.join(directory, "tokens.txt"), PHONEME_SYMBOLS)
    copy_espeak_data(directory)


def make_kokoro(directory, espeak=True):
    speakers, rows, dim = 3, 510, 8
    metadata = {"model_type": "kokoro", "language": "English", "voice": "en-us", "version": 1,
                "has_espeak": 1, "n_speakers": speakers, "style_dim": f"{rows},1,{dim}"}
    styled_model(os.path.join(directory, "model.onnx"), 24000, "tokens", "audio", dim, metadata)
    write_voices(os.path.join(directory, "voices.bin"), speakers, rows, dim)
    write_tokens(os.path.join(directory, "tokens.txt"), PHONEME_SYMBOLS)
    if espeak:
        copy_espeak_data(directory)


def make_kitten(directory, espeak=True, model_name="model.fp16.onnx"):
    speakers, rows, dim = 4, 1, 8
    metadata = {"model_type": "kitten-tts", "language": "English", "voice": "en-us",
                "has_espeak": 1, "n_speakers": speakers, "style_dim": f"{rows},{dim}"}
    styled_model(os.path.join(directory, model_name), 24000, "input_ids", "waveform",
                 dim, metadata)
    write_voices(os.path.join(directory, "voices.bin"), speakers, rows, dim)
    write_tokens(os.path.join(directory, "tokens.txt"), PHONEME_SYMBOLS)
    if espeak:
        copy_espeak_data(directory)


def make_corrupt(directory):
    """Random bytes as model: the library throws a C++ exception while loading it."""
    with open(os.path.join(directory, "model.onnx"), "wb") as f:
        f.write(np.random.RandomState(20240613).bytes(1024))
    write_tokens(os.path.join(directory, "tokens.txt"), CHARACTER_SYMBOLS)


def make_damaged_graph(directory):
    """A character voice whose graph is random bytes: everything around the
    graph (the metadata above all) reads as it should, so it passes the
    plug-in's check, and the library throws a C++ exception on the graph."""
    make_character_vits(directory, 16000, 1)
    model = onnx.load(os.path.join(directory, "model.onnx"))
    model.ClearField("graph")
    garbage = b"\x07" + np.random.RandomState(20240613).bytes(1024)  # field 0: never protobuf
    graph_field = bytes([7 << 3 | 2]) + varint(len(garbage)) + garbage
    with open(os.path.join(directory, "model.onnx"), "wb") as f:
        f.write(model.SerializeToString() + graph_field)


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


# ---------------------------------------------------------------- Piper's own form

def piper_description(sample_rate, speakers, symbols):
    """NAME.onnx.json as Piper publishes it, with the fields a voice has."""
    phoneme_id_map = {symbol: [index] for index, symbol in enumerate(symbols)}
    phoneme_id_map["\n"] = [len(symbols)]  # a line break: never a token
    return {
        "audio": {"sample_rate": sample_rate, "quality": "medium"},
        "espeak": {"voice": "en-us"},
        "inference": {"noise_scale": 0.667, "length_scale": 1, "noise_w": 0.8},
        "phoneme_type": "espeak",
        "phoneme_map": {},
        "phoneme_id_map": phoneme_id_map,
        "num_symbols": len(symbols) + 1,
        "num_speakers": speakers,
        "speaker_id_map": {},
        "piper_version": "1.0.0",
        "language": {"code": "en_US", "family": "en", "region": "US", "name_native": "English",
                     "name_english": "English", "country_english": "United States"},
        "dataset": "parlix-test",
    }


def rewrite_metadata(path, changes):
    """Sets (value) or removes (None) metadata entries of a saved model."""
    model = onnx.load(path)
    kept = [(p.key, p.value) for p in model.metadata_props if p.key not in changes]
    del model.metadata_props[:]
    for key, value in kept + [(k, v) for k, v in changes.items() if v is not None]:
        entry = model.metadata_props.add()
        entry.key = key
        entry.value = str(value)
    with open(path, "wb") as f:
        f.write(model.SerializeToString())


def make_piper_original(directory, name="en_US-parlix-orig"):
    """A Piper voice in its published form: NAME.onnx without the speech
    library's metadata (but with entries that clash with it, which an import
    must replace) and NAME.onnx.json; no tokens.txt, no espeak-ng data."""
    model = os.path.join(directory, name + ".onnx")
    vits_model(model, 22050, 1, {})
    rewrite_metadata(model, {"model_type": None, "n_speakers": None, "sample_rate": "",
                             "comment": "exported by parlix", "author": "parlix"})
    with open(model + ".json", "w", encoding="utf-8", newline="\n") as f:
        json.dump(piper_description(22050, 1, PHONEME_SYMBOLS), f, ensure_ascii=False, indent=2)


# ---------------------------------------------------------------- broken voices
# Each one is something the library would end the process on. They live in
# broken/<name>/ (model.onnx, tokens.txt, voices.bin where the family has
# one); a test lends them the espeak-ng data of a good voice.

BROKEN_REQUIRED = {
    "piper": ["sample_rate", "n_speakers", "language", "comment"],
    "kokoro": ["sample_rate", "n_speakers", "has_espeak", "style_dim"],
    "kitten": ["model_type", "sample_rate", "n_speakers", "has_espeak", "style_dim"],
}


def broken_piper(directory, changes, symbols=None):
    vits_model(os.path.join(directory, "model.onnx"), 22050, 1, PIPER_METADATA)
    rewrite_metadata(os.path.join(directory, "model.onnx"), changes)
    write_raw_tokens(os.path.join(directory, "tokens.txt"), symbols or PHONEME_SYMBOLS)


def broken_coqui(directory, symbols):
    vits_model(os.path.join(directory, "model.onnx"), 16000, 1, CHARACTER_METADATA)
    write_raw_tokens(os.path.join(directory, "tokens.txt"), symbols)


def broken_kokoro(directory, changes, voices_extra=0):
    make_kokoro(directory, espeak=False)
    rewrite_metadata(os.path.join(directory, "model.onnx"), changes)
    resize(os.path.join(directory, "voices.bin"), voices_extra)


def broken_kitten(directory, changes, voices_extra=0):
    make_kitten(directory, espeak=False, model_name="model.onnx")
    rewrite_metadata(os.path.join(directory, "model.onnx"), changes)
    resize(os.path.join(directory, "voices.bin"), voices_extra)


def resize(path, delta):
    """Grows (zero bytes) or shrinks a file by delta bytes."""
    size = os.path.getsize(path) + delta
    with open(path, "r+b") as f:
        f.truncate(size)


def write_raw_tokens(path, lines):
    """tokens.txt from symbols (numbered in order) or from whole lines (str)."""
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for index, symbol in enumerate(lines):
            if isinstance(symbol, tuple):
                f.write(symbol[0] + "\n")
            else:
                f.write(f" {index}\n" if symbol == " " else f"{symbol} {index}\n")


def broken_voices():
    voices = {}
    for family, keys in BROKEN_REQUIRED.items():
        make = {"piper": broken_piper, "kokoro": broken_kokoro, "kitten": broken_kitten}[family]
        for key in keys:
            voices[f"{family}-no-{key}"] = lambda d, m=make, k=key: m(d, {k: None})
            voices[f"{family}-empty-{key}"] = lambda d, m=make, k=key: m(d, {k: ""})
    voices.update({
        "piper-negative-n_speakers": lambda d: broken_piper(d, {"n_speakers": -1}),
        "piper-negative-version": lambda d: broken_piper(d, {"version": -2}),
        "piper-repeated-sample_rate-last-empty":
            lambda d: broken_piper_twice(d, "sample_rate", ""),
        "piper-duplicate-token": lambda d: broken_piper(d, {}, PHONEME_SYMBOLS + ["a"]),
        "piper-long-token": lambda d: broken_piper(d, {}, PHONEME_SYMBOLS + ["ab"]),
        "piper-token-line": lambda d: broken_piper(d, {}, PHONEME_SYMBOLS + [("z 90 91",)]),
        "coqui-duplicate-token": lambda d: broken_coqui(d, CHARACTER_SYMBOLS + ["a"]),
        "kokoro-voices-size": lambda d: broken_kokoro(d, {}, voices_extra=4),
        "kokoro-style_dim-middle": lambda d: broken_kokoro(d, {"style_dim": "510,2,8"}),
        "kokoro-style_dim-huge": lambda d: broken_kokoro(d, {"style_dim": "2147483647,1,8"}),
        "kokoro-v2": lambda d: broken_kokoro(d, {"version": 2}),
        "kitten-voices-size": lambda d: broken_kitten(d, {}, voices_extra=-1),
        "kitten-wrong-model_type": lambda d: broken_kitten(d, {"model_type": "kitten"}),
        "kitten-has_espeak-0": lambda d: broken_kitten(d, {"has_espeak": 0}),
        "kitten-speed-priors": lambda d: broken_kitten(d, {"speaker_speed_priors": "1.0,0.9"}),
        "melo-version-1": lambda d: broken_piper(d, {"comment": "melo", "version": 1}),
        # Frontends that read a lexicon; the library exits when none is given.
        "piper-jieba": lambda d: broken_piper(d, {"jieba": 1}),
        "piper-has_g2pw": lambda d: broken_piper(d, {"has_g2pw": 1}),
        "melo-english": lambda d: broken_piper(d, {"comment": "melo", "version": 2}),
    })
    return voices


# Voices that look broken but are not; in broken/ too, for the same tests.
def not_broken_voices():
    return {
        "piper-repeated-sample_rate-first-empty":
            lambda d: broken_piper_twice(d, "sample_rate", "22050", first=""),
    }


def broken_piper_twice(directory, key, second, first=None):
    """The key twice: the runtime keeps the last value."""
    broken_piper(directory, {} if first is None else {key: first})
    model = onnx.load(os.path.join(directory, "model.onnx"))
    entry = model.metadata_props.add()
    entry.key = key
    entry.value = second
    with open(os.path.join(directory, "model.onnx"), "wb") as f:
        f.write(model.SerializeToString())


VOICES = {
    "vits-coqui-en-parlix-test": lambda d: make_character_vits(d, 16000, 1),
    "vits-coqui-en-parlix-test-3spk": lambda d: make_character_vits(d, 22050, 3),
    "vits-piper-en_US-parlix-test": make_piper,
    "vits-piper-en_US-parlix-heavy": lambda d: make_piper(d, "en_US-parlix-heavy", HEAVY_WORK),
    "kokoro-en-parlix-test": make_kokoro,
    "kitten-nano-en-parlix-test": make_kitten,
    "corrupt-model-parlix-test": make_corrupt,
    "damaged-graph-parlix-test": make_damaged_graph,
    "piper-original/en_US-parlix-orig": make_piper_original,
}


# Voices also packed as release archives (archives/<name>.tar.bz2, one top
# directory named like the voice), for installing through the plug-in.
ARCHIVED = ["vits-coqui-en-parlix-test", "vits-piper-en_US-parlix-test"]


def pack(root, name):
    archives = os.path.join(root, "archives")
    os.makedirs(archives, exist_ok=True)
    with tarfile.open(os.path.join(archives, name + ".tar.bz2"), "w:bz2",
                      format=tarfile.USTAR_FORMAT) as tar:
        tar.add(os.path.join(root, name), arcname=name)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    for name, make in VOICES.items():
        directory = os.path.join(root, name)
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
        make(directory)
    for name, make in {**broken_voices(), **not_broken_voices()}.items():
        directory = os.path.join(root, "broken", name)
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
        make(directory)
    for name in ARCHIVED:
        pack(root, name)


if __name__ == "__main__":
    main()
