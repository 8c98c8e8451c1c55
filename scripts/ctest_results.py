#!/usr/bin/env python3
"""Reads what ctest writes with --output-junit FILE, for scripts/test.

Usage: ctest_results.py counts FILE
         the first line "PASSED FAILED SKIPPED", then the name of each failed test, one a line
       ctest_results.py output FILE STAGE
         the output of each failed test, in full, each under a line that names it and its stage

A skipped test (its skip return code or regular expression) and a disabled
one count as skipped. A test that could not be started (its program missing)
counts as failed, as ctest itself counts it, though the file files it with
the skipped ones.
"""
import sys
import xml.etree.ElementTree as ElementTree

PASSED, FAILED, SKIPPED = "passed", "failed", "skipped"


def outcome(case):
    """(PASSED, FAILED or SKIPPED, why it did not run, or '')."""
    status = case.get("status")
    if status == "run":
        return PASSED, ""
    if status == "disabled":
        return SKIPPED, ""
    if status == "notrun":
        skipped = case.find("skipped")
        why = skipped.get("message", "") if skipped is not None else ""
        # SKIP_RETURN_CODE=77, SKIP_REGULAR_EXPRESSION_MATCHED: the test's own choice.
        return (SKIPPED, "") if why.startswith("SKIP_") else (FAILED, why or "not run")
    return FAILED, ""


def main(argv):
    if len(argv) < 3 or (argv[1], len(argv)) not in (("counts", 3), ("output", 4)):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    cases = ElementTree.parse(argv[2]).getroot().iter("testcase")
    results = [(case.get("name"), *outcome(case), case.findtext("system-out") or "") for case in cases]
    failed = [(name, why, text) for name, kind, why, text in results if kind == FAILED]
    if argv[1] == "counts":
        counts = [sum(1 for _, kind, _, _ in results if kind == wanted) for wanted in (PASSED, FAILED, SKIPPED)]
        print(*counts)
        for name, why, _ in failed:
            print(f"{name} ({why})" if why else name)
        return 0
    stage = argv[3]
    for name, why, text in failed:
        print(f"easel: {name} failed ({stage}){'; ' + why if why else ''}; its output:")
        print(text.rstrip("\n") if text.strip() else "(none)")
        print(f"easel: end of {name}'s output")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
