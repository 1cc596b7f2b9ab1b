# SPDX-License-Identifier: GPL-3.0-or-later
"""End to end in tmux: the list of a folder whose entries include links
(to a folder, to a document, to nothing), a pipe and an archive is the same
whether the file system gives the entries' types or not, and a folder
listed again after its entries changed shows them as they are now."""
import os
import shutil
import tempfile
import unittest

import needs
import tmuxterm
import zam

DIR_BANNER = "=======================  Ｄirectory  ======================="
ARC_BANNER = "===================== Ｃompress Ｆile ======================"
FIRST, LAST = 7, 22  # the list's rows at 80 x 25


def document(path, title):
    with open(path, "wb") as f:
        f.write(b"\0" * 64 + title.encode("cp932") + b"\0" * 192)


def listed(rows):
    """(name, title) of every list row, "A       .JSW" read as "A.JSW"."""
    out = []
    for row in rows[FIRST:LAST + 1]:
        name, _, rest = row.strip("┃").partition("┃")
        if name.strip():
            out.append(("".join(name.split()), rest.strip().rstrip("┃").strip()))
    return out


@needs.for_class(lambda: needs.tool("tmux"))
class EntryKinds(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamkinds")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def make(self, name):
        top = os.path.join(self.dir, name)
        folder, outside = os.path.join(top, "f"), os.path.join(top, "outside")
        for d in (os.path.join(folder, "SUB"), os.path.join(outside, "ADIR")):
            os.makedirs(d)
        document(os.path.join(folder, "A.JSW"), "甲")
        document(os.path.join(outside, "doc.jsw"), "乙")
        os.symlink(os.path.join(outside, "ADIR"), os.path.join(folder, "LINKDIR.JSW"))
        os.symlink(os.path.join(outside, "doc.jsw"), os.path.join(folder, "DOCLINK.JSW"))
        os.symlink(os.path.join(outside, "nowhere"), os.path.join(folder, "BROKEN.JSW"))
        os.mkfifo(os.path.join(folder, "PIPE.JSW"))
        open(os.path.join(folder, "ARC.LZH"), "wb").close()
        open(os.path.join(folder, "NOTE.TXT"), "wb").close()
        return folder, outside

    def test_the_same_rows_with_and_without_entry_types_and_after_a_change(self):
        for ignore in (False, True):
            with self.subTest(entry_types="ignored" if ignore else "given"):
                folder, outside = self.make("ignored" if ignore else "given")
                env = {"ZAMORAX_NO_DTYPE": "1"} if ignore else {}
                t = tmuxterm.start_zamorax(self, zam.binary(), folder, **env)
                self.assertEqual(listed(t.capture()), [
                    ("LINKDIR.JSW", DIR_BANNER), ("SUB", DIR_BANNER),
                    ("A.JSW", "甲"), ("DOCLINK.JSW", "乙"), ("LINKDIR.JSW", DIR_BANNER), ("ARC.LZH", ARC_BANNER)])

                # Into SUB; meanwhile a title changes and the link's target
                # turns into a folder; back through "..".
                t.send_keys("Down")
                t.wait_for(lambda rs: "INFO :SUB " in rs[3])
                t.send_keys("Enter")
                t.wait_for(lambda rs: "PATH :A:\\SUB" in rs[1])
                document(os.path.join(folder, "A.JSW"), "丙")
                os.unlink(os.path.join(outside, "doc.jsw"))
                os.mkdir(os.path.join(outside, "doc.jsw"))
                t.send_keys("Enter")
                rows = t.wait_for(lambda rs: "PATH :A:\\ " in rs[1] and "丙" in "".join(rs))
                self.assertEqual(listed(rows), [
                    ("DOCLINK.JSW", DIR_BANNER), ("LINKDIR.JSW", DIR_BANNER), ("SUB", DIR_BANNER),
                    ("A.JSW", "丙"), ("DOCLINK.JSW", DIR_BANNER), ("LINKDIR.JSW", DIR_BANNER),
                    ("ARC.LZH", ARC_BANNER)])
                t.send_keys("q")
                t.wait_exit()

    def test_names_decided_by_siblings_among_thousands_of_other_files(self):
        folder = os.path.join(self.dir, "among")
        os.makedirs(os.path.join(folder, "Sub.dat"))
        document(os.path.join(folder, "REPORT.JSW"), "甲")
        document(os.path.join(folder, "Report.jsw"), "乙")
        document(os.path.join(folder, "Minutes of May.jsw"), "丙")
        for i in range(3000):
            open(os.path.join(folder, "S%04d.DAT" % i), "wb").close()
            open(os.path.join(folder, "other file %d.txt" % i), "wb").close()
        open(os.path.join(folder, "SUB.DAT"), "wb").close()
        t = tmuxterm.start_zamorax(self, zam.binary(), folder)
        expected = [("SUB~1.DAT", DIR_BANNER), ("MINUTE~1.JSW", "丙"), ("REPORT.JSW", "甲"), ("REPORT~1.JSW", "乙")]
        rows = t.wait_for(lambda rs: "甲" in "".join(rs) and "乙" in "".join(rs))
        self.assertEqual(listed(rows), expected)
        # Into the folder and back: the same rows, a title changed meanwhile as it is now.
        t.send_keys("Enter")
        t.wait_for(lambda rs: "PATH :A:\\SUB~1.DAT" in rs[1])
        document(os.path.join(folder, "Report.jsw"), "丁")
        t.send_keys("Enter")
        rows = t.wait_for(lambda rs: "PATH :A:\\ " in rs[1] and "丁" in "".join(rs))
        self.assertEqual(listed(rows), expected[:3] + [("REPORT~1.JSW", "丁")])
        t.send_keys("q")
        t.wait_exit()


    def test_a_folder_of_many_documents_and_a_pipe_lists_every_title(self):
        # The pipe of a document's name is no row, and opening it never
        # waits for a writer.
        folder = os.path.join(self.dir, "many")
        os.makedirs(folder)
        for i in range(100):
            document(os.path.join(folder, "D%03d.JSW" % i), "題%d" % i)
        os.mkfifo(os.path.join(folder, "PIPE.JSW"))
        t = tmuxterm.start_zamorax(self, zam.binary(), folder)
        rows = t.wait_for(lambda rs: "題15" in "".join(rs))
        self.assertEqual(listed(rows)[:3], [("D000.JSW", "題0"), ("D001.JSW", "題1"), ("D002.JSW", "題2")])
        for _ in range(6):
            t.send_keys("PageDown")
        rows = t.wait_for(lambda rs: "題99" in "".join(rs))
        self.assertEqual(listed(rows)[-1], ("D099.JSW", "題99"))
        t.send_keys("q")
        t.wait_exit()

if __name__ == "__main__":
    unittest.main()
