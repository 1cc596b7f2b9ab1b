# SPDX-License-Identifier: GPL-3.0-or-later
"""An installed copy of the build tree (cmake --install into a temporary
prefix) and a decoy lha that records that it ran."""
import os
import subprocess
import tempfile

import zam

BUILD = os.environ.get("ZAMORAX_BUILD") or os.path.join(
    os.environ.get("ZAMORAX_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..")), "build")


def install(test, prefix="/usr", destdir=None):
    """Installs the build tree; returns the folder the prefix landed in."""
    root = tempfile.mkdtemp(prefix="zaminst")
    test.addCleanup(subprocess.run, ["rm", "-rf", root])
    env = dict(os.environ)
    if destdir is None:
        target = os.path.join(root, "prefix")
        args = ["--prefix", target]
    else:
        env["DESTDIR"] = os.path.join(root, destdir)
        target = env["DESTDIR"] + prefix
        args = ["--prefix", prefix]
    subprocess.run(["cmake", "--install", BUILD, *args], check=True, capture_output=True, env=env)
    return target


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)


def decoy_lha(test):
    """A folder holding an "lha" that leaves a mark when run; (folder, mark)."""
    folder = tempfile.mkdtemp(prefix="zamdecoy")
    test.addCleanup(subprocess.run, ["rm", "-rf", folder])
    mark = os.path.join(folder, "decoy-ran")
    with open(os.path.join(folder, "lha"), "w") as f:
        f.write(f"#!/bin/sh\necho \"$@\" >> {mark}\nexit 0\n")
    os.chmod(os.path.join(folder, "lha"), 0o755)
    return folder, mark


def make_docs(folder, docs):
    for name, title in docs:
        zam.make_doc(os.path.join(folder, name), title, size=3000, fill=b"\x20")
