# SPDX-License-Identifier: GPL-3.0-or-later
"""The machine's DOS side on a real terminal: drives, DOS names, the volume
label, a drive that is not ready, the viewer's captured converter, settings
along PATH on the default mapping, the start outside every drive, and the
input method through a stand-in fcitx5-remote."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import zam
from tmuxterm import Terminal

BINARY = zam.binary()


class MachineDosOnTerminal(unittest.TestCase):

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zamdose2e")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.docs = os.path.join(self.root, "docs")
        os.makedirs(self.docs)

    def start(self, cwd=None, argv=None, **env):
        full = {"ZAMORAX_DRIVES": f"A={self.root}:MYDISK;B={self.root}/floppy",
                "ZAMORAX_CLOCK": "1998-03-05 09:07:00", "ZAMORAX_FEP": "none"}
        full.update(env)
        t = Terminal(argv or [BINARY], cwd=cwd or self.docs, env=full)
        self.addCleanup(t.close)
        return t

    def settle(self, t, key, then):
        t.send_keys(key)
        rows = t.wait_for(then)
        time.sleep(0.2)
        return rows

    def test_host_names_are_shown_as_dos_names(self):
        zam.make_doc(os.path.join(self.docs, "report.jsw"), "小文字の名前")
        zam.make_doc(os.path.join(self.docs, "Minutes of May.jsw"), "長い名前")
        zam.make_doc(os.path.join(self.docs, "会議録.jsw"), "日本語の名前")
        zam.make_doc(os.path.join(self.docs, ".hidden.jsw"), "隠し")
        os.symlink(os.path.join(self.docs, "gone"), os.path.join(self.docs, "GONE.JSW"))
        t = self.start()
        rows = t.wait_for("日本語の名前")
        screen = "\n".join(rows)
        self.assertIn("A:\\DOCS", rows[1])
        self.assertIn("REPORT  .JSW", screen)
        self.assertIn("MINUTE~1.JSW", screen)
        self.assertIn("会議録  .JSW", screen)
        self.assertIn("HIDDEN~1.JSW", screen)
        self.assertNotIn("GONE", screen)
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_a_drive_that_is_not_ready_shows_the_critical_error_box(self):
        zam.make_doc(os.path.join(self.docs, "A.JSW"), "ドライブＡ")
        t = self.start()
        t.wait_for("ドライブＡ")
        self.settle(t, "l", "変更ドライブを入力してください")
        self.settle(t, "b", "ドライブの準備が出来ていません")
        # The disk goes in; any key retries, and the drive is read.
        os.makedirs(os.path.join(self.root, "floppy"))
        zam.make_doc(os.path.join(self.root, "floppy", "ON.JSW"), "フロッピー")
        self.settle(t, "Space", lambda rows: "ドライブの準備" not in "\n".join(rows))
        self.settle(t, "b", "フロッピー")
        self.assertIn("B:\\", t.capture()[1])
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_title_list_gets_the_volume_label_and_tmp(self):
        zam.make_doc(os.path.join(self.docs, "REPORT.JSW"), "会議録")
        tmp = os.path.join(self.root, "tmp")
        os.makedirs(tmp)
        t = self.start(TMP=tmp)
        t.wait_for("会議録")
        self.settle(t, "t", "リストファイルを出力します")
        t.send_keys("Enter")
        path = os.path.join(tmp, "ZAMLST.$$$")
        deadline = time.time() + 10
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(0.3)
        with open(path, "rb") as f:
            data = f.read()
        self.assertEqual(data, zam.sjis("\r\n===== Ｖolume : MYDISK     Ｄirectory : A:\\DOCS =====\r\n\r\n"
                                        "REPORT  .JSW  会議録\r\n"))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_the_viewer_shows_what_the_converter_wrote(self):
        zam.make_doc(os.path.join(self.docs, "Long Report.jsw"), "報告")
        bindir = os.path.join(self.root, "bin")
        os.makedirs(bindir)
        conv = os.path.join(bindir, "conv")
        with open(conv, "w") as f:
            f.write('#!/bin/sh\nprintf "file=%s\\r\\n" "$1"\nprintf "\\223\\372\\226\\173\\214\\352\\r\\n"\n')
        os.chmod(conv, 0o755)
        with open(os.path.join(bindir, "ZAM.CFG"), "w") as f:  # along PATH: used as it is
            f.write("VIWTOOL = conv\n")
        scratch = os.path.join(self.root, "scratch")
        os.makedirs(scratch)
        t = self.start(PATH=bindir + ":/usr/bin:/bin", TMPDIR=scratch)
        t.wait_for("報告")
        self.settle(t, "Down", lambda rows: "LONGRE~1.JSW" in rows[3])
        self.settle(t, "v", "文書ファイルの表示")
        t.wait_for("日本語")
        screen = "\n".join(t.capture())
        self.assertIn("file=Long Report.jsw", screen)
        self.assertEqual(os.listdir(scratch), [])  # the capture file has no name
        self.settle(t, "Space", lambda rows: "文書ファイルの表示" not in "\n".join(rows))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_settings_in_a_path_folder_named_in_mixed_case_at_a_start_on_the_default_mapping(self):
        # A: = /: the PATH folders are on the drive. "My Tools" gets an
        # alias, and its "Zam.Cfg" is its ZAM.CFG; "mytools" after it is not asked.
        zam.make_doc(os.path.join(self.docs, "REPORT.JSW"), "報告")
        mixed, lower = os.path.join(self.root, "My Tools"), os.path.join(self.root, "mytools")
        for folder, name, value in ((mixed, "Zam.Cfg", 1), (lower, "zam.cfg", 0)):
            os.makedirs(folder)
            with open(os.path.join(folder, name), "w") as f:
                f.write(f"FPMODE = {value}\n")
        t = self.start(ZAMORAX_DRIVES="", PATH=f"{mixed}:{lower}:/usr/bin:/bin")
        rows = t.wait_for("報告")
        self.assertTrue(any("2 Files" in r for r in rows), "\n".join(rows))
        self.assertTrue(any("PATH :A:\\" in r and "DOCS" in r for r in rows), "\n".join(rows))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_settings_put_in_a_path_folder_after_a_start_are_found_at_the_next(self):
        # The first start remembers that "Tools" has no ZAM.CFG; the file
        # put there changes the folder's times, so the next start asks again.
        zam.make_doc(os.path.join(self.docs, "REPORT.JSW"), "報告")
        tools, cache = os.path.join(self.root, "Tools"), os.path.join(self.root, "cache")
        os.makedirs(tools)
        env = dict(ZAMORAX_DRIVES="", PATH=f"{tools}:/usr/bin:/bin", XDG_CACHE_HOME=cache)
        for value, shown in ((None, "1/1  Page"), (1, "2 Files")):
            if value is not None:
                with open(os.path.join(tools, "zam.cfg"), "w") as f:
                    f.write(f"FPMODE = {value}\n")
            time.sleep(0.2)  # the folder's last change lies clearly back
            t = self.start(**env)
            rows = t.wait_for("報告")
            self.assertTrue(any(shown in r for r in rows), "\n".join(rows))
            t.send_keys("q")
            self.assertEqual(t.wait_exit(), 0)
            t.close()
            self.assertTrue(os.path.exists(os.path.join(cache, "zamorax", "names")))

    def test_the_bundled_archiver_is_found_beside_the_binary(self):
        zam.make_doc(os.path.join(self.docs, "REPORT.JSW"), "報告")
        # The viewer lists an archive holding the document, selected by the name it is given.
        lha = os.path.join(os.path.dirname(os.path.abspath(BINARY)), "libexec", "zamorax", "lha")
        subprocess.run([lha, "a", "ARCH", "REPORT.JSW"], cwd=self.docs, check=True, capture_output=True)
        config = zam.write_user_settings(os.path.join(self.root, "config"), "VIWTOOL = lha l ARCH\n")
        # Nothing on PATH and no ZAMORAX_LIBEXEC: only libexec/zamorax/ beside the program.
        argv = ["/usr/bin/env", "PATH=/nonexistent", "ZAMORAX_LIBEXEC=", "XDG_CONFIG_HOME=" + config, BINARY]
        t = self.start(argv=argv, ZAMORAX_DRIVES=f"A={self.docs}")
        t.wait_for("報告")
        self.settle(t, "v", "文書ファイルの表示")
        t.wait_for("Original    Packed")
        self.settle(t, "Space", lambda rows: "文書ファイルの表示" not in "\n".join(rows))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

    def test_a_start_on_no_drive_says_so_and_leaves(self):
        t = self.start(ZAMORAX_DRIVES=f"A={self.root}/elsewhere")
        self.assertEqual(t.wait_exit(), 1)
        self.assertIn("lies on no drive of ZAMORAX_DRIVES", t.text().replace("\n", ""))

    def test_the_input_method_is_switched_off_and_given_back(self):
        bindir = os.path.join(self.root, "bin")
        os.makedirs(bindir)
        state = os.path.join(self.root, "fcitx-state")
        with open(state, "w") as f:
            f.write("2\n")
        remote = os.path.join(bindir, "fcitx5-remote")
        with open(remote, "w") as f:
            f.write('#!/bin/sh\ncase "$1" in -o) echo 2 > "$S";; -c) echo 1 > "$S";; '
                    '*) read s < "$S"; echo "$s";; esac\n')
        os.chmod(remote, 0o755)
        zam.make_doc(os.path.join(self.docs, "A.JSW"), "題名")
        # A graphical session, so the desktop input method is asked for.
        t = self.start(ZAMORAX_FEP="", S=state, PATH=bindir + ":/usr/bin:/bin", DISPLAY=":0",
                       SSH_CONNECTION="", SSH_TTY="")
        t.wait_for("題名")
        with open(state) as f:
            self.assertEqual(f.read(), "1\n")  # off while the list runs
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        with open(state) as f:
            self.assertEqual(f.read(), "2\n")  # on again, as found


if __name__ == "__main__":
    unittest.main()
