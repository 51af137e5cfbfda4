#!/usr/bin/env python3
"""Prints why each skipped test was skipped, from the JUnit file that
`ctest --output-junit FILE` writes: CTest's own summary names a skipped test
but not the reason, which only the test's output gives. A GoogleTest case
gives it on the line after "FILE:LINE: Skipped" (the GTEST_SKIP message); a
script test on the last line it printed before it ended with the skip code.

    scripts/skip-reasons.py JUNIT.xml

Prints nothing when no test was skipped.
"""
import sys
import xml.etree.ElementTree as ElementTree

GTEST_SKIP_MARK = ": Skipped"


def reason(output):
    lines = [line.strip() for line in output.splitlines()]
    for i, line in enumerate(lines):
        if line.endswith(GTEST_SKIP_MARK):
            following = lines[i + 1] if i + 1 < len(lines) else ""
            return following if following and not following.startswith("[") else "(no reason given)"
    printed = [line for line in lines if line]
    return printed[-1] if printed else "(no output)"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: skip-reasons.py JUNIT.xml")
    skipped = [
        (case.get("name"), reason(case.findtext("system-out") or ""))
        for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase")
        if case.get("status") == "notrun"
    ]
    if not skipped:
        return
    print(f"Skipped, and why ({len(skipped)}):")
    for name, why in skipped:
        print(f"  {name}: {why}")


if __name__ == "__main__":
    main()
