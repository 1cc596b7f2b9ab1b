# SPDX-License-Identifier: GPL-3.0-or-later
"""The README's run command's build, into a build folder of its own: the
program and both programs it runs, so that V shows a document's text with
nothing else built or installed. A real configure and build; ctest -LE
clean-build leaves it out."""
import os
import shutil
import subprocess
import tempfile
import unittest

import needs
import zam

SOURCE = os.environ.get("ZAMORAX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))


class RunBuild(unittest.TestCase):
    def test_builds_the_program_its_archiver_and_its_converter_and_v_shows_a_text(self):
        needs.tool("cmake")
        root = tempfile.mkdtemp(prefix="zamrun")
        self.addCleanup(shutil.rmtree, root, True)
        build = os.path.join(root, "build")
        r = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "run.sh"), "--build-only", build],
                           env=dict(os.environ, ZAMORAX_JOBS="4"), capture_output=True, text=True, timeout=900)
        self.assertEqual(r.returncode, 0, r.stdout[-3000:] + r.stderr[-3000:])

        program = os.path.join(build, "zamorax")
        tools = os.path.join(build, "libexec", "zamorax")
        # program, arguments, exit status, how its first line begins
        answers = [
            (program, ["--version"], 0, "zamorax "),
            (os.path.join(tools, "lha"), [], 0, "usage: lha <command> "),   # as MS-DOS LHA alone: its help
            (os.path.join(tools, "jstxt"), [], 2, "jstxt: no FILE given\nTry "),
        ]
        # Each finds what it runs beside itself (--version loads the engines'
        # modules), not in the suite's build.
        own = {k: v for k, v in os.environ.items() if k != "ZAMORAX_LIBEXEC"}
        for path, args, code, start in answers:
            with self.subTest(program=os.path.basename(path)):
                self.assertTrue(os.access(path, os.X_OK), path + " is not built")
                a = subprocess.run([path, *args], capture_output=True, text=True, timeout=30, env=own)
                self.assertEqual(a.returncode, code, a.stdout + a.stderr)
                self.assertTrue((a.stdout + a.stderr).startswith(start), a.stdout + a.stderr)

        # V runs the converter the program finds beside itself, not the suite's.
        docs = os.path.join(root, "docs")
        os.mkdir(docs)
        data = bytearray(128)
        data[64:70] = zam.sjis("議事録")
        data += b"\x00\x03" + zam.sjis("出席者は五名でした。") + b"\r\n"
        with open(os.path.join(docs, "MINUTES.JSW"), "wb") as f:
            f.write(bytes(data))
        res = zam.run(["DOWN", "v", "SPACE", "q"], docs, binary_path=program,
                      env={"ZAMORAX_LIBEXEC": None, "PATH": "/usr/bin:/bin"})
        self.assertEqual(res.exit_code, 0, res.stderr + (res.last.dump() if res.last else ""))
        viewed = res.screens[2]
        for text in ("文書ファイルの表示", "出席者は五名でした。"):
            self.assertTrue(text in viewed, viewed.dump())


if __name__ == "__main__":
    unittest.main()
