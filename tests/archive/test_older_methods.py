# SPDX-License-Identifier: GPL-3.0-or-later
"""Documents stored by the older methods (-lh1-, -lzs-, -lz5-, -pm1-, -pm2-,
and the stored -lz4-, -pm0-): the view's walk (--list) gives each with its
title, and the bundled lha extracts each with its bytes."""
import os
import random
import shutil
import subprocess
import tempfile
import unittest

import archkit
import lzh_methods
import zam

BINARY = zam.binary()
LIBEXEC = os.environ.get("ZAMORAX_LIBEXEC") or os.path.join(os.path.dirname(BINARY), "libexec", "zamorax")
LHA = os.path.join(LIBEXEC, "lha")
ENV = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")


def document(title, size, seed):
    """A document: the title at 64, then text with repeats that make matches."""
    rng = random.Random(seed)
    words = [b"minutes ", b"budget ", zam.sjis("会議 "), zam.sjis("予算案 "), b"\x00\x00", bytes([rng.randrange(256)])]
    body = b"".join(rng.choice(words) for _ in range(size))[:size - 128]
    data = bytearray(archkit.document(title, 128)) + body
    return bytes(data)


METHODS = [b"-lh1-", b"-lzs-", b"-lz5-", b"-pm1-", b"-pm2-", b"-lz4-", b"-pm0-"]


class OlderMethods(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamold")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_each_method_lists_with_its_title_and_extracts_with_its_bytes(self):
        docs = {}
        image = b""
        for k, method in enumerate(METHODS):
            for size in (150, 900):
                name = ("%s%d.JSW" % (method[1:4].decode().upper(), size)).encode()
                title = "%s の題 %d" % (method.decode(), size)
                docs[name.decode()] = (title, document(title, size, k * 1000 + size))
                image += lzh_methods.level1_member(name, method, docs[name.decode()][1])
        archive = os.path.join(self.dir, "OLD.LZH")
        with open(archive, "wb") as f:
            f.write(image + b"\0")

        r = subprocess.run([BINARY, "--list", archive], cwd=self.dir, capture_output=True, env=ENV)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        listed = {line.split("\t")[1]: line.split("\t")[3] for line in r.stdout.decode("utf-8").splitlines()}
        self.assertEqual(listed, {name: title for name, (title, _) in docs.items()})

        out = os.path.join(self.dir, "out")
        os.mkdir(out)
        r = subprocess.run([LHA, "e", "-m", archive], cwd=out, capture_output=True, env=ENV)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        for name, (_, data) in docs.items():
            with open(os.path.join(out, name), "rb") as f:
                self.assertEqual(f.read(), data, name)


if __name__ == "__main__":
    unittest.main()
