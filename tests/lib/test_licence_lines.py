# SPDX-License-Identifier: GPL-3.0-or-later
"""Every source file of the tree says its licence in one line near its top,
the same licence as LICENSE and the package's copyright file."""
import os
import subprocess
import unittest

SOURCE = os.environ.get("ZAMORAX_SOURCE") or os.path.join(os.path.dirname(__file__), "..", "..")
LINE = "SPDX-License-Identifier: GPL-3.0-or-later"
SOURCE_ENDINGS = (".cpp", ".h", ".c", ".java", ".py", ".sh", ".cmake")


def source_files():
    listed = subprocess.run(["git", "-C", SOURCE, "ls-files"], capture_output=True, text=True)
    if listed.returncode != 0:  # not a checkout (an unpacked source tree): every file below it
        return sorted(os.path.relpath(os.path.join(d, f), SOURCE)
                      for d, _, files in os.walk(SOURCE) for f in files)
    return listed.stdout.split()


def is_source(path):
    name = os.path.basename(path)
    return (path.endswith(SOURCE_ENDINGS) or name == "CMakeLists.txt" or path == ".ci/run") \
        and not path.startswith(("build", "tests/golden/"))


class LicenceLines(unittest.TestCase):
    def test_every_source_file_names_its_licence(self):
        missing = []
        for path in filter(is_source, source_files()):
            with open(os.path.join(SOURCE, path), encoding="utf-8", errors="replace") as f:
                head = [f.readline() for _ in range(2)]
            if not any(LINE in line for line in head):
                missing.append(path)
        self.assertEqual(missing, [], "files without the licence line in their first two lines")

    def test_the_licence_is_the_one_the_package_states(self):
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            self.assertIn("GNU GENERAL PUBLIC LICENSE\n                       Version 3", f.read())
        with open(os.path.join(SOURCE, "doc", "copyright")) as f:
            self.assertIn("License: GPL-3.0+", f.read())


if __name__ == "__main__":
    unittest.main()
