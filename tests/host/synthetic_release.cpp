/*
 * Builds a cartridge image in memory and the profile that describes it. make_synthetic_release
 * generates the code words, lays routine ends, patch-row words and the shape's own words over them
 * in that order, and lets change_code alter the result before any of it is deflated. Chunks are
 * written ahead of their table, because the table is made from the starts recorded on the way, and
 * the packed game data goes behind the last of those starts. The CRC and the digests are taken
 * last, so they cover what was planted before. Chunks, table or game data that would overrun the
 * region after them throw.
 */
#include "synthetic_release.h"

#include <stdexcept>
#include <xxhash.h>
#include <zlib.h>

namespace test {

namespace {

namespace layout = fennik::release_layout;

constexpr uint32_t jr_ra = 0x03E00008;
constexpr size_t page_size = 0x1000;
// The rows after the boot section's three lie in the game code.
constexpr size_t first_code_row = 3;

std::vector<uint8_t> deflate_raw(const uint8_t* data, size_t size) {
    z_stream stream{};
    // Negative window bits ask zlib for a raw stream, with no zlib header or checksum around it.
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound gives room for the worst case, so one deflate call with Z_FINISH must reach the
    // end of the stream; any other result is an error.
    std::vector<uint8_t> out(deflateBound(&stream, size));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = (uInt)size;
    stream.next_out = out.data();
    stream.avail_out = (uInt)out.size();
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::vector<uint8_t> big_endian_bytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        // Writing at the vector's own end makes write_be32 grow it by four bytes, so this appends.
        write_be32(bytes, bytes.size(), word);
    }
    return bytes;
}

fennik::StoredCodeImage code_image(uint32_t vram, uint32_t rom, uint64_t size, uint32_t seed, uint32_t page_period) {
    fennik::StoredCodeImage image{vram, rom, size, {}};
    for (uint64_t i = 0; i < size / 4; i++) {
        // Repetitive enough to deflate well, distinct enough to catch a moved word.
        if (page_period != 0) {
            // With a period of 16 the repeating part stays within 0x000F000F, clear of the page
            // number from bit 20 up. Under seed 0x24000000, word 1 is 0x24010001 and word 1024,
            // the first of page 1, is 0x24100000.
            image.words.push_back(seed ^ (uint32_t)((i % page_period) * 0x10001) ^ (uint32_t)((i / 1024) << 20));
        } else {
            // The pattern repeats after 1021 words, just short of a page's 1024, so repeats drift
            // against page bounds; the added i / 1021 tells one repeat from the next.
            image.words.push_back(seed ^ (uint32_t)((i % 1021) * 0x10001 + (i / 1021)));
        }
    }
    return image;
}

// Where each routine of a section ends, less the return and its delay slot:
// byte offsets into the section.
std::vector<uint64_t> return_offsets(std::span<const fennik::RoutineExtent> routines, uint32_t vram, uint64_t size) {
    std::vector<uint64_t> offsets;
    for (const fennik::RoutineExtent& routine : routines) {
        // One list may serve several sections, so routines not wholly inside this one are passed
        // over. The start is compared first, which keeps the subtraction from wrapping, and a size
        // under 8 has no room for a return and its delay slot.
        if (routine.size < 8 || routine.vram < vram || routine.vram - vram + uint64_t{routine.size} > size) continue;
        // A routine 0x100 bytes into the section and 0x40 long has its return at 0x138 and its
        // delay slot at 0x13C.
        offsets.push_back(routine.vram - vram + routine.size - 8);
    }
    return offsets;
}

// The release's code as far as the tests know it: routine ends, then the
// words the patch rows replace.
void lay_out_code(fennik::ReleaseProfile& profile, std::span<const fennik::RoutineExtent> routines) {
    for (fennik::StoredCodeImage* image : {&profile.game_code, &profile.overlay_code}) {
        for (const uint64_t offset : return_offsets(routines, image->vram, image->size)) image->words[offset / 4] = jr_ra;
    }
    // These come after the returns, so where a patch row falls on one, the row's original word
    // stays. Row offsets count from the start of the image, hence the subtraction of the game
    // code's place in it.
    for (size_t row = first_code_row; row < std::size(fennik::rom_patches); row++) {
        profile.game_code.words[(fennik::rom_patches[row].offset - layout::game_code_rom) / 4] =
            fennik::rom_patch_originals[row];
    }
}

// Code words the shape places must leave every routine's return in place.
void check_returns_kept(const fennik::ReleaseProfile& profile, std::span<const fennik::RoutineExtent> routines) {
    for (const fennik::StoredCodeImage* image : {&profile.game_code, &profile.overlay_code}) {
        for (const uint64_t offset : return_offsets(routines, image->vram, image->size)) {
            // Another jump or branch in the return's place passes too; only a word that is neither
            // is refused.
            if (!fennik::is_jump_or_branch(image->words[offset / 4])) {
                throw std::runtime_error("code words over a routine's return");
            }
        }
    }
}

// Puts the shape's words into whichever image holds their addresses.
void place_code_words(fennik::ReleaseProfile& profile, const ReleaseShape& shape) {
    for (const auto& [vram, words] : shape.code_words) {
        bool placed = false;
        for (fennik::StoredCodeImage* image : {&profile.game_code, &profile.overlay_code}) {
            // The words must fit into one image whole: a run that crosses its end, or an unaligned
            // address, is not placed and ends in the throw below.
            if (vram < image->vram || vram - image->vram + 4 * words.size() > image->size || (vram & 3) != 0) continue;
            std::copy(words.begin(), words.end(), image->words.begin() + (vram - image->vram) / 4);
            placed = true;
        }
        if (!placed) throw std::runtime_error("code words outside the code images");
    }
}

} // namespace

ReleaseShape release_shape(std::vector<fennik::RoutineExtent> routines) {
    ReleaseShape shape;
    const size_t pages = (layout::game_code_size + page_size - 1) / page_size;
    // One size fewer than there are pages: make_synthetic_release puts whatever is left, possibly
    // a short page, into a last chunk of its own.
    shape.chunk_sizes.assign(pages - 1, page_size);
    // The table holds a start per page and the end of the last one, then its
    // closing zero word.
    shape.first_chunk = layout::chunk_table + 4 * (static_cast<uint32_t>(pages) + 2);
    // Chunks are deflated separately and share no history, so the words have to repeat within a
    // page for a page-sized chunk to shrink.
    shape.page_period = 16;
    shape.routines = std::move(routines);
    return shape;
}

// The image must already reach past the boot section, since the old word is read before the new
// one is written.
size_t plant_boot_routine_ends(std::vector<uint8_t>& image, std::span<const fennik::RoutineExtent> routines) {
    size_t replaced = 0;
    for (const uint64_t offset : return_offsets(routines, layout::boot_code_vram, layout::boot_code_size)) {
        const uint64_t at = layout::boot_code_rom + offset;
        const uint32_t before = read_be32(image, at);
        // A zero word or a return already there is not counted; 0x27BD0018, say, would be.
        replaced += before != 0 && before != jr_ra;
        write_be32(image, at, jr_ra);
    }
    return replaced;
}

uint32_t read_be32(const std::vector<uint8_t>& image, uint64_t offset) {
    return (uint32_t)image[offset] << 24 | (uint32_t)image[offset + 1] << 16 | (uint32_t)image[offset + 2] << 8 |
           image[offset + 3];
}

// A word past the end grows the image, with zeros in any gap: writing at 8 into a 10-byte image
// leaves 12 bytes. The highest byte goes first.
void write_be32(std::vector<uint8_t>& image, uint64_t offset, uint32_t word) {
    if (image.size() < offset + 4) {
        image.resize(offset + 4, 0);
    }
    for (int i = 0; i < 4; i++) {
        image[offset + i] = (uint8_t)(word >> (24 - 8 * i));
    }
}

namespace {

// Sizes run from 40 to 46 and start over at entry 7. The odd ones put later entries at odd
// offsets.
uint16_t bank_entry_size(uint32_t entry) { return (uint16_t)(40 + entry % 7); }

// The asset tree's root: two leaves of distinct sizes after its three
// entries, the middle one empty; the image ends with the second leaf, of
// which the check needs the first 8 bytes.
void plant_asset_root(std::vector<uint8_t>& image, SyntheticRelease& release) {
    const uint64_t root = layout::asset_root;
    // Three 8-byte entries, then leaves of 12 and 20 bytes: 56 in all. An entry is an offset from
    // the root and a size, so the second leaf's offset is 24 + 12 = 36. The middle entry is not
    // written here.
    image.resize(root + 24 + 12 + 20, 0);
    write_be32(image, root, 24);
    write_be32(image, root + 4, 12);
    write_be32(image, root + 16, 36);
    write_be32(image, root + 20, 20 | 0x80000000);
    release.tree_end = root + 36 + 8;
}

} // namespace

// The packed game data behind the last chunk, named by the header word: zeros
// but for the graphics bank's size table.
void plant_game_data(std::vector<uint8_t>& image, SyntheticRelease& release, uint16_t (*entry_size)(uint32_t)) {
    const uint32_t table = layout::gfx_bank_sizes_vram - layout::game_data_vram;
    std::vector<uint8_t> data(table + 2 * layout::gfx_bank_entries, 0);
    uint64_t at = layout::gfx_bank_rom;
    for (uint32_t i = 0; i < layout::gfx_bank_entries; i++) {
        // Taken before the entry's size is added, so the last pass leaves the start of the last
        // entry, rounded down to even, plus the header read. From an even bank start, sizes 40 and
        // 41 put entry 2 at +81, which counts as +80.
        release.bank_end = (at & ~1ull) + layout::gfx_bank_read;
        const uint16_t size = entry_size(i);
        data[table + 2 * i] = (uint8_t)(size >> 8);
        data[table + 2 * i + 1] = (uint8_t)size;
        at += size;
    }
    const std::vector<uint8_t> packed = deflate_raw(data.data(), data.size());
    // The last recorded start is the end of the last chunk, so chunk_starts must be filled by now.
    // It is rounded up to 16 bytes: 0x1001 becomes 0x1010.
    const uint32_t packed_at = (release.chunk_starts.back() + 15) & ~15u;
    if (packed_at + 4 + packed.size() > layout::overlay_code) throw std::runtime_error("no room for the game data");
    // The offset is stored without the chunk key, unlike the table's entries.
    write_be32(image, layout::chunk_base, packed_at - layout::chunk_base);
    write_be32(image, packed_at, (uint32_t)data.size());
    std::copy(packed.begin(), packed.end(), image.begin() + packed_at + 4);
}

SyntheticRelease make_synthetic_release(const ReleaseShape& shape) {
    SyntheticRelease release;
    auto profile = std::make_shared<fennik::ReleaseProfile>();
    profile->chunk_key = shape.chunk_key;
    profile->game_code = code_image(layout::game_code_vram, layout::game_code_rom, layout::game_code_size, 0x24000000, shape.page_period);
    profile->overlay_code =
        code_image(layout::overlay_code_vram, layout::overlay_code_rom, layout::overlay_code_size, 0x3C000000, 0);
    lay_out_code(*profile, shape.routines);
    place_code_words(*profile, shape);
    // Checked ahead of change_code, which may therefore break a return on purpose.
    check_returns_kept(*profile, shape.routines);
    if (shape.change_code) shape.change_code(*profile);

    std::vector<uint8_t>& image = release.image;
    image.resize(layout::min_image_size);
    for (size_t i = 0; i < image.size(); i++) {
        // The product's low byte repeats after 256 bytes; i >> 9 shifts the pattern by one for
        // each further 512.
        image[i] = (uint8_t)(i * 131 + (i >> 9));
    }
    write_be32(image, 0, 0x80371240);
    std::copy(layout::internal_name.begin(), layout::internal_name.end(), image.begin() + layout::internal_name_offset);
    // Has to follow the filler, which would overwrite the returns. The count is of no use here, as
    // the filler is mostly not zero.
    plant_boot_routine_ends(image, shape.routines);

    std::vector<uint8_t> code = big_endian_bytes(profile->game_code.words);
    // Only the chunks lose these bytes; the profile keeps all its words.
    code.resize(code.size() - shape.missing_bytes);
    std::vector<std::vector<uint8_t>> chunks;
    size_t at = 0;
    // The sizes may add up to no more than the code left after the cut, or the size of the last
    // chunk below wraps.
    for (size_t size : shape.chunk_sizes) {
        chunks.push_back(deflate_raw(code.data() + at, size));
        at += size;
    }
    chunks.push_back(deflate_raw(code.data() + at, code.size() - at));
    if (shape.extra_chunk_bytes != 0) {
        chunks.push_back(deflate_raw(code.data(), shape.extra_chunk_bytes));
    }

    uint32_t start = shape.first_chunk;
    for (const std::vector<uint8_t>& chunk : chunks) {
        release.chunk_starts.push_back(start);
        if (start + 4 + chunk.size() > layout::overlay_code) {
            throw std::runtime_error("synthetic chunks overrun the overlay code");
        }
        // Four bytes the check skips, then the stream.
        std::copy(chunk.begin(), chunk.end(), image.begin() + start + 4);
        start += 4 + (uint32_t)chunk.size();
        // Starts are 4-byte aligned: a 5-byte stream at 0x42600 ends at 0x42609, and the next
        // chunk starts at 0x4260C.
        start = (start + 3) & ~3u;
    }
    release.chunk_starts.push_back(start);
    // The extra word is the closing zero. A release_shape table fills its room exactly: pages + 1
    // starts and the zero make the pages + 2 words left for it.
    if (layout::chunk_table + 4 * (release.chunk_starts.size() + 1) > shape.first_chunk) {
        throw std::runtime_error("synthetic chunk table runs into the first chunk");
    }
    for (size_t i = 0; i < release.chunk_starts.size(); i++) {
        // Under key 0x5A17C0DE, a start 0x600 past the chunk base is stored as 0x5A17C6DE. The
        // closing zero below is not keyed.
        write_be32(image, layout::chunk_table + 4 * i, (release.chunk_starts[i] - layout::chunk_base) ^ shape.chunk_key);
    }
    write_be32(image, layout::chunk_table + 4 * release.chunk_starts.size(), 0);

    const std::vector<uint8_t> overlay = big_endian_bytes(profile->overlay_code.words);
    std::copy(overlay.begin(), overlay.end(), image.begin() + layout::overlay_code);
    plant_game_data(image, release, bank_entry_size);
    // This sets the image's final length, so it must come before the digest of the whole image.
    plant_asset_root(image, release);

    profile->boot_crc = (uint32_t)crc32(0, image.data() + layout::boot_area_start,
                                        layout::boot_area_end - layout::boot_area_start);
    profile->digest = XXH3_64bits(image.data(), image.size());
    profile->game_code_digest = fennik::code_image_digest(profile->game_code);
    profile->overlay_code_digest = fennik::code_image_digest(profile->overlay_code);
    release.profile = std::move(profile);
    return release;
}

const SyntheticRelease& synthetic_release() {
    static const SyntheticRelease built = make_synthetic_release();
    return built;
}

} // namespace test
