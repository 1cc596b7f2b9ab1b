// The readable text of a word processor's file, found without knowing its
// format: the runs of Shift-JIS characters among its bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Characters a run must have to be kept; shorter runs are noise of the
// binary parts (about one byte pair in eight is a valid kanji by chance).
constexpr int MinRunChars = 4;

// The runs of data[from, size) as Shift-JIS lines, each ended by "\n". A
// run is a sequence of printable ASCII (20h-7Eh), half-width katakana
// (A1h-DFh) and JIS X 0208 characters; any other byte ends it (control
// bytes are the line breaks of the text). Runs of fewer than MinRunChars
// characters, or of spaces only, are left out.
std::string readableText(const uint8_t* data, size_t size, size_t from);
