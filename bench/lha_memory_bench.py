#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The bundled lha's memory, whatever the size: the peak resident set
(/usr/bin/time -v) of packing a large file (a, written to -lh5-), testing
(t) and extracting (e) its archive, and of updating that archive with one
small file more (u, which copies the large member as it is).

    python3 bench/lha_memory_bench.py [--lha PATH] [--mb N] [--kind text|zeros] [--dir DIR] [--smoke]

The file is Japanese text of N MB (default 2048) built from runs of a 256 KB
base, or N MB of zeros (sparse on the disk, "--kind zeros"); --smoke is a
brief run on 2 MB. Target: each peak <= 16 MiB. Prints each figure with the
command measured, and for a target missed MISSED and its name; the exit
status is then 1 (0 under --smoke, where the figures mean nothing).
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_LHA = os.path.join(HERE, "..", "build", "libexec", "zamorax", "lha")
LIMIT_KB = 16 * 1024
WORDS = ("本日 会議 資料 報告 予定 確認 担当 部長 営業 売上 前年 比較 計画 検討 結果 問題 "
         "対策 顧客 製品 開発 品質 管理 費用 予算 契約 納期 連絡 申し上げます").split()


def write_text(path, size):
    """size bytes of Shift-JIS prose: a 256 KB base drawn word by word, then
    runs of 16-64 KB copied from it (longer than the -lh5- window)."""
    rng = random.Random(2048)
    tokens = [(w + p).encode("cp932") for w in WORDS for p in ("", "、", "。\r\n")]
    base = b"".join(rng.choice(tokens) for _ in range(60000))[:256 << 10]
    with open(path, "wb") as f:
        n = 0
        while n < size:
            i = rng.randrange(len(base) // 2)
            run = base[i:i + rng.randrange(16 << 10, 64 << 10)][:size - n]
            f.write(run)
            n += len(run)


def peak(cmd, cwd):
    """(peak RSS in KB, seconds, exit status) of cmd under /usr/bin/time -v."""
    t = time.monotonic()
    r = subprocess.run(["/usr/bin/time", "-v"] + cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, errors="replace")
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr)
    return int(m.group(1)) if m else -1, time.monotonic() - t, r.returncode


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lha", default=os.environ.get("ZAMORAX_LIBEXEC") and
                    os.path.join(os.environ["ZAMORAX_LIBEXEC"], "lha") or DEFAULT_LHA)
    ap.add_argument("--mb", type=int, default=2048)
    ap.add_argument("--kind", choices=("text", "zeros"), default="text")
    ap.add_argument("--dir", default=None, help="where the files go (default: a temporary folder)")
    ap.add_argument("--smoke", action="store_true")
    args = ap.parse_args()
    if args.smoke:
        args.mb = 2
    lha = os.path.abspath(args.lha)
    if not os.path.exists("/usr/bin/time"):
        print("missing /usr/bin/time (the time package)")
        return 1
    missed = []
    with tempfile.TemporaryDirectory(dir=args.dir) as root:
        big = os.path.join(root, "BIG.TXT")
        size = args.mb << 20
        if args.kind == "zeros":
            with open(big, "wb") as f:
                f.truncate(size)
        else:
            write_text(big, size)
        with open(os.path.join(root, "SMALL.TXT"), "wb") as f:
            f.write(b"small\r\n" * 100)
        out = os.path.join(root, "out")
        os.mkdir(out)
        steps = [("a", [lha, "a", "-m", "BIG.LZH", "BIG.TXT"], root),
                 ("t", [lha, "t", "BIG.LZH"], root),
                 ("u", [lha, "u", "-m", "BIG.LZH", "SMALL.TXT"], root),
                 ("e", [lha, "e", "-m", os.path.join(root, "BIG.LZH"), "BIG.TXT"], out)]
        print("%d MB of %s: peak resident set (target <= %d KB)" % (args.mb, args.kind, LIMIT_KB))
        for name, cmd, cwd in steps:
            kb, seconds, status = peak(cmd, cwd)
            ok = status == 0 and 0 < kb <= LIMIT_KB
            print("  lha %s  %8d KB  %7.1f s  %s   /usr/bin/time -v %s" %
                  (name, kb, seconds, "met" if ok else "MISSED (exit %d)" % status if status else "MISSED",
                   " ".join(os.path.relpath(c, cwd) if c.startswith(root) else c for c in cmd)))
            if not ok:
                missed.append("lha " + name)
                if status != 0:
                    print("lha %s failed (exit %d)" % (name, status))
                    return 1
        with open(big, "rb") as a, open(os.path.join(out, "BIG.TXT"), "rb") as b:
            while True:
                x, y = a.read(1 << 20), b.read(1 << 20)
                if x != y:
                    missed.append("the extracted file differs")
                    break
                if not x:
                    break
    print("targets: %s" % ("met" if not missed else "MISSED: " + ", ".join(missed)))
    return 0 if not missed or args.smoke else 1


if __name__ == "__main__":
    sys.exit(main())
