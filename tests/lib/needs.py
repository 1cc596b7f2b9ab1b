# SPDX-License-Identifier: GPL-3.0-or-later
"""What a test needs from the machine it runs on: a program on PATH, or a file
that scripts/setup.sh installs or ../shared/fixtures provides.

A missing one skips the test on a developer's machine. Under CI (CI=true)
the setup has installed everything, so a missing one fails the test: a run
cannot pass by skipping what it was meant to check. tests/lib/needs.h holds
the same rule for the GoogleTest programs."""
import os
import shutil
import unittest


def under_ci():
    return os.environ.get("CI", "").strip().lower() in ("true", "1", "yes")


def missing(why):
    """Ends the running test: a failure under CI, else a skip."""
    if under_ci():
        raise AssertionError(why + " (CI=true: the setup provides it, so its absence fails the run)")
    raise unittest.SkipTest(why)


def tool(name):
    """The path of program name on PATH."""
    path = shutil.which(name)
    if not path:
        missing(f"{name} is not installed")
    return path


def executable(path, what):
    """path, a program the build makes (e.g. the bundled archiver)."""
    if not os.access(path, os.X_OK):
        missing(f"{what} is not built: {path}")
    return path


def shared_dir():
    source = os.environ.get("ZAMORAX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
    return os.environ.get("ZAMORAX_SHARED") or os.path.join(source, "..", "shared")


def fixture(*parts):
    """The path of a file or folder below the shared fixtures (fixtures/...)."""
    path = os.path.join(shared_dir(), "fixtures", *parts)
    if not os.path.exists(path):
        missing(f"the shared fixture {os.path.join('fixtures', *parts)} is not present at {path}")
    return path


def for_class(check):
    """A class decorator: check() runs once before the class's tests and its
    own setUpClass; what it finds missing skips (or, under CI, fails) them all."""
    def decorate(cls):
        set_up_class = cls.setUpClass.__func__

        def setUpClass(klass):
            check()
            set_up_class(klass)
        setUpClass.__wrapped__ = set_up_class
        cls.setUpClass = classmethod(setUpClass)
        return cls
    return decorate


TEST_USER = "zamorax-test"


def test_user():
    """(uid, gid) of the unprivileged user that scripts/setup.sh makes, for
    what refuses to run as root (Mozc's server)."""
    import pwd
    try:
        entry = pwd.getpwnam(TEST_USER)
    except KeyError:
        missing(f"the user {TEST_USER} is missing (scripts/setup.sh makes it)")
    return entry.pw_uid, entry.pw_gid
