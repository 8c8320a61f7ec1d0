#pragma once
// A synthetic cartridge for game routines that read the cartridge: a byte
// image with an asset tree and numbered assets laid out as the game expects
// them, deflate helpers, the decoder's constant tables, and fakes of the
// runtime's cartridge DMA and message queues that copy from the image into
// console memory.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "game/kernel/cart_reads.h"
#include "game/kit.h"
#include "support/neighbours.h"

namespace test {

using Bytes = std::vector<uint8_t>;

// Raw deflate (no zlib header) of data; strategy is zlib's (Z_FIXED for
// fixed-Huffman blocks only).
Bytes deflate_raw(const Bytes& data, int level = 9, int strategy = 0);
// The game's compressed form: a 4-byte header word (the unpacked size, or
// `header` when given), then the raw deflate stream.
Bytes pack(const Bytes& data, int level = 9, std::optional<uint32_t> header = std::nullopt);
// Deterministic filler: random bytes, or text-like bytes that compress well.
Bytes random_bytes(size_t size, uint32_t seed);
Bytes text_bytes(size_t size, uint32_t seed);

// The decoder's constant tables (bit masks, length and distance bases and
// extra bits, code-length order) at their console addresses, and the work
// area word. The test stack lies in the game's own work area (the top 8 KiB
// of RAM), so tests put it lower.
inline constexpr uint32_t test_work_area = 0x80780000;
void plant_inflate_data(uint8_t* rdram, uint32_t work_area = test_work_area);

// One node of an asset tree: a directory of entries, or a leaf of data.
struct AssetNode {
    enum class Kind { empty, plain, packed, directory } kind = Kind::empty;
    Bytes data;                      // leaf bytes as stored (packed: header + stream)
    std::vector<AssetNode> entries;  // directory entries
    uint32_t flags = 0;              // extra info-word bits (bit 31: last-entry mark)

    static AssetNode empty_entry() { return {}; }
    static AssetNode plain(Bytes data) { return {Kind::plain, std::move(data), {}, 0}; }
    // Stored compressed: the info word's kind is 1 and the data is `pack`ed.
    static AssetNode packed(const Bytes& unpacked, int level = 9) { return {Kind::packed, pack(unpacked, level), {}, 0}; }
    static AssetNode packed_raw(Bytes stored) { return {Kind::packed, std::move(stored), {}, 0}; }
    static AssetNode dir(std::vector<AssetNode> entries) { return {Kind::directory, {}, std::move(entries), 0}; }
};

// A table as the game downloads it: 8-byte (offset, info) entries followed by
// the items. An item of nullopt gets offset 0xFFFFFFFF and size 0; the last
// entry carries the last-entry mark unless mark_last is false.
Bytes loaded_table(const std::vector<std::optional<Bytes>>& items, bool mark_last = true);

class Cartridge {
public:
    static constexpr uint32_t asset_root = 0xAB1950;
    static constexpr uint32_t asset_rom_base = 0x1A37E0;

    explicit Cartridge(size_t size = 0xB00000);

    Bytes& bytes() { return bytes_; }
    const Bytes& bytes() const { return bytes_; }
    void put(uint32_t offset, const Bytes& data);
    void put_u32(uint32_t offset, uint32_t value);

    // Lays the tree out from the root: each directory's entries, then its
    // children one after another (leaves kept even, as the game's sizes are;
    // directories on 8 bytes).
    // Returns the cartridge address of every node by path.
    std::map<std::vector<uint32_t>, uint32_t> put_tree(const AssetNode& root);

    // Numbered assets back to back from asset_rom_base; each is pack()ed with
    // a 4-byte header whose low 16 bits are the unpacked size. Returns the
    // packed sizes (an empty entry gives 0). Odd packed sizes are allowed.
    std::vector<uint16_t> put_numbered_assets(const std::vector<std::optional<Bytes>>& assets);

private:
    uint32_t put_node(const AssetNode& node, uint32_t at, std::vector<uint32_t>& path,
                      std::map<std::vector<uint32_t>, uint32_t>& where, uint32_t& end);
    Bytes bytes_;
};

// Fakes of the console-library routines cartridge reads use, entered on the
// given neighbours: PI DMA copies from the cartridge into console memory
// (bytes past the image read as zero) and posts the request to its reply
// queue; message queues hold messages host-side; a blocking receive on an
// empty queue fails the test. The uncached word reader sees the same image.
class CartridgeFakes {
public:
    CartridgeFakes(Neighbours& neighbours, uint8_t* rdram, const Cartridge& cartridge);
    ~CartridgeFakes();

    // Makes the running thread one of this id (the main thread is 3).
    void run_on_thread(uint32_t id);

    struct Transfer {
        uint32_t record, cart, ram, size, queue;
    };
    const std::vector<Transfer>& transfers() const { return transfers_; }
    size_t word_reads() const { return word_reads_; }
    size_t queued(uint32_t queue) const;
    void clear() {
        transfers_.clear();
        word_reads_ = 0;
    }

private:
    static uint32_t read_word(uint8_t* rdram, uint32_t address);

    uint8_t* rdram_;
    const Cartridge& cartridge_;
    std::vector<Transfer> transfers_;
    std::map<uint32_t, std::deque<uint32_t>> queues_;
    size_t word_reads_ = 0;
    game::Kseg1Reader* previous_;
};

// The audio library's DMA routine over the cartridge image, entered at
// `routine` with the factory that hands it out at `factory`: (cartridge
// address, bytes, 0) -> the physical address of a staging area in RAM that
// now holds those bytes (past the image's end they read as zero), as the
// library's DMA buffers would. It gives 0 while `fails` is set and for a
// request larger than the staging area.
class AudioDmaFake {
public:
    AudioDmaFake(Neighbours& neighbours, const Cartridge& cartridge, uint32_t factory, uint32_t routine,
                 game::vaddr staging, uint32_t staging_bytes);
    AudioDmaFake(const AudioDmaFake&) = delete;
    AudioDmaFake& operator=(const AudioDmaFake&) = delete;

    bool fails = false;

private:
    const Cartridge& cartridge_;
    game::vaddr staging_;
    uint32_t staging_bytes_;
};

} // namespace test
