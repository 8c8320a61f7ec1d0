/*
 * Inverts the parts of a viewport's projection matrix that lighting needs and writes them into a
 * display list. light_frame_setup picks the matrix by frame parity and calls
 * light_inverse_projection, which leaves four words at inv_proj_words; the setup then reads those
 * words back, packs them and emits the commands. The words are shared memory, so the inversion has
 * to finish before they are read.
 */
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/lights/lights.h"
#include "game/screen_globals.h"
#include "game/kit.h"

namespace game {

namespace lg = light_globals;

namespace {

float fixed_element(uint8_t* rdram, vaddr matrix, uint32_t i) {
    // The 16 integer halves come first and the 16 fraction halves 32 bytes later. Halves 0x0001
    // and 0x8000 join to 0x00018000, which is 1.5; 0xFFFF and 0x8000 give -0.5.
    const int32_t value = static_cast<int32_t>((uint32_t{read_u16(rdram, matrix + 2 * i)} << 16) |
                                               read_u16(rdram, matrix + 32 + 2 * i));
    return static_cast<float>(value) * (1.0f / 65536.0f);
}

// The upper limit comes from game data; a reciprocal of an element 0 is
// infinite and ends at one of the two limits.
float limited(uint8_t* rdram, float f, vaddr upper_limit) {
    // Limiting happens before the scaling and truncation in the callers, because -32768 * 65536 is
    // the lowest value a signed word can hold.
    const float upper = read_f32(rdram, upper_limit);
    if (f >= upper) return upper;
    if (f < -32768.0f) return -32768.0f;
    return f;
}

void store_fixed(uint8_t* rdram, float f, uint32_t i) {
    // Stores 16.16 fixed point, so 0.5 becomes 0x8000. The mask on i keeps the write inside the
    // four words.
    write_u32(rdram, lg::inv_proj_words + 4 * (i & 3), U32(trunc_w_s(limited(rdram, f, lg::proj_fixed_limit) * 65536.0f)));
}

void store_int(uint8_t* rdram, float f, uint32_t i) {
    // Stores a whole number without a fraction; light_frame_setup shifts it into the upper half
    // itself.
    write_u32(rdram, lg::inv_proj_words + 4 * (i & 3), U32(trunc_w_s(limited(rdram, f, lg::proj_int_limit))));
}

} // namespace

RECOMP_FUNC void light_frame_setup(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4);
    const uint32_t v = U32(ctx->r5), parity = read_u8(rdram, frame_parity) & 1;
    fn::light_inverse_projection(rdram, ctx, ptr(read_u32(rdram, viewports) + viewport_record::size * v +
                                                 viewport_record::projection_fixed + 64 * parity));
    uint32_t w[4];
    for (uint32_t i = 0; i < 4; i++) w[i] = read_u32(rdram, lg::inv_proj_words + 4 * i);
    // Two elements share a word, integer halves apart from fractions: 0x00018000 and 0x00024000
    // give high01 0x00010002 and low01 0x80004000.
    const uint32_t high01 = (w[0] & 0xFFFF0000) | (w[1] >> 16), high2 = w[2] & 0xFFFF0000;
    const uint32_t low01 = (w[0] << 16) | (w[1] & 0xFFFF), low2 = w[2] << 16, depth = w[3] << 16;
    const DlCommand commands[] = {
        {light_words::count, 0},
        {0xD9FFFFFF, 0x00020000},  // lighting on, nothing cleared
        {0xDB100000, high01}, {0xDB100008, high01}, {0xDB100004, high2}, {0xDB10000C, high2},
        {0xDB100010, low01},  {0xDB100018, low01},  {0xDB100014, low2},  {0xDB10001C, low2},
        {0xDB100020, 0},      {0xDB100024, depth},  {0xDB100028, 0},     {0xDB10002C, depth},
    };
    DisplayListWriter out(rdram, dl);
    for (const DlCommand& c : commands) out.put(c);
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void light_frame_stub(uint8_t* rdram, recomp_context* ctx) {
    (void)rdram;
    (void)ctx;
}

RECOMP_FUNC void light_inverse_projection(uint8_t* rdram, recomp_context* ctx) {
    const vaddr matrix = U32(ctx->r4);
    const auto m = [&](uint32_t i) { return fn::mtx_fixed_element(rdram, ctx, ptr(matrix), i); };
    // An element of 2.0 is stored as 0.5. Words 0 to 2 take reciprocals of the diagonal, while
    // word 3 takes element 14 negated.
    fn::light_proj_store_fixed(rdram, ctx, 1.0f / m(0), 0u);
    fn::light_proj_store_fixed(rdram, ctx, 1.0f / m(5), 1u);
    fn::light_proj_store_fixed(rdram, ctx, 1.0f / m(10), 2u);
    fn::light_proj_store_int(rdram, ctx, -m(14), 3u);
}

RECOMP_FUNC void mtx_fixed_element(uint8_t* rdram, recomp_context* ctx) {
    // The mask keeps the index within the 4 by 4 matrix.
    ctx->f0.fl = fixed_element(rdram, U32(ctx->r4), U32(ctx->r5) & 15);
}

RECOMP_FUNC void light_proj_store_fixed(uint8_t* rdram, recomp_context* ctx) {
    store_fixed(rdram, ctx->f12.fl, U32(ctx->r5));
}

RECOMP_FUNC void light_proj_store_int(uint8_t* rdram, recomp_context* ctx) {
    store_int(rdram, ctx->f12.fl, U32(ctx->r5));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_frame_stub, 0x1515D6C8, 8),
    GAME_FUNC(light_frame_setup, 0x1515D6D0, 580),
    GAME_FUNC(light_inverse_projection, 0x1515EF74, 148),
    GAME_FUNC(mtx_fixed_element, 0x1515F008, 56),
    GAME_FUNC(light_proj_store_fixed, 0x1515F040, 108),
    GAME_FUNC(light_proj_store_int, 0x1515F0AC, 96),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other files link to the
// table.
extern const FunctionTable light_view_functions = functions;

} // namespace game
