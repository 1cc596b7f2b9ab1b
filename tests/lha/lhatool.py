# SPDX-License-Identifier: GPL-3.0-or-later
"""Shared helpers for the archiver's tests: running the tool, reading the
headers it writes (independently of its own code), making inputs."""
import bisect
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import needs  # noqa: E402
from lzh_methods import crc16  # noqa: E402

SOURCE = os.environ.get("ZAMORAX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
LIBEXEC = os.environ.get("ZAMORAX_LIBEXEC", os.path.join(SOURCE, "build", "libexec", "zamorax"))
LHA = os.path.abspath(os.path.join(LIBEXEC, "lha"))
FIXTURES = os.path.join(needs.shared_dir(), "fixtures", "lzh")
ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")


def run(args, cwd, tool=None, **kw):
    """Runs the bundled lha (or another tool) without a terminal."""
    cmd = ([needs.tool(tool)] if tool else [LHA]) + list(args)
    return subprocess.run(cmd, cwd=cwd, env=ENV, stdin=subprocess.DEVNULL, capture_output=True,
                          start_new_session=True, **kw)


def members(path):
    """The member headers of an archive with level 0/1 headers, as dicts."""
    data = read(path)
    out, pos = [], 0
    while pos < len(data) and data[pos] != 0:
        size = data[pos]
        h = data[pos:pos + size + 2]
        method = h[2:7].decode()
        packed, orig, time_, date = struct.unpack_from("<IIHH", h, 7)
        attr, level, n = h[19], h[20], h[21]
        name = h[22:22 + n]
        crc = struct.unpack_from("<H", h, 22 + n)[0]
        os_id = chr(h[24 + n]) if level == 1 else None
        checksum_ok = sum(h[2:]) & 0xFF == h[1]
        ext = []
        q = pos + size + 2
        nxt = struct.unpack_from("<H", h, size)[0] if level == 1 else 0
        while nxt:
            ext.append(data[q:q + nxt])
            q += nxt
            nxt = struct.unpack_from("<H", data, q - 2)[0]
        out.append(dict(method=method, packed=packed, original=orig, time=time_, date=date, attr=attr,
                        level=level, name=name, crc=crc, os=os_id, checksum_ok=checksum_ok, ext=ext,
                        offset=pos))
        pos += size + 2 + packed
    return out


def level1_member(name, data, dos_time=0x5A21_6000, exts=(), os_id=b"M"):
    """A stored (-lh0-) member with a level-1 header; exts: (type, bytes) extended headers."""
    ext = b""
    for i, (kind, body) in enumerate(exts):
        ext += bytes([kind]) + body
        ext += struct.pack("<H", 1 + len(exts[i + 1][1]) + 2 if i + 1 < len(exts) else 0)
    first = 1 + len(exts[0][1]) + 2 if exts else 0
    date, tm = dos_time >> 16, dos_time & 0xFFFF
    body = (b"-lh0-" + struct.pack("<IIHHBB", len(ext) + len(data), len(data), tm, date, 0x20, 1) +
            bytes([len(name)]) + name + struct.pack("<H", crc16(data)) + os_id + struct.pack("<H", first))
    return bytes([len(body), sum(body) & 0xFF]) + body + ext + data


def dos_stamp(t):
    lt = __import__("time").localtime(t)
    return ((lt.tm_year - 1980) << 9 | lt.tm_mon << 5 | lt.tm_mday,
            lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec // 2)


WORDS = ("本日 会議 資料 報告 予定 確認 担当 部長 営業 売上 前年 比較 計画 検討 結果 問題 "
         "対策 顧客 製品 開発 品質 管理 費用 予算 契約 納期 連絡 表示 能力 ソフト 申し上げます").split()
BASE_TEXT = 256 << 10


def japanese_text(size, seed=1):
    """size bytes of Shift-JIS prose from WORDS. The first BASE_TEXT bytes are
    drawn word by word; the rest is runs of 16-64 KiB copied from word
    boundaries of that base, longer than the -lh5- window (8 KiB), so the
    text compresses as fresh text does but costs only bytes copies."""
    rng = random.Random(seed)
    tokens = [(w + p).encode("cp932") for w in WORDS for p in ("", "", "、", "。\r\n")]
    base, bounds, n = [], [0], 0
    while n < min(size, BASE_TEXT):
        for t in rng.choices(tokens, k=4096):
            base.append(t)
            n += len(t)
            bounds.append(n)
    base = b"".join(base)
    if size <= len(base):
        return base[:size]
    parts, n = [base], len(base)
    while n < size:
        i = rng.randrange(len(bounds) // 2)
        j = bisect.bisect_left(bounds, bounds[i] + rng.randrange(16 << 10, 64 << 10))
        parts.append(base[bounds[i]:bounds[j]])
        n += bounds[j] - bounds[i]
    return b"".join(parts)[:size]


def document(title, body):
    """A word-processor document: a header with its title at byte 64, then text."""
    t = title.encode("cp932")
    return bytes(range(64)) + t + bytes(64 - len(t)) + bytes(128) + body


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data, mtime=None):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mtime is not None:
        os.utime(path, (mtime, mtime))


class TempDirTest(unittest.TestCase):
    def setUp(self):
        if not os.access(LHA, os.X_OK):
            self.fail("the archiver is not built: " + LHA)
        self.dir = tempfile.mkdtemp(prefix="lha-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def subdir(self, name):
        p = self.path(name)
        os.makedirs(p, exist_ok=True)
        return p

    def lha(self, *args, cwd=None, ok=True):
        r = run(args, cwd or self.dir)
        if ok:
            self.assertEqual(r.returncode, 0, "lha %s: %s %s" % (" ".join(args), r.stdout.decode(errors="replace"),
                                                                  r.stderr.decode(errors="replace")))
        return r


def files_below(root):
    """Relative path -> bytes of every regular file below root."""
    out = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            if os.path.isfile(p) and not os.path.islink(p):
                out[os.path.relpath(p, root)] = read(p)
    return out
