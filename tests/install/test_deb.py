# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package: built with cpack from the build tree, its control
data, and the package unpacked into a scratch root (the machine's own
packages untouched) running --version and a scripted Pack."""
import os
import shutil
import subprocess
import tempfile
import unittest

import needs
import zam
from installkit import BUILD, decoy_lha, make_docs

# Packages a user's machine must never be made to install for this tool.
FORBIDDEN = ("java", "jre", "jdk", "jlha", "tmux", "gtest", "googletest", "benchmark", "lhasa ", "python")


def control_field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True, check=True).stdout.strip()


@needs.for_class(lambda: (needs.tool("cpack"), needs.tool("dpkg-shlibdeps")))
class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="zamdeb")
        r = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                            "-B", cls.out], capture_output=True, text=True)
        if r.returncode != 0:
            raise AssertionError(r.stdout + r.stderr)
        debs = [f for f in os.listdir(cls.out) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.out, debs[0])
        cls.root = os.path.join(cls.out, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, True)

    def test_depends_names_the_linked_libraries_and_nothing_of_the_tests(self):
        self.assertEqual(control_field(self.deb, "Package"), "zamorax")
        depends = control_field(self.deb, "Depends")
        # (libkkc2 and libanthy1 from the engines' modules, which the program loads; libsqlite3-0,
        # which it opens by name, named by the package itself)
        for lib in ("libc6", "libtinfo6", "liblhasa0", "libstdc++6", "libanthy1", "libkkc2", "libsqlite3-0"):
            self.assertIn(lib, depends)
        for name in FORBIDDEN:
            self.assertNotIn(name, depends + " ")
        self.assertNotIn("liburing", depends)  # documents are read one call at a time
        contents = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True).stdout
        self.assertIn("./usr/bin/zamorax", contents)
        self.assertIn("./usr/libexec/zamorax/lha", contents)
        self.assertIn("./usr/libexec/zamorax/jstxt", contents)
        self.assertIn("./usr/libexec/zamorax/engine-kkc.so", contents)
        self.assertIn("./usr/libexec/zamorax/engine-anthy.so", contents)
        self.assertNotIn("./usr/bin/lha", contents)

    def test_the_unpacked_binary_tells_its_version_and_loads_its_engines(self):
        env = {k: v for k, v in os.environ.items() if k != "ZAMORAX_LIBEXEC"}
        r = subprocess.run([os.path.join(self.root, "usr/bin/zamorax"), "--version"], capture_output=True, text=True,
                           env=env)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertRegex(r.stdout.splitlines()[-1], r"^Conversion engines: (mozc )?kkc anthy$")
        upstream = control_field(self.deb, "Version").rsplit("-", 1)[0]
        self.assertEqual(r.stdout.splitlines()[0], f"zamorax {upstream}")
        self.assertIn("GPL-3.0-or-later", r.stdout)

    def test_lintian_finds_no_error_or_warning_and_the_copyright_is_machine_readable(self):
        needs.tool("lintian")
        r = subprocess.run(["lintian", "--fail-on", "error,warning", self.deb], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotRegex(r.stdout, r"(?m)^[EW]: ")
        doc = os.path.join(self.root, "usr/share/doc/zamorax")
        with open(os.path.join(doc, "copyright")) as f:
            copyright = f.read()
        self.assertTrue(copyright.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"), copyright[:80])
        self.assertIn("License: GPL-3.0+", copyright)
        changelog = subprocess.run(["gzip", "-dc", os.path.join(doc, "changelog.Debian.gz")],
                                   capture_output=True, text=True, check=True).stdout
        self.assertTrue(changelog.startswith(f"zamorax ({control_field(self.deb, 'Version')}) "), changelog[:60])
        maintainer = control_field(self.deb, "Maintainer")
        self.assertNotIn("localhost", maintainer)
        self.assertIn(f"-- {maintainer}  ", changelog)

    def test_a_scripted_pack_runs_the_packaged_archiver(self):
        decoys, mark = decoy_lha(self)
        work = tempfile.mkdtemp(prefix="zamwork")
        self.addCleanup(shutil.rmtree, work, True)
        make_docs(work, [("A.JSW", "第一章"), ("B.JSW", "第二章")])
        keys = ["p", "SPACE", "DOWN", "SPACE", "RETURN", "text:NEW", "RETURN", "RETURN", "q"]
        r = zam.run(keys, cwd=work, drives="A=" + work, binary_path=os.path.join(self.root, "usr/bin/zamorax"),
                    env={"ZAMORAX_LIBEXEC": None, "PATH": decoys + ":" + os.environ["PATH"]})
        self.assertEqual(r.exit_code, 0, r.stderr)
        self.assertFalse(os.path.exists(mark), "the decoy lha ran")
        self.assertIsNotNone(r.screen_with("NEW     .LZH"), "the list never showed NEW.LZH")
        listing = subprocess.run([os.path.join(self.root, "usr/libexec/zamorax/lha"), "l", "NEW.LZH"], cwd=work,
                                 capture_output=True, text=True, check=True).stdout
        self.assertIn("A.JSW", listing)
        self.assertIn("B.JSW", listing)


if __name__ == "__main__":
    unittest.main()
