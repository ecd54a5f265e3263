#!/usr/bin/env python3
"""The real-voice tests' shared entry (real_voice_test.run_main): what CTest
and the test summary get when the hub environment or the hub is missing,
when a run breaks off and when it ends. Needs neither the hub nor Wine: the
checks here are stand-ins that report cases or raise."""
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import real_voice_test  # noqa: E402

sys.path.insert(0, real_voice_test.SCRIPTS)
import hub_voices  # noqa: E402

CASES = ('First', 'Second', 'Third')


def adds(*names, failing=(), then=None):
    """Checks that report `names` (failed when in `failing`), then raise
    `then` or return their status, as every real-voice test's checks do."""
    def run_checks(args, report):
        for name in names:
            report.add(name, failure='heard wrong' if name in failing else None)
        if then is not None:
            raise then
        return 1 if report.failed() else 0
    return run_checks


def results(path):
    """{case: 'passed' | 'failed' | 'skipped'} of a written report, read as
    scripts/test_summary.py reads it; a case reported twice shows as a list."""
    found = {}
    for case in ET.parse(path).getroot().iter('testcase'):
        if case.find('failure') is not None:
            state = 'failed'
        elif case.get('result') == 'skipped' or case.find('skipped') is not None:
            state = 'skipped'
        else:
            state = 'passed'
        name = case.get('name')
        found[name] = [found[name], state] if name in found else state
    return found


class RunMain(unittest.TestCase):
    # (what happens, the hub environment is there, the checks,
    #  exit status, {case: state})
    TABLE = (
        ('no hub environment', False, adds(*CASES), real_voice_test.SKIP,
         {name: 'skipped' for name in CASES}),
        ('the hub cannot be reached', True, adds(then=hub_voices.HubUnavailable('offline')),
         real_voice_test.SKIP, {name: 'skipped' for name in CASES}),
        ('the hub is lost after a case', True,
         adds('First', then=hub_voices.HubUnavailable('offline')), real_voice_test.SKIP,
         {'First': 'passed', 'Second': 'skipped', 'Third': 'skipped'}),
        ('the run breaks off', True, adds('First', then=RuntimeError('broken')), 1,
         {'First': 'passed', 'Second': 'failed', 'Third': 'failed'}),
        ('every case passes', True, adds(*CASES), 0, {name: 'passed' for name in CASES}),
        ('a case fails', True, adds(*CASES, failing=('Second',)), 1,
         {'First': 'passed', 'Second': 'failed', 'Third': 'passed'}),
    )

    def test_table(self):
        for what, environment, run_checks, status, expected in self.TABLE:
            with self.subTest(what), tempfile.TemporaryDirectory() as directory:
                path = os.path.join(directory, 'report.xml')
                report = real_voice_test.Report(path, 'Entry')
                with mock.patch.object(real_voice_test, 'enter_hub_environment',
                                       return_value=environment), \
                        mock.patch('traceback.print_exc'):
                    got = real_voice_test.run_main(report, CASES, run_checks, None)
                self.assertEqual(got, status)
                self.assertEqual(results(path), expected)

    def test_the_skip_gives_the_reason(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, 'report.xml')
            report = real_voice_test.Report(path, 'Entry')
            with mock.patch.object(real_voice_test, 'enter_hub_environment', return_value=True):
                real_voice_test.run_main(
                    report, CASES, adds(then=hub_voices.HubUnavailable('no route to host')), None)
            messages = {case.find('skipped').get('message')
                        for case in ET.parse(path).getroot().iter('testcase')}
            self.assertEqual(messages, {'the model hub cannot be reached: no route to host'})


if __name__ == '__main__':
    unittest.main()
