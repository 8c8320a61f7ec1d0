#pragma once
// A wide picture shows more of the world beside the game's 4:3 view: these
// hook bodies widen the game's culling (half-angle, culling value, side
// planes) by the wide factor, widen the bounds of its on-screen tests, and
// move edge-anchored items and spans outward. Game thread only.
#include <cstdint>

#include "recomp.h"

namespace fennik {

// FENNIK_CULL_EXTRA: a further widening factor, at least 1 (1 when unset).
double cull_extra_factor();
// FENNIK_NO_CULL_WIDEN: the culling value and side planes stay the game's.
bool cull_widen_disabled();

// f0 = the culling half-angle in degrees, raised.
void widescreen_widen_cull_angle(uint8_t* rdram, recomp_context* ctx);
// Scales the view's horizontal culling value. Called by the culling hook of
// the view's cone factors, under that hook's conditions.
void widescreen_cull_frustum_x(uint8_t* rdram, recomp_context* ctx);
// Rewrites the side planes of the view record in s0. Called by the culling
// hook of the view's planes, under that hook's conditions.
void widescreen_cull_planes(uint8_t* rdram, recomp_context* ctx);

// The effect items' on-screen test: left bound f10, right bound f4, and the
// frames since the item's update in t3.
void widen_view_left_bound(uint8_t* rdram, recomp_context* ctx);
void widen_view_right_bound(uint8_t* rdram, recomp_context* ctx);
void skip_age_limit_hook(uint8_t* rdram, recomp_context* ctx);
// 2D element bounds (f6 left, f10 right).
void widescreen_shift_element_left(uint8_t* rdram, recomp_context* ctx);
void widescreen_shift_element_right(uint8_t* rdram, recomp_context* ctx);
// Edge-anchored items (the stack float sp+84 left, f18 right).
void widescreen_shift_item_left(uint8_t* rdram, recomp_context* ctx);
void widescreen_shift_item_right(uint8_t* rdram, recomp_context* ctx);
// A horizontal span (centre f14, half-width f18) touching the frame's sides.
void widescreen_stretch_span(uint8_t* rdram, recomp_context* ctx);

} // namespace fennik
