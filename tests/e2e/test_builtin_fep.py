# SPDX-License-Identifier: GPL-3.0-or-later
"""The built-in converter on a real terminal with no desktop input method
(DISPLAY unset): a title typed as romaji, converted, a candidate chosen from
what the screen shows, written as Shift-JIS; the same with the terminal
resized during the conversion; a reading edited at a caret moved by the
arrows; ESC twice leaves the title as it was; each engine (Mozc run as the
unprivileged test user when the tests run as root) and the one that takes
over when a forced one does not answer or its module is missing."""
import os
import re
import shutil
import tempfile
import unittest

import needs
import zam
from tmuxterm import start_zamorax

BINARY = zam.binary()
LIBEXEC = os.environ.get("ZAMORAX_LIBEXEC") or os.path.join(os.path.dirname(BINARY), "libexec", "zamorax")
MARK = "あ"


def make_folders(test):
    """A folder for the documents and a home of the test's own."""
    test.root = tempfile.mkdtemp(prefix="zamfepe2e")
    test.addCleanup(shutil.rmtree, test.root, True)
    test.docs = os.path.join(test.root, "docs")
    test.home = os.path.join(test.root, "home")
    os.makedirs(test.docs)
    os.makedirs(test.home)


def written(test, t, title):
    """RETURN ends the edit, the change is confirmed, the program ends: the
    document's title field holds title and zero bytes after it."""
    t.send_keys("Enter")
    t.wait_for("変更してもよろしいですか？")
    t.send_keys("Enter")
    t.wait_for(lambda rows: "【編集タイトル】" not in "\n".join(rows))
    t.send_keys("q")
    test.assertEqual(t.wait_exit(), 0)
    data = title.encode("cp932")
    with open(test.doc, "rb") as f:
        test.assertEqual(f.read()[64:124], data + b"\0" * (60 - len(data)))


@needs.for_class(lambda: needs.tool("tmux"))
class BuiltinConverter(unittest.TestCase):

    def setUp(self):
        make_folders(self)
        for i in range(1, 16):
            zam.make_doc(os.path.join(self.docs, f"GIJI{i:02}.JSW"), f"第{i}回　定例会議")

    def launch(self, **env):
        # No driver forced and no graphical session: the converter is chosen
        # (on Anthy, whose conversions these cases hold).
        return start_zamorax(self, BINARY, self.docs, ZAMORAX_FEP="", DISPLAY="",
                             WAYLAND_DISPLAY="", SSH_CONNECTION="", SSH_TTY="", HOME=self.home,
                             ZAMORAX_FEP_ENGINE="anthy", **env)

    def start(self, title=""):
        self.doc = zam.make_doc(os.path.join(self.docs, "A.JSW"), title)
        with open(self.doc, "rb") as f:
            self.original = f.read()
        t = self.launch()
        t.send_keys("Enter")  # A.JSW is the first document
        t.wait_for("【編集タイトル】")
        return t

    def bottom(self, t, rows=None):
        """The 80 x 25 screen's bottom row, where the input method draws."""
        rows = rows or t.capture()
        return rows[min(t.height, 25) - 1]

    def convert_kaigiroku(self, t):
        """Ctrl+Space off and on again, kaigiroku typed and converted, the
        window opened; returns the window's number of 会議録."""
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK))
        t.send_keys("C-Space")  # off: the mark goes, the labels stay
        t.wait_for(lambda rows: not self.bottom(t, rows).startswith(MARK) and "Copy" in rows[24])
        t.send_keys("C-Space")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK))
        t.send_text("kaigiroku")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " かいぎろく"))
        t.send_keys("Space")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " 会議録"))
        t.send_keys("Space")
        t.send_keys("Space")
        rows = t.wait_for(lambda rows: any(re.search(r"[1-9] 会議録", r) for r in rows[:-1]))
        line = next(r for r in rows[:-1] if re.search(r"[1-9] 会議録", r))
        return re.search(r"([1-9]) 会議録", line).group(1)

    def choose(self, t, number):
        t.send_keys(number)
        return t.wait_for(lambda rows: not any(re.search(r"[1-9] 会議録", r) for r in rows[:-1]))

    def finish(self, t, text="会議録"):
        t.send_keys("Enter")  # commits the conversion into the field
        rows = t.wait_for(lambda rows: "│ " + text in "\n".join(rows))
        self.assertEqual(self.bottom(t, rows).rstrip()[:1], MARK)
        t.send_keys("Enter")  # ends the edit
        t.wait_for("変更してもよろしいですか？")
        t.send_keys("Enter")
        t.wait_for(lambda rows: text in "\n".join(rows) and "【編集タイトル】" not in "\n".join(rows))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        with open(self.doc, "rb") as f:
            data = f.read()
        title = text.encode("cp932")
        self.assertEqual(data[64:124], title + b"\0" * (60 - len(title)))
        self.assertEqual(data[:64] + data[124:], self.original[:64] + self.original[124:])
        # What the engine learnt stays in its folder of the home.
        self.assertEqual(os.listdir(self.home), [".anthy"])

    def test_a_title_typed_in_romaji_and_converted(self):
        t = self.start()
        list_rows = t.capture()
        number = self.convert_kaigiroku(t)
        covered = t.capture()
        self.assertNotEqual(covered[14:24], list_rows[14:24])  # the window stands over the list
        rows = self.choose(t, number)
        # The list under the window is back exactly: it was never written.
        self.assertEqual(rows[12:24], list_rows[12:24])
        self.finish(t)

    def test_on_a_taller_window_the_line_is_its_last_row(self):
        # The screen has the window's rows from the start: the line and the
        # caret stand on its last row, the list's rows above it are the list's.
        self.doc = zam.make_doc(os.path.join(self.docs, "A.JSW"), "")
        t = self.launch(height=40)
        before = t.capture()
        t.send_keys("Enter")
        t.wait_for("【編集タイトル】")
        t.send_text("kaigi")
        rows = t.wait_for(lambda rows: rows[39].startswith(MARK + " かいぎ"))
        self.assertEqual(rows[24], before[24])
        self.assertEqual(t.cursor()[1], 39)
        # Made smaller meanwhile: the line stands on the last row there is.
        t._tmux("resize-window", "-x", "80", "-y", "25")
        t.height = 25
        t.wait_for(lambda rows: rows[24].startswith(MARK + " かいぎ"))
        self.assertEqual(t.cursor()[1], 24)
        t.send_keys("Escape")
        t.send_keys("Escape")
        t.wait_for(lambda rows: "【編集タイトル】" not in "\n".join(rows))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_the_terminal_resized_during_the_conversion(self):
        t = self.start()
        self.convert_kaigiroku(t)
        # The line and the window stay on the screen's bottom row and above
        # it: the terminal's last row at 80 x 24 (a row of the planes left
        # out), row 24 at 100 x 30, with the terminal's rows under it blank.
        for width, height, bottom in ((80, 24, 23), (100, 30, 24)):
            t._tmux("resize-window", "-x", str(width), "-y", str(height))
            t.width, t.height = width, height
            rows = t.wait_for(lambda rows: rows[bottom].startswith(MARK + " ") and
                              any(re.search(r"[1-9] 会議録", r) for r in rows[bottom - 10:bottom]))
            self.assertEqual([r.strip() for r in rows[bottom + 1:]], [""] * (height - bottom - 1))
            self.assertEqual(t.cursor()[1], bottom)
        line = next(r for r in rows[:24] if re.search(r"[1-9] 会議録", r))
        self.choose(t, re.search(r"([1-9]) 会議録", line).group(1))
        self.finish(t)

    def test_arrows_move_the_caret_in_the_reading(self):
        t = self.start()
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK))
        t.send_text("kaigi")
        t.wait_for(lambda rows: self.bottom(t, rows).rstrip() == MARK + " かいぎ")
        t.send_keys("Left", "Left")
        t.wait_for(lambda rows: t.cursor()[:2] == (5, t.height - 1))   # after か
        t.send_text("ro")
        rows = t.wait_for(lambda rows: self.bottom(t, rows).rstrip() == MARK + " かろいぎ")
        self.assertEqual(t.cursor()[:2], (7, t.height - 1))
        t.send_keys("Right")
        t.wait_for(lambda rows: t.cursor()[:2] == (9, t.height - 1))
        self.finish(t, "かろいぎ")

    def test_a_character_shift_jis_cannot_hold_is_named_and_the_reading_kept(self):
        t = self.start()
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK))
        t.send_text("kaigi")
        t.wait_for(lambda rows: self.bottom(t, rows).rstrip() == MARK + " かいぎ")
        x = t.cursor()[:2]
        t.send_text("😀")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " かいぎ") and
                   self.bottom(t, rows).rstrip().endswith("シフトJISにない文字は入力出来ません : U+1F600"))
        self.assertEqual(t.cursor()[:2], x)
        t.send_text("ro")   # the next key: the note goes, the reading goes on
        t.wait_for(lambda rows: self.bottom(t, rows).rstrip() == MARK + " かいぎろ")
        t.send_keys("Enter")
        t.wait_for(lambda rows: "│ かいぎろ" in "\n".join(rows))
        self.written(t, "かいぎろ")

    def converted(self, title, romaji, word):
        """The edit of a document titled title, romaji typed and converted to word."""
        t = self.start(title)
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK))
        t.send_text(romaji)
        t.send_keys("Space")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " " + word))
        return t

    def written(self, t, title):
        written(self, t, title)

    def test_a_search_query_typed_in_romaji_beside_the_mark(self):
        # The query's prompt leaves the mark its cells; the reading and the
        # conversion take the bottom row while they last, as over the labels.
        t = self.launch(ZAMORAX_INDEX=os.path.join(self.root, "index.db"))
        t.send_keys("/")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " 題名の検索："))
        t.send_text("teirei")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " ていれい"))
        t.send_keys("Space")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " 定例"))
        t.send_keys("Enter")  # commits the conversion into the query
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " 題名の検索： 定例"))
        t.send_keys("Enter")
        t.wait_for(lambda rows: "検索 : 定例  （15件）" in rows[1])
        t.send_keys("Escape")
        t.wait_for(lambda rows: self.bottom(t, rows).rstrip().endswith("Help"))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_escape_twice_leaves_the_title_as_it_was(self):
        t = self.converted("題名", "kaigiroku", "会議録")
        t.send_keys("Escape")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " かいぎろく"))
        t.send_keys("Escape")
        rows = t.wait_for(lambda rows: self.bottom(t, rows).rstrip().endswith("Help"))
        self.assertIn("│ 題名 ", "\n".join(rows))
        t.send_keys("Enter")  # no change: no question, nothing written
        t.wait_for(lambda rows: "【編集タイトル】" not in "\n".join(rows))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        with open(self.doc, "rb") as f:
            self.assertEqual(f.read(), self.original)

    def test_escape_keys_arriving_together_are_each_an_escape(self):
        t = self.converted("題名", "kaigiroku", "会議録")
        # Two ESCs in one write: back to the reading, then the reading
        # dropped; the edit goes on with the title as it was.
        t._tmux("send-keys", "Escape", "Escape")
        rows = t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + "   Copy"))
        self.assertIn("【編集タイトル】", "\n".join(rows))
        self.assertIn("│ 題名 ", "\n".join(rows))
        # ESC and a letter in one write: back to the reading, and the letter
        # typed on it (not a commit of the conversion).
        t.send_text("nihongo")
        t.send_keys("Space")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " 日本語"))
        t._tmux("send-keys", "Escape", "k", "a")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " にほんごか"))
        t.send_keys("Enter")
        t.wait_for(lambda rows: "│ にほんごか題名" in "\n".join(rows))
        self.written(t, "にほんごか題名")

    def test_typing_as_the_common_input_methods_take_it(self):
        t = self.start()
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK))
        # Brackets stay as typed through the conversion.
        t.send_text("[kaigi]")
        t.send_keys("Space")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " 「会議」"))
        t.send_keys("Enter")
        # Shift and a letter: letters as typed.
        t.send_text("Tokyo")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " Tokyo"))
        t.send_keys("Enter")
        # F10 pressed again: upper case.
        t.send_text("kaigi")
        t.send_keys("F10", "F10")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + " KAIGI"))
        t.send_keys("Enter")
        t.wait_for(lambda rows: "│ 「会議」TokyoKAIGI" in "\n".join(rows))
        # 18 of the field's 60 bytes are used: 25 kana say that they do
        # not fit before they are committed.
        t.send_text("aiueo" * 5)
        t.wait_for(lambda rows: self.bottom(t, rows).rstrip().endswith("入りきりません：あと42バイト"))
        t.send_keys("Escape")
        t.wait_for(lambda rows: self.bottom(t, rows).startswith(MARK + "   Copy"))
        self.written(t, "「会議」TokyoKAIGI")


@needs.for_class(lambda: needs.tool("tmux"))
class EachEngine(unittest.TestCase):

    def setUp(self):
        make_folders(self)
        self.doc = zam.make_doc(os.path.join(self.docs, "A.JSW"), "")

    def start(self, engine, prefix=(), **env):
        self.addCleanup(zam.stop_mozc_servers, self.home)
        t = start_zamorax(self, BINARY, self.docs, prefix=prefix, ZAMORAX_FEP="builtin",
                          ZAMORAX_FEP_ENGINE=engine, HOME=self.home, **env)
        t.send_keys("Enter")
        t.wait_for("【編集タイトル】")
        return t

    def convert_and_write(self, t, folder):
        """teireikaigi converted, the first candidate found again in the
        window, the title written; the engine's folder alone in the home."""
        bottom = lambda rows: rows[t.height - 1]
        t.send_text("teireikaigi")
        t.wait_for(lambda rows: bottom(rows).startswith(MARK + " ていれいかいぎ"))
        t.send_keys("Space")
        first = t.wait_for(lambda rows: bottom(rows).startswith(MARK + " 定例"))
        self.assertEqual(bottom(first).rstrip(), MARK + " 定例会議")
        t.send_keys("Space", "Space")  # the window, on the current segment
        rows = t.wait_for(lambda rows: any(re.search(r"[1-9] 定例", r) for r in rows[:-1]))
        t.send_keys(re.search(r"([1-9]) 定例", next(r for r in rows[:-1] if re.search(r"[1-9] 定例", r))).group(1))
        t.wait_for(lambda rows: bottom(rows).rstrip() == MARK + " 定例会議")
        t.send_keys("Enter")
        t.wait_for(lambda rows: "│ 定例会議" in "\n".join(rows))
        written(self, t, "定例会議")
        self.assertEqual(os.listdir(self.home), [folder.split("/")[0]])
        self.assertTrue(os.path.isdir(os.path.join(self.home, folder)), os.listdir(self.home))

    def test_mozc(self):
        needs.tool("mozc_emacs_helper")
        prefix = zam.as_test_user(self.root)
        self.convert_and_write(self.start("mozc", prefix), ".config/mozc")

    def test_kkc(self):
        self.convert_and_write(self.start("kkc"), ".config/libkkc")

    def test_anthy(self):
        self.convert_and_write(self.start("anthy"), ".anthy")

    def silent_mozc(self):
        """PATH with a Mozc helper that ends at once: a Mozc that does not answer."""
        bindir = os.path.join(self.root, "bin")
        os.makedirs(bindir)
        with open(os.path.join(bindir, "mozc_emacs_helper"), "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(bindir, "mozc_emacs_helper"), 0o755)
        return bindir + ":" + os.environ["PATH"]

    def test_a_forced_engine_that_does_not_answer_is_said_and_the_next_converts(self):
        env = {}
        if os.geteuid() == 0:
            said = "Mozc: mozc_server does not run as root: libkkc で変換します"
        else:
            env["PATH"] = self.silent_mozc()
            said = "Mozc: mozc_emacs_helper did not answer: libkkc で変換します"
        t = self.start("mozc", **env)
        rows = t.wait_for(lambda rows: rows[t.height - 1].startswith(MARK + " Mozc"))
        self.assertEqual(rows[t.height - 1].rstrip(), MARK + " " + said)
        self.convert_and_write(t, ".config/libkkc")


    def test_an_engine_whose_module_is_missing_is_said_and_the_next_converts(self):
        # The bundled tools folder without libkkc's module (Anthy's there).
        libexec = os.path.join(self.root, "libexec")
        os.makedirs(libexec)
        shutil.copy(os.path.join(LIBEXEC, "engine-anthy.so"), libexec)
        t = self.start("kkc", PATH=self.silent_mozc(), ZAMORAX_LIBEXEC=libexec)
        rows = t.wait_for(lambda rows: rows[t.height - 1].startswith(MARK + " libkkc"))
        self.assertEqual(rows[t.height - 1].rstrip(), MARK + " libkkc: engine-kkc.so is missing: Anthy で変換します")
        self.convert_and_write(t, ".anthy")


    def test_no_engine_that_answers_is_said_and_keys_are_typed_as_they_are(self):
        # Neither module in the bundled tools folder, forced libkkc's the
        # first said: the converter stays off and says why until the next
        # key, which is typed into the field as it is.
        libexec = os.path.join(self.root, "libexec")
        os.makedirs(libexec)
        t = self.start("kkc", PATH=os.environ["PATH"], ZAMORAX_LIBEXEC=libexec)
        rows = t.wait_for(lambda rows: rows[t.height - 1].startswith("   libkkc"))
        self.assertEqual(rows[t.height - 1].rstrip(),
                         "   libkkc: engine-kkc.so is missing: かな漢字変換が使用出来ません")
        t.send_text("abc")
        rows = t.wait_for(lambda rows: "│ abc" in "\n".join(rows))
        self.assertIn("Copy", rows[t.height - 1])
        t.send_keys("Escape")
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

if __name__ == "__main__":
    unittest.main()
