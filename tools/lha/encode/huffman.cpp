#include "encode/huffman.h"

#include <algorithm>
#include <numeric>

namespace lha {

namespace {

// Huffman code lengths without a limit, for the symbols `used` sorted by
// ascending frequency (two queues: leaves in order, and the merged nodes, which
// come out in order too). Returns the longest length.
int plainHuffmanLengths(const std::vector<uint32_t>& freq, const std::vector<int>& used, std::vector<uint8_t>& lengths) {
    size_t n = used.size();
    std::vector<uint64_t> weight(2 * n - 1);
    std::vector<int> parent(2 * n - 1, -1);
    for (size_t i = 0; i < n; ++i) weight[i] = freq[used[i]];
    size_t leaf = 0, node = n, made = n;
    auto smallest = [&]() {
        if (leaf < n && (node >= made || weight[leaf] <= weight[node])) return leaf++;
        return node++;
    };
    for (; made < 2 * n - 1; ++made) {
        size_t a = smallest(), b = smallest();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<int>(made);
    }
    // Depths from the root down: a parent always comes after its children.
    std::vector<uint8_t> depth(2 * n - 1, 0);
    int longest = 0;
    for (size_t i = 2 * n - 1; i-- > 0;) {
        if (parent[i] >= 0) depth[i] = static_cast<uint8_t>(std::min(depth[parent[i]] + 1, 255));
        if (i < n) {
            lengths[used[i]] = depth[i];
            longest = std::max<int>(longest, depth[i]);
        }
    }
    return longest;
}

}  // namespace

std::vector<uint8_t> limitedCodeLengths(const std::vector<uint32_t>& freq, int maxLen) {
    std::vector<uint8_t> lengths(freq.size(), 0);
    std::vector<int> used;
    for (size_t i = 0; i < freq.size(); ++i)
        if (freq[i]) used.push_back(static_cast<int>(i));
    if (used.size() < 2) return lengths;
    std::sort(used.begin(), used.end(), [&](int a, int b) { return freq[a] < freq[b] || (freq[a] == freq[b] && a < b); });
    if (plainHuffmanLengths(freq, used, lengths) <= maxLen) return lengths;
    std::fill(lengths.begin(), lengths.end(), 0);

    // Package-merge. Every item is a leaf (a symbol) or a package of two items
    // of the previous list; the first 2n-2 items of the last list give each
    // symbol's length as the number of times it occurs in them.
    struct Item {
        uint64_t weight;
        int left, right;  // children (indices into items) of a package; -1 for a leaf
        int symbol;
    };
    std::vector<Item> items;
    items.reserve(used.size() * 2 * static_cast<size_t>(maxLen) + used.size());
    std::vector<int> leaves;
    for (int s : used) {
        leaves.push_back(static_cast<int>(items.size()));
        items.push_back({freq[s], -1, -1, s});
    }
    std::vector<int> list = leaves;
    for (int level = 1; level < maxLen; ++level) {
        std::vector<int> packages;
        for (size_t i = 0; i + 1 < list.size(); i += 2) {
            packages.push_back(static_cast<int>(items.size()));
            items.push_back({items[list[i]].weight + items[list[i + 1]].weight, list[i], list[i + 1], -1});
        }
        std::vector<int> merged;
        merged.reserve(leaves.size() + packages.size());
        std::merge(leaves.begin(), leaves.end(), packages.begin(), packages.end(), std::back_inserter(merged),
                   [&](int a, int b) { return items[a].weight < items[b].weight; });
        list = std::move(merged);
    }
    std::vector<int> stack(list.begin(), list.begin() + static_cast<long>(2 * used.size() - 2));
    while (!stack.empty()) {
        const Item& it = items[stack.back()];
        stack.pop_back();
        if (it.left < 0) {
            ++lengths[it.symbol];
        } else {
            stack.push_back(it.left);
            stack.push_back(it.right);
        }
    }
    return lengths;
}

std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths) {
    unsigned count[17] = {};
    for (uint8_t l : lengths) ++count[l];
    count[0] = 0;
    uint32_t next[18] = {};
    uint32_t code = 0;
    for (int l = 1; l <= 16; ++l) {
        code = (code + count[l - 1]) << 1;
        next[l] = code;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = static_cast<uint16_t>(next[lengths[s]]++);
    return codes;
}

}  // namespace lha
