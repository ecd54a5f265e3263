#!/usr/bin/env python3
"""Sums the GoogleTest XML reports of one test run into a closing line."""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def main():
    passed = failed = skipped = 0
    reasons = []
    figures = []
    for path in sorted(glob.glob(os.path.join(sys.argv[1], '*.xml'))):
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError:
            print(f'unreadable report: {os.path.basename(path)}')
            failed += 1
            continue
        for case in root.iter('testcase'):
            if case.get('figure'):
                figures.append(f"{case.get('classname')}.{case.get('name')}: {case.get('figure')}")
            if case.find('failure') is not None or case.find('error') is not None:
                failed += 1
            elif case.get('result') == 'skipped' or case.find('skipped') is not None:
                skipped += 1
                note = case.find('skipped')
                if note is not None and note.get('message'):
                    reasons.append(f"{case.get('classname')}.{case.get('name')}: {note.get('message')}")
            else:
                passed += 1
    for figure in figures:
        print(f'measured: {figure}')
    for reason in sorted(set(reasons)):
        print(f'skipped: {reason}')
    print(f'GoogleTest: {passed} passed, {failed} failed, {skipped} skipped')
    return 1 if failed or passed == 0 else 0


if __name__ == '__main__':
    sys.exit(main())
