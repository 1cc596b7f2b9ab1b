# SPDX-License-Identifier: GPL-3.0-or-later
"""Changing drive, entering directories, the DOS shell and starting the
application of a document."""
import os
import unittest

from cmdtest import FolderTest, at_quit, field, listed_names, write_program
from zamkit import cursor_line

PROMPT = "変更ドライブを入力してください"
INVALID = " ドライブ指定が不正です "
NOT_READY = "ドライブの準備が出来ていません"


class DriveChangeTest(FolderTest):

    def setUp(self):
        super().setUp()
        self.drive = {}
        for letter in "ABC":
            d = self.subdir("drive" + letter)
            self.doc(os.path.join(d, letter + ".JSW"), letter * 3)
            self.drive[letter] = d

    def mapping(self, **override):
        m = dict(self.drive, **override)
        return ";".join("%s=%s" % (k, v) for k, v in sorted(m.items()) if v)

    def run_on(self, keys, **override):
        res = self.run_keys(keys, cwd=self.drive["A"], drives=self.mapping(**override))
        self.assertEnds(res)
        return res

    def test_change_between_mapped_drives(self):
        res = self.run_on(["l", "b", "l", "B", "l", "c", "l", "a", "q"])
        prompt = res.screens[1]
        self.assertIn(PROMPT, prompt)
        self.assertEqual(prompt.text(30, 13, 19), "[   ]   < A: - C: >")
        self.assertEqual(prompt.cursor, (True, 32, 13))
        on_b = res.screens[2]
        self.assertEqual(on_b.text(9, 1, 4), "B:\\ ")
        self.assertEqual(listed_names(on_b), ["B.JSW"])
        same = res.screens[4]   # B again: the prompt closes, nothing reloads
        self.assertNotIn(PROMPT, same)
        self.assertEqual(listed_names(same), ["B.JSW"])
        self.assertEqual(listed_names(res.screens[6]), ["C.JSW"])
        self.assertEqual(listed_names(at_quit(res)), ["A.JSW"])

    def test_letters_outside_the_drives_are_refused(self):
        res = self.run_on(["l", "d", "SPACE", "ESC", "q"])
        refused = res.screens[2]
        self.assertIn(INVALID, refused.row(24))
        col = refused.find(INVALID.strip())[0]
        self.assertEqual(refused.attr(col, 24), 0x45)
        again = res.screens[3]
        self.assertNotIn(INVALID, again.row(24))
        self.assertIn(PROMPT, again)
        self.assertEqual(listed_names(at_quit(res)), ["A.JSW"])

    def test_an_unmapped_letter_below_the_last_changes_nothing(self):
        res = self.run_on(["l", "b", "q"], B=None)
        self.assertEqual(res.screens[1].text(30, 13, 19), "[   ]   < A: - C: >")
        self.assertNotIn(PROMPT, res.screens[2])
        self.assertEqual(listed_names(at_quit(res)), ["A.JSW"])

    def test_a_drive_whose_directory_is_deeper_than_80_bytes(self):
        deep = self.subdir("driveB", *["LEVEL%03d" % i for i in range(9)])  # B:\ and 9 x 9 bytes
        self.doc(os.path.join(deep, "DEEP.JSW"), "deep")
        res = self.run_keys(["l", "a", "l", "b", "q"], cwd=deep, drives=self.mapping())
        self.assertEnds(res)
        self.assertEqual(listed_names(res.screens[2])[0], "A.JSW")
        final = at_quit(res)
        self.assertEqual(listed_names(final), ["..", "DEEP.JSW"])
        self.assertEqual(final.text(9, 1, 12), "B:\\LEVEL000\\")

    def test_a_drive_whose_directory_is_missing(self):
        missing = self.path("gone")
        clear_a = ["d", "RETURN", "RETURN"]  # works only while drive A is current
        cases = {
            "esc in the error box": ["l", "b", "ESC"],
            "retry, then esc at the prompt": ["l", "b", "SPACE", "ESC"],
            "retry, then the current drive": ["l", "b", "SPACE", "a"],
        }
        for label, keys in cases.items():
            with self.subTest(label):
                self.doc(os.path.join(self.drive["A"], "A.JSW"), "AAA")
                res = self.run_on(keys + clear_a + ["q"], B=missing)
                box = res.screens[2]
                self.assertIn(NOT_READY, box)
                if "SPACE" in keys:
                    self.assertIn(PROMPT, res.screens[3])
                final = at_quit(res)
                self.assertEqual(final.text(9, 1, 4), "A:\\ ")
                self.assertEqual(listed_names(final), ["A.JSW"])
                self.assertEqual(field(os.path.join(self.drive["A"], "A.JSW")), b"\0" * 60)


class ProgramsTest(FolderTest):

    def setUp(self):
        super().setUp()
        self.bin = self.subdir("bin")
        self.log = self.path("log")
        record = 'printf "%s|%s|%s\\n" "$(basename "$0")" "$*" "$(pwd)" >> "' + self.log + '"\n'
        for program in ("VEK", "HANA", "SNS"):
            write_program(os.path.join(self.bin, program), record)
        write_program(self.path("shell"), record + 'echo made > NEW.JSW\ncd /\n')
        self.work = self.subdir("work")
        self.docs = {"report.jsw": "VEK", "fig.jsh": "HANA", "sheet.jac": "SNS"}
        for name in self.docs:
            self.doc(os.path.join(self.work, name), "t")
        self.subdir("work", "SUB")
        with open(os.path.join(self.work, "arc.lzh"), "wb"):
            pass
        self.env = {"PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
                    "COMSPEC": self.path("shell")}

    def logged(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.rstrip("\n").split("|") for line in f]

    def run_in_work(self, keys):
        res = self.run_keys(keys, cwd=self.work, drives="A=" + self.work, env=self.env)
        self.assertEnds(res)
        return res

    def test_each_kind_starts_its_application_with_the_file_name(self):
        # Rows: SUB, FIG.JSH, REPORT.JSW, SHEET.JAC, ARC.LZH.
        res = self.run_in_work(["DOWN", "j", "SPACE", "DOWN", "j", "SPACE", "DOWN", "j", "SPACE", "q"])
        self.assertEqual(listed_names(res.screens[0]), ["SUB", "FIG.JSH", "REPORT.JSW", "SHEET.JAC", "ARC.LZH"])
        self.assertEqual(self.logged(), [["HANA", "fig.jsh", self.work],
                                         ["VEK", "report.jsw", self.work],
                                         ["SNS", "sheet.jac", self.work]])
        waiting = res.screens[2]
        self.assertIn("何かキーを押してください", waiting)
        self.assertTrue(res.screens[3].same_as(res.screens[1]), res.screens[3].dump())

    def test_an_application_missing_or_failing_is_said_on_row_24(self):
        # Rows: SUB, FIG.JSH (HANA missing), REPORT.JSW (VEK fails, making a file), SHEET.JAC.
        os.remove(os.path.join(self.bin, "HANA"))
        write_program(os.path.join(self.bin, "VEK"), 'echo out > MADE.JSW\nexit 3\n')
        res = self.run_in_work(["DOWN", "j", "SPACE", "DOWN", "j", "SPACE", "SPACE", "q"])
        listed, missing = res.screens[1], res.screens[2]
        self.assertEqual(missing.row(24).strip(), "コマンドを実行できません : HANA")
        self.assertEqual([missing.row(r) for r in range(24)], [listed.row(r) for r in range(24)])
        self.assertNotIn("何かキーを押してください", missing)
        self.assertIn("Copy", res.screens[3].row(24))      # the labels are back
        self.assertIn("何かキーを押してください", res.screens[5])
        failed = res.screens[6]
        self.assertEqual(failed.row(24).strip(), "コマンドがエラーで終了しました : VEK")
        # The folder is read again: what the program made is listed, the cursor stays on its name.
        after = res.screens[7]
        self.assertIn("MADE.JSW", listed_names(after))
        self.assertIn("REPORT  .JSW", after.row(7 + cursor_line(after)))

    def test_a_document_name_beginning_with_a_dash_reaches_the_program_as_a_path(self):
        self.doc(os.path.join(self.work, "-p.jsw"), "t")
        res = self.run_in_work(["DOWN", "j", "SPACE", "q"])
        self.assertEqual(listed_names(res.screens[0])[1], "-P.JSW")
        self.assertEqual(self.logged(), [["VEK", os.path.join(self.work, "-p.jsw"), self.work]])

    def test_ctrl_r_reads_the_folder_again_and_keeps_the_cursor_on_its_name(self):
        # The viewer's converter makes a file behind the program's back.
        write_program(os.path.join(self.bin, "conv"), 'echo x > AAA.JSW\n')
        self.user_settings("VIWTOOL = conv\n")
        res = self.run_in_work(["DOWN", "DOWN", "v", "SPACE", "C-R", "q"])
        before, after = res.screens[4], res.screens[5]
        self.assertEqual(listed_names(before), ["SUB", "FIG.JSH", "REPORT.JSW", "SHEET.JAC", "ARC.LZH"])
        self.assertEqual(listed_names(after), ["SUB", "AAA.JSW", "FIG.JSH", "REPORT.JSW", "SHEET.JAC", "ARC.LZH"])
        self.assertIn("REPORT  .JSW", after.row(7 + cursor_line(after)))

    def test_directories_and_archives_start_nothing(self):
        res = self.run_in_work(["j", "ROLLDOWN", "j", "q"])
        self.assertEqual(self.logged(), [])
        self.assertTrue(res.screens[3].same_as(res.screens[2]))

    def test_shell_runs_in_the_current_directory_and_the_folder_is_read_again(self):
        # Into SUB, then the shell, which makes a document there and leaves for "/".
        res = self.run_in_work(["RETURN", "x", "RETURN", "RETURN", "q"])
        sub = os.path.join(self.work, "SUB")
        self.assertEqual(self.logged(), [["shell", "", sub]])
        before, after = res.screens[1], res.screens[2]
        self.assertEqual(listed_names(before), [".."])
        self.assertEqual(listed_names(after), ["..", "NEW.JSW"])   # what the shell made is listed
        self.assertEqual(cursor_line(after), cursor_line(before))
        # Up and back into SUB: the shell's "cd /" did not move the program.
        self.assertEqual(res.screens[3].text(9, 1, 4), "A:\\ ")
        self.assertEqual(at_quit(res).text(9, 1, 8), "A:\\SUB  ")
        self.assertEqual(listed_names(at_quit(res)), ["..", "NEW.JSW"])


if __name__ == "__main__":
    unittest.main()
