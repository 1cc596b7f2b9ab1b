"""Stored screens: a screen as readable text, cell for cell, and the two ways
of taking one.

80 x 25 is the scripted console's dump (tests/lib/zam.py): the planes, every
cell's character and attribute byte. 80 x 24 is what a real terminal shows:
the program runs in tmux at 80 x 24 and the pane is read back with its SGR
renditions, so the row the presenter leaves out, the glyphs it draws for a
two-cell character and the renditions it chooses are all in the file.

A stored file (tests/golden/80x25/NAME.txt, tests/golden/80x24/NAME.txt):

    # NAME at 80 x 25: what the case shows
        0         1  ...                  column ruler
     0 |┏━⁠━⁠...|                         each row: exactly 80 cells
    --- attributes
     0 |cccc...|                         one symbol per cell
    --- legend
    c  cyan                              the symbols the file uses
    --- cursor
    on 12 24                             or: off

A cell is one character; the right half of a two-cell character (and the
column a wide glyph covers on the terminal) is U+2060, which shows as
nothing, so a row reads as the screen does. Attribute symbols: the colour's
letter (k b r m g c y w: black blue red magenta green cyan yellow white),
upper case when reversed, the PC-98 colour number when blinking; "." a cell
not shown (attribute 00); on the terminal " " a blank that shows only the
black background, and on its normal screen (where the output of a program
the machine ran stays) "+" text and "-" blanks in the terminal's own colours.

ZAMORAX_GOLDEN_UPDATE=1 writes what the program shows now in place of the
stored files (README, "For developers")."""
import os
import re
import time
import unicodedata

import zam
from tmuxterm import Terminal

HERE = os.path.dirname(os.path.abspath(__file__))
WJ = zam.WORD_JOINER
WIDTH = 80


def updating():
    return os.environ.get("ZAMORAX_GOLDEN_UPDATE", "") == "1"


def golden_path(size, name):
    return os.path.join(HERE, size, name + ".txt")


# ---- Attribute symbols ---------------------------------------------------

# PC-98 colour numbers (bits 5-7 of an attribute byte) and their letters.
COLOUR_NAMES = ["black", "blue", "red", "magenta", "green", "cyan", "yellow", "white"]
COLOUR_LETTERS = "kbrmgcyw"
ANSI_TO_PC98 = {0: 0, 4: 1, 1: 2, 5: 3, 2: 4, 6: 5, 3: 6, 7: 7}


def colour_symbol(colour, reverse=False, blink=False):
    if blink and reverse:
        return None
    if blink:
        return str(colour)
    letter = COLOUR_LETTERS[colour]
    return letter.upper() if reverse else letter


def describe(symbol):
    """The legend line of a symbol."""
    if symbol == ".":
        return "not shown (attribute 00)"
    if symbol == " ":
        return "blank: the black background only"
    if symbol == "-":
        return "blank: the terminal's own background (the normal screen)"
    if symbol == "+":
        return "the terminal's own colours (the normal screen)"
    if symbol.isdigit():
        return COLOUR_NAMES[int(symbol)] + ", blinking"
    name = COLOUR_NAMES[COLOUR_LETTERS.index(symbol.lower())]
    return name + (", reversed" if symbol.isupper() else "")


def plane_symbol(attr):
    """The symbol of a plane attribute byte: bit 0 shown, 1 blink, 2
    reverse, 3 underline, 4 vertical line, 5-7 colour."""
    if attr == 0:
        return "."
    symbol = None
    if attr & 0x19 == 0x01:
        symbol = colour_symbol(attr >> 5, reverse=bool(attr & 0x04), blink=bool(attr & 0x02))
    if symbol is None:
        raise AssertionError(f"attribute {attr:02x} has no symbol in tests/golden/goldkit.py")
    return symbol


# ---- A screen --------------------------------------------------------------

class Grid:
    """rows: text rows of WIDTH cells; attrs: symbol rows of WIDTH; cursor:
    (col, row) where the cursor shows, None when hidden."""

    def __init__(self, rows, attrs, cursor):
        self.rows, self.attrs, self.cursor = rows, attrs, cursor

    def __eq__(self, other):
        return isinstance(other, Grid) and (self.rows, self.attrs, self.cursor) == (other.rows, other.attrs,
                                                                                    other.cursor)

    def text(self):
        return "\n".join(f"{r:2d} |{row.replace(WJ, '')}" for r, row in enumerate(self.rows))

    def differences(self, other):
        """What differs from other, cell by cell (at most a few lines)."""
        out = []
        if len(self.rows) != len(other.rows):
            return [f"{len(other.rows)} rows instead of {len(self.rows)}"]
        for r in range(len(self.rows)):
            for c in range(WIDTH):
                want, got = self.rows[r][c], other.rows[r][c]
                if want != got:
                    out.append(f"column {c}, row {r}: character {want!r} is now {got!r}")
                want, got = self.attrs[r][c], other.attrs[r][c]
                if want != got:
                    out.append(f"column {c}, row {r}: attribute {want!r} ({describe(want)}) is now "
                               f"{got!r} ({describe(got)})")
        if self.cursor != other.cursor:
            out.append(f"cursor {cursor_text(self.cursor)} is now {cursor_text(other.cursor)}")
        return out


def cursor_text(cursor):
    return "off" if cursor is None else f"on {cursor[0]} {cursor[1]}"


def from_planes(screen):
    """The Grid of a zam.Screen (the scripted console's dump)."""
    rows = ["".join(cells) for cells in screen.cells]
    attrs = ["".join(plane_symbol(a) for a in row) for row in screen.attrs]
    shown, col, row = screen.cursor
    return Grid(rows, attrs, (col, row) if shown else None)


RULER = ("    " + "".join(f"{c:<10d}" for c in range(0, WIDTH, 10)).rstrip(),
         "    " + "0123456789" * (WIDTH // 10))


def format_golden(name, size, about, grid):
    symbols = sorted({s for row in grid.attrs for s in row})
    lines = [f"# {name} at {size.replace('x', ' x ')}: {about}", *RULER]
    lines += [f"{r:2d} |{row}|" for r, row in enumerate(grid.rows)]
    lines.append("--- attributes")
    lines += [f"{r:2d} |{row}|" for r, row in enumerate(grid.attrs)]
    lines.append("--- legend")
    lines += [f"{s!r:5s}{describe(s)}" for s in symbols]
    lines.append("--- cursor")
    lines.append(cursor_text(grid.cursor))
    return "\n".join(lines) + "\n"


ROW = re.compile(r"^ ?\d+ \|(.*)\|$")


def parse_golden(text):
    lines = text.split("\n")
    rows, attrs, cursor, part = [], [], None, "rows"
    for line in lines:
        if line.startswith("--- "):
            part = line[4:]
            continue
        m = ROW.match(line)
        if part == "rows" and m:
            rows.append(m.group(1))
        elif part == "attributes" and m:
            attrs.append(m.group(1))
        elif part == "cursor" and line:
            words = line.split()
            cursor = None if words[0] == "off" else (int(words[1]), int(words[2]))
    for row in rows + attrs:
        if len(row) != WIDTH:
            raise AssertionError(f"a stored row is not {WIDTH} cells: {row!r}")
    return Grid(rows, attrs, cursor)


def read_golden(size, name):
    path = golden_path(size, name)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return parse_golden(f.read())


def write_golden(size, name, about, grid):
    path = golden_path(size, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(format_golden(name, size, about, grid))


# ---- The terminal ------------------------------------------------------------

SGR = re.compile(r"\x1b\[([0-9;]*)m")


class Rendition:
    """The SGR state while a captured pane is read."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.fg, self.bg, self.flags = None, None, set()

    def apply(self, params):
        codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c in (38, 48):   # 38;5;N or 38;2;R;G;B
                value = tuple(codes[i + 1:i + 3] if codes[i + 1] == 5 else codes[i + 1:i + 5])
                i += len(value)
                setattr(self, "fg" if c == 38 else "bg", ("extended",) + value)
            elif c // 10 in (3, 4, 9, 10):   # 30-37 39 40-47 49, bright 90-97 100-107
                which = "fg" if c // 10 in (3, 9) else "bg"
                setattr(self, which, None if c % 10 == 9 else ("bright" if c >= 90 else "normal", c % 10))
            elif 21 <= c <= 29:
                off = {22: {1, 2}, 23: {3}, 24: {4}, 25: {5}, 27: {7}, 28: {8}, 29: {9}}.get(c, set())
                self.flags -= off
            else:
                self.flags.add(c)
            i += 1

    def symbol(self, ch):
        """The symbol of a cell showing ch in this rendition."""
        reverse, underline = 7 in self.flags, 4 in self.flags
        if ch == " " and not reverse and not underline:
            if self.bg in (("normal", 0), None):
                return " " if self.bg else "-"
        elif self.fg is None and self.bg is None and not self.flags:
            return "+"
        elif self.bg == ("normal", 0) and self.flags <= {5, 7} and self.fg is not None:
            kind, number = self.fg[0], self.fg[1]
            # Bright colours, black as the normal one: as a 16-colour terminal gets them.
            if (kind == "bright" and number != 0) or (kind == "normal" and number == 0):
                symbol = colour_symbol(ANSI_TO_PC98[number], reverse=reverse, blink=5 in self.flags)
                if symbol is not None:
                    return symbol
        raise AssertionError(f"the terminal shows {ch!r} in a rendition with no symbol in "
                             f"tests/golden/goldkit.py: fg {self.fg}, bg {self.bg}, SGR {sorted(self.flags)}")


def columns(ch):
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


def parse_pane(text, height):
    """Rows and symbols of `capture-pane -p -e -N` output (the renditions
    carry on from one row to the next, as the pane gives them)."""
    rendition = Rendition()
    rows, attrs = [], []
    for line in text.split("\n")[:height]:
        cells, symbols = [], []
        for i, part in enumerate(SGR.split(line)):
            if i % 2:
                rendition.apply(part)
                continue
            for ch in part:
                cells.append(ch)
                symbols.append(rendition.symbol(ch))
                if columns(ch) == 2:
                    cells.append(WJ)
                    symbols.append(symbols[-1])
        if len(cells) > WIDTH:
            raise AssertionError(f"a captured row is {len(cells)} columns wide:\n{line}")
        while len(cells) < WIDTH:
            cells.append(" ")
            symbols.append(rendition.symbol(" "))
        rows.append("".join(cells))
        attrs.append("".join(symbols))
    return rows, attrs


def terminal_grid(t):
    rows, attrs = parse_pane(t._tmux("capture-pane", "-p", "-e", "-N").stdout, t.height)
    x, y, flag = t._tmux("display-message", "-p", "#{cursor_x} #{cursor_y} #{cursor_flag}").stdout.split()
    return Grid(rows, attrs, (int(x), int(y)) if flag == "1" else None)


# The keys of a key script as tmux send-keys names.
TMUX_KEYS = {
    "ESC": "Escape", "RETURN": "Enter", "BS": "BSpace", "TAB": "Tab", "SPACE": "Space",
    "UP": "Up", "DOWN": "Down", "LEFT": "Left", "RIGHT": "Right", "ROLLUP": "PPage",
    "ROLLDOWN": "NPage", "INS": "IC", "DEL": "DC", "HOME": "Home", "HELP": "End",
    "C-U": "C-u", "C-R": "C-r", "C-SPACE": "C-Space",
    **{f"F{n}": f"F{n}" for n in range(1, 11)}, **{f"S-F{n}": f"S-F{n}" for n in range(1, 11)},
}


def typed(key):
    """(literal, text) for tmux: a key name, or text typed as it is."""
    if key.startswith("text:"):
        return True, key[5:]
    if key in TMUX_KEYS:
        return False, TMUX_KEYS[key]
    if len(key) == 1 and " " < key < "\x7f":
        return True, key
    raise AssertionError(f"the key {key!r} has no terminal form: mark the case as planes only")


def steps(key):
    """The keys the scripted console takes for one item of a key script."""
    return len(key) - 5 if key.startswith("text:") else 1


def signature(rows):
    """What a screen says, without the lines, blanks and right halves that
    the terminal draws its own way: one string per row."""
    return tuple("".join(ch for ch in row if ch not in (" ", WJ) and not 0x2500 <= ord(ch) <= 0x257F)
                 for row in rows)


def shows(rows, planes):
    """True when the terminal's rows say what the planes do, one row of the
    planes left out (or none, on a terminal of their height)."""
    have, want = signature(rows), signature(planes)
    if len(have) == len(want):
        return have == want
    return any(have == want[:r] + want[r + 1:] for r in range(len(want)))


def last_line(rows):
    said = [row for row in signature(rows) if row]
    return said[-1] if said else ""


def says(t, planes):
    """The terminal says what the planes do. On the normal screen (a program
    the machine ran has the terminal; its output stays there) only the last
    line is the program's own: the prompt under that output."""
    rows = t.capture()
    if t.cursor()[2]:
        return shows(rows, planes)
    return last_line(rows) == last_line(planes) != ""


def wait_until(what, timeout, fail):
    deadline = time.time() + timeout
    while True:
        got = what()
        if got:
            return got
        if time.time() > deadline:
            raise AssertionError(fail())
        time.sleep(0.03)


def on_terminal(argv, cwd, env, keys, planes, expected, height=24, timeout=20):
    """Runs argv in tmux at 80 x height and types keys, each once the pane
    says what the scripted console's screen before that key said (planes:
    the zam.Screens of the same run; planes[-1] the screen it ends on).
    Returns the Grid of the last screen: once it equals expected, or, with
    expected None, once it has stood still."""
    t = Terminal(argv, cwd=cwd, env=env, width=WIDTH, height=height)
    try:
        def reach(i):
            rows = ["".join(s) for s in planes[i].cells]
            wait_until(lambda: says(t, rows), timeout,
                       lambda: f"the terminal never showed screen {i + 1} of the script:\n"
                               + "\n".join(t.capture()) + "\nbut the planes were\n" + planes[i].dump())

        step = 0
        for key in keys:
            reach(step)
            literal, what = typed(key)
            t._tmux("send-keys", *(["-l"] if literal else []), what)
            if what == "Escape":
                time.sleep(0.1)   # an ESC alone, not the start of a sequence with the next key
            step += steps(key)
        reach(step)
        # The pane is read until it shows the expected screen, or (none
        # expected, or another screen) until it has stood still for a while.
        still = 0.5 if expected is None else 2.0
        grid, since = terminal_grid(t), time.time()
        deadline = since + timeout
        while grid != expected:
            time.sleep(0.05)
            now = terminal_grid(t)
            if now != grid:
                grid, since = now, time.time()
            elif time.time() - since >= still:
                break
            if time.time() > deadline:
                raise AssertionError("the terminal never stood still:\n" + grid.text())
        return grid
    finally:
        t.close()
