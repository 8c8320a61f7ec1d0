// Feeds mutated deflate streams to the game's decoder and checks that it
// writes nothing outside its output room and work area, never reads outside
// console RAM, and, whenever it and zlib both accept a stream, produces
// zlib's bytes. The output room, the source and the work area are fenced by
// read-only guard pages, so that a stray write faults where it happens (the
// decoder may read past its source: it is given no length); the bytes
// between a fence and what it guards are checked after each input. Built as
// a libFuzzer target under clang, and otherwise as a plain driver with its
// own seeded mutations:
//   game_assets_fuzz [--runs N] [--seed S]
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/kernel/inflate.h"
#include "platform/memory.h"
#include "support/cartridge.h"
#include "support/console_fixture.h"

namespace {

using game::vaddr;
using test::Bytes;

constexpr uint64_t window_size = 1ULL << 32;
constexpr uint32_t ram_size = 8u << 20;
constexpr vaddr ram_start = 0x80000000;
constexpr vaddr stack_top = 0x807F0000;
constexpr vaddr dst = 0x80100000;
constexpr vaddr area = test::test_work_area;
constexpr uint32_t area_bytes = game::inflate_data::work_area_entries * 4;
constexpr uint32_t guard = 0x10000;
constexpr uint8_t canary_byte = 0xA5;

// A span of console memory made read-only for one input.
struct Fence {
    vaddr start = 0;
    uint32_t size = 0;
};

struct Console {
    uint8_t* rdram = nullptr;
    recomp_context ctx{};
    std::vector<Fence> fences;

    Console() {
        rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
        if (rdram == nullptr || !platform::protect_memory(rdram, ram_size, platform::Protection::read_write)) {
            std::fprintf(stderr, "cannot reserve console memory\n");
            std::abort();
        }
        // inflate calls inflate_main through its declaration.
        test::enter_game_routines();
        test::plant_inflate_data(rdram, area);
        reset_registers();
        game::inflate_fixed_tables_init(rdram, &ctx);
    }
    void reset_registers() {
        ctx = recomp_context{};
        ctx.r29 = game::reg_of(stack_top);
        ctx.f_odd = &ctx.f0.u32h;
    }
    // Console bytes [a, a + n) as host bytes: the same set, in another order
    // inside each word, when both ends are word-aligned.
    uint8_t* host(vaddr a) const { return rdram + (a - ram_start); }
    uint8_t byte(vaddr a) const { return game::read_u8(rdram, a); }
    void fill(vaddr a, uint32_t n, uint8_t v) {
        for (; n > 0 && (a & 3) != 0; a++, n--) game::write_u8(rdram, a, v);
        std::memset(host(a), v, n & ~3u);
        for (vaddr end = a + n, at = a + (n & ~3u); at < end; at++) game::write_u8(rdram, at, v);
    }
    bool holds(vaddr a, uint32_t n, uint8_t v) const {
        for (uint32_t i = 0; i < n; i++) {
            if (byte(a + i) != v) return false;
        }
        return true;
    }
    // A canary from `from` to the next page boundary, then a read-only guard.
    vaddr fence_after(vaddr from) {
        const uint32_t page = static_cast<uint32_t>(platform::page_size());
        const vaddr fence = (from + page - 1) & ~(page - 1);
        fill(from, fence + guard - from, canary_byte);
        protect({fence, guard}, platform::Protection::read_only);
        return fence;
    }
    void protect(Fence f, platform::Protection p) {
        if (!platform::protect_memory(host(f.start), f.size, p)) std::abort();
        if (p == platform::Protection::read_only) fences.push_back(f);
    }
    void open_fences() {
        for (const Fence& f : fences) protect(f, platform::Protection::read_write);
        fences.clear();
    }
};

Console& console() {
    static Console c;
    return c;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "inflate fuzz: %s\n", what);
    std::abort();
}

// zlib's own decoding of the raw stream, or nothing when it refuses it.
bool zlib_inflate(const uint8_t* stream, size_t size, size_t room, Bytes& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    out.assign(room, 0);
    z.next_in = const_cast<uint8_t*>(stream);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(room);
    const int r = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

} // namespace

// The first input byte picks how much room the output has; the rest is the
// block handed to the decoder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 256 * 1024) return 0;
    Console& c = console();
    const uint32_t room = 64 + (data[0] & 0x7F) * 1024;
    const vaddr src = dst + room;
    const Bytes block(data + 1, data + size);
    const vaddr src_end = src + static_cast<uint32_t>(block.size());

    c.open_fences();
    c.fill(dst - guard, guard, canary_byte);
    c.protect({dst - guard, guard}, platform::Protection::read_only);
    c.fill(dst, room, 0);
    game::write_bytes(c.rdram, src, block.data(), block.size());
    const vaddr src_fence = c.fence_after(src_end);
    const vaddr area_fence = c.fence_after(area + area_bytes);

    c.reset_registers();
    c.ctx.r4 = game::reg_of(src);
    c.ctx.r5 = game::reg_of(dst);
    c.ctx.r6 = game::reg_of(area);
    game::inflate(c.rdram, &c.ctx);
    const uint32_t written = static_cast<uint32_t>(c.ctx.r2);

    if (written >= room) fail("result reaches the source");
    if (!c.holds(src_end, src_fence - src_end, canary_byte)) fail("write past the source");
    if (!c.holds(area + area_bytes, area_fence - (area + area_bytes), canary_byte)) fail("write past the work area");
    for (uint32_t i = 0; i < block.size(); i++) {
        if (c.byte(src + i) != block[i]) fail("write into the source");
    }
    if (c.ctx.r29 != game::reg_of(stack_top)) fail("stack pointer not restored");

    const size_t skip = block.size() >= 2 && block[0] == 0x11 && block[1] == 0x72 ? 2 : 4;
    Bytes expected;
    if (written != 0 && block.size() > skip && zlib_inflate(block.data() + skip, block.size() - skip, room, expected)) {
        if (expected.size() != written) fail("size differs from zlib's");
        for (uint32_t i = 0; i < written; i++) {
            if (c.byte(dst + i) != expected[i]) fail("bytes differ from zlib's");
        }
    }
    return 0;
}

#ifndef FENNIK_LIBFUZZER
namespace {

std::vector<Bytes> seeds() {
    std::vector<Bytes> out;
    const Bytes inputs[] = {test::text_bytes(3000, 1), test::random_bytes(700, 2), Bytes(5000, 'z'), test::text_bytes(200, 3)};
    const int modes[][2] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY}, {9, Z_DEFAULT_STRATEGY}, {9, Z_FIXED}, {6, Z_HUFFMAN_ONLY}};
    for (const Bytes& in : inputs) {
        for (const auto& m : modes) {
            Bytes s = {0x20, 0x11, 0x72};
            const Bytes stream = test::deflate_raw(in, m[0], m[1]);
            s.insert(s.end(), stream.begin(), stream.end());
            out.push_back(s);
        }
    }
    return out;
}

Bytes mutate(Bytes s, std::mt19937& rng) {
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits && s.size() > 3; e++) {
        const size_t at = 1 + rng() % (s.size() - 1);
        switch (rng() % 6) {
            case 0: s[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 1: s[at] = static_cast<uint8_t>(rng()); break;
            case 2: s.resize(at + 1); break;
            case 3: s.insert(s.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
            case 4: s.erase(s.begin() + static_cast<long>(at)); break;
            default: s[0] = static_cast<uint8_t>(rng()); break;
        }
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long runs = 3000, seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoul(argv[i + 1], nullptr, 10);
    }
    const std::vector<Bytes> pool = seeds();
    std::mt19937 rng(static_cast<uint32_t>(seed));
    for (const Bytes& s : pool) LLVMFuzzerTestOneInput(s.data(), s.size());
    for (unsigned long r = 0; r < runs; r++) {
        const Bytes in = mutate(pool[rng() % pool.size()], rng);
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    std::printf("inflate fuzz: %lu inputs, seed %lu, no fault\n", runs + pool.size(), seed);
    return 0;
}
#endif
