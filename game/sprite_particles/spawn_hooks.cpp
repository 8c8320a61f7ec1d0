// Spawn hooks: tables of fixed parameters by level object id, character
// type and room.
#include "game/sprite_particles/spawn_hooks.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block1/burst_set_piece.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/characters/character_life.h"
#include "game/sprite_particles/model_pieces.h"
#include "game/sprite_particles/particle_bursts.h"
#include "game/behaviours/block2/stomp_bursts.h"

#include "emitter_args.h"

namespace game {

namespace {

namespace shd = spawn_hook_data;

// One row gives the fixed arguments of an edge burst for one object id. Ids must stay unique,
// because dbobj_edge_burst stops at the first match and would never reach a second row with the
// same id.
struct EdgeBurst {
    uint8_t id;
    float half_x, half_z;
    float offset_x, offset_y, offset_z;
    vaddr offset_y_at;  // a game-data float in place of offset_y, or 0
    uint32_t colour, puff, count_a, count_b;
    float scale;
};
// Where offset_y_at is set, as for 0xEB and 0xF8, the 0 in the offset_y column is only a filler
// and is not used.
constexpr EdgeBurst edge_bursts[] = {
    {0xEB, 400, 500, 0, 0, 0, shd::edge_offset_eb, 2, 5, 20, 20, 1.0f},
    {0xF6, 200, 400, -1800, -1000, -1200, 0, 2, 5, 4, 10, 1.0f},
    {0xF8, 100, 160, -2500, 0, 0, shd::edge_offset_f8, 2, 5, 4, 4, 0.5f},
    {0xF9, 200, 100, 100, -300, 0, 0, 1, 5, 4, 4, 1.0f},
};

// One row holds the arguments that spawn_hook_debris receives when current_room equals room.
struct RoomDebris {
    uint32_t room, base, landing, mode;
};
// In room 16, for instance, the debris call gets base 169, landing 8 and mode 0.
constexpr RoomDebris room_debris[] = {{2, 1, 1, 1}, {16, 169, 8, 0}};

} // namespace

// Looks the object's id byte up in edge_bursts and passes the row on with the caller's tag and
// group. An id without a row spawns nothing, so supporting another object takes just a new row.
RECOMP_FUNC void dbobj_edge_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5), group = U32(ctx->r6);
    const uint8_t id = read_u8(rdram, object + shd::dbobj_id);
    for (const EdgeBurst& e : edge_bursts) {
        if (e.id != id) continue;
        // The game-data float is read at the moment of the burst, so a change to it in memory
        // affects the next one.
        const float oy = e.offset_y_at != 0 ? read_f32(rdram, e.offset_y_at) : e.offset_y;
        StackFrame frame(rdram, ctx, 24);
        fn::rect_edge_burst(rdram, ctx, ptr(object), e.half_x, e.half_z, e.offset_x, oy, e.offset_z, e.colour, e.puff,
                            e.count_a, e.count_b, e.scale, tag, group);
        return;
    }
}

// Picks the effect from the character type byte. Types without a case do nothing, and group is not
// taken here, unlike in the other burst hooks.
RECOMP_FUNC void spawn_hook_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 24);
    switch (read_u8(rdram, character + shd::character_type)) {
    // Types 0x13 and 0x23 share this case, and they alone also get a voice sound.
    case 0x13:
    case 0x23:
        fn::chunk_burst_sin(rdram, ctx, ptr(character), tag);
        fn::sound_play_character_voice(rdram, ctx, 0x69u, into(character), 32000u, 200u, 2000u);
        break;
    case 0x1E:
        fn::char_joint_line_spawns(rdram, ctx, ptr(character), tag, 1u);
        break;
    case 0x54:
        fn::char_floor_ring_burst(rdram, ctx, ptr(character), tag, 1u);
        break;
    default:
        break;
    }
}

// Chooses by the room that is current at the call, not by anything stored in the object. Rooms
// other than 2 and 16 leave without spawning.
RECOMP_FUNC void spawn_hook_debris_by_room(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5), group = U32(ctx->r6);
    const uint32_t room = read_u32(rdram, shd::current_room);
    for (const RoomDebris& r : room_debris) {
        if (r.room != room) continue;
        StackFrame frame(rdram, ctx, 24);
        fn::spawn_hook_debris(rdram, ctx, into(object), r.base, r.landing, r.mode, tag, group);
        return;
    }
}

RECOMP_FUNC void spawn_hook_remove(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // The type has to be read and the set piece spawned before char_remove, since both work from
    // the character record that is about to be given up.
    if (read_u8(rdram, character + shd::character_type) == 0x33) {
        fn::spawn_burst_set_piece(rdram, ctx, ptr(character));
    }
    // Removal happens for every type; 0x33 merely adds the set piece in front of it.
    fn::char_remove(rdram, ctx, into(character), 1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(spawn_hook_debris_by_room, 0x15170EC4, 0),
    GAME_FUNC(spawn_hook_remove, 0x151711C4, 0),
    GAME_FUNC(dbobj_edge_burst, 0x15171600, 0),
    GAME_FUNC(spawn_hook_burst, 0x15171BF4, 0),
};
} // namespace

extern const FunctionTable spawn_hook_functions = functions;

} // namespace game
