// Textures a particle's shared display list finds through segments: the
// loader points a segment at the texels (and the next one at a colour-
// indexed texture's palette), and the particle draw callbacks run it for
// the bindings in their payload.
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/kit.h"
#include "game/gfx/asset_loader.h"

namespace game {

namespace {

namespace binding = effect_texture_binding;

constexpr uint32_t sprite_format = 0x0A, sprite_palette_size = 0x0B;
constexpr uint8_t colour_indexed = 2, palette_256 = 1;
// A palette entry takes 2 bytes, so 256 colours fill 512 bytes and 16 fill 32.
constexpr uint32_t palette_256_bytes = 512, palette_16_bytes = 32;

// A segment's base word sits at four times its number in the segment table, so segment 5 gives 20.
uint32_t segment_offset(uint32_t segment) { return (segment * 4) & 0xFFFF; }

vaddr load_binding(uint8_t* rdram, recomp_context* ctx, vaddr dl, vaddr at) {
    return U32(fn::effect_texture_load(rdram, ctx, into(dl), uint32_t{load(rdram, at, binding::texture)},
                                       uint32_t{load(rdram, at, binding::segment)},
                                       load(rdram, at, binding::heap_owner)));
}

} // namespace

RECOMP_FUNC void effect_texture_load(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4);
    const uint32_t index = U32(ctx->r5) & 0xFFFF, segment = U32(ctx->r6) & 0xFF, owner = U32(ctx->r7);
    const vaddr record = effect_data::effect_sprites + effect_data::sprite_size * index;
    // Two reads are needed: the record's first word is a pointer, and the asset number is the word
    // it points at.
    const uint32_t asset = read_u32(rdram, read_u32(rdram, record));
    vaddr texels;
    uint32_t size;
    {
        StackFrame frame(rdram, ctx, 8);
        write_u32(rdram, frame.at(0), 0);  // stays 0 when the load fails
        texels = U32(fn::asset_load_inflate(rdram, ctx, asset, into(frame.at(0)), owner, 0u));
        // Read while the stack frame is open, as the slot belongs to it.
        size = read_u32(rdram, frame.at(0));
    }
    DisplayListWriter out(rdram, start);
    out.put(dl::move_word(dl::mw_segment, segment_offset(segment), texels));
    if (read_u8(rdram, record + sprite_format) == colour_indexed) {
        const uint32_t palette = read_u8(rdram, record + sprite_palette_size) == palette_256 ? palette_256_bytes
                                                                                              : palette_16_bytes;
        // The palette lies at the end of the inflated data, so its address is counted back from
        // the size: 4608 bytes with a 256-colour palette put it at texels + 4096. The following
        // segment is taken for it and must not be in use for other texels.
        out.put(dl::move_word(dl::mw_segment, segment_offset(segment + 1), texels + size - palette));
    }
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void particle_texture_setup_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4), particle = U32(ctx->r5);
    ctx->r2 = reg_of(load_binding(rdram, ctx, dl, particle + particle::payload));
}

RECOMP_FUNC void particle_texture_setup_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4), particle = U32(ctx->r5);
    // Differs from particle_texture_setup_a only in where the binding lies, 4 bytes into the
    // payload.
    ctx->r2 = reg_of(load_binding(rdram, ctx, dl, particle + particle::payload + 4));
}

RECOMP_FUNC void particle_texture_setup_list(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr particle = U32(ctx->r5);
    // The count is the payload's first byte and the bindings start at +4. A count of 0 returns the
    // list position unchanged.
    const uint32_t count = read_u8(rdram, particle + particle::payload);
    for (uint32_t i = 0; i < count; i++) {
        // Bindings run in order, so a later one replaces an earlier segment. A colour-indexed
        // texture on segment 5 also sets 6, so the next needs another number to keep both.
        dl = load_binding(rdram, ctx, dl, particle + particle::payload + 4 + binding::size * i);
    }
    ctx->r2 = reg_of(dl);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(particle_texture_setup_a, 0x15133E84, 0x34),
    GAME_FUNC(particle_texture_setup_b, 0x15133EB8, 0x34),
    GAME_FUNC(effect_texture_load, 0x15133EEC, 0xEC),
    GAME_FUNC(particle_texture_setup_list, 0x15133FD8, 0),
};
} // namespace

extern const FunctionTable effect_texture_functions = functions;

} // namespace game
