// SPDX-License-Identifier: GPL-3.0-or-later
// -lh1- (LHarc): LZSS on a 4 KB dictionary of blanks with an adaptive
// Huffman code of 314 symbols (256 literals, then match lengths 3-60),
// every symbol starting at weight 1. A match's distance - 1 is 12 bits:
// the upper 6 by a fixed code of 3 to 8 bits, the lower 6 as they are.
// The start of a member never reaches the weight limit (32768) at which
// the tree would be rebuilt, nor reaches back past the dictionary.
#include "decoders/methods.h"

#include <cstring>

namespace {

constexpr int Root = Lh1Nodes - 1;
constexpr int LeafBase = Lh1Nodes;      // child[n] >= LeafBase: a leaf
constexpr int MinLength = 3;
// Codes of the upper 6 distance bits by length 3 to 8 (canonical, in
// order of value).
constexpr uint8_t UpperCodes[] = {1, 3, 8, 12, 24, 16};
constexpr int UpperShortest = 3;

// The tree every member starts from: all weights 1, each further node
// joining the next two of the nodes before it. Made at compile time, then copied.
struct StartTree {
    uint16_t weight[Lh1Nodes + 1];
    uint16_t child[Lh1Nodes];
    uint16_t parent[Lh1Nodes + Lh1Symbols];
};

constexpr StartTree buildStartTree() {
    StartTree t{};
    for (int i = 0; i < Lh1Symbols; i++) {
        t.weight[i] = 1;
        t.child[i] = uint16_t(i + LeafBase);
        t.parent[i + LeafBase] = uint16_t(i);
    }
    for (int j = Lh1Symbols, i = 0; j < Lh1Nodes; j++, i += 2) {
        t.weight[j] = uint16_t(t.weight[i] + t.weight[i + 1]);
        t.child[j] = uint16_t(i);
        t.parent[i] = t.parent[i + 1] = uint16_t(j);
    }
    t.weight[Lh1Nodes] = 0xFFFF;   // stops the search for a heavier node
    t.parent[Root] = 0;
    return t;
}

constexpr StartTree Start = buildStartTree();

void startTree(MethodState& st) {
    std::memcpy(st.weight, Start.weight, sizeof st.weight);
    std::memcpy(st.child, Start.child, sizeof st.child);
    std::memcpy(st.parent, Start.parent, sizeof st.parent);
}

// Points the children of node at their new parent n (a leaf has one).
void adopt(MethodState& st, int children, int n) {
    st.parent[children] = uint16_t(n);
    if (children < LeafBase) st.parent[children + 1] = uint16_t(n);
}

// Adds 1 to the weight of symbol and of each node above it, keeping nodes
// in order of weight: a node that becomes heavier than the next swaps
// places with the last node of its old weight.
void countSymbol(MethodState& st, int symbol) {
    int n = st.parent[symbol + LeafBase];
    do {
        uint16_t w = ++st.weight[n];
        if (w > st.weight[n + 1]) {
            // The last node lighter than w: weights rise along the nodes,
            // and the sentinel past the root is heavier than any.
            int last = n + 1, heavier = Lh1Nodes;
            while (heavier - last > 1) {
                int mid = (last + heavier) / 2;
                if (st.weight[mid] < w) last = mid; else heavier = mid;
            }
            st.weight[n] = st.weight[last];
            st.weight[last] = w;
            int mine = st.child[n], theirs = st.child[last];
            adopt(st, mine, last);
            st.child[last] = uint16_t(mine);
            adopt(st, theirs, n);
            st.child[n] = uint16_t(theirs);
            n = last;
        }
        n = st.parent[n];
    } while (n != 0);
}

// The next symbol, counted; -1 at the end of the data. The bits of the
// first 24 levels are looked at together while they are there.
int readSymbol(MethodState& st, MemberStream& in) {
    int n = st.child[Root];
    int ahead = peekBits(in, 24), depth = 0;
    if (ahead >= 0) {
        while (n < LeafBase && depth < 24) n = st.child[n + (ahead >> (23 - depth++) & 1)];
        takeBits(in, depth);
    }
    while (n < LeafBase) {
        int bit = takeBits(in, 1);
        if (bit < 0) return -1;
        n = st.child[n + bit];
    }
    countSymbol(st, n - LeafBase);
    return n - LeafBase;
}

// distance - 1 of a match; -1 when fewer than 8 bits are left for the
// upper code (as the reference decoder looks ahead 8 bits) or 6 for the rest.
int readDistance(MemberStream& in) {
    int ahead = peekBits(in, 8);
    if (ahead < 0) return -1;
    int first = 0, upper = 0;
    for (int i = 0; i < int(sizeof UpperCodes); i++) {
        int len = UpperShortest + i;
        int value = ahead >> (8 - len);
        if (value - first < UpperCodes[i]) {
            takeBits(in, len);
            upper += value - first;
            break;
        }
        upper += UpperCodes[i];
        first = (first + UpperCodes[i]) << 1;
    }
    int lower = takeBits(in, 6);
    return lower < 0 ? -1 : upper << 6 | lower;
}

}  // namespace

int decodeLh1Start(MethodState& st, MemberStream& in, uint8_t* out, int limit) {
    static_assert(Lh1Symbols + 399 < 0x8000, "the start never reaches the weight limit");
    startTree(st);
    int count = 0;
    while (count < limit) {
        int symbol = readSymbol(st, in);
        if (symbol < 0) break;
        if (symbol < 256) {
            out[count++] = uint8_t(symbol);
            continue;
        }
        int distance = readDistance(in);
        if (distance < 0) break;
        for (int from = count - 1 - distance, i = 0; i < symbol - 256 + MinLength; i++, from++) {
            out[count] = from >= 0 ? out[from] : uint8_t(' ');
            count++;
        }
    }
    return count;
}
