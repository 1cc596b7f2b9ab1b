# SPDX-License-Identifier: GPL-3.0-or-later
"""The Python tests as ctest sees them: one ctest entry per test case.

  pyunit.py list ROOT FILE...   one line per test case of each file,
                                "ENTRY|FOLDER|MODULE|CLASS.METHOD" (ENTRY is
                                the file's path below ROOT with dots, then the
                                case). A class with a setUpClass of its own
                                is one entry "...|CLASS", so its shared set-up
                                runs once; a module with setUpModule, or one
                                that cannot be imported, is one entry with an
                                empty case (the whole file, which then shows
                                the import error).
  pyunit.py run FOLDER MODULE [CLASS.METHOD]
                                runs that case (or the whole module) and ends
                                with "unittest: P passed, F failed, S skipped";
                                exit 0 when something passed and nothing
                                failed, SkipCode when every case was skipped,
                                1 otherwise.
"""
import importlib
import inspect
import os
import sys
import unittest

SKIP_CODE = 77   # ctest's SKIP_RETURN_CODE for these entries


def cases(suite):
    for t in suite:
        if isinstance(t, unittest.TestSuite):
            yield from cases(t)
        else:
            yield t


def load(folder, module):
    # As "unittest discover -s FOLDER -t FOLDER" does: the test's own folder
    # first on the path, so helpers beside it are imported.
    sys.path.insert(0, folder)
    return importlib.import_module(module)


def shares_set_up(cls):
    """True when the class's tests share a set-up of its own (setUpClass)."""
    own = inspect.unwrap(cls.setUpClass.__func__)
    return own is not unittest.TestCase.setUpClass.__func__


def entries(mod):
    """The cases of a module as runnable names: CLASS.METHOD, or CLASS for a
    class with a shared set-up; [""] for a module with one."""
    if hasattr(mod, "setUpModule"):
        return [""]
    found = set()
    for t in cases(unittest.defaultTestLoader.loadTestsFromModule(mod)):
        cls = type(t)
        name = cls.__qualname__ if shares_set_up(cls) else f"{cls.__qualname__}.{t._testMethodName}"
        found.add(name)
    return sorted(found)


def list_cases(root, files):
    for path in files:
        folder, name = os.path.split(os.path.abspath(path))
        module = name[:-3]
        entry = os.path.relpath(path, root)[:-3].replace(os.sep, ".")
        try:
            found = [c for c in entries(load(folder, module)) if c]
        except Exception as e:    # reported when the entry runs
            print(f"pyunit: {path}: {type(e).__name__}: {e}", file=sys.stderr)
            found = []
        finally:
            sys.path.remove(folder)
            sys.modules.pop(module, None)
        if not found:
            print(f"{entry}|{folder}|{module}|")
        for case in found:
            print(f"{entry}.{case}|{folder}|{module}|{case}")


def run_case(folder, module, case):
    loader = unittest.defaultTestLoader
    try:
        mod = load(folder, module)
        suite = loader.loadTestsFromName(case, mod) if case else loader.loadTestsFromModule(mod)
    except Exception as e:
        print(f"pyunit: cannot load {module} {case}: {type(e).__name__}: {e}", file=sys.stderr)
        print("unittest: 0 passed, 1 failed, 0 skipped")
        return 1
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    # A case with failing or skipped subtests is one failed or skipped case.
    whole = lambda tests: {getattr(t, "test_case", t).id() for t in tests}
    failed_ids = whole([t for t, _ in result.failures + result.errors] + result.unexpectedSuccesses)
    skipped_ids = whole(t for t, _ in result.skipped) - failed_ids
    failed, skipped = len(failed_ids), len(skipped_ids)
    passed = max(0, result.testsRun - failed - skipped)
    if result.testsRun == 0:
        # A class or module set-up that failed or skipped stopped them all.
        if failed:
            failed = suite.countTestCases() or 1
        elif skipped:
            skipped = suite.countTestCases() or 1
        else:
            print(f"pyunit: {module} {case}: no test ran", file=sys.stderr)
            failed = 1
    print(f"unittest: {passed} passed, {failed} failed, {skipped} skipped")
    if failed:
        return 1
    return 0 if passed else SKIP_CODE


def main(argv):
    if len(argv) >= 2 and argv[0] == "list":
        list_cases(argv[1], argv[2:])
        return 0
    if len(argv) in (3, 4) and argv[0] == "run":
        return run_case(argv[1], argv[2], argv[3] if len(argv) == 4 else "")
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
