#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Pack then Melt of 1,024 documents through the program, against the same
work done by archivers alone (runs interleaved, medians of wall time):

  program        zamorax on the scripted console: Pack marks every document
                 and packs it (five names to an `lha u -m` line, as the
                 program runs the archiver); Melt opens the archive, marks
                 every member and melts it into an empty folder
  lha, batches   the bundled lha run on the program's own command lines,
                 without the program (what the batches of five cost)
  lha, one run   `lha a -m ARC *.JSW` and `lha x -m ARC`
  jlha           `jlha ao5 ARC *.JSW` and `jlha x ARC`
  lhasa          `lhasa x ARC` (it does not pack)

The archive view holds 512 members, so the 1,024 documents are two folders of
512, each packed into its archive and melted from it; every figure is the sum
of both halves. Every Melt is checked: the folder holds the documents, byte
for byte.

    python3 bench/pack_melt_bench.py [--build DIR] [--runs N] [--smoke]

--smoke is one run on two folders of 8 documents: a check that the
benchmark works.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HALF = 512
WORDS = ("本日 会議 資料 報告 予定 確認 担当 部長 課長 営業 売上 前年 比較 増加 減少 計画 "
         "検討 結果 問題 対策 改善 顧客 製品 開発 品質 管理 費用 予算 契約 納期 連絡 提出").split()


def document(rng, title):
    """A word-processor document: the title at byte 64, then 1-8 KB of text."""
    t = title.encode("cp932")
    head = bytes(range(64)) + t + bytes(64 - len(t)) + bytes(128)
    body, n, size = [], 0, rng.randint(1000, 8000)
    while n < size:
        w = (rng.choice(WORDS) + rng.choice(["", "", "、", "。\r\n"])).encode("cp932")
        body.append(w)
        n += len(w)
    return head + b"".join(body)[:size]


def make_half(root, half, rng):
    folder = os.path.join(root, "docs%d" % half)
    os.mkdir(folder)
    docs = {}
    for i in range(HALF):
        name = "D%d%03d.JSW" % (half, i)
        docs[name] = document(rng, "第%d回 %s" % (half * HALF + i, rng.choice(WORDS)))
        with open(os.path.join(folder, name), "wb") as f:
            f.write(docs[name])
    return folder, docs


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.mkdir(path)
    return path


def run(argv, cwd, env=None):
    r = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(argv[:3]), r.returncode, r.stderr.decode(errors="replace")))


def program(binary, keys, cwd, tmp):
    script = os.path.join(tmp, "keys")
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(keys) + "\n")
    env = dict(os.environ, ZAMORAX_SCRIPT=script, ZAMORAX_DRIVES="A=" + cwd, ZAMORAX_FEP="none",
               XDG_CONFIG_HOME=os.path.join(tmp, "config"), XDG_STATE_HOME=os.path.join(tmp, "state"),
               ZAMORAX_ETC=os.path.join(tmp, "etc"))
    env.pop("ZAMORAX_SCREENS", None)
    run([binary], cwd, env)


def check(folder, docs, archive_name, fold=False):
    """fold: names compared in upper case (jlha and lhasa write MS-DOS names
    in lower case)."""
    got = {(n.upper() if fold else n): open(os.path.join(folder, n), "rb").read()
           for n in os.listdir(folder) if n != archive_name}
    if got != docs:
        missing = sorted(set(docs) - set(got))[:5]
        sys.exit("%s does not hold the documents (missing: %s; there: %s)" % (folder, missing, sorted(got)[:5]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--smoke", action="store_true")
    args = ap.parse_args()
    global HALF
    if args.smoke:
        args.runs, HALF = 1, 8
    binary = os.path.abspath(os.path.join(args.build, "zamorax"))
    lha = os.path.abspath(os.path.join(args.build, "libexec", "zamorax", "lha"))
    peers = {t: shutil.which(t) for t in ("jlha", "lhasa")}

    root = tempfile.mkdtemp(prefix="zambench-pm")
    try:
        rng = random.Random(1024)
        halves = [make_half(root, h, rng) for h in (0, 1)]
        tmp = os.path.join(root, "tmp")
        os.mkdir(tmp)
        out = os.path.join(root, "out")

        def pack_program(folder, names):
            keys = ["p"] + ["SPACE", "DOWN"] * len(names) + ["RETURN", "text:NEW", "RETURN", "RETURN", "q"]
            program(binary, keys, folder, tmp)

        def melt_program(arc, docs):
            fresh(out)
            shutil.copy(arc, os.path.join(out, "NEW.LZH"))
            keys = ["RETURN", "m"] + ["SPACE", "DOWN"] * len(docs) + ["RETURN", "RETURN", "ESC", "q"]
            program(binary, keys, out, tmp)
            check(out, docs, "NEW.LZH")

        def pack_batches(folder, names):
            for i in range(0, len(names), 5):
                run([lha, "u", "-m", "NEW"] + names[i:i + 5], folder)

        def melt_batches(arc, docs):
            fresh(out)
            names = sorted(docs)
            for i in range(0, len(names), 5):
                run([lha, "e", "-m", arc] + names[i:i + 5], out)
            check(out, docs, None)

        def pack_one(folder, names):
            run([lha, "a", "-m", "NEW"] + names, folder)

        def melt_one(arc, docs):
            run([lha, "x", "-m", arc], fresh(out))
            check(out, docs, None)

        def pack_jlha(folder, names):
            run([peers["jlha"], "ao5", "NEW.LZH"] + names, folder)

        def melt_jlha(arc, docs):
            run([peers["jlha"], "x", arc], fresh(out))
            check(out, docs, None, fold=True)

        def melt_lhasa(arc, docs):
            run([peers["lhasa"], "x", arc], fresh(out))
            check(out, docs, None, fold=True)

        rows = [("program (Pack, Melt)", pack_program, melt_program),
                ("lha, batches of five", pack_batches, melt_batches),
                ("lha, one run (a, x)", pack_one, melt_one)]
        if peers["jlha"]:
            rows.append(("jlha (ao5, x)", pack_jlha, melt_jlha))
        if peers["lhasa"]:
            rows.append(("lhasa (x)", None, melt_lhasa))
        times = {label: ([], []) for label, _, _ in rows}
        made = os.path.join(root, "made")
        os.mkdir(made)
        for _ in range(args.runs):
            for label, pack, melt in rows:
                t_pack = t_melt = 0.0
                for h, (folder, docs) in enumerate(halves):
                    arc = os.path.join(made, "HALF%d.LZH" % h)
                    if pack:
                        for n in os.listdir(folder):
                            if n.upper().endswith(".LZH"):
                                os.remove(os.path.join(folder, n))
                        start = time.perf_counter()
                        pack(folder, sorted(docs))
                        t_pack += time.perf_counter() - start
                        shutil.move(os.path.join(folder, "NEW.LZH"), arc)
                    elif not os.path.exists(arc):
                        pack_one(folder, sorted(docs))
                        shutil.move(os.path.join(folder, "NEW.LZH"), arc)
                    start = time.perf_counter()
                    melt(arc, docs)
                    t_melt += time.perf_counter() - start
                times[label][0].append(t_pack)
                times[label][1].append(t_melt)

        load = os.getloadavg()[0]
        print("Pack then Melt of %s documents (median of %d; load %.1f)" % (format(2 * HALF, ","), args.runs, load))
        print("  %-24s %9s %9s %9s %8s" % ("", "pack", "melt", "total", "vs one run"))
        base = statistics.median(times["lha, one run (a, x)"][0]) + statistics.median(times["lha, one run (a, x)"][1])
        for label, pack, _ in rows:
            p = statistics.median(times[label][0]) if pack else 0.0
            m = statistics.median(times[label][1])
            print("  %-24s %8.3fs %8.3fs %8.3fs %7.2fx" % (label, p, m, p + m, (p + m) / base)
                  if pack else "  %-24s %9s %8.3fs %9s" % (label, "-", m, ""))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
