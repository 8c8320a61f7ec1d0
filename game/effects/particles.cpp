// Particles: spawning under the cap, the shared sprite groups and their
// release, and the light blocks a particle holds.
#include "game/effects/particles.h"

#include <cassert>

#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/hud/floor_contact.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/gfx/asset_loader.h"
#include "game/modes/dl_relocate.h"
#include "game/modes/object_lists.h"
#include "effect_kit.h"
#include "particle_kit.h"

namespace game {

namespace {

namespace pt = particle_template;
namespace pf = particle_flags;
namespace pr = particle;
namespace pg = particle_group;
namespace gl = particle_globals;

// Counts are halfwords, so sprite 5 sits 10 bytes into the table. Nothing here checks the id;
// callers must have it below sprite_ids first.
constexpr vaddr sprite_count_of(uint32_t sprite) { return gl::sprite_counts + 2 * sprite; }

// Rooms where no group stays loaded after its last particle.
constexpr int32_t rooms_without_kept_groups[] = {0x3B, 6, 0x13, 2};

// Wants three things at once: the template's keep flag, no multiplayer, and a room outside the
// list above. join_group asks once, when it makes the group, so later particles of the same sprite
// can't change the answer by their own flags.
bool keeps_group(uint8_t* rdram, uint32_t flags) {
    if (!(flags & pf::keep_group) || read_u8(rdram, gl::multiplayer_flag) != 0) return false;
    const int32_t room = read_s32(rdram, gl::current_room);
    for (int32_t r : rooms_without_kept_groups) {
        if (room == r) return false;
    }
    return true;
}

// The group of a sprite already in use, looked for among the first 100.
vaddr find_group(uint8_t* rdram, uint32_t sprite) {
    // Newest groups come first, since link_group inserts at the head. A group lying beyond the
    // search depth gives 0 just as a missing one does, and the spawn that asked for it then fails.
    vaddr group = read_u32(rdram, gl::groups_head);
    for (uint32_t seen = 0; group != 0 && seen < gl::group_search_depth; seen++) {
        if (load(rdram, group, pg::sprite) == sprite) return group;
        group = load(rdram, group, pg::next);
    }
    return 0;
}

// The second link write has two targets: the old head's back link, or the tail pointer when the
// list was empty. A first group therefore ends up as both head and tail.
void link_group(uint8_t* rdram, vaddr group) {
    const vaddr head = read_u32(rdram, gl::groups_head);
    store(rdram, group, pg::prev, 0u);
    store(rdram, group, pg::next, head);
    write_u32(rdram, head != 0 ? head + pg::prev : gl::groups_tail, group);
    write_u32(rdram, gl::groups_head, group);
}

// Each neighbour link falls back to a list end, so two writes cover a group at the head, in the
// middle, at the tail or alone. For a lone group both links are 0 and head and tail become 0. The
// group's own links stay as they were.
void unlink_group(uint8_t* rdram, vaddr group) {
    const vaddr prev = load(rdram, group, pg::prev), next = load(rdram, group, pg::next);
    write_u32(rdram, prev != 0 ? prev + pg::next : gl::groups_head, next);
    write_u32(rdram, next != 0 ? next + pg::prev : gl::groups_tail, prev);
}

// The group a new particle of this sprite joins, made and loaded when the
// sprite has none (its block asked as the particle's was); 0 when that fails.
vaddr join_group(uint8_t* rdram, recomp_context* ctx, vaddr particle, uint32_t sprite, uint32_t flags,
                 heap::Policy policy) {
    // The sprite's count decides whether a group exists: nonzero means one is already linked and
    // loaded. The count must therefore stay above zero for as long as a group is in the list,
    // which particle_release sees to for kept groups.
    if (read_s16(rdram, sprite_count_of(sprite)) != 0) return find_group(rdram, sprite);
    const vaddr group = heap::alloc(rdram, ctx, {pg::size, heap::Owner::level, heap::Align::mode2,
                                                 heap::Direction::lowest, policy});
    if (group == 0) return 0;
    // Loading comes before linking, so a failed load only has to free the block and the list never
    // holds a group without its asset.
    if (fn::particle_group_load(rdram, ctx, sprite, into(group), ptr(particle)) == 0) {
        heap::free(rdram, ctx, group);
        return 0;
    }
    link_group(rdram, group);
    store(rdram, group, pg::sprite, sprite);
    // The answer is fixed for the group's life; particle_release reads it when the sprite's count
    // drops to zero.
    store(rdram, group, pg::keep, keeps_group(rdram, flags) ? 1 : 0);
    return group;
}

} // namespace

// Returns the new particle in r2, or 0 when the cap is reached, the sprite id is out of range, or
// a block or asset can't be had. Neither counter is raised until both the particle and its group
// exist, so the failing paths have no count to undo.
RECOMP_FUNC void particle_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4), contact = U32(ctx->r7);
    const uint32_t light_sets = U32(ctx->r5), light_word = U32(ctx->r6);
    const uint32_t payload = arg_word(rdram, ctx, 4), tag = arg_word(rdram, ctx, 5), group_no = arg_word(rdram, ctx, 6);
    ctx->r2 = 0;
    if (read_s32(rdram, gl::particle_count) >= gl::particle_cap) return;
    const uint32_t flags = load(rdram, source, pt::flags);
    const uint16_t sprite = load(rdram, source, pt::sprite);
    // The count table has an entry per sprite id and no more.
    if (sprite >= gl::sprite_ids) return;
    // Particle and group blocks live until they are released (level blocks);
    // the template's flag lets them be had while the heap runs low.
    const heap::Policy policy =
        (flags & pf::spawns_while_heap_low) ? heap::Policy::may_fail : heap::Policy::refuse_when_low;
    const uint32_t cls = (flags & pf::class72) ? pr::class_flagged : pr::class_default;
    // The payload is extra room behind the fixed particle fields, sized by the caller. Only the
    // low byte of the tag is passed on.
    const vaddr particle = U32(fn::object_create(rdram, ctx, cls, group_no, pr::size + payload,
                                                 static_cast<uint32_t>(heap::Align::mode1), tag & 0xFF,
                                                 static_cast<uint32_t>(policy)));
    if (particle == 0) return;
    const vaddr group = join_group(rdram, ctx, particle, sprite, flags, policy);
    // A particle can't live without a group, so its block is unlinked and freed again. The result
    // is set to 0 once more because the calls since the top share the same registers, and
    // particle_group_load writes r2 itself.
    if (group == 0) {
        fn::object_unlink_free(rdram, ctx, into(particle));
        ctx->r2 = 0;
        return;
    }
    // Raised only after join_group, which takes a zero count as the order to load a group. The
    // first particle of a sprite thus goes from 0 to 1.
    write_u16(rdram, sprite_count_of(sprite), static_cast<uint16_t>(read_s16(rdram, sprite_count_of(sprite)) + 1));

    store(rdram, particle, pr::group, group);
    // The whole template is copied into the particle, and later steps work on that copy. This has
    // to come before the impact speed below, which is computed from the body.
    fn::memcpy(rdram, ctx, into(particle + pr::body), ptr(source), pt::size);
    const vaddr body = particle + pr::body;
    store(rdram, particle, pr::squash_phase, 0);
    zero_words(rdram, particle + pr::rest_position, 3);
    store(rdram, particle, pr::contact_state, 0);
    store(rdram, particle, pr::inverse_impact_speed, 1.0f);
    store(rdram, particle, pr::impact_speed, particle_kit::speed_of(rdram, body));

    const vaddr own_contact = particle + pr::contact;
    // A caller without a contact gets a blank one: no object, no surface, and the height that
    // stands for no floor.
    if (contact != 0) {
        fn::memcpy(rdram, ctx, into(own_contact), ptr(contact), floor_contact::size);
    } else {
        store(rdram, own_contact, floor_contact::object, 0u);
        store(rdram, own_contact, floor_contact::source, 0);
        store(rdram, own_contact, floor_contact::flags, 0);
        store(rdram, own_contact, floor_contact::surface, 0u);
        store(rdram, own_contact, floor_contact::height, read_f32(rdram, gl::no_floor_height));
    }
    write_u32(rdram, gl::particle_count, read_u32(rdram, gl::particle_count) + 1);

    store(rdram, particle, pr::light_state_byte, 0);
    store(rdram, particle, pr::lights_per_array, light_sets);
    store(rdram, particle, pr::light_word, light_word);
    // Cleared before the allocation, so a slot that alloc_light_arrays doesn't fill reads as zero.
    zero_words(rdram, particle + pr::light_arrays, 5);  // the four arrays and the state
    effect_kit::alloc_light_arrays(rdram, ctx, particle + pr::light_arrays.offset, particle + pr::light_state.offset,
                                   light_sets);
    // Clears the bit in the particle's own copy, leaving the caller's template untouched. A
    // particle comes out of here hidden even when its template asks to be visible.
    store(rdram, body, pt::flags, load(rdram, body, pt::flags) & ~pf::visible);
    ctx->r2 = reg_of(particle);
}

// Shifts the arguments to make room for a null contact: r7 becomes the payload size, and the two
// stack words become tag and group number. particle_spawn then fills in the blank contact.
RECOMP_FUNC void particle_spawn_simple(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(fn::particle_spawn(rdram, ctx, ptr(U32(ctx->r4)), U32(ctx->r5), U32(ctx->r6), nullptr,
                                        U32(ctx->r7), arg_word(rdram, ctx, 4), arg_word(rdram, ctx, 5)));
}

// Returns 1 on success and 0 when the download gives nothing. The asset is stored in the group
// before that test, so a failed load leaves 0 there, and join_group frees the group.
RECOMP_FUNC void particle_group_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t sprite = U32(ctx->r4);
    const vaddr group = U32(ctx->r5);
    const vaddr asset = U32(fn::asset_download(rdram, ctx, nullptr, 0u, nullptr, 2u, gl::asset_directory,
                                               read_u32(rdram, gl::particle_assets + 4 * sprite)));
    store(rdram, group, pg::asset, asset);
    ctx->r2 = 0;
    if (asset == 0) return;
    // The asset's first word gives the display list. Its textures are recorded in the sprite's
    // slot of texture_lists, the same slot particle_release later reads to let them go.
    const vaddr list = read_u32(rdram, asset);
    fn::gfx_dl_load_textures(rdram, ctx, into(list), 0u, 1u, 0x3Eu, into(gl::texture_lists + 4 * sprite));
    fn::gfx_dl_relocate(rdram, ctx, into(list), asset);
    ctx->r2 = 1;
}

RECOMP_FUNC void particle_release_lights(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4);
    effect_kit::release_light_arrays(rdram, ctx, particle + pr::light_arrays.offset, particle + pr::light_state.offset);
}

// Undoes the counts, the group share and the lights, but leaves the particle's own block to the
// caller. Call it once per particle, while the block can still be read.
RECOMP_FUNC void particle_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4), group = load(rdram, particle, pr::group);
    const uint16_t sprite = load(rdram, particle + pr::body, pt::sprite);
    assert(sprite < gl::sprite_ids);
    write_u32(rdram, gl::particle_count, read_u32(rdram, gl::particle_count) - 1);
    const int16_t count = static_cast<int16_t>(read_s16(rdram, sprite_count_of(sprite)) - 1);
    write_u16(rdram, sprite_count_of(sprite), static_cast<uint16_t>(count));
    if (count == 0) {
        if (load(rdram, group, pg::keep) != 0) {
            // Putting the count back to 1 keeps the group findable, so the next spawn skips the
            // load. From then on the count is one above the live particles: a spawn makes it 2 and
            // the release brings it back to 1, never reaching this branch again.
            write_u16(rdram, sprite_count_of(sprite), 1);
        } else {
            fn::texture_release_list(rdram, ctx, ptr(read_u32(rdram, gl::texture_lists + 4 * sprite)));
            // Taken off the list at once so no new particle can join it. The block stays readable
            // here, which the next line needs to fetch the asset address.
            unlink_group(rdram, group);
            // A frame in flight may still draw from them.
            heap::set_tag(rdram, ctx, load(rdram, group, pg::asset), heap::Owner::three_frames);
            heap::set_tag(rdram, ctx, group, heap::Owner::three_frames);
        }
    }
    fn::particle_release_lights(rdram, ctx, ptr(particle));
}

// The release must come first, as it reads the group, sprite and lights out of the object that is
// then retired. destroy_free_group keeps the same order but unlinks and frees the object instead.
RECOMP_FUNC void destroy_retire_group(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::particle_release(rdram, ctx, ptr(object));
    fn::object_retire(rdram, ctx, into(object));
}

RECOMP_FUNC void destroy_free_group(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::particle_release(rdram, ctx, ptr(object));
    fn::object_unlink_free(rdram, ctx, into(object));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(particle_release, 0x15132444, 0x12C),
    GAME_FUNC(destroy_retire_group, 0x15132570, 0x2C),
    GAME_FUNC(destroy_free_group, 0x1513259C, 0x2C),
    GAME_FUNC(particle_release_lights, 0x151325C8, 0x84),
    GAME_FUNC(particle_spawn, 0x1513264C, 0x400),
    GAME_FUNC(particle_spawn_simple, 0x15132A4C, 0),
    GAME_FUNC(particle_group_load, 0x151336A8, 0),
};
} // namespace

// A const object at namespace scope is local to its source file by default; extern makes this
// table visible to the rest of the program.
extern const FunctionTable particle_functions = functions;

} // namespace game
