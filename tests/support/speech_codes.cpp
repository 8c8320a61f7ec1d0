#include "support/speech_codes.h"

#include <deque>

namespace test {

namespace {

constexpr unsigned tables_count = 34;
constexpr size_t lengths_at = 8704;

struct Node {
    int child[2] = {-1, -1};
    bool leaf = false;
    int x = 0, y = 0;
};

// The codes as a binary trie, root first.
std::vector<Node> trie(const std::vector<SpeechCode>& codes) {
    std::vector<Node> nodes(1);
    for (const SpeechCode& c : codes) {
        int at = 0;
        for (unsigned i = c.length; i-- > 0;) {
            const unsigned bit = (c.bits >> i) & 1;
            if (nodes[at].child[bit] < 0) {
                nodes[at].child[bit] = static_cast<int>(nodes.size());
                nodes.emplace_back();
            }
            at = nodes[at].child[bit];
        }
        nodes[at].leaf = true;
        nodes[at].x = c.x;
        nodes[at].y = c.y;
    }
    return nodes;
}

void put_word(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

} // namespace

SpeechHuffmanAssets build_speech_huffman_assets(const std::map<unsigned, std::vector<SpeechCode>>& tables) {
    SpeechHuffmanAssets a;
    a.index.assign(4 * tables_count, 0);
    a.fast.assign(2 * lengths_at, 0);
    a.trees.assign(4, 0);
    for (const auto& [t, codes] : tables) {
        const std::vector<Node> nodes = trie(codes);
        // Breadth first, so that every child lies after its parent.
        std::vector<int> order, place(nodes.size());
        std::deque<int> queue{0};
        while (!queue.empty()) {
            const int n = queue.front();
            queue.pop_front();
            place[n] = static_cast<int>(order.size());
            order.push_back(n);
            for (const int c : nodes[n].child) {
                if (c >= 0) queue.push_back(c);
            }
        }
        const size_t root = a.trees.size();
        put_word(a.index, 4 * t, static_cast<uint32_t>(root));
        for (const int n : order) {
            const Node& node = nodes[n];
            uint8_t bytes[4] = {0, 0, static_cast<uint8_t>(node.x), static_cast<uint8_t>(node.y)};
            if (!node.leaf) {
                for (int b = 0; b < 2; b++) bytes[b] = static_cast<uint8_t>(node.child[b] < 0 ? 0 : place[node.child[b]] - place[n]);
                bytes[2] = 0xFF;
                bytes[3] = 0;
            }
            a.trees.insert(a.trees.end(), bytes, bytes + 4);
        }
        for (const SpeechCode& c : codes) {
            if (c.length > 8) continue;
            const unsigned free_bits = 8 - c.length;
            for (unsigned rest = 0; rest < (1u << free_bits); rest++) {
                const unsigned w = c.bits << free_bits | rest;
                a.fast[256 * t + w] = static_cast<uint8_t>((c.x & 15) | (c.y & 15) << 4);
                a.fast[lengths_at + 256 * t + w] = static_cast<uint8_t>(c.length);
            }
        }
    }
    return a;
}

} // namespace test
