# SPDX-License-Identifier: GPL-3.0-or-later
"""Encoders of the older LZH methods, for tests: LHarc's -lh1-, LArc's -lzs-
and -lz5-, PMarc's -pm1- and -pm2-. No archiver in Debian writes them, so the
tests make their own streams (greedy matches, fixed code choices) and let the
bundled lha (liblhasa) and the view decode them. Each encoder takes bytes and
gives the compressed stream."""
import struct


def crc16(data):
    """CRC-16 (polynomial A001h, reflected) as LZH headers hold it."""
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


class Bits:
    """Most significant bit first."""

    def __init__(self):
        self.bits = []

    def put(self, n, value):
        self.bits += [(value >> i) & 1 for i in range(n - 1, -1, -1)]

    def code(self, word):
        self.bits += [int(c) for c in word]

    def bytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def longest_match(data, i, reach, shortest, longest):
    """(length, j) of the longest earlier copy of data[i:] starting at j with
    i - j <= reach (overlapping copies allowed), or (0, 0) under shortest."""
    best, at = 0, 0
    for j in range(max(0, i - reach), i):
        n = 0
        while n < longest and i + n < len(data) and data[j + n] == data[i + n]:
            n += 1
        if n > best:
            best, at = n, j
    return (best, at) if best >= shortest else (0, 0)


def lzs(data):
    """-lzs-: flag 1 + 8-bit literal, or 0 + 11-bit dictionary position +
    4-bit length - 2; output byte k goes to position (2031 + k) mod 2048."""
    w = Bits()
    i = 0
    while i < len(data):
        n, j = longest_match(data, i, 2000, 2, 17)
        if n:
            w.put(1, 0), w.put(11, (2031 + j) & 2047), w.put(4, n - 2)
            i += n
        else:
            w.put(1, 1), w.put(8, data[i])
            i += 1
    return w.bytes()


def lz5(data):
    """-lz5-: a flag byte (bit 0 first; 1 literal) for each eight commands;
    a copy is position low byte, then position high nibble and length - 3;
    output byte k goes to position (4078 + k) mod 4096."""
    out = bytearray()
    i = 0
    while i < len(data):
        flags, body = 0, bytearray()
        for bit in range(8):
            if i >= len(data):
                break
            n, j = longest_match(data, i, 4000, 3, 18)
            if n:
                p = (4078 + j) & 4095
                body += bytes([p & 0xFF, ((p >> 4) & 0xF0) | (n - 3)])
                i += n
            else:
                flags |= 1 << bit
                body.append(data[i])
                i += 1
        out.append(flags)
        out += body
    return bytes(out)


class Lh1Tree:
    """The adaptive Huffman code of -lh1-: 314 symbols of weight 1 at first,
    nodes kept in order of weight."""
    N, T = 314, 627

    def __init__(self):
        N, T = self.N, self.T
        self.freq = [1] * N + [0] * (T - N) + [0xFFFF]
        self.son = [0] * T
        self.prnt = [0] * (T + N)
        for i in range(N):
            self.son[i] = i + T
            self.prnt[i + T] = i
        i = 0
        for j in range(N, T):
            self.freq[j] = self.freq[i] + self.freq[i + 1]
            self.son[j] = i
            self.prnt[i] = self.prnt[i + 1] = j
            i += 2
        self.prnt[T - 1] = 0

    def encode(self, w, sym):
        bits = []
        x = self.prnt[sym + self.T]
        while x != self.T - 1:
            p = self.prnt[x]
            bits.append(x - self.son[p])
            x = p
        for b in reversed(bits):
            w.put(1, b)
        self.update(sym)

    def update(self, sym):
        c = self.prnt[sym + self.T]
        while True:
            self.freq[c] += 1
            k = self.freq[c]
            if k > self.freq[c + 1]:
                l = c + 1
                while k > self.freq[l + 1]:
                    l += 1
                self.freq[c], self.freq[l] = self.freq[l], k
                i = self.son[c]
                self.prnt[i] = l
                if i < self.T:
                    self.prnt[i + 1] = l
                j = self.son[l]
                self.son[l] = i
                self.prnt[j] = c
                if j < self.T:
                    self.prnt[j + 1] = c
                self.son[c] = j
                c = l
            c = self.prnt[c]
            if c == 0:
                break


def canonical(lengths):
    """{symbol: code word} of a canonical code (shorter first, symbol order)."""
    codes, code = {}, 0
    for length in range(1, 33):
        for s, n in enumerate(lengths):
            if n == length:
                codes[s] = format(code, "0%db" % length)
                code += 1
        code <<= 1
    return codes


LH1_UPPER = canonical([3] + [4] * 3 + [5] * 8 + [6] * 12 + [7] * 24 + [8] * 16)


def lh1(data):
    """-lh1-: symbols 0-255 literals, 256-313 lengths 3-60; a distance - 1
    as its upper 6 bits by a fixed code, then the lower 6. Documents of
    fewer than 32000 codes (no rebuild of the tree)."""
    w, tree = Bits(), Lh1Tree()
    i = 0
    while i < len(data):
        n, j = longest_match(data, i, 4096, 3, 60)
        if n:
            tree.encode(w, 256 + n - 3)
            d = i - j - 1
            w.code(LH1_UPPER[d >> 6]), w.put(6, d & 63)
            i += n
        else:
            tree.encode(w, data[i])
            i += 1
    return w.bytes()


def pm_recent():
    return list(range(0x20, 0x80)) + list(range(0x00, 0x20)) + list(range(0xA0, 0xE0)) + \
        list(range(0x80, 0xA0)) + list(range(0xE0, 0x100))


def note(recent, b):
    recent.remove(b)
    recent.insert(0, b)


PM2_LITERALS = [(0, 3), (8, 3), (16, 4), (32, 5), (64, 5), (96, 5), (128, 6), (192, 6)]
PM2_COMMANDS = canonical([4] * 9 + [5] * 14)          # commands 0-22
PM2_OFFSETS = canonical([2, 2, 2, 3, 3])


def pm2(data):
    """-pm2- with 23 commands (literals 0-7, copies of 2-16 bytes) and an
    offset code of five: copies reach 1024 bytes back. Documents under 1 KB
    (the codes are sent again after the first 1024 bytes)."""
    assert len(data) < 1024
    w, recent = Bits(), pm_recent()
    w.put(1, 0), w.put(5, 23), w.put(3, 4), w.put(3, 2)
    for s in range(23):
        w.put(2, 1 if s < 9 else 2)
    for n in (2, 2, 2, 3, 3):
        w.put(3, n)
    i = 0
    while i < len(data):
        n, j = longest_match(data, i, 1024, 2, 16)
        d = i - j - 1
        if n == 2 and d >= 64:
            n = 0
        if n:
            w.code(PM2_COMMANDS[8 + n - 2])
            if n == 2:
                w.put(6, d)
            else:
                v = 0 if d < 64 else d.bit_length() - 6
                w.code(PM2_OFFSETS[v])
                w.put(6, d) if v == 0 else w.put(v + 5, d - (1 << (v + 5)))
            for k in range(n):
                note(recent, data[i + k])
            i += n
            continue
        place = recent.index(data[i])
        c = next(c for c, (base, bits) in enumerate(PM2_LITERALS) if base <= place < base + (1 << bits))
        w.code(PM2_COMMANDS[c]), w.put(PM2_LITERALS[c][1], place - PM2_LITERALS[c][0])
        note(recent, data[i])
        i += 1
    return w.bytes()


PM1_LITERALS = [(0, 4), (16, 4), (32, 5), (64, 6), (128, 6), (192, 6)]
PM1_TREE16 = ["0", "10", "110", "1110", "11110", "11111"]   # ranges a-f by literal code 16


# -pm1-'s counts: each range of values as (escape codes before it, bits,
# first value, values).
PM1_RUNS = [([], 2, 1, 3), ([(2, 3)], 3, 4, 7), ([(2, 3), (3, 7)], 4, 11, 14),
            ([(2, 3), (3, 7), (4, 14)], 6, 25, 64), ([(2, 3), (3, 7), (4, 15)], 7, 89, 128)]
PM1_COPIES = [([], 2, 3, 3), ([(2, 3)], 3, 6, 5), ([(2, 3), (3, 5)], 2, 11, 4), ([(2, 3), (3, 6)], 3, 15, 8),
              ([(2, 3), (3, 7)], 6, 23, 62), ([(2, 3), (3, 7), (6, 62)], 5, 85, 32),
              ([(2, 3), (3, 7), (6, 63)], 7, 117, 128)]


def pm1_count(w, n, ranges):
    for escapes, bits, first, values in ranges:
        if first <= n < first + values:
            for e in escapes:
                w.put(*e)
            w.put(bits, n - first)
            return
    raise ValueError(n)


def pm1(data):
    """-pm1- with literal code 16 and copies of kinds 0 (2 bytes) and 2 (3-244
    bytes), both reaching 64 bytes back."""
    w, recent = Bits(), pm_recent()
    w.put(5, 16)
    run = []
    i = 0

    def literal(b):
        place = recent.index(b)
        r = next(r for r, (base, bits) in enumerate(PM1_LITERALS) if base <= place < base + (1 << bits))
        w.code(PM1_TREE16[r]), w.put(PM1_LITERALS[r][1], place - PM1_LITERALS[r][0])
        note(recent, b)

    def flush_run():
        w.put(1, 1)
        pm1_count(w, len(run), PM1_RUNS)
        for b in run:
            literal(b)
        run.clear()

    while i < len(data):
        n, j = longest_match(data, i, 64, 2, 244)
        if n:
            if run:
                flush_run()
            else:
                w.put(1, 0)
            count = i
            if n == 2:
                w.put(1, 0)
                if count >= 576:
                    w.put(1, 0)
                if count >= 64:
                    w.put(1, 0)
            else:
                w.put(1, 1)
                if count >= 64:
                    w.put(1, 1)
                if count >= 2624:
                    w.put(1, 1)
                pm1_count(w, n, PM1_COPIES)
            w.put(6, i - j - 1)
            for k in range(n):
                note(recent, data[i + k])
            i += n
            continue
        run.append(data[i])
        i += 1
        if len(run) == 216:
            flush_run()
    if run:
        flush_run()
    return w.bytes()


ENCODERS = {b"-lh1-": lh1, b"-lzs-": lzs, b"-lz5-": lz5, b"-pm1-": pm1, b"-pm2-": pm2}


def level1_member(name, method, content, time=0x48E3, date=0x2465):
    """A level-1 member of content packed by method (stored as it is for
    any method without an encoder here), with the CRC of content."""
    data = ENCODERS[method](content) if method in ENCODERS else content
    rest = (method + struct.pack("<IIHHBBB", len(data), len(content), time, date, 0x20, 1, len(name))
            + name + struct.pack("<HcH", crc16(content), b"M", 0))
    return bytes([len(rest), sum(rest) & 0xFF]) + rest + data


def os9_level2_member(name, content, unix_time=1000000000):
    """A stored member with the level-2 header of LHA for OS-9/68k, whose
    size leaves out the size field itself."""
    ext = struct.pack("<H", 3 + len(name)) + b"\x01" + name + struct.pack("<H", 0)
    rest = b"-lh0-" + struct.pack("<IIIBBHc", len(content), len(content), unix_time, 0x20, 2, crc16(content), b"K")
    return struct.pack("<H", len(rest) + len(ext)) + rest + ext + content
