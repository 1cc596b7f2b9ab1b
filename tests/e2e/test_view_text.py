# SPDX-License-Identifier: GPL-3.0-or-later
"""V with the default settings in tmux: the bundled converter beside the
program shows a document's text, with no converter on PATH and no settings
file anywhere."""
import os
import shutil
import tempfile
import unittest

import needs
import zam
from tmuxterm import start_zamorax


@needs.for_class(lambda: needs.tool("tmux"))
class ViewText(unittest.TestCase):
    def test_the_viewer_shows_the_documents_text_out_of_the_box(self):
        root = tempfile.mkdtemp(prefix="zamview")
        self.addCleanup(shutil.rmtree, root, True)
        docs = os.path.join(root, "docs")
        os.makedirs(docs)
        data = bytearray(128)
        data[64:70] = zam.sjis("議事録")  # 6 bytes
        # The text, then a binary tail whose bytes read as half-width katakana and ASCII.
        data += b"\x00\x03\xff" + zam.sjis("出席者は五名でした。") + b"\r\n" + b"Agreed on item 4\r\n"
        data += b"\x00\x80\x01" + zam.sjis("ｱｲｳｴｵｶｷｸ") + b"Stray ASCII\x00\x1a"
        with open(os.path.join(docs, "MINUTES.JSW"), "wb") as f:
            f.write(bytes(data))
        t = start_zamorax(self, zam.binary(), docs, PATH="/usr/bin:/bin",
                          XDG_CONFIG_HOME=os.path.join(root, "config"), ZAMORAX_LIBEXEC="")
        t.wait_for("議事録")
        t.send_keys("v")
        rows = t.wait_for("出席者は五名でした。")
        screen = "\n".join(rows)
        self.assertIn("文書ファイルの表示", screen)
        self.assertIn("Agreed on item 4", screen)
        self.assertNotIn("ｱｲｳｴｵ", screen)
        self.assertNotIn("Stray ASCII", screen)
        t.send_keys("Space")
        t.wait_for(lambda rows: "文書ファイルの表示" not in "".join(rows))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
