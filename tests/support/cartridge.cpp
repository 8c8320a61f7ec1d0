/*
 * Builds cartridge images in host memory and stands in for the console routines that read them. A
 * test fills an image with loose bytes, an asset tree or numbered assets, and the fakes then copy
 * from it whenever game code asks for a transfer or an uncached word. The fakes hold the image by
 * reference, so it must outlive them, and changes made to it later are seen by the next read. The
 * uncached reader is a plain function that finds its object through one file-wide pointer, so only
 * one set of cartridge fakes can be active at a time. Multi-byte values in the image are
 * big-endian throughout.
 */
#include "support/cartridge.h"

#include <zlib.h>

#include <random>
#include <stdexcept>

#include "game/kernel/inflate.h"
#include "game/sections/console_library.h"

namespace test {

Bytes deflate_raw(const Bytes& data, int level, int strategy) {
    z_stream z{};
    // Negative window bits ask zlib for a bare deflate stream with no header or checksum, here
    // with a 32 KiB window.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy) != Z_OK) throw std::runtime_error("deflateInit2");
    // The bound is asked for after the initialisation because it depends on those settings. It
    // leaves enough room for one Z_FINISH call to complete the stream.
    Bytes out(deflateBound(&z, data.size()) + 16);
    // zlib's input pointer is not const by default, though deflate only reads through it.
    z.next_in = const_cast<Bytes::value_type*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    // The state is released before the result is tested, so the throw below does not leak it.
    // `total_out` lies in the caller's struct and can still be read afterwards.
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    return out;
}

// A size of 0x1234 gives the header bytes 00 00 12 34. The header is not checked against the data,
// so a test can store a size that differs from the real one.
Bytes pack(const Bytes& data, int level, std::optional<uint32_t> header) {
    const uint32_t h = header.value_or(static_cast<uint32_t>(data.size()));
    Bytes out = {static_cast<uint8_t>(h >> 24), static_cast<uint8_t>(h >> 16), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h)};
    const Bytes stream = deflate_raw(data, level);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// The standard fixes this generator's output, so a seed gives the same bytes on every host. The
// low 8 bits of each draw are used.
Bytes random_bytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// The last word is cut wherever the requested size falls, so the result has exactly `size` bytes.
// Eight repeated words give the compressor plenty of matches.
Bytes text_bytes(size_t size, uint32_t seed) {
    static const char* words[] = {"lantern ", "fox ", "night ", "moss ", "river ", "stone ", "owl ", "ember\n"};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < size) {
        for (const char* c = words[rng() % 8]; *c != 0 && out.size() < size; c++) out.push_back(static_cast<uint8_t>(*c));
    }
    return out;
}

void plant_inflate_data(uint8_t* rdram, uint32_t work_area) {
    using namespace game::inflate_data;
    // Indexed by length symbol minus 257. Index 8 has base 11 and one extra bit, so it covers
    // lengths 11 and 12. The last two rows belong to symbols 286 and 287, which never occur in
    // valid deflate data.
    static const uint16_t length_base[31] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                             35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0, 0};
    static const uint8_t length_bits[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                            3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
    // Indexed by distance symbol: symbol 4 has base 5 and one extra bit, covering distances 5 and
    // 6.
    static const uint16_t distance_base[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const uint8_t distance_bits[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                              7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    // The order in which a dynamic block sends its code-length code lengths. It must match the
    // format exactly, or such blocks decode with the wrong Huffman tables.
    static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // Entry i has its i low bits set: entry 3 is 7 and entry 16 is 0xFFFF, the largest that fits
    // 16 bits.
    for (uint32_t i = 0; i < 17; i++) game::write_u16(rdram, bit_masks + 2 * i, static_cast<uint16_t>((1u << i) - 1));
    for (uint32_t i = 0; i < 31; i++) {
        game::write_u16(rdram, length_bases + 2 * i, length_base[i]);
        game::write_u8(rdram, length_extra + i, length_bits[i]);
    }
    for (uint32_t i = 0; i < 30; i++) {
        game::write_u16(rdram, distance_bases + 2 * i, distance_base[i]);
        game::write_u8(rdram, distance_extra + i, distance_bits[i]);
    }
    for (uint32_t i = 0; i < 19; i++) game::write_u8(rdram, length_order + i, order[i]);
    game::write_u32(rdram, game::inflate_work_area, work_area);
}

// Offsets count from the table's own start. Items of 3 bytes, nothing and 2 bytes need 24 bytes of
// entries; the first lies at 24 and is padded to 28, the second has no offset, and the third lies
// at 28 with size 2 and the mark.
Bytes loaded_table(const std::vector<std::optional<Bytes>>& items, bool mark_last) {
    const uint32_t head = static_cast<uint32_t>(8 * items.size());
    Bytes out(head);
    // Writes big-endian by index, so it stays valid when appending an item reallocates `out`.
    const auto put = [&](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    for (size_t i = 0; i < items.size(); i++) {
        // The mark goes by position, so an empty item in last place carries it too.
        const uint32_t mark = mark_last && i + 1 == items.size() ? 0x80000000 : 0;
        if (!items[i]) {
            put(static_cast<uint32_t>(8 * i), 0xFFFFFFFF);
            put(static_cast<uint32_t>(8 * i + 4), mark);
            continue;
        }
        put(static_cast<uint32_t>(8 * i), static_cast<uint32_t>(out.size()));
        put(static_cast<uint32_t>(8 * i + 4), static_cast<uint32_t>(items[i]->size()) | mark);
        out.insert(out.end(), items[i]->begin(), items[i]->end());
        // The padding keeps the next item on an even offset and is not counted in the size already
        // written.
        if (out.size() & 1) out.push_back(0);
    }
    return out;
}

Cartridge::Cartridge(size_t size) : bytes_(size, 0) {}

// Writing past the end grows the image, with zeros in any gap. Existing bytes in the range are
// overwritten.
void Cartridge::put(uint32_t offset, const Bytes& data) {
    if (offset + data.size() > bytes_.size()) bytes_.resize(offset + data.size(), 0);
    std::copy(data.begin(), data.end(), bytes_.begin() + offset);
}

void Cartridge::put_u32(uint32_t offset, uint32_t value) {
    put(offset, {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                 static_cast<uint8_t>(value)});
}

// Keys are the entry indexes from the root down: the root is the empty path, and {2, 0} is the
// first entry of the root's third. Empty entries occupy no bytes and get no key.
std::map<std::vector<uint32_t>, uint32_t> Cartridge::put_tree(const AssetNode& root) {
    std::map<std::vector<uint32_t>, uint32_t> where;
    std::vector<uint32_t> path;
    uint32_t end = asset_root;
    put_node(root, asset_root, path, where, end);
    return where;
}

// Returns the node's size and moves `end` past everything placed beneath it, so the next sibling
// cannot overlap this subtree.
uint32_t Cartridge::put_node(const AssetNode& node, uint32_t at, std::vector<uint32_t>& path,
                             std::map<std::vector<uint32_t>, uint32_t>& where, uint32_t& end) {
    where[path] = at;
    if (node.kind != AssetNode::Kind::directory) {
        put(at, node.data);
        // `end` is rounded up to even but the size returned is not: 5 bytes at 0x100 give an `end`
        // of 0x106 and a size of 5.
        end = at + static_cast<uint32_t>((node.data.size() + 1) & ~size_t{1});
        return static_cast<uint32_t>(node.data.size());
    }
    const uint32_t count = static_cast<uint32_t>(node.entries.size());
    // Space for the entries is set aside before any child is placed; each entry is filled in once
    // its child's size is known. Leaves of 5 and 4 bytes in a two-entry directory land at offsets
    // 16 and 22.
    end = at + 8 * count;
    for (uint32_t i = 0; i < count; i++) {
        const AssetNode& child = node.entries[i];
        if (child.kind == AssetNode::Kind::empty) {
            put_u32(at + 8 * i, 0);
            put_u32(at + 8 * i + 4, child.flags);
            continue;
        }
        // Directories are read a word at a time: they start on 8 bytes.
        const uint32_t child_at = child.kind == AssetNode::Kind::directory ? (end + 7) & ~7u : end;
        // The shared path must be restored after the call, or the following siblings would be
        // recorded under the wrong keys.
        path.push_back(i);
        const uint32_t size = put_node(child, child_at, path, where, end);
        path.pop_back();
        const uint32_t kind = child.kind == AssetNode::Kind::packed ? 0x10000000 : 0;
        // The offset is relative to the directory that holds the entry, not to the cartridge or
        // the root.
        put_u32(at + 8 * i, child_at - at);
        // A directory's info size only has to be non-zero.
        put_u32(at + 8 * i + 4, (child.kind == AssetNode::Kind::directory ? 8 * child.entries.size() : size) | kind | child.flags);
    }
    return 8 * count;
}

// There is no padding, so an asset's address is the base plus the sum of the sizes before it.
// Missing assets keep their index with size 0. Packed sizes must fit the 16 bits they are returned
// in.
std::vector<uint16_t> Cartridge::put_numbered_assets(const std::vector<std::optional<Bytes>>& assets) {
    std::vector<uint16_t> sizes;
    uint32_t at = asset_rom_base;
    for (const auto& asset : assets) {
        if (!asset) {
            sizes.push_back(0);
            continue;
        }
        // Only the low half of the size goes into the header: an asset of 0x12345 bytes gets
        // 0x2345.
        const Bytes packed = pack(*asset, 9, static_cast<uint32_t>(asset->size()) & 0xFFFF);
        put(at, packed);
        at += static_cast<uint32_t>(packed.size());
        sizes.push_back(static_cast<uint16_t>(packed.size()));
    }
    return sizes;
}

namespace {
// Links the plain-function reader to its object; set by the constructor and cleared by the
// destructor.
CartridgeFakes* active_fakes = nullptr;
} // namespace

CartridgeFakes::CartridgeFakes(Neighbours& neighbours, uint8_t* rdram, const Cartridge& cartridge)
    : rdram_(rdram), cartridge_(cartridge) {
    using namespace game;
    // Set before the reader is installed, because the reader uses this pointer without testing it.
    active_fakes = this;
    previous_ = set_kseg1_reader(read_word);
    neighbours.fake(game::fn::pi_start_dma_recomp, [this](uint8_t* rdram, recomp_context* ctx) {
        // The first four arguments arrive in r4 to r7, and the rest lie on the caller's stack from
        // offset 0x10.
        const uint32_t record = U32(ctx->r4);
        const uint32_t direction = U32(ctx->r6);
        // Drops the segment bits, so 0xB0001000 and 0x10001000 both become image offset 0x1000.
        const uint32_t cart = U32(ctx->r7) & 0x0FFFFFFF;
        const uint32_t ram = U32(MEM_W(0x10, ctx->r29));
        const uint32_t size = U32(MEM_W(0x14, ctx->r29));
        const uint32_t queue = U32(MEM_W(0x18, ctx->r29));
        write_u16(rdram, record, direction == 0 ? 11 : 12);
        write_u8(rdram, record + 2, static_cast<uint8_t>(ctx->r5));
        write_u32(rdram, record + 4, queue);
        write_u32(rdram, record + 8, ram);
        write_u32(rdram, record + 0xC, cart);
        write_u32(rdram, record + 0x10, size);
        transfers_.push_back({record, cart, ram, size, queue});
        const Bytes& image = cartridge_.bytes();
        for (uint32_t i = 0; i < size; i++) {
            // The sum is taken in 64 bits so that it cannot wrap back into the image.
            const uint64_t from = uint64_t{cart} + i;
            write_u8(rdram, ram + i, from < image.size() ? image[from] : 0);
        }
        // The bytes are in place before the reply is posted, and both happen within the call, so a
        // receive straight afterwards finds the request's record.
        queues_[queue].push_back(record);
        ctx->r2 = 0;
    });
    // Creating a queue again at the same address drops any messages left in it.
    neighbours.fake(game::fn::message_queue_create_recomp, [this](uint8_t*, recomp_context* ctx) { queues_[U32(ctx->r4)].clear(); });
    neighbours.fake(game::fn::message_send_recomp, [this](uint8_t*, recomp_context* ctx) {
        queues_[U32(ctx->r4)].push_back(U32(ctx->r5));
        ctx->r2 = 0;
    });
    // Takes the oldest message first. A null destination discards it, and a non-blocking receive
    // on an empty queue returns -1 and leaves the destination untouched.
    neighbours.fake(game::fn::message_receive_recomp, [this](uint8_t* rdram, recomp_context* ctx) {
        auto& q = queues_[U32(ctx->r4)];
        if (q.empty()) {
            // Nothing else runs that could post a message, so a real wait would hang; throwing
            // ends the test instead.
            if (U32(ctx->r6) != 0) throw std::runtime_error("blocking receive on an empty queue");
            ctx->r2 = reg_of(U32(-1));
            return;
        }
        if (U32(ctx->r5) != 0) write_u32(rdram, U32(ctx->r5), q.front());
        q.pop_front();
        ctx->r2 = 0;
    });
    for (uint32_t vram : {game::fn::pi_manager_create_recomp.address, game::fn::dcache_invalidate_recomp.address,
                          fn::thread_start_recomp.address, fn::thread_stop_recomp.address}) {
        neighbours.fake(vram);
    }
    write_u32(rdram, 0x80000308, 0xB0000000);  // the boot word of the cartridge base
    // This and the write above change console memory, so clearing that memory after construction
    // would lose both.
    run_on_thread(3);
}

// Puts back the reader that was installed before. The handlers on the neighbours still refer to
// this object, so game code that reaches them must not run after this.
CartridgeFakes::~CartridgeFakes() {
    game::set_kseg1_reader(previous_);
    active_fakes = nullptr;
}

AudioDmaFake::AudioDmaFake(Neighbours& neighbours, const Cartridge& cartridge, uint32_t factory, uint32_t routine,
                           game::vaddr staging, uint32_t staging_bytes)
    : cartridge_(cartridge), staging_(staging), staging_bytes_(staging_bytes) {
    // Game code calls the factory first and gets the routine's address from it, then calls that
    // address, where the second fake answers.
    neighbours.fake(factory, game::reg_of(routine));
    neighbours.fake(routine, [this](uint8_t* rdram, recomp_context* ctx) {
        const uint32_t cart = U32(ctx->r4), size = U32(ctx->r5);
        // Set first, so that a refused request returns 0.
        ctx->r2 = 0;
        if (fails || size > staging_bytes_) return;
        const Bytes& image = cartridge_.bytes();
        for (uint32_t i = 0; i < size; i++) {
            const uint64_t from = uint64_t{cart} + i;
            game::write_u8(rdram, staging_ + i, from < image.size() ? image[from] : 0);
        }
        // Each request fills the same staging area from its start, so the returned bytes last only
        // until the next one.
        ctx->r2 = game::reg_of(staging_ - game::ram_start);
    });
}

// May be called again later to switch threads, since it only rewrites the current-thread pointer
// and the id in that record.
void CartridgeFakes::run_on_thread(uint32_t id) {
    // A thread record low in RAM that nothing else uses.
    constexpr uint32_t record = 0x80000400;
    game::write_u32(rdram_, 0x8002BE00, record);
    game::write_u32(rdram_, record + 0x14, id);
}

// Uses `find`, so asking about a queue that was never used gives 0 without creating it.
size_t CartridgeFakes::queued(uint32_t queue) const {
    const auto it = queues_.find(queue);
    return it == queues_.end() ? 0 : it->second.size();
}

// Counts every call, including those that do not address the cartridge. Without bit 28 the result
// is 0, as for hardware registers such as those at 0xA4600000. The low two bits are dropped, so
// 0xB0001236 reads the word at image offset 0x1234.
uint32_t CartridgeFakes::read_word(uint8_t* rdram, uint32_t address) {
    CartridgeFakes* self = active_fakes;
    self->word_reads_++;
    if ((address & 0x10000000) == 0) return 0;
    const uint32_t at = address & 0x0FFFFFFC;
    const Bytes& image = self->cartridge_.bytes();
    uint32_t word = 0;
    for (uint32_t i = 0; i < 4; i++) word = (word << 8) | (at + i < image.size() ? image[at + i] : 0);
    return word;
}

} // namespace test
