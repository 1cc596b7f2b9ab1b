// SPDX-License-Identifier: GPL-3.0-or-later
// A kana-kanji conversion engine behind the built-in input method: Mozc
// (through its helper process), libkkc or Anthy. Each takes a reading in
// hiragana (with whatever else was typed) and gives segments with their
// candidates in its own order, its first choice first. What it learns from
// committed conversions it keeps in its own files in the user's home.
#pragma once
#include <memory>
#include <string>
#include <vector>

struct EngineSegment {
    std::u32string reading;
    std::vector<std::u32string> candidates;  // never empty
    bool complete = true;  // false: only the first so far (Engine::candidates gives all)
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual const char* name() const = 0;
    // Converts reading as one sentence. The first fixed.size() segments
    // have those lengths (in characters); the engine divides the rest.
    // false when the engine gives nothing or has stopped answering.
    virtual bool convert(const std::u32string& reading, const std::vector<size_t>& fixed,
                         std::vector<EngineSegment>& out) = 0;
    // Every candidate of segment index of the last conversion.
    virtual bool candidates(size_t index, EngineSegment& segment)
    {
        (void)index;
        (void)segment;
        return true;
    }
    // The last conversion was committed with candidate chosen[i] (an index
    // into the engine's candidates; -1: the reading as it was typed) for
    // segment i: the engine learns from it.
    virtual void commit(const std::vector<int>& chosen) = 0;
    // The last conversion was dropped.
    virtual void cancel() {}
    // false once the engine has stopped answering (its process ended or hung).
    virtual bool answering() const { return true; }
};

// Each opens its engine; nullptr with the reason in why when it cannot.
std::unique_ptr<Engine> openMozcEngine(std::string& why);
std::unique_ptr<Engine> openKkcEngine(std::string& why);
std::unique_ptr<Engine> openAnthyEngine(std::string& why);
// UTF-8 to and from the engines (a byte that is not UTF-8 becomes U+FFFD).
std::string engineUtf8(const std::u32string& text);
std::u32string engineUtf32(const char* text);

// Whether each engine is installed (without starting it).
bool mozcInstalled();
bool kkcInstalled();
bool anthyInstalled();
