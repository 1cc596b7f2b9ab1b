"""Every screen of the program, stored cell for cell: the frame and the
list, each dialog, help page, question and message (those that only a
failure shows reached through injected faults), at 80 x 25 (the scripted
console's planes) and at 80 x 24 (the program in tmux, as the terminal shows
it). A changed cell fails the test naming the screen and the cell; a change
meant to be made is stored with ZAMORAX_GOLDEN_UPDATE=1 and shows in review
as the diff of tests/golden/80x25/NAME.txt and tests/golden/80x24/NAME.txt.

Each case is (name, what it shows, setup, keys, faults): the setup changes
the standard folder below, the keys reach the screen (with ZAMORAX_FAULTS
set to the faults), and the screen is the one the program shows waiting for
the next key."""
import calendar
import os
import shutil
import sys
import tempfile
import unittest

import goldkit
import needs
import zam

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
from archkit import document, level1_member  # noqa: E402  (archives written byte by byte)

CLOCK = "1998-03-05 09:07:00"


def stamp(path, when):
    t = calendar.timegm(when + (0,) * (6 - len(when)))
    os.utime(path, (t, t))


class Folder:
    """One run's world in a fresh directory: drive A: (the documents, where
    the program starts), drive B:, stand-in programs first on PATH, the
    user's settings and state. Every name, title, size and date is fixed."""

    def __init__(self, root):
        self.root = root
        self.a = self.dir("a")
        self.b = self.dir("b")
        self.bin = self.dir("bin")
        self.cwd = self.a
        self.env = {
            "ZAMORAX_DRIVES": f"A={self.a};B={self.b}:FLOPPY", "ZAMORAX_CLOCK": CLOCK,
            "ZAMORAX_FEP": "none", "TZ": "UTC", "HOME": self.dir("home"),
            "PATH": self.bin + ":/usr/bin:/bin",
            "XDG_CONFIG_HOME": self.dir("config"), "XDG_STATE_HOME": self.dir("state"),
            "XDG_CACHE_HOME": self.dir("cache"), "ZAMORAX_ETC": self.dir("etc"), "TMP": self.dir("tmp"),
            "TMPDIR": self.dir("tmp"),
        }
        docs = self.dir("a", "DOCS")
        self.doc("NOTE.JSW", "下書きのメモ", (1998, 2, 1, 8, 0), folder=docs)
        self.doc("REPORT.JSW", "報告書　第一版", (1997, 12, 24, 10, 30), size=2048)
        self.doc("MEMO.JAW", "打ち合わせの記録", (1998, 1, 15, 14, 5, 20), size=1536)
        self.doc("LETTER.JBW", "年賀状の文面", (1997, 11, 30, 23, 59, 58))
        self.doc("FIGURE.JSH", "配置図（改訂）", (1998, 2, 28, 12, 0), size=4096)
        self.doc("SHEET.JAC", "売上集計表", (1998, 3, 1, 9, 15), size=3072)
        self.doc("MACRO.CTL", "", (1996, 6, 6, 6, 6, 6), size=128)
        self.archive("BOOKS.LZH", [("CHAPTER1.JSW", "第一章　はじまり"), ("CHAPTER2.JAW", "第二章")],
                     (1998, 3, 2, 17, 45))
        self.doc("DISK.JSW", "別のドライブ", (1998, 1, 1), folder=self.b)

    def stamp_folders(self):
        """The folders' own dates, once what the case adds is in them."""
        for path, when in ((self.a, (1998, 3, 4, 18, 30)), (os.path.join(self.a, "DOCS"), (1998, 2, 1, 8, 0)),
                           (self.b, (1998, 1, 1))):
            if os.path.isdir(path):
                stamp(path, when)

    def dir(self, *parts):
        path = os.path.join(self.root, *parts)
        os.makedirs(path, exist_ok=True)
        return path

    def doc(self, name, title, when, size=256, folder=None):
        path = zam.make_doc(os.path.join(folder or self.a, name), title, size=size)
        stamp(path, when)

    def archive(self, name, members, when):
        path = os.path.join(self.a, name)
        with open(path, "wb") as f:
            f.write(b"".join(level1_member(m.encode(), document(t, 600), stamp=(1997, 10, 10, 10, 10, 10))
                             for m, t in members) + b"\0")
        stamp(path, when)

    def program(self, name, body):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)

    def settings(self, text):
        zam.write_user_settings(self.env["XDG_CONFIG_HOME"], text)


# ---- Setups: each changes the standard folder ---------------------------------

def settings(text):
    return lambda f: f.settings(text)


def program(name, body):
    return lambda f: f.program(name, body)


def converter(settings_text):
    """The viewer's converter: a stand-in that gives a fixed text in Shift-JIS."""
    def setup(f):
        text = os.path.join(f.bin, "converted.txt")
        with open(text, "w", encoding="cp932", newline="\r\n") as out:
            out.write("\n".join(CONVERTED) + "\n")
        f.program("conv", f'cat "{text}"\n')
        f.settings(settings_text)
    return setup


def start_settings(text):
    """A ZAM.CFG in the start directory (its commands are asked about)."""
    def setup(f):
        with open(os.path.join(f.a, "ZAM.CFG"), "w") as out:
            out.write(text)
    return setup


def only(*names):
    """Drive A: holds only these of its entries."""
    def setup(f):
        for entry in os.listdir(f.a):
            if entry not in names:
                path = os.path.join(f.a, entry)
                shutil.rmtree(path) if os.path.isdir(path) else os.unlink(path)
    return setup


def start_in(*parts):
    def setup(f):
        f.cwd = os.path.join(f.a, *parts)
    return setup


def many_documents(count):
    def setup(f):
        for i in range(count):
            f.doc(f"PAGE{i:02d}.JSW", f"続きの文書　その{i + 1}", (1998, 2, 10 + i % 18, i % 24, i))
    return setup


def archive(name, image):
    """An archive of drive A: written as these bytes (a function of nothing)."""
    def setup(f):
        path = os.path.join(f.a, name)
        with open(path, "wb") as out:
            out.write(image())
        stamp(path, (1998, 3, 3, 3, 3, 3))
    return setup


def members(*pairs, size=600):
    return b"".join(level1_member(m.encode(), document(t, size)) for m, t in pairs)


def damaged_archive():
    whole = members(("GOOD.JSW", "無事な文書"), ("LOST.JSW", "失われた文書"))
    return whole[:-40]


def crowded_archive():
    return members(*[(f"M{i:03d}.JSW", f"文書{i}") for i in range(513)]) + b"\0"


def indexed(*gone):
    """Drive A: in the title index (where the state folder keeps it), then
    the files named gone removed from it."""
    def setup(f):
        done = zam.subprocess.run([zam.binary(), "--index", f.a], capture_output=True, text=True,
                                  env=dict(os.environ, **f.env))
        if done.returncode != 0:
            raise AssertionError(f"--index failed: {done.stderr}")
        for name in gone:
            os.remove(os.path.join(f.a, name))
    return setup


def unwritable_state(f):
    """The remembered answers cannot be written: the state folder is a file."""
    path = os.path.join(f.root, "statefile")
    open(path, "w").close()
    f.env["XDG_STATE_HOME"] = path


CONVERTED = ["第一行：本文の始まり", "\t字下げされた行", "", "これは報告書の本文です"] + [f"line {i}" for i in range(5, 31)]
NOTES = 'echo "warning: $3 was stored as it is" >&2\necho "1 file packed" >&2\n'
APPLICATION = 'echo "VEK opened $1"\necho "the second line"\n'
MELT_NOTES = 'echo "$3: an older copy was replaced" >&2\n'
MANY_NOTES = 'i=1; while [ $i -le 20 ]; do echo "note $i of the archiver" >&2; i=$((i+1)); done\n'


# ---- Faults aimed at a call made after the keys before the last ----------------

class After:
    """SERVICE[:NAME]@N=EFFECT with N the first call of that service (on
    that name) after the keys before the last one: found by a run of those
    keys that logs every call (ZAMORAX_FAULTS_LOG)."""

    def __init__(self, service, name=None, effect="fail", nth=1):
        self.service, self.name, self.effect, self.nth = service, name, effect, nth

    def rule(self, case):
        with tempfile.TemporaryDirectory(prefix="zamgold") as root:
            f = case.folder(root)
            log = os.path.join(root, "calls")
            zam.run(case.keys[:-1], f.cwd, env=dict(f.env, ZAMORAX_FAULTS_LOG=log), clock=None)
            with open(log, encoding="utf-8") as calls:
                made = [line.rstrip("\n").split(" ", 3) for line in calls]
        n = sum(1 for _, program, service, name in made if program == "zamorax" and service == self.service
                and (self.name is None or name.upper() == self.name))
        where = self.service + (":" + self.name if self.name else "")
        return f"{where}@{n + self.nth}={self.effect}"


# ---- The cases ------------------------------------------------------------------

class Case:
    def __init__(self, name, about, setup, keys, faults=None, terminal=True):
        self.name, self.about, self.keys = name, about, keys
        self.setup = setup if isinstance(setup, (list, tuple)) else [setup] if setup else []
        self.faults = faults
        self.terminal = terminal   # False: a screen no terminal can show

    def fault_rules(self):
        return self.faults.rule(self) if isinstance(self.faults, After) else self.faults

    def folder(self, root):
        f = Folder(root)
        for step in self.setup:
            step(f)
        f.stamp_folders()
        return f


DOWN_TO = {"FIGURE.JSH": 1, "LETTER.JBW": 2, "MACRO.CTL": 3, "MEMO.JAW": 4, "REPORT.JSW": 5, "SHEET.JAC": 6,
           "BOOKS.LZH": 7}


def on(name):
    """The keys that bring the cursor from the first row to name."""
    return ["DOWN"] * DOWN_TO[name]


ARCHIVE = on("BOOKS.LZH") + ["RETURN"]
EDIT = on("REPORT.JSW") + ["RETURN"]
EDITED = EDIT + ["text:改", "RETURN"]
RENAME = on("REPORT.JSW") + ["r"]
PACK = on("REPORT.JSW") + ["p", "SPACE", "RETURN"]
PACKED = PACK + ["text:NEW", "RETURN"]
MELT = ARCHIVE + ["m", "SPACE", "RETURN"]
COPY = ["DOWN", "c", "RETURN", "DOWN", "SPACE", "DOWN", "SPACE"]
CLEAR = on("REPORT.JSW") + ["d", "SPACE"]
VIEW = on("REPORT.JSW") + ["v"]
TITLES = ["t", "RETURN"]
EMPTY = only()
SEARCH = ["/", "text:の", "RETURN"]

CASES = [
    # The frame and the list
    Case("list", "the directory list as it starts, the cursor on a folder", None, []),
    Case("list_document", "the cursor on a document: its size, date and kind", None, on("REPORT.JSW")),
    Case("list_archive_row", "the cursor on an archive", None, on("BOOKS.LZH")),
    Case("list_row_count", "F: the row count in place of the page number", None, ["DOWN", "f"]),
    Case("list_second_page", "the next page of a folder of two pages", many_documents(20), ["ROLLDOWN"]),
    Case("list_too_many", "a folder of more rows than the list holds: said over the first page",
         many_documents(1100), []),
    Case("list_subfolder", "a folder below the drive's root, with ..", None, ["RETURN"]),
    Case("list_drive_b", "the list of another drive (with a volume label)", None, ["l", "b"]),
    Case("list_shift_labels", "the labels while SHIFT is held", None, ["shift:down"], terminal=False),
    Case("archive_view", "an archive opened like a folder", None, ARCHIVE),
    Case("archive_view_member", "the cursor on the second member", None, ARCHIVE + ["DOWN"]),
    Case("archive_shift_labels", "the archive view's labels while SHIFT is held", None, ARCHIVE + ["shift:down"],
         terminal=False),
    # The title search
    Case("search_query", "/: the query is asked on row 24", None, ["/"]),
    Case("search_query_typed", "the query typed", None, SEARCH[:-1]),
    # The console's key script ends while the count looks for an ESC; on a
    # terminal the few files are read before the pane could show it.
    Case("search_indexing", "the count while the folders the index lacks are read", None, SEARCH, terminal=False),
    Case("search_results", "a page of titles found: the path line says it is a search",
         [many_documents(20), indexed()], SEARCH),
    Case("search_results_folder", "a document found in a folder: its whole DOS path", indexed(),
         SEARCH + ["DOWN", "DOWN"]),
    Case("search_results_member", "an archive member found: the archive's path and the member",
         indexed(), ["/", "text:第", "RETURN", "DOWN"]),
    Case("search_dropped", "a file gone since it was indexed is dropped: said over the results",
         indexed("MEMO.JAW"), SEARCH),
    Case("search_none", "nothing found", indexed(), ["/", "text:見当たらない", "RETURN"]),
    # Help
    Case("help_page1", "the first help page", None, ["h"]),
    Case("help_page2", "the second help page", None, ["h", "SPACE"]),
    Case("help_archive", "the help page of the archive view", None, ARCHIVE + ["h"]),
    # Sort
    Case("sort_keys", "the sort key dialog", None, ["s"]),
    Case("sort_keys_moved", "the sort key dialog, the title chosen", None, ["s", "RIGHT", "DOWN"]),
    Case("sort_order", "the order asked after the key", None, ["s", "RETURN"]),
    Case("sort_done", "the list sorted by size, descending", None, ["s", "s", "d"]),
    # Editing a title
    Case("edit_title", "the title edit window", None, EDIT),
    Case("edit_title_typed", "the edit window after typing and a deletion", None,
         EDIT + ["text:新しい", "LEFT", "DEL"]),
    Case("edit_question", "the question before a title is written", None, EDITED),
    Case("edit_question_no", "the same question with No chosen", None, EDITED + ["RIGHT"]),
    Case("edit_done", "the list with the new title written", None, EDITED + ["RETURN"]),
    # Rename
    Case("rename_box", "the rename window with its note", None, RENAME),
    Case("rename_question", "the question before a rename", None, RENAME + ["DEL", "text:X", "RETURN"]),
    Case("rename_invalid", "a name that DOS cannot hold", None,
         RENAME + ["DEL"] * 6 + ["text:A+B", "RETURN", "RETURN"]),
    # Copy and clear titles
    Case("copy_source", "copy: the source is chosen", None, ["DOWN", "c"]),
    Case("copy_targets", "copy: the targets are marked", None, COPY),
    Case("copy_confirm", "copy: the confirmation", None, COPY + ["RETURN"]),
    Case("copy_working", "copy: the work box, a target not written", None, COPY + ["RETURN", "RETURN"],
         faults=After("write", "LETTER.JBW")),
    Case("clear_prompt", "clear: the documents are marked", None, CLEAR),
    Case("clear_confirm", "clear: the confirmation", None, CLEAR + ["RETURN"]),
    Case("clear_working", "clear: the work box, a document not written", None, CLEAR + ["RETURN", "RETURN"],
         faults=After("write", "REPORT.JSW")),
    # Drives
    Case("drive_dialog", "the drive prompt", None, ["l"]),
    Case("drive_invalid", "a drive that is not there", None, ["l", "z"]),
    # Pack and melt
    Case("pack_prompt", "pack: the documents are marked", None, PACK[:-1]),
    Case("pack_name", "pack: the archive's name is asked", None, PACK),
    Case("pack_confirm", "pack: the confirmation", None, PACKED),
    Case("pack_notes", "pack: what the archiver said", [settings("PAKTOOL = noisyarc u\n"), program("noisyarc", NOTES)],
         PACKED + ["RETURN"]),
    Case("pack_notes_more", "pack: a first page of the archiver's notes",
         [settings("PAKTOOL = chattyarc u\n"), program("chattyarc", MANY_NOTES)], PACKED + ["RETURN"]),
    Case("pack_not_found", "pack: an archiver that is not there", settings("PAKTOOL = nosucharc u\n"),
         PACKED + ["RETURN"]),
    Case("pack_failed", "pack: an archiver that ends with an error",
         [settings("PAKTOOL = failarc u\n"), program("failarc", NOTES + "exit 3\n")], PACKED + ["RETURN", "SPACE"]),
    Case("pack_failed_silent", "pack: an archiver that fails without a word: its screen and the prompt",
         [settings("PAKTOOL = quietarc u\n"), program("quietarc", "echo packing $3\nexit 2\n")], PACKED + ["RETURN"]),
    Case("melt_prompt", "melt: the members are marked", None, MELT[:-1]),
    Case("melt_confirm", "melt: the confirmation", None, MELT),
    Case("melt_notes", "melt: what the archiver said",
         [settings("MELTOOL = noisyarc e\n"), program("noisyarc", MELT_NOTES)], MELT + ["RETURN"]),
    Case("melt_excluded", "melt: a member whose name the archiver cannot take",
         archive("DASH.LZH", lambda: members(('Q"DASH.JSW', "引用符のある名前")) + b"\0"),
         on("BOOKS.LZH") + ["DOWN", "RETURN", "m", "SPACE", "RETURN", "RETURN"]),
    # The title list
    Case("titlelist_confirm", "the title list: the confirmation", None, ["t"]),
    Case("titlelist_written", "the title list: where it went, until the next key", None, TITLES),
    Case("titlelist_open_failed", "the list file does not open", None, TITLES,
         faults=After("open", "ZAMLST.$$$")),
    Case("titlelist_write_failed", "the list file is not written", None, TITLES,
         faults=After("write", "ZAMLST.$$$")),
    # The viewer
    Case("viewer", "a document's first lines", converter("VIWTOOL = conv -p\n"), VIEW),
    Case("viewer_tall", "the tallest viewer box (row 2 holds text)", converter("VIWTOOL = conv -p\nVIWLINE = 21\n"),
         VIEW),
    Case("viewer_not_found", "a converter that is not there", settings("VIWTOOL = nosuchconv -p\n"), VIEW),
    Case("viewer_failed", "a converter that ends with an error: what it printed",
         [settings("VIWTOOL = badconv\n"), program("badconv", "echo half\nexit 2\n")], VIEW),
    Case("viewer_failed_said", "a converter that ends with an error: then the message",
         [settings("VIWTOOL = badconv\n"), program("badconv", "echo half\nexit 2\n")], VIEW + ["SPACE"]),
    Case("viewer_failed_silent", "a converter that ends with an error without a line",
         [settings("VIWTOOL = badconv\n"), program("badconv", "exit 2\n")], VIEW),
    Case("viewer_no_memory", "no memory for the viewer's lines", None, VIEW, faults=After("alloc")),
    # Applications
    Case("launch_not_found", "an application that is not there", None, on("REPORT.JSW") + ["j"]),
    Case("launch_prompt", "an application's output and the key prompt under it",
         program("VEK", APPLICATION), on("REPORT.JSW") + ["j"]),
    Case("launch_failed", "an application that ended with an error",
         program("VEK", APPLICATION + "exit 1\n"), on("REPORT.JSW") + ["j", "SPACE"]),
    # Quitting
    Case("quit_question", "ESC: the quit question", None, ["ESC"]),
    Case("quit_question_no", "the quit question with No chosen", None, ["ESC", "RIGHT"]),
    # Start-up
    Case("trust_question", "the start directory's ZAM.CFG runs commands", start_settings("VIWTOOL = conv -p\n"), []),
    Case("trust_answered", "the list after the question, its labels on row 24",
         start_settings("VIWTOOL = conv -p\n"), ["RETURN"]),
    Case("trust_not_recorded", "the answer cannot be remembered",
         [start_settings("VIWTOOL = conv -p\n"), unwritable_state], ["RETURN"]),
    Case("empty_folder", "nothing to list", EMPTY, []),
    Case("empty_quit", "nothing to list: the quit question", EMPTY, ["SPACE"]),
    Case("empty_drive", "nothing to list: No asks for a drive", EMPTY, ["SPACE", "RIGHT", "RETURN"]),
    # Critical errors, each text in a place where it can come
    Case("critical_start", "a drive error reading the start directory (not ready)", None, [],
         faults="getcwd@1=crit2"),
    Case("critical_write_protected", "editing a title: the disk is write-protected", None, EDITED + ["RETURN"],
         faults=After("create", effect="crit0")),
    Case("critical_seek", "editing a title: a seek error", None, EDITED + ["RETURN"],
         faults=After("create", effect="crit6")),
    Case("critical_sector", "rename: a sector not found", None, RENAME + ["DEL", "text:X", "RETURN", "RETURN"],
         faults=After("rename", effect="crit8")),
    Case("critical_write_fault", "the title list: a write fault", None, TITLES,
         faults=After("open", "ZAMLST.$$$", effect="crit10")),
    Case("critical_read_fault", "loading: a read fault", None, [], faults="read:LETTER.JBW@1=crit11"),
    Case("critical_general", "the drive change: a general failure", None, ["l", "b"],
         faults=After("getcwd", effect="crit12")),
    Case("critical_no_text", "a drive error without a text of its own", None, ["l", "b"],
         faults=After("getcwd", effect="crit1")),
    # Loading fails
    Case("load_no_memory_directories", "no memory for the folder rows", start_in("DOCS"), [], faults="alloc@1"),
    Case("load_no_memory_documents", "no memory for the documents", only("REPORT.JSW", "MEMO.JAW"), [],
         faults="alloc@3"),
    Case("load_no_memory_archives", "no memory for the archives", only("BOOKS.LZH"), [], faults="alloc@1"),
    Case("load_no_memory_second_archive", "no memory for the second archive: the running count stays",
         [only("BOOKS.LZH"), archive("MORE.LZH", lambda: members(("MORE.JSW", "追加")) + b"\0")], [],
         faults="alloc@4"),
    Case("load_open_failed", "a document that does not open", None, [], faults="open:MEMO.JAW@1=fail"),
    Case("load_seek_failed", "a document that cannot be positioned", only("MEMO.JAW"), [], faults="seek@1=fail"),
    Case("load_read_failed", "a document that cannot be read", None, [], faults="read:MEMO.JAW@1=fail"),
    # Writing a title fails
    Case("write_open_failed", "the document does not open for writing", None, EDITED + ["RETURN"],
         faults=After("open", "REPORT.JSW")),
    Case("write_seek_failed", "the title field cannot be reached", None, EDITED + ["RETURN"],
         faults=After("seek")),
    Case("write_read_failed", "the old field cannot be read", None, EDITED + ["RETURN"],
         faults=After("read", "REPORT.JSW")),
    Case("write_failed", "the field is not written", None, EDITED + ["RETURN"],
         faults=After("write", "REPORT.JSW")),
    Case("editor_no_memory", "no memory to keep a deleted character", None, EDIT + ["DEL"], faults=After("alloc")),
    # Folders and archives
    Case("chdir_failed", "a folder that cannot be entered", None, ["RETURN"], faults=After("chdir", "DOCS")),
    Case("archive_open_failed", "an archive that does not open", None, ARCHIVE, faults=After("open", "BOOKS.LZH")),
    Case("archive_read_failed", "an archive that cannot be read", None, ARCHIVE, faults=After("read", "BOOKS.LZH")),
    Case("archive_read_failed_later", "an archive read error after a member was found",
         archive("LARGE.LZH", lambda: members(*[(f"PART{i}.JSW", "部分") for i in range(3)], size=3000) + b"\0"),
         on("BOOKS.LZH") + ["DOWN", "RETURN"], faults=After("read", "LARGE.LZH", nth=2)),
    Case("archive_no_documents", "an archive without documents",
         archive("TEXT.LZH", lambda: members(("README.TXT", "")) + b"\0"), on("BOOKS.LZH") + ["DOWN", "RETURN"]),
    Case("archive_damaged", "an archive cut short: what could be read is said first",
         archive("TORN.LZH", damaged_archive), on("BOOKS.LZH") + ["DOWN", "RETURN"]),
    Case("archive_too_many", "an archive of more documents than the list holds",
         archive("CROWD.LZH", crowded_archive), on("BOOKS.LZH") + ["DOWN", "RETURN"]),
    Case("archive_no_memory", "no memory for a member's row", None, ARCHIVE, faults=After("alloc")),
    Case("archive_member_folders", "members of one name in two folders: the folder on the information line",
         archive("TWOFOLD.LZH", lambda: members(("ONE\\OK.JSW", "一つ目"), ("TWO\\REPORTS\\1998\\MARCH\\OK.JSW", "二つ目"))
                 + b"\0"),
         on("BOOKS.LZH") + ["DOWN", "RETURN", "DOWN"]),
]


def fault_env(faults):
    return {"ZAMORAX_FAULTS": faults} if faults else {}


class Golden(unittest.TestCase):
    """One test per case and size; see the module's text."""

    maxDiff = None

    def run_script(self, case, faults):
        """The scripted console's screens: one as each key was taken, and
        the one the program waits on after the last."""
        with tempfile.TemporaryDirectory(prefix="zamgold") as root:
            f = case.folder(root)
            res = zam.run(case.keys, f.cwd, env=dict(f.env, **fault_env(faults)), clock=None)
        steps = sum(goldkit.steps(k) for k in case.keys)
        self.assertEqual(res.exit_code, zam.SCRIPT_EXHAUSTED,
                         f"{case.name}: the program did not wait for a key after the script: {res.stderr}"
                         + (res.last.dump() if res.last else ""))
        self.assertEqual(len(res.screens), steps + 1, f"{case.name}: a key was not taken: {res.stderr}")
        return res.screens

    def check(self, case, size, grid):
        path = goldkit.golden_path(size, case.name)
        if goldkit.updating():
            goldkit.write_golden(size, case.name, case.about, grid)
            return
        stored = goldkit.read_golden(size, case.name)
        self.assertIsNotNone(stored, f"no stored screen {path}: ZAMORAX_GOLDEN_UPDATE=1 writes it")
        if stored != grid:
            diffs = stored.differences(grid)
            self.fail(f"the screen {case.name} at {size} is not the stored one ({path}): "
                      f"{len(diffs)} differences\n  " + "\n  ".join(diffs[:12])
                      + ("\n  ..." if len(diffs) > 12 else "") + "\nit shows now:\n" + grid.text()
                      + "\n(ZAMORAX_GOLDEN_UPDATE=1 stores it when the change is meant)")

    def planes(self, case):
        screens = self.run_script(case, case.fault_rules())
        self.check(case, "80x25", goldkit.from_planes(screens[-1]))

    def terminal(self, case):
        needs.tool("tmux")
        faults = case.fault_rules()
        screens = self.run_script(case, faults)
        expected = None if goldkit.updating() else goldkit.read_golden("80x24", case.name)
        with tempfile.TemporaryDirectory(prefix="zamgold") as root:
            f = case.folder(root)
            grid = goldkit.on_terminal([zam.binary()], f.cwd, dict(f.env, **fault_env(faults)), case.keys,
                                       screens, expected)
        self.check(case, "80x24", grid)

    def test_every_stored_screen_is_a_case(self):
        names = {c.name for c in CASES}
        self.assertEqual(len(names), len(CASES), "two cases of one name")
        for size, wanted in (("80x25", names), ("80x24", {c.name for c in CASES if c.terminal})):
            folder = os.path.join(goldkit.HERE, size)
            stored = {n[:-4] for n in os.listdir(folder) if n.endswith(".txt")} if os.path.isdir(folder) else set()
            self.assertEqual(sorted(stored - wanted), [], f"stored screens of no case in {folder}")


def _add(case):
    setattr(Golden, f"test_{case.name}_80x25", lambda self: self.planes(case))
    if case.terminal:
        setattr(Golden, f"test_{case.name}_80x24", lambda self: self.terminal(case))


for _case in CASES:
    _add(_case)


if __name__ == "__main__":
    unittest.main()
