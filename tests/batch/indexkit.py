# SPDX-License-Identifier: GPL-3.0-or-later
"""Pieces the title index tests share: a tree of documents, archives and
folders with known titles, the program run with an index of the test's own
(XDG_STATE_HOME in the test's folder), and the lines of --search."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
import archkit  # noqa: E402
import zam  # noqa: E402

# name (below the tree) -> title; *.LZH entries are archives of (member, title).
TREE = {
    "GIJI01.JSW": "第1回　定例会議　議事録",
    "GIJI02.JSW": "第2回　定例会議　議事録",
    "YOSAN.JAC": "来年度予算案",
    "KAIGI.JSH": "カイギ資料",
    "HANKAKU.JAW": "ｶｲｷﾞ ﾒﾓ",
    "EIGO.JSW": "ＡＢＣ社との打合せ",
    "ascii.jsw": "abc plan",
    "OLD/NOTE.JAW": "引き継ぎ事項",
    "OLD/DEEP/TABLE.JAC": "在庫表（平成八年）",
    "OLD/PACKED.LZH": [("MAP.JSH", "本社周辺の地図"), ("REPORT.JSW", "定例会議の報告"), ("README.TXT", "")],
    "Long Folder Name/長い名前の文書.jsw": "長い名前の文書",
}


def write_tree(root, tree=TREE):
    """Writes tree below root; returns root."""
    for name, title in tree.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(title, list):
            with open(path, "wb") as f:
                f.write(b"".join(archkit.level1_member(m.encode("cp932"), archkit.document(t), method=b"-lh0-")
                                 for m, t in title) + b"\0")
        else:
            zam.make_doc(path, title)
    return root


def environment(state, **extra):
    """The program's environment with its index kept below state."""
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8", XDG_STATE_HOME=state)
    env.pop("ZAMORAX_INDEX", None)
    env.update(extra)
    return env


def run(args, env, cwd=None, prefix=()):
    """(status, stdout, stderr) of the program, texts as UTF-8."""
    r = subprocess.run(list(prefix) + [zam.binary()] + args, capture_output=True, env=env, cwd=cwd)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")


def rows(stdout):
    return [line.split("\t") for line in stdout.splitlines()]


def index_file(state):
    return os.path.join(state, "zamorax", "index.db")
