#!/usr/bin/env python3
"""Checks that every test of a build ran but those a list leaves out, each with its reason.

    check-skipped-tests.py LIST TESTS JUNIT
    check-skipped-tests.py --exclude-regex LIST   (the tests to leave out, as ctest -E takes them)

LIST holds lines "TEST NAME | WHY" (# starts a comment): tests left out of the run. A line
"TEST NAME | WHY | when not root" names a test that runs, and skips itself when the run is not
root's. TESTS holds every test's name, one a line (all that ctest knows), JUNIT ctest's
--output-junit report of the run. Fails, saying which, on a listed test without a reason or that
names no test, a test left out that ran anyway, and a test not listed that did not run: left out,
or skipped by the test itself.
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

WHEN_NOT_ROOT = "when not root"


class Skip:
    def __init__(self, why, condition):
        self.why = why
        self.condition = condition

    def left_out(self):
        """Left out of the run by ctest -E (not a test that skips itself)."""
        return not self.condition

    def applies(self):
        return self.left_out() or os.geteuid() != 0


def listed_skips(path):
    skips = {}
    problems = []
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, why, condition = (line.split("|") + ["", ""])[:3]
            name, why, condition = name.strip(), why.strip(), condition.strip()
            if not why:
                problems.append(f"{path}:{number}: {name} is listed without a reason")
            if condition not in ("", WHEN_NOT_ROOT):
                problems.append(f"{path}:{number}: \"{condition}\" is no condition known here")
            skips[name] = Skip(why, condition)
    return skips, problems


def main(list_path, tests_path, junit_path):
    skips, problems = listed_skips(list_path)
    with open(tests_path, encoding="utf-8") as lines:
        every_test = {line.strip() for line in lines if line.strip()}
    ran = set()
    skipped_by_itself = set()
    for case in ElementTree.parse(junit_path).getroot().iter("testcase"):
        name = case.get("name")
        output = case.findtext("system-out") or ""
        if case.get("status") in ("run", "fail") and "[  SKIPPED ]" not in output:
            ran.add(name)
        else:
            skipped_by_itself.add(name)

    for name, skip in sorted(skips.items()):
        if name not in every_test:
            problems.append(f"listed, but no such test: {name}")
        elif skip.left_out() and name in ran:
            problems.append(f"listed as unable to run, but it ran: {name}")
    allowed = {name for name, skip in skips.items() if skip.applies()}
    for name in sorted(every_test - allowed - ran):
        how = "skipped itself" if name in skipped_by_itself else "did not run"
        if name in skips:
            problems.append(f"{how}, though that is allowed only {skips[name].condition}: {name}")
        else:
            problems.append(f"{how} and is not listed with a reason: {name}")

    for problem in problems:
        print(f"check-skipped-tests: {problem}")
    print(f"check-skipped-tests: {len(ran)} of {len(every_test)} tests ran; "
          f"{len(every_test) - len(ran)} did not, as listed in {list_path}"
          if not problems else f"check-skipped-tests: {len(ran)} of {len(every_test)} tests ran")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--exclude-regex":
        names = [name for name, skip in listed_skips(sys.argv[2])[0].items() if skip.left_out()]
        print("^(" + "|".join(re.escape(name) for name in sorted(names)) + ")$" if names else "^$")
    elif len(sys.argv) == 4:
        sys.exit(main(*sys.argv[1:]))
    else:
        sys.exit(__doc__)
