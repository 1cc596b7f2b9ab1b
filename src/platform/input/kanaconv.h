// SPDX-License-Identifier: GPL-3.0-or-later
// Kana-kanji conversion for the built-in input method, on the best engine
// that answers (engine.h): Mozc, then libkkc, then Anthy; ZAMORAX_FEP_ENGINE
// (mozc, kkc, anthy) puts one first. An engine that stops answering gives
// way to the next. What an engine learns it keeps in its own files in the
// user's home; nothing else is written.
#pragma once
#include <string>
#include <vector>

struct Candidate {
    std::u32string text;
    std::string sjis;  // its code page 932 bytes
    int engineIndex;   // the engine's number for it (-1: the reading as typed)
};
struct Segment {
    std::u32string reading;
    std::vector<Candidate> candidates;  // never empty; only what code page 932 holds, no two alike
    bool complete = true;               // false: only the first so far (kanaconvCandidates)
};

// Whether an engine is installed, asked without starting one (Mozc, the
// best, first: its files alone are looked at).
bool kanaconvAvailable();
// 0 when an engine is ready (again 0 once open), else -1.
int kanaconvOpen();
void kanaconvClose();
// The engine in use ("mozc", "kkc", "anthy"; "" when none).
const char* kanaconvEngine();
// What the user should be told once about the engine choice (a forced
// engine that does not answer, Mozc under root, an engine that stopped):
// the text, then "" until something new happens.
std::u32string kanaconvTakeNotice();
// The engines installed on the machine, best first; in *faults, "NAME: why"
// for each engine of the program whose module could not be loaded.
std::vector<std::string> kanaconvEnginesFound(std::vector<std::string>* faults = nullptr);
// Converts a reading (hiragana and other characters of code page 932) into
// segments, each with its candidates, the engine's first choice first.
// Characters of the reading that are not kana come out as typed. false when
// no engine gives anything usable.
bool kanaconvConvert(const std::u32string& reading, std::vector<Segment>& segments);
// Every candidate of segment index (an engine may give the first alone at first).
void kanaconvCandidates(int index, std::vector<Segment>& segments);
// One character more (delta 1) or less (-1) for segment index; that segment
// and those after it are converted anew. false when nothing changed.
bool kanaconvResize(int index, int delta, std::vector<Segment>& segments);
// The candidate chosen for each segment of the last conversion, for the
// engine to learn from (an index per segment into its candidates).
void kanaconvCommit(const std::vector<Segment>& segments, const std::vector<int>& chosen);
// The last conversion was dropped.
void kanaconvCancel();
