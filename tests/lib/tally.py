# SPDX-License-Identifier: GPL-3.0-or-later
"""Counts what the test runners reported, for scripts/test.sh.

  tally.py [--ctest NAME JUNIT LOG]... [--fuzz LOG TARGET...]

--ctest: the JUnit file of one ctest run (ctest --output-junit) and what
  ctest printed (its standard output). A GoogleTest entry is one test; a
  Python entry counts what its runner printed last ("unittest: P passed,
  F failed, S skipped", tests/lib/pyunit.py), or one test of the entry's
  status when that line is missing. A JUnit file that is missing, unreadable
  or lists no test counts as one failure, and so does a missing output.
  The JUnit file holds only an entry's last try (ctest --repeat
  until-pass:N): the output shows the tries before it, and an entry that
  failed one of them is named "passed after a retry" when its last passed
  ("skipped after a retry" when it skipped). Under CI=true such an entry
  counts as failed.
--fuzz: the output of fuzz/run.sh and the targets it was to run: a target
  passes when its run started ("fuzz: NAME for ...") and was not reported
  failed ("fuzz: NAME FAILED"); one that never started failed.

Prints one line per run, then "all: N passed, N failed, N skipped"; exits 1
when anything failed."""
import re
import sys
import xml.etree.ElementTree as ET

import needs

UNITTEST = re.compile(r"^unittest: (\d+) passed, (\d+) failed, (\d+) skipped$", re.M)
SKIPPED_BY_CTEST = ("SKIP_RETURN_CODE", "SKIP_REGULAR_EXPRESSION")
# The line ctest prints as a try of an entry ends, e.g.
#   "12/340 Test  #12: name ........***Failed    0.51 sec" (a retry has no
# "12/340"); the dots fill the name out to the longest one's width.
TRY = re.compile(r"^\s*(?:\d+/\d+ +)?Test +#\d+: (.+?) \.{3,} *(\S.*)$", re.M)


def failed_tries(log):
    """The names of the entries that the ctest output shows failing a try."""
    names = set()
    for name, status in TRY.findall(log):
        if not status.startswith("Passed") and "Skipped" not in status and "Disabled" not in status:
            names.add(name)
    return names


def ctest_counts(junit, log):
    """(passed, failed, skipped, notes) of one ctest run."""
    try:
        cases = list(ET.parse(junit).getroot().iter("testcase"))
    except (OSError, ET.ParseError) as e:
        return 0, 1, 0, [f"no results from ctest ({e})"]
    if not cases:
        return 0, 1, 0, ["ctest ran no test"]
    passed = failed = skipped = 0
    notes = []
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            retried = failed_tries(f.read())
    except OSError as e:
        retried = set()
        failed += 1
        notes.append(f"no output from ctest, so no retries seen ({e})")
    strict = needs.under_ci()
    for case in cases:
        name = case.get("name") or "?"
        out = case.findtext("system-out") or ""
        said = UNITTEST.findall(out)
        status = case.get("status")
        skip = case.find("skipped")
        if status == "run":
            outcome = [1, 0, 0]
        elif status == "disabled" or (skip is not None and skip.get("message", "").startswith(SKIPPED_BY_CTEST)):
            outcome = [0, 0, 1]
        else:
            outcome = [0, 1, 0]
        # The last try passed or skipped and an earlier one failed.
        retry = name in retried and not outcome[1]
        # An entry that ctest saw fail (time-out, crash at exit), or one that
        # needed a retry under CI, is never counted as passed or skipped,
        # whatever its runner printed.
        must_fail = outcome[1] or (retry and strict)
        if said:
            outcome = list(map(int, said[-1]))
        if must_fail and not outcome[1]:
            outcome[1] = 1
            if outcome[0]:
                outcome[0] -= 1
            elif outcome[2]:
                outcome[2] -= 1
        passed, failed, skipped = passed + outcome[0], failed + outcome[1], skipped + outcome[2]
        again = ("passed" if status == "run" else "skipped") + " after a retry"
        if retry and strict:
            notes.append(f"failed: {name} ({again}, which CI=true does not accept)")
        elif retry:
            notes.append(f"{again}: {name}")
        elif outcome[1]:
            notes.append("failed: " + name)
    return passed, failed, skipped, notes


def fuzz_counts(log, targets):
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError as e:
        return 0, len(targets) or 1, 0, [f"no fuzz output ({e})"]
    passed = failed = 0
    notes = []
    for t in targets:
        started = re.search(rf"^fuzz: {re.escape(t)} for ", text, re.M)
        broke = re.search(rf"^fuzz: {re.escape(t)} FAILED", text, re.M)
        if started and not broke:
            passed += 1
        else:
            failed += 1
            notes.append(f"failed: {t}" + ("" if started else " (never started)"))
    return passed, failed, 0, notes


def main(argv):
    runs = []
    i = 0
    while i < len(argv):
        if argv[i] == "--ctest" and i + 3 < len(argv):
            runs.append((argv[i + 1], ctest_counts(argv[i + 2], argv[i + 3])))
            i += 4
        elif argv[i] == "--fuzz" and i + 1 < len(argv):
            targets = []
            j = i + 2
            while j < len(argv) and not argv[j].startswith("--"):
                targets.append(argv[j])
                j += 1
            runs.append(("fuzz", fuzz_counts(argv[i + 1], targets)))
            i = j
        else:
            print(__doc__, file=sys.stderr)
            return 2
    total = [0, 0, 0]
    for name, (p, f, s, notes) in runs:
        for n in notes:
            print(f"{name}: {n}")
        print(f"{name}: {p} passed, {f} failed, {s} skipped")
        total = [total[0] + p, total[1] + f, total[2] + s]
    print(f"all: {total[0]} passed, {total[1]} failed, {total[2]} skipped")
    return 1 if total[1] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
