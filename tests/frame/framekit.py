# SPDX-License-Identifier: GPL-3.0-or-later
"""The frame's scenario tests: the shared folder case and list readers, and
script pacing for keys that change nothing on the screen."""
from zamkit import (FolderCase as _FolderCase, LIST_TOP, PAGE_ROWS, CURSOR_ATTR,  # noqa: F401
                    names, title, info, indicator, cursor_line, shown)

# A script step that hands out no key. Put after a key that changes nothing
# on the screen: the keyboard flush that follows such a key may take the
# next step from the script, and must not take a key with it.
NOP = "shift:up"


def paced(keys):
    """Each key followed by NOP: for screens whose keys may change nothing
    until after the flush (the line editor's cursor keys)."""
    return [k for key in keys for k in (key, NOP)]


class FolderCase(_FolderCase):
    prefix = "zamframe"

    def subdir(self, name, folder=None):
        return super().subdir(folder, name) if folder else super().subdir(name)
