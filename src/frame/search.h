// SPDX-License-Identifier: GPL-3.0-or-later
// The title search of the full screen, over the title index (see
// zamorax --index): "/" in the directory list or the archive view asks
// for a query on row 24 with the input method on, as the title edit does.
// The folders under the current one that the index does not hold yet are
// indexed first (a count on row 24; ESC stops). The titles found on the
// current drive come up in the list's own frame, the path line saying it
// is a search: each row a document (its name and title), the information
// line its whole DOS path; the cursor and page keys, F, the mouse and a
// change of the window's rows act as in the list, T writes the results'
// title list (a section a folder). RETURN goes to the folder of the row
// with the cursor on it (for an archive member: opens the archive with the
// cursor on the member), from the archive view too, which is left for it;
// ESC (or Q) returns to the list or the view as it was. Each title is
// checked against its file before it is shown, and the file once more
// before it is gone to.
#pragma once
#include "frame/frame.h"

// Runs the search from the directory list or the archive view. 1 when the
// user went to a result: the current directory is its folder and the list
// state names the row to put the cursor on (seekName, seekMember); the
// caller has the mode loop show the folder (leaving the view first). 0
// when the list goes on as it was.
int searchTitlesOnScreen(FrameState& frame);

// Puts the hook in ctx by which a title the program writes updates the
// title index at once, where the index holds the document's folder.
void installTitleIndexHook(ProgramContext& ctx);
