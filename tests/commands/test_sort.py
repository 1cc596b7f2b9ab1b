# SPDX-License-Identifier: GPL-3.0-or-later
"""Sorting the document rows by name, size, date and title; directories and
archives keep their places."""
import unittest

import zam
from cmdtest import FolderTest, listed_names

KEY_LABELS = {"N": (23, 11), "S": (41, 11), "D": (23, 13), "T": (41, 13)}
ORDER_LABELS = {"U": ("U:昇　順", 12), "D": ("D:降　順", 14)}


def documents(screen):
    """The listed names without the two directories and the two archives."""
    return listed_names(screen)[2:-2]


class SortTest(FolderTest):

    def setUp(self):
        super().setUp()
        self.subdir("DIR1")
        self.subdir("DIR2")
        for name in ("ZA.LZH", "ZB.LZH"):
            with open(self.path(name), "wb"):
                pass

    def sort(self, key, order):
        res = self.run_keys(["s", key, order, "q"])
        self.assertEnds(res)
        final = res.screens[-2]
        names = listed_names(final)
        self.assertEqual(names[:2], ["DIR1", "DIR2"])
        self.assertEqual(names[-2:], ["ZA.LZH", "ZB.LZH"])
        self.assertEqual(final.text(65, 1, 11), " 1/1  Page ")
        return documents(final)

    def test_name_order(self):
        names = ["A.JSW", "A1.JSW", "AB.JSW", "ABC.JSW", "B.JSW", "Z.JSW"]
        for n in names:
            self.doc(n)
        self.doc("ｱ.JSW")    # half-width katakana: after every ASCII name
        self.doc("亜.JSW")   # double-byte: after the half-width katakana
        ascending = ["A.JSW", "A1.JSW", "AB.JSW", "ABC.JSW", "B.JSW", "Z.JSW", "ｱ.JSW", "亜.JSW"]
        self.assertEqual(self.sort("n", "d"), ascending[::-1])
        self.assertEqual(self.sort("n", "u"), ascending)

    def test_size_order_with_equal_sizes(self):
        # Load order E1 E2 S T. Equal sizes compare as "first before second"
        # (never 0): ascending never swaps E1 and E2, descending always does.
        for name, size in (("E1.JSW", 300), ("E2.JSW", 300), ("S.JSW", 100), ("T.JSW", 50)):
            self.doc(name, size=size)
        self.assertEqual(self.sort("s", "u"), ["T.JSW", "S.JSW", "E1.JSW", "E2.JSW"])
        self.assertEqual(self.sort("s", "d"), ["E2.JSW", "E1.JSW", "S.JSW", "T.JSW"])

    def test_date_and_time_order(self):
        stamps = {"A.JSW": (1998, 3, 5, 17, 0), "B.JSW": (1998, 3, 5, 0, 30),
                  "C.JSW": (1997, 12, 31, 23, 58), "D.JSW": (1998, 3, 6, 0, 0)}
        for name, when in stamps.items():
            zam.set_mtime(self.doc(name), *when)
        ascending = ["C.JSW", "B.JSW", "A.JSW", "D.JSW"]
        self.assertEqual(self.sort("d", "u"), ascending)
        self.assertEqual(self.sort("d", "d"), ascending[::-1])   # D chooses at once in both dialogs

    def test_title_order(self):
        titles = {"T1.JSW": "b", "T2.JSW": "", "T3.JSW": "A", "T4.JSW": "あ", "T5.JSW": "ｱ",
                  "T6.JSW": b"A\x81", "T7.JSW": "B"}
        for name, title in titles.items():
            self.doc(name, title)
        # Empty first. The lone lead byte of T6 ends its title: it compares
        # equal to "A", so the exchange sort never moves it past T3.
        self.assertEqual(self.sort("t", "u"),
                         ["T2.JSW", "T3.JSW", "T6.JSW", "T7.JSW", "T1.JSW", "T5.JSW", "T4.JSW"])

    def test_esc_in_each_dialog_changes_nothing(self):
        for n in ("B.JSW", "A.JSW"):
            self.doc(n, size=100 if n == "A.JSW" else 50)
        res = self.run_keys(["s", "s", "ESC", "ESC", "q"])
        self.assertEnds(res)
        before, keys, order, back, after = res.screens[:5]
        self.assertIn("ソート条件は？", keys)
        self.assertIn("U:昇　順", order)
        self.assertIn("ソート条件は？", back)
        self.assertNotIn("U:昇　順", back)
        col, row = KEY_LABELS["N"]
        self.assertEqual(back.attr(col, row), 0xE5)   # the key choice starts again at N
        col, row = KEY_LABELS["S"]
        self.assertEqual(back.attr(col, row), 0xE1)
        self.assertTrue(after.same_as(before), after.dump())
        self.assertEqual(documents(after), ["A.JSW", "B.JSW"])

    def test_key_dialog_cursor_moves(self):
        self.doc("A.JSW")
        moves = [("LEFT", "T"), ("LEFT", "D"), ("LEFT", "S"), ("LEFT", "N"),
                 ("RIGHT", "S"), ("RIGHT", "D"), ("RIGHT", "T"), ("RIGHT", "N"),
                 ("DOWN", "D"), ("DOWN", "S"), ("DOWN", "T"), ("DOWN", "N"),
                 ("UP", "T"), ("UP", "S"), ("UP", "D"), ("UP", "N")]
        res = self.run_keys(["s"] + [k for k, _ in moves] + ["ESC", "q"])
        self.assertEnds(res)
        for i, (key, expected) in enumerate(moves):
            screen = res.screens[i + 2]
            lit = [label for label, (c, r) in KEY_LABELS.items() if screen.attr(c, r) == 0xE5]
            self.assertEqual(lit, [expected], "after %d moves (%s)" % (i + 1, key))

    def test_order_dialog_cursor_moves_and_return_takes_its_order(self):
        for n in ("A.JSW", "B.JSW", "C.JSW"):
            self.doc(n)
        # The cursor starts on U; up and down both go to the other order.
        cases = [([], "U"), (["DOWN"], "UD"), (["UP"], "UD"), (["DOWN", "DOWN"], "UDU"),
                 (["DOWN", "UP"], "UDU"), (["UP", "UP", "UP"], "UDUD")]
        for moves, lit in cases:
            with self.subTest(moves=moves):
                res = self.run_keys(["s", "n"] + moves + ["RETURN", "q"])
                self.assertEnds(res)
                for i, expected in enumerate(lit[:len(moves) + 1]):
                    screen = res.screens[2 + i]
                    for order, (label, row) in ORDER_LABELS.items():
                        self.assertEqual(screen.text(36, row, 8), label)
                        self.assertEqual({screen.attr(36 + c, row) for c in range(8)},
                                         {0xE5 if order == expected else 0xE1}, "%s after %d moves" % (order, i))
                ascending = lit[len(moves)] == "U"
                expected = ["A.JSW", "B.JSW", "C.JSW"] if ascending else ["C.JSW", "B.JSW", "A.JSW"]
                self.assertEqual(documents(res.screens[-2]), expected)


if __name__ == "__main__":
    unittest.main()
