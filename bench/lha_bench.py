#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The bundled lha against its peers, each figure measured beside its peer in
the same run (runs interleaved, medians; the load average beside them):

  -lh5- size    gpl-2 and the long text of the LHA 2.13 fixture, against jlha
                and against the smallest real archiver's size; on every corpus
                the packed bytes of all members against jlha's
  pack time     against jlha (ao5) on each corpus: documents with a long
                Shift-JIS token text (words repeated), gpl-2, the long text,
                4,096 small files, random data, 3 MB of 16 Shift-JIS words
                repeated, and the large inputs: 10 MB of
                text (the Python library's sources), 30 MB of binaries (the
                programs of /usr/bin), 13 MB of Shift-JIS token text and one
                200 MB file of all three in turns of 1 MB
  lha x         of an archive of 4,096 small members, against lhasa x, with the
                system calls of each (strace -c -f) when strace is there

    python3 bench/lha_bench.py [--lha PATH] [--runs N] [--mb N] [--scale F]
                               [--only WORD] [--smoke]

--scale multiplies the sizes of the large inputs (0 leaves them out); --only
runs the corpora whose label holds WORD; --smoke is a brief run with tiny
sizes that checks the benchmark works.

Targets: gpl-2 < 6,980 bytes and the long text < 83,958 (the smallest of any
archiver), packed bytes no more than jlha's on every corpus, pack time <=
0.6x jlha on every corpus, lha x <= 1.1x lhasa x. A missed target prints
MISSED and its name; the exit status is then 1 (0 under --smoke, where the
figures mean nothing).
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_LHA = os.path.join(HERE, "..", "build", "libexec", "zamorax", "lha")
FIXTURE = os.path.join(HERE, "..", "..", "shared", "fixtures", "lzh", "lha213", "lh5_long.lzh")
GPL2 = "/usr/share/common-licenses/GPL-2"
# The smallest -lh5- of the real archivers (LHARK for gpl-2, jlha for the long text).
RECORDS = {"gpl-2": 6980, "long.txt": 83958}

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


def few_words(rng, size):
    """Shift-JIS text of 16 words repeated in any order, a line end after
    about one in ten: each word's start has a hundred earlier copies in
    reach, the longest match among them a few words long."""
    words = [w.encode("cp932") for w in WORDS[:16]]
    parts, n = [], 0
    while n < size:
        parts.append(rng.choice(words) + ("。\r\n".encode("cp932") if rng.random() < 0.1 else b""))
        n += len(parts[-1])
    return b"".join(parts)[:size]


def document(rng, title, body_size):
    # A word-processor document: a binary header with the title at byte 64,
    # then the text.
    head = bytearray(rng.randbytes(64))
    t = title.encode("cp932")[:63]
    head += t + b"\0" * (64 - len(t))
    head += bytes(128)
    return bytes(head) + japanese_text(rng, body_size)


def put(root, name, data):
    with open(os.path.join(root, name), "wb") as f:
        f.write(data)
    return name


def corpus_documents(root, mb):
    rng = random.Random(20240101)
    names = [put(root, "DOC%03d.JSW" % i,
                 document(rng, "第%d回 %s %s" % (i, rng.choice(WORDS), rng.choice(WORDS)), rng.randint(800, 12000)))
             for i in range(40)]
    names.append(put(root, "TEXT.TXT", japanese_text(rng, int(mb * 1024 * 1024))))
    return names


def python_sources(size):
    """Real text: the Python library's sources in path order, size bytes."""
    lib = os.path.dirname(os.__file__)
    parts, n = [], 0
    for dirpath, dirs, files in os.walk(lib):
        dirs.sort()
        for name in sorted(files):
            if n < size and name.endswith(".py"):
                with open(os.path.join(dirpath, name), "rb") as f:
                    parts.append(f.read())
                n += len(parts[-1])
    return b"".join(parts)[:size]


def programs(size):
    """[(name, bytes)] of the programs of /usr/bin (ELF files, name order)
    up to size bytes in all."""
    out, n = [], 0
    for name in sorted(os.listdir("/usr/bin")):
        path = os.path.join("/usr/bin", name)
        if n >= size:
            break
        if os.path.islink(path) or not os.path.isfile(path) or not re.fullmatch(r"[\w.+-]+", name):
            continue
        with open(path, "rb") as f:
            data = f.read(size - n)
        if data[:4] == b"\x7fELF":
            out.append((name, data))
            n += len(data)
    return out


def mixed(size, sources):
    """The sources' bytes in turns of 1 MB each, size bytes."""
    chunk = 1024 * 1024
    parts, n, turn = [], 0, 0
    while n < size:
        src = sources[turn % len(sources)]
        at = (turn // len(sources)) * chunk % max(1, len(src) - chunk)
        parts.append(src[at:at + min(chunk, size - n)])
        n += len(parts[-1])
        turn += 1
    return b"".join(parts)


def corpus_small(root, count=4096):
    rng = random.Random(4096)
    return [put(root, "F%04d.TXT" % i, japanese_text(rng, rng.randint(100, 2000)) if i % 2
                else rng.randbytes(rng.randint(50, 600))) for i in range(count)]


def run(cmd, cwd):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def paired(a, b, runs):
    """Median times of a() and b(), run alternately."""
    ta, tb = [], []
    for _ in range(runs):
        for f, out in ((a, ta), (b, tb)):
            t = time.perf_counter()
            f()
            out.append(time.perf_counter() - t)
    return statistics.median(ta), statistics.median(tb)


# A member's row of lha l: name, original size, packed size, ratio, ...
LISTED = re.compile(r"^(.+?)\s+(\d+)\s+(\d+)\s+[\d.]+%\s")


def packed_sizes(lha, archive):
    """{member name: packed size} of an archive, from lha l."""
    out = subprocess.run([lha, "l", archive], check=True, capture_output=True).stdout.decode(errors="replace")
    sizes = {}
    for line in out.splitlines():
        m = LISTED.match(line)
        if m and not line.startswith(" "):
            sizes[m.group(1)] = int(m.group(3))
    return sizes


def member_packed(lha, archive, name):
    """The packed size of a member, from lha l."""
    sizes = packed_sizes(lha, archive)
    if name not in sizes:
        raise RuntimeError("%s not listed in %s" % (name, archive))
    return sizes[name]


def syscalls(cmd, cwd, members):
    """System calls per member of cmd, by strace -c -f, as {name: count}."""
    if not shutil.which("strace"):
        return None
    log = os.path.join(cwd, "..", "strace.log")
    subprocess.run(["strace", "-c", "-f", "-o", log] + cmd, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    counts = {}
    with open(log) as f:
        for line in f:
            m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$", line)
            if m and m.group(2) != "total":
                counts[m.group(2)] = int(m.group(1))
    return {k: v / members for k, v in counts.items() if v >= members / 2}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lha", default=os.environ.get("ZAMORAX_LIBEXEC") and
                    os.path.join(os.environ["ZAMORAX_LIBEXEC"], "lha") or DEFAULT_LHA)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--mb", type=float, default=3)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--only", default="")
    ap.add_argument("--smoke", action="store_true")
    args = ap.parse_args()
    small_files = 4096
    if args.smoke:
        args.runs, args.mb, args.scale, small_files = 1, 0.05, 0.005, 64
    lha = os.path.abspath(args.lha)
    for tool in ("jlha", "lhasa"):
        if not shutil.which(tool):
            print("missing %s (scripts/setup.sh installs it)" % tool)
            return 1
    missed = []
    mb = 1024 * 1024

    with tempfile.TemporaryDirectory() as root:
        def single(name, src):
            def make(d):
                if src:
                    shutil.copy(src, os.path.join(d, name))
                else:
                    run(["lhasa", "e", os.path.abspath(FIXTURE)], d)
                return [name]
            return make

        big = lambda n: int(n * mb * args.scale)
        makers = {
            "40 documents + %g MB text" % args.mb: lambda d: corpus_documents(d, args.mb),
            "gpl-2": single("gpl-2", GPL2),
            "long.txt": single("long.txt", None),
            "%s small files" % format(small_files, ","): lambda d: corpus_small(d, small_files),
            "2 MB random": lambda d: [put(d, "RANDOM.BIN", random.Random(7).randbytes(2 * mb))],
            "%g MB of 16 words" % (3 * max(args.scale, 0.01)):
                lambda d: [put(d, "WORDS.TXT", few_words(random.Random(16), int(3 * mb * max(args.scale, 0.01))))],
        }
        if args.scale > 0:
            sjis = lambda: japanese_text(random.Random(13), big(13))
            makers.update({
                "%g MB text" % (10 * args.scale): lambda d: [put(d, "TEXT.TXT", python_sources(big(10)))],
                "%g MB binaries" % (30 * args.scale): lambda d: [put(d, n, b) for n, b in programs(big(30))],
                "%g MB Shift-JIS text" % (13 * args.scale): lambda d: [put(d, "SJIS.TXT", sjis())],
                "a %g MB file" % (200 * args.scale): lambda d: [put(d, "MIXED.BIN", mixed(big(200), [
                    python_sources(big(10)), sjis(), b"".join(b for _, b in programs(big(30)))]))],
            })
        corpora = {}
        for i, (label, make) in enumerate(makers.items()):
            if args.only in label:
                d = os.path.join(root, "c%d" % i)
                os.mkdir(d)
                corpora[label] = (d, make(d))

        load = os.getloadavg()
        print("load %.2f %.2f %.2f on %d CPUs" % (load + (os.cpu_count(),)))
        print("-lh5- size (bytes)              bundled     jlha   record")
        sizes = {}
        for label, (d, names) in corpora.items():
            ours, theirs = os.path.join(d, "OURS.LZH"), os.path.join(d, "JLHA.LZH")

            def pack_ours(names=names, d=d, ours=ours):
                if os.path.exists(ours):
                    os.remove(ours)
                run([lha, "a", ours] + names, d)

            def pack_jlha(names=names, d=d, theirs=theirs):
                if os.path.exists(theirs):
                    os.remove(theirs)
                run(["jlha", "ao5", theirs] + names, d)

            t_ours, t_jlha = paired(pack_ours, pack_jlha, args.runs)
            corpora[label] = (d, names, t_ours, t_jlha, os.path.getsize(ours), os.path.getsize(theirs))
            sizes[label] = (sum(packed_sizes(lha, ours).values()), sum(packed_sizes(lha, theirs).values()))
            if label in RECORDS:
                got = member_packed(lha, ours, label)
                peer = member_packed(lha, theirs, label)
                print("  %-28s %9d %8d %8d  %s" % (label, got, peer, RECORDS[label],
                                                    "met" if got < RECORDS[label] else "MISSED size of " + label))
                if got >= RECORDS[label]:
                    missed.append("size of " + label)

        print("packed bytes of all members      bundled      jlha    ratio")
        for label, (got, peer) in sizes.items():
            ok = got <= peer
            print("  %-28s %10d %9d %7.3fx  %s" % (label, got, peer, got / max(1, peer),
                                                  "met" if ok else "MISSED packed size on " + label))
            if not ok:
                missed.append("packed size on " + label)

        print("pack time (median of %d)        bundled     jlha    ratio  archive bytes bundled / jlha" % args.runs)
        for label, (d, names, t_ours, t_jlha, s_ours, s_jlha) in corpora.items():
            ratio = t_ours / t_jlha
            print("  %-28s %8.3fs %7.3fs %7.2fx  %9d / %9d  %s" % (label, t_ours, t_jlha, ratio, s_ours, s_jlha,
                                                                "met" if ratio <= 0.6 else
                                                                "MISSED pack time on " + label))
            if ratio > 0.6:
                missed.append("pack time on " + label)

        small = [label for label in corpora if label.endswith("small files")]
        if small:
            d, names = corpora[small[0]][:2]
            arc = os.path.join(d, "OURS.LZH")
            x_ours, x_lhasa = os.path.join(root, "x-ours"), os.path.join(root, "x-lhasa")

            def fresh(path):
                shutil.rmtree(path, ignore_errors=True)
                os.mkdir(path)

            def extract_ours():
                fresh(x_ours)
                run([lha, "x", "-m", arc], x_ours)

            def extract_lhasa():
                fresh(x_lhasa)
                run(["lhasa", "x", arc], x_lhasa)

            t_ours, t_lhasa = paired(extract_ours, extract_lhasa, args.runs * 2)
            ratio = t_ours / t_lhasa
            print("lha x, %-24s bundled    lhasa    ratio" % (small[0].split()[0] + " members"))
            print("  %-28s %8.3fs %7.3fs %7.2fx  %s" % ("", t_ours, t_lhasa, ratio,
                                                      "met" if ratio <= 1.1 else "MISSED lha x time"))
            if ratio > 1.1:
                missed.append("lha x time")
            fresh(x_ours)
            ours_calls = syscalls([lha, "x", "-m", arc], x_ours, len(names))
            fresh(x_lhasa)
            lhasa_calls = syscalls(["lhasa", "x", arc], x_lhasa, len(names))
            if ours_calls is not None:
                print("system calls per member (strace -c -f): bundled %.1f, lhasa %.1f" %
                      (sum(ours_calls.values()), sum(lhasa_calls.values())))
                for call in sorted(set(ours_calls) | set(lhasa_calls)):
                    print("  %-12s %5.1f %5.1f" % (call, ours_calls.get(call, 0), lhasa_calls.get(call, 0)))
        load = os.getloadavg()
        print("load %.2f %.2f %.2f after" % load)

    print("targets: %s" % ("met" if not missed else "MISSED: " + ", ".join(missed)))
    return 0 if not missed or args.smoke else 1


if __name__ == "__main__":
    sys.exit(main())
