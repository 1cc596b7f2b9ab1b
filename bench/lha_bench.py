#!/usr/bin/env python3
"""Compression ratio and speed of the bundled lha against jlha (Debian's
jlha-utils) on one generated corpus, and extraction time against lhasa.

    python3 bench/lha_bench.py [--lha PATH] [--runs N] [--mb N]

Targets: the bundled archive at most 2% larger than jlha's (ao5), packing no
slower than jlha. Prints the figures; the exit status is 1 when a target is
missed.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_LHA = os.path.join(HERE, "..", "build", "libexec", "zamorax", "lha")

WORDS = ("本日 会議 資料 報告 予定 確認 担当 部長 課長 営業 売上 前年 比較 増加 減少 計画 "
         "検討 結果 問題 対策 改善 顧客 製品 開発 品質 管理 費用 予算 契約 納期 連絡 提出 "
         "東京 大阪 支店 本社 今月 来月 先週 月曜日 金曜日 午前 午後 時間 場所 出席 欠席 "
         "お願い 申し上げます よろしく ございます いたします について により ための として").split()
PUNCT = ["、", "。", "、", "。\r\n", "。\r\n\r\n"]


def japanese_text(rng, size):
    parts, n = [], 0
    while n < size:
        w = rng.choice(WORDS) + (rng.choice(PUNCT) if rng.random() < 0.25 else "")
        b = w.encode("cp932")
        parts.append(b)
        n += len(b)
    return b"".join(parts)[:size]


def document(rng, title, body_size):
    # A word-processor document: a binary header with the title at byte 64,
    # then the text.
    head = bytearray(rng.randbytes(64))
    t = title.encode("cp932")[:63]
    head += t + b"\0" * (64 - len(t))
    head += bytes(128)
    return bytes(head) + japanese_text(rng, body_size)


def make_corpus(root, mb):
    rng = random.Random(20240101)
    names = []
    for i in range(40):
        name = "DOC%03d.JSW" % i
        with open(os.path.join(root, name), "wb") as f:
            f.write(document(rng, "第%d回 %s %s" % (i, rng.choice(WORDS), rng.choice(WORDS)),
                             rng.randint(800, 12000)))
        names.append(name)
    with open(os.path.join(root, "TEXT.TXT"), "wb") as f:
        f.write(japanese_text(rng, mb * 1024 * 1024))
    names.append("TEXT.TXT")
    return names


def timed(cmd, cwd, runs):
    best = None
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        d = time.perf_counter() - t
        best = d if best is None else min(best, d)
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lha", default=os.environ.get("ZAMORAX_LIBEXEC") and
                    os.path.join(os.environ["ZAMORAX_LIBEXEC"], "lha") or DEFAULT_LHA)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--mb", type=int, default=3)
    args = ap.parse_args()
    lha = os.path.abspath(args.lha)
    for tool in ("jlha", "lhasa"):
        if not shutil.which(tool):
            print("missing %s (scripts/setup.sh installs it)" % tool)
            return 1

    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        os.mkdir(src)
        names = make_corpus(src, args.mb)
        total = sum(os.path.getsize(os.path.join(src, n)) for n in names)

        def pack_ours():
            p = os.path.join(src, "OURS.LZH")
            if os.path.exists(p):
                os.remove(p)
            subprocess.run([lha, "u", "-m", "OURS"] + names, cwd=src, check=True, stdout=subprocess.DEVNULL)

        def pack_jlha():
            p = os.path.join(src, "JLHA.LZH")
            if os.path.exists(p):
                os.remove(p)
            subprocess.run(["jlha", "ao5", "JLHA.LZH"] + names, cwd=src, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def best_of(f):
            best = None
            for _ in range(args.runs):
                t = time.perf_counter()
                f()
                d = time.perf_counter() - t
                best = d if best is None else min(best, d)
            return best

        t_ours = best_of(pack_ours)
        t_jlha = best_of(pack_jlha)
        s_ours = os.path.getsize(os.path.join(src, "OURS.LZH"))
        s_jlha = os.path.getsize(os.path.join(src, "JLHA.LZH"))

        out1 = os.path.join(root, "x1")
        out2 = os.path.join(root, "x2")
        os.mkdir(out1)
        os.mkdir(out2)
        x_ours = timed([lha, "e", "-m", "-c", os.path.join(src, "OURS.LZH")], out1, args.runs)
        x_lhasa = timed(["lhasa", "-ef", os.path.join(src, "OURS.LZH")], out2, args.runs)

        print("corpus: %d files, %d bytes (40 documents, %d MB of text)" % (len(names), total, args.mb))
        print("archive size  bundled lha u: %9d  (%.2f%%)" % (s_ours, 100.0 * s_ours / total))
        print("              jlha ao5:      %9d  (%.2f%%)" % (s_jlha, 100.0 * s_jlha / total))
        print("              bundled / jlha: %+.2f%%" % (100.0 * (s_ours - s_jlha) / s_jlha))
        print("pack time     bundled: %.3f s   jlha: %.3f s" % (t_ours, t_jlha))
        print("extract time  bundled: %.3f s   lhasa: %.3f s" % (x_ours, x_lhasa))
        ok = s_ours <= s_jlha * 1.02 and t_ours <= t_jlha
        print("targets (size <= jlha + 2%%, pack time <= jlha): %s" % ("met" if ok else "MISSED"))
        return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
