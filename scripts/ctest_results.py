#!/usr/bin/env python3
"""Reads what ctest writes with --output-junit FILE, for scripts/test.

Usage: ctest_results.py counts FILE [LOG]
         the first line "PASSED FAILED SKIPPED", then each failed test, one a
         line: its name and ctest's verdict
       ctest_results.py output FILE STAGE [LOG]
         the output of each failed test, in full, each under a line that names
         it, its stage and ctest's verdict

A skipped test (its skip return code or regular expression) and a disabled
one count as skipped. A test that could not be started (its program missing)
counts as failed, as ctest itself counts it, though the file files it with
the skipped ones.

ctest's verdict on a test that failed (SEGFAULT, Subprocess aborted,
Timeout, Failed) is in its own output, LOG, in the list that closes it: the
JUnit file's failure message is empty for all of them, and a test that
crashed after its last check may have printed that it passed. A test that
never ran is said by the JUnit file's reason instead (Unable to find
executable).
"""
import re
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


# "\t  12 - gl.Some.Test (SEGFAULT)", maybe followed by the test's labels.
VERDICT_LINE = re.compile(r"^\s*\d+ - (?P<name>.+?) \((?P<verdict>[^()]+)\)(?:\s+\S.*)?$")


def verdicts(log):
    """{test name: ctest's verdict} from the list of failed tests that closes ctest's output."""
    found = {}
    try:
        with open(log, errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return found
    listing = False
    for line in lines:
        if line.startswith("The following tests FAILED:"):
            listing, found = True, {}  # the last list is the run's
            continue
        match = VERDICT_LINE.match(line) if listing else None
        if match:
            found[match["name"]] = match["verdict"]
        else:
            listing = False
    return found


def main(argv):
    if len(argv) < 3 or (argv[1], len(argv)) not in (("counts", 3), ("counts", 4), ("output", 4), ("output", 5)):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    log_at = 3 if argv[1] == "counts" else 4
    said = verdicts(argv[log_at]) if len(argv) > log_at else {}
    results = []
    for case in ElementTree.parse(argv[2]).getroot().iter("testcase"):
        name, (kind, why) = case.get("name"), outcome(case)
        if kind == FAILED and not why:
            failure = case.find("failure")
            why = said.get(name) or (failure.get("message", "") if failure is not None else "")
        results.append((name, kind, why, case.findtext("system-out") or ""))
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
