#!/usr/bin/env python3
"""Installs Parlix from nothing but its release zip and uses it, as a person
would on a fresh machine.

The zip is unpacked into an empty simulated Vrel folder, in a Wine prefix of
its own that nothing else has used. The simulated softphone (the host
simulator, copied into that folder as the softphone's program) starts the
plug-in; no voice exists yet. One generated voice archive, lying in a
downloads folder outside, is installed through Settings > Download voices >
Install from file; the plug-in loads it and speaks a typed text into an
established call, whose recording must not be silent. Then the plug-in stops
and is unloaded, leaving neither itself nor the speech library in the
process. Nothing of the build tree is on any search path: the softphone's
program, the plug-in and the speech library all come from the Vrel folder.

    install_from_zip.py --zip ZIP --host parlix-host.exe --voice ARCHIVE
                        --work DIR --wine-run scripts/wine-run.sh --version V
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import unittest
import wave
import zipfile

ARGS = None
VOICE = "vits-coqui-en-parlix-test"
TEXT = "Good morning, I am typing and Parlix speaks for me."
CALL = 7


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def all_files(root):
    found = set()
    for folder, _, files in os.walk(root):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def rms_and_peak(path):
    with wave.open(path) as w:
        assert w.getsampwidth() == 2, "16-bit recording expected"
        frames = w.readframes(w.getnframes())
        rate = w.getframerate()
    samples = memoryview(frames).cast("h")
    if not samples:
        return 0.0, 0, 0.0
    square_sum = sum(s * s for s in samples)
    return (square_sum / len(samples)) ** 0.5, max(abs(s) for s in samples), len(samples) / rate


class InstallFromZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = os.path.abspath(ARGS.work)
        shutil.rmtree(work, ignore_errors=True)
        cls.vrel = os.path.join(work, "Vrel")
        cls.profile = os.path.join(work, "Profile")
        downloads = os.path.join(work, "Downloads")
        for folder in (cls.vrel, cls.profile, downloads):
            os.makedirs(folder)

        with zipfile.ZipFile(ARGS.zip) as z:
            cls.zipped = {name for name in z.namelist() if not name.endswith("/")}
            z.extractall(cls.vrel)
        shutil.copy(ARGS.host, os.path.join(cls.vrel, "Vrel.exe"))
        cls.archive = os.path.join(downloads, os.path.basename(ARGS.voice))
        shutil.copy(ARGS.voice, cls.archive)
        cls.before = all_files(cls.vrel)
        cls.recording = os.path.join(work, f"call-{CALL}.wav")

        env = dict(os.environ)
        env["PARLIX_WINEPREFIX"] = os.path.join(work, "wineprefix")  # new, its own
        env.pop("WINEPATH", None)
        command = [ARGS.wine_run, os.path.join(cls.vrel, "Vrel.exe"),
                   windows_path(os.path.join(cls.vrel, "plugins", "Parlix.dll")),
                   "--profile", windows_path(cls.profile), "--call", str(CALL),
                   "--install-first", windows_path(cls.archive),
                   "--text", TEXT, "--record", windows_path(cls.recording)]
        run = subprocess.run(command, cwd=cls.vrel, env=env, capture_output=True, text=True,
                             timeout=600)
        cls.status = run.returncode
        cls.output = run.stdout
        print(run.stdout)
        print(run.stderr, file=sys.stderr)
        cls.after = all_files(cls.vrel)

    def line(self, prefix):
        for line in self.output.splitlines():
            if line.startswith(prefix):
                return line[len(prefix):]
        self.fail(f"no line starting {prefix!r} in the host's output")

    def test_the_zip_is_the_whole_installation(self):
        self.assertEqual(self.before, self.zipped | {"Vrel.exe"})
        self.assertEqual(self.status, 0, "the simulated softphone reported a failure")

    def test_the_plugin_starts_without_any_voice(self):
        self.assertEqual(self.line("VrelPluginInit: "), "0")
        self.assertEqual(self.line("start: "), "0")
        info = json.loads(self.line("Plug-in information: "))
        self.assertEqual(info["name"], "Parlix")
        self.assertEqual(info["version"], ARGS.version)
        self.assertIn("Parlix: Config file not found, using defaults", self.output)

    def test_the_voice_is_installed_from_its_file_into_the_plugins_folder(self):
        self.assertEqual(self.line("download dialog: "), f"Installed: {VOICE} (added to voice list)")
        self.assertEqual(self.line("voices in the settings: ").strip(), f"[{VOICE}]")
        added = self.after - self.before
        self.assertIn(f"plugins/Parlix/{VOICE}/model.onnx", added)
        self.assertTrue(all(name.startswith(f"plugins/Parlix/{VOICE}/") for name in added), added)
        self.assertTrue(os.path.exists(self.archive), "the downloaded file stays where it was")

    def test_the_speech_library_comes_from_the_zip(self):
        library = windows_path(os.path.join(self.vrel, "plugins", "Parlix", "sherpa-onnx-c-api.dll"))
        self.assertIn(f"Parlix: Loaded {library}, version 1.13.8", self.output)
        model = windows_path(os.path.join(self.vrel, "plugins", "Parlix", VOICE, "model.onnx"))
        self.assertRegex(self.output, re.escape(f"Parlix: Model {model} loaded in ") + r"\d+ ms")
        self.assertNotIn("onnxruntime_providers_shared.dll", self.after)

    def test_a_typed_text_is_spoken_into_the_call(self):
        self.assertEqual(self.line("spoken: "), "yes")
        self.assertIn(f"({VOICE}) {TEXT}", self.output)
        self.assertRegex(self.line("recording: "), r"^\d+ samples at \d+ Hz, with sound$")
        rms, peak, seconds = rms_and_peak(self.recording)
        self.assertGreater(seconds, 1.0)
        self.assertGreater(peak, 1000)
        self.assertGreater(rms, 100)

    def test_the_plugin_stops_and_unloads_cleanly(self):
        self.assertEqual(self.line("stop: "), "0")
        self.assertIn("Parlix: Stopped", self.output)
        self.assertEqual(self.line("still loaded after the release: "), "nothing")
        settings = open(os.path.join(self.profile, "Parlix.cfg"), encoding="utf-8").read()
        self.assertIn(f'"Model" : "{VOICE}\\\\model.onnx"', settings)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--zip", "--host", "--voice", "--work", "--wine-run", "--version"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
