#!/usr/bin/env python3
"""Checks that every test of a build ran but those a list leaves out, each with its reason.

    check-skipped-tests.py LIST TESTS JUNIT
    check-skipped-tests.py --exclude-regex LIST   (the listed tests, as ctest -E takes them)

LIST holds lines "TEST NAME | WHY" (# starts a comment), TESTS every test's name, one a line (all
that ctest knows), JUNIT ctest's --output-junit report of the run. Fails, saying which, on a
listed test without a reason or that names no test, a listed test that ran anyway, and a test not
listed that did not run: left out, or skipped by the test itself.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree


def listed_skips(path):
    skips = {}
    problems = []
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, why = (part.strip() for part in line.partition("|"))
            if not why:
                problems.append(f"{path}:{number}: {name} is listed without a reason")
            skips[name] = why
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

    for name in sorted(skips):
        if name not in every_test:
            problems.append(f"listed, but no such test: {name}")
        elif name in ran:
            problems.append(f"listed as unable to run, but it ran: {name}")
    for name in sorted(every_test - skips.keys() - ran):
        how = "skipped itself" if name in skipped_by_itself else "did not run"
        problems.append(f"{how} and is not listed with a reason: {name}")

    for problem in problems:
        print(f"check-skipped-tests: {problem}")
    print(f"check-skipped-tests: {len(ran)} of {len(every_test)} tests ran, "
          f"{len(skips)} left out as listed in {list_path}")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--exclude-regex":
        names = listed_skips(sys.argv[2])[0]
        print("^(" + "|".join(re.escape(name) for name in sorted(names)) + ")$" if names else "^$")
    elif len(sys.argv) == 4:
        sys.exit(main(*sys.argv[1:]))
    else:
        sys.exit(__doc__)
