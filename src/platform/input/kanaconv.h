// Kana-kanji conversion on the Anthy engine with its Debian dictionary.
// Anthy keeps what it learns from committed conversions under ~/.anthy in
// the user's home ($HOME when set); nothing else is written.
#pragma once
#include <string>
#include <vector>

struct Candidate {
    std::u32string text;
    std::string sjis;  // its code page 932 bytes
    int engineIndex;   // the engine's number for it
};
struct Segment {
    std::u32string reading;
    std::vector<Candidate> candidates;  // never empty; only what code page 932 holds, no two alike
};

// 0 when the engine and its dictionary are ready (again 0 once open), else -1.
int kanaconvOpen();
void kanaconvClose();
// Converts a reading (hiragana and other characters of code page 932) into
// segments, each with its candidates, the engine's first choice first. false
// when the engine is not open or gives nothing usable.
bool kanaconvConvert(const std::u32string& reading, std::vector<Segment>& segments);
// One character more (delta 1) or less (-1) for segment index; that segment
// and those after it are converted anew. false when nothing changed.
bool kanaconvResize(int index, int delta, std::vector<Segment>& segments);
// The candidate chosen for each segment of the last conversion, for the
// engine to learn from (an index per segment into its candidates).
void kanaconvCommit(const std::vector<Segment>& segments, const std::vector<int>& chosen);
