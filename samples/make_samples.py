#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sample folder into DIR: documents of all seven kinds with
Japanese titles (Shift-JIS at offset 64), a subfolder with more documents,
other files that are not listed, and an LZH archive of a few documents.

Usage: make_samples.py DIR [--lha PATH]

The archive is made with the bundled archiver (build/libexec/zamorax/lha
beside this tree, or --lha PATH), else with jlha; without either it is left
out and a note goes to stderr. Dates are fixed, so two runs give the same
files.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE_OFFSET = 64

# (name, title, size, date): the top folder. Titles are str (encoded as
# CP932) or bytes. Three pages need 33 rows or more; with the subfolder,
# the archive and these there are 37.
TOP = [
    ("REPORT.JSW", "平成十年度　事業報告書", 2048, (1998, 3, 2, 10, 15)),
    ("MEMO.JSW", "会議のメモ（三月五日）", 1024, (1998, 3, 5, 8, 30)),
    ("LETTER.JAW", "お礼状の下書き", 1536, (1997, 12, 24, 17, 40)),
    ("MANUAL.JBW", "操作説明書　第二版", 4096, (1997, 11, 3, 9, 0)),
    ("ESTIMATE.JAC", "見積書（山田商店様）", 3072, (1998, 2, 20, 14, 5)),
    ("BUDGET.JAC", "来年度予算案", 3584, (1998, 1, 30, 16, 45)),
    ("MAP.JSH", "本社周辺の地図", 8192, (1997, 10, 1, 11, 20)),
    ("LOGO.JAH", "会社ロゴ（カラー）", 6144, (1997, 9, 12, 13, 0)),
    ("SETUP.CTL", "印刷設定", 512, (1998, 1, 8, 9, 30)),
    ("EMPTY.JSW", "", 768, (1998, 2, 2, 12, 0)),
    ("BLANK.JAH", "", 640, (1998, 2, 3, 12, 1)),
    # 60 bytes: the whole Ichitaro field, no NUL.
    ("FULL60.JSW", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十", 1024, (1998, 2, 14, 10, 10)),
    # 64 bytes: the whole JSH field; 60 of them for a JAH.
    ("FULL64.JSH", "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ", 2048, (1998, 2, 15, 10, 20)),
    ("FULL60.JAH", "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ", 2048, (1998, 2, 15, 10, 25)),
    # A JSH title with a double-byte character at bytes 59-60: the list
    # shows 59 bytes of it.
    ("CUT59.JSH", b"A" + "図形の題名が長い場合に一覧表では途中で切れるかどうかを試す".encode("cp932")
     + "験".encode("cp932") + b"XYZ", 2048, (1998, 2, 16, 9, 45)),
    ("SPACES.JSW", "　　前に全角の空白がある題名", 900, (1998, 2, 17, 15, 0)),
    ("KANA.JSW", "ﾊﾝｶｸｶﾀｶﾅﾉﾀｲﾄﾙ", 700, (1998, 2, 18, 15, 30)),
    ("MIXED.JAW", "ZAMORAX の使い方 Ver.1.70", 1200, (1998, 2, 19, 18, 0)),
]

# Twenty numbered minutes of meetings, for the paging.
TOP += [
    (f"GIJI{n:02d}.JSW", f"第{n}回　定例会議　議事録", 1024 + 16 * n, (1998, 1, n, 9, n))
    for n in range(1, 21)
]

SUB = ("OLD", [
    ("ARCHIVE.JSW", "旧年度の資料一覧", 1024, (1996, 4, 1, 9, 0)),
    ("CHART.JSH", "売上推移グラフ", 4096, (1996, 5, 10, 10, 0)),
    ("TABLE.JAC", "在庫表（平成八年）", 2048, (1996, 6, 20, 11, 0)),
    ("NOTE.JAW", "引き継ぎ事項", 512, (1996, 7, 1, 12, 0)),
])

# Files of other kinds, which the list leaves out.
OTHERS = [
    ("README.TXT", b"This folder holds ZAMORAX samples.\r\n", (1998, 3, 1, 9, 0)),
    ("NOTES", b"no extension\r\n", (1998, 3, 1, 9, 1)),
]

ARCHIVE = ("PACKED.LZH", ["REPORT.JSW", "MAP.JSH", "ESTIMATE.JAC", "README.TXT"], (1998, 3, 3, 18, 30))


def check_titles():
    """The field lengths the samples are meant to show."""
    titles = {name: encode(title) for name, title, _, _ in TOP}
    assert len(titles["FULL60.JSW"]) == 60 and len(titles["FULL60.JAH"]) == 60
    assert len(titles["FULL64.JSH"]) == 64
    cut = titles["CUT59.JSH"]
    assert len(cut) == 64 and (0x81 <= cut[59] <= 0x9F or 0xE0 <= cut[59] <= 0xFC)


def encode(title):
    return title.encode("cp932") if isinstance(title, str) else title


def body(name, title, size):
    """A document of `size` bytes: a fixed header, the title field at 64,
    then text lines and NUL padding, all derived from the name."""
    data = bytearray(size)
    head = ("ZAMSAMPLE " + name).encode("ascii")
    data[0:len(head)] = head
    t = encode(title)
    data[TITLE_OFFSET:TITLE_OFFSET + len(t)] = t
    text = f"{name}: 本文のサンプルです。\r\n".encode("cp932") * 8
    start = 256
    if size > start:
        data[start:size] = (text * (size // len(text) + 1))[:size - start]
    return bytes(data)


def stamp(path, when):
    t = time.mktime(when + (0, 0, 0, -1))
    os.utime(path, (t, t))


def write_file(path, data, when):
    with open(path, "wb") as f:
        f.write(data)
    stamp(path, when)


def find_archiver(explicit):
    if explicit:
        return ("lha", explicit)
    bundled = os.path.join(HERE, "..", "build", "libexec", "zamorax", "lha")
    if os.access(bundled, os.X_OK):
        return ("lha", os.path.abspath(bundled))
    jlha = shutil.which("jlha")
    if jlha:
        return ("jlha", jlha)
    return None


def make_archive(folder, archiver):
    name, members, when = ARCHIVE
    kind, program = archiver
    with tempfile.TemporaryDirectory(prefix="zamsamples") as work:
        for m in members:
            shutil.copy2(os.path.join(folder, m), os.path.join(work, m))
        if kind == "lha":
            argv = [program, "u", "-m", name] + members
        else:
            argv = [program, "c1o5q", name] + members  # level-1 headers, -lh5-
        subprocess.run(argv, cwd=work, check=True, stdout=subprocess.DEVNULL)
        target = os.path.join(folder, name)
        shutil.copyfile(os.path.join(work, name), target)
        stamp(target, when)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("dir")
    ap.add_argument("--lha", help="the archiver to make the LZH sample with")
    args = ap.parse_args()
    check_titles()
    folder = args.dir
    os.makedirs(folder, exist_ok=True)
    for name, title, size, when in TOP:
        write_file(os.path.join(folder, name), body(name, title, size), when)
    for name, data, when in OTHERS:
        write_file(os.path.join(folder, name), data, when)
    sub, docs = SUB
    subdir = os.path.join(folder, sub)
    os.makedirs(subdir, exist_ok=True)
    for name, title, size, when in docs:
        write_file(os.path.join(subdir, name), body(name, title, size), when)
    stamp(subdir, (1996, 7, 1, 12, 0))
    archiver = find_archiver(args.lha)
    if archiver:
        make_archive(folder, archiver)
    else:
        print("make_samples: no archiver (build the bundled lha or install jlha); "
              "the sample archive is left out", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
