# SPDX-License-Identifier: GPL-3.0-or-later
"""An installed prefix: its layout, its man pages, and the installed binary
in tmux packing and extracting through its own archiver while a decoy lha
stands first on PATH."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import needs
import zam
from installkit import decoy_lha, files_below, install, make_docs
from tmuxterm import start_zamorax

SOURCE = os.environ.get("ZAMORAX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
LAYOUT = ["bin/zamorax", "libexec/zamorax/engine-anthy.so", "libexec/zamorax/engine-kkc.so",
          "libexec/zamorax/jstxt", "libexec/zamorax/lha", "share/doc/zamorax/README.md",
          "share/doc/zamorax/ZAM.CFG", "share/doc/zamorax/copyright", "share/man/man1/zamorax-jstxt.1.gz",
          "share/man/man1/zamorax-lha.1.gz", "share/man/man1/zamorax.1.gz"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def man_text(page):
    r = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                       env={k: v for k, v in dict(os.environ, MANWIDTH="80").items() if k != "MAN_KEEP_FORMATTING"})
    return r


class Layout(unittest.TestCase):
    def test_prefix_and_destdir_hold_the_program_its_archiver_pages_and_docs(self):
        self.assertEqual(files_below(install(self)), LAYOUT)
        self.assertEqual(files_below(install(self, prefix="/opt/zam", destdir="stage")), LAYOUT)

    def test_the_sample_settings_are_the_defaults(self):
        prefix = install(self)
        with tempfile.TemporaryDirectory() as d:
            shutil.copy(os.path.join(prefix, "share/doc/zamorax/ZAM.CFG"), d)
            zam.make_doc(os.path.join(d, "A.JSW"), "題")
            # Read as the start directory's settings: the list shows the page number (FPMODE 0).
            r = zam.run(["q"], cwd=d, drives="A=" + d)
            self.assertEqual(r.exit_code, 0, r.stderr)
            self.assertIn("Page", r.screens[0].row(1))


@needs.for_class(lambda: needs.tool("man"))
class ManPages(unittest.TestCase):
    def setUp(self):
        self.pages = os.path.join(install(self), "share/man/man1")

    def test_pages_format_without_warnings(self):
        for page in ("zamorax.1.gz", "zamorax-lha.1.gz", "zamorax-jstxt.1.gz"):
            with self.subTest(page=page):
                r = man_text(os.path.join(self.pages, page))
                self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_every_environment_variable_the_program_reads_is_described(self):
        names = set()
        for d, _, fs in os.walk(os.path.join(SOURCE, "src")):
            for f in fs:
                with open(os.path.join(d, f), encoding="utf-8", errors="replace") as src:
                    names |= set(re.findall(r'getenv\("([A-Z_]+)"\)', src.read()))
        self.assertIn("ZAMORAX_DRIVES", names)
        text = man_text(os.path.join(self.pages, "zamorax.1.gz")).stdout
        env_section = text[text.index("ENVIRONMENT"):text.index("FILES")]
        self.assertEqual(sorted(n for n in names if n not in env_section), [])

    def test_every_option_of_the_usage_is_described(self):
        usage = subprocess.run([os.path.join(self.pages, "../../../bin/zamorax"), "--help"], capture_output=True,
                               text=True, check=True).stdout
        options = re.findall(r"^  (-[-a-z]+)", usage, re.M)
        self.assertIn("--list", options)
        text = man_text(os.path.join(self.pages, "zamorax.1.gz")).stdout
        section = text[text.index("OPTIONS"):text.index("SCREENS")]
        self.assertEqual([o for o in options if o not in section], [])

    def test_the_archiver_page_names_each_command_and_switch(self):
        text = man_text(os.path.join(self.pages, "zamorax-lha.1.gz")).stdout
        # The commands and switches the archiver's usage lists.
        with open(os.path.join(SOURCE, "tools/lha/main.cpp"), encoding="utf-8") as f:
            usage = f.read()
        commands = re.findall(r'"  ([a-z])  ', usage) + re.findall(r"   ([lvt])  ", usage)
        switches = re.findall(r'"  (-[a-z])  ', usage)
        self.assertGreaterEqual(len(commands), 6)
        self.assertGreaterEqual(len(switches), 4)
        commands_section = text[text.index("COMMANDS"):text.index("SWITCHES")]
        switches_section = text[text.index("SWITCHES"):text.index("EXIT STATUS")]
        for c in commands:
            self.assertRegex(commands_section, rf"\n       {c}\n", c)
        for s in switches:
            self.assertRegex(switches_section, rf"\n       {s}\n", s)


class MissingArchiver(unittest.TestCase):
    def test_a_binary_without_its_tools_folder_says_so_and_never_runs_another_lha(self):
        prefix = install(self)
        shutil.rmtree(os.path.join(prefix, "libexec"))
        decoys, mark = decoy_lha(self)
        with tempfile.TemporaryDirectory() as work:
            make_docs(work, [("A.JSW", "第一章")])
            keys = ["p", "RETURN", "text:NEW", "RETURN", "RETURN", "SPACE", "q"]
            r = zam.run(keys, cwd=work, drives="A=" + work, binary_path=os.path.join(prefix, "bin", "zamorax"),
                        env={"ZAMORAX_LIBEXEC": None, "PATH": decoys + ":" + os.environ["PATH"]})
            self.assertEqual(r.exit_code, 0, r.stderr)
            said = r.screen_with("コマンドを実行できません : lha")
            self.assertIsNotNone(said, "the failed Pack was not told")
            self.assertIn("第一章", said)   # told over the list, which stays
            self.assertFalse(os.path.exists(mark), "the decoy lha ran")
            self.assertFalse(os.path.exists(os.path.join(work, "NEW.LZH")))


@needs.for_class(lambda: needs.tool("tmux"))
class InstalledOnTerminal(unittest.TestCase):
    SETTLE = 0.25

    def press(self, t, *keys):
        for key in keys:
            before = t.capture_escaped()
            t.send_keys(key)
            t.wait_for(lambda rows: t.capture_escaped() != before)
            time.sleep(self.SETTLE)

    def test_pack_and_melt_run_the_bundled_archiver_of_a_moved_prefix_never_the_decoy(self):
        prefix = install(self)
        moved = prefix + "-moved"
        os.rename(prefix, moved)
        decoys, mark = decoy_lha(self)
        work = tempfile.mkdtemp(prefix="zamwork")
        self.addCleanup(shutil.rmtree, work, True)
        make_docs(work, [("A.JSW", "第一章"), ("B.JSW", "第二章")])
        original = read(os.path.join(work, "A.JSW"))
        t = start_zamorax(self, os.path.join(moved, "bin", "zamorax"), work,
                          ZAMORAX_LIBEXEC="", PATH=decoys + ":" + os.environ["PATH"])
        # Rows: A.JSW, B.JSW. Pack both into NEW.LZH.
        self.press(t, "p")
        t.wait_for("圧縮するファイルを指定してください")
        self.press(t, "Space", "Down", "Space", "Enter")
        t.wait_for("【圧縮ファイル名】")
        t.send_text("NEW")
        t.wait_for(lambda rows: "NEW" in rows[12])
        self.press(t, "Enter")
        t.wait_for("指定ファイルを圧縮します")
        t.send_keys("Enter")
        t.wait_for("NEW     .LZH", timeout=20)
        self.assertTrue(os.path.exists(os.path.join(work, "NEW.LZH")))
        # Melt A.JSW back out of it after the file itself is gone.
        os.remove(os.path.join(work, "A.JSW"))
        t.settled()
        self.press(t, "Down", "Down", "Enter")
        t.wait_for("第二章")
        self.press(t, "m")
        t.wait_for("解凍するファイルを指定してください")
        self.press(t, "Enter")
        t.wait_for("指定ファイルを解凍します")
        t.send_keys("Enter")
        t.wait_for(lambda rows: "Melt" in rows[24] and "第一章" in "\n".join(rows), timeout=20)
        self.assertEqual(read(os.path.join(work, "A.JSW")), original)
        self.assertFalse(os.path.exists(mark), "the decoy lha ran")
        t.settled()
        self.press(t, "Escape")
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
