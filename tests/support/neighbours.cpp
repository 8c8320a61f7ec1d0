#include "support/neighbours.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "game/kit.h"
#include "recomp/overlays.h"

namespace test {

namespace {
Neighbours* active = nullptr;

// Routines are plain function pointers, so each fake needs a trampoline of
// its own that knows its slot.
template <size_t I>
void trampoline(uint8_t* rdram, recomp_context* ctx) {
    active->run(I, rdram, ctx);
}

template <size_t... I>
constexpr std::array<recomp_func_t*, sizeof...(I)> make_trampolines(std::index_sequence<I...>) {
    return {trampoline<I>...};
}

constexpr auto trampolines = make_trampolines(std::make_index_sequence<256>());
} // namespace

Neighbours::Neighbours() {
    if (active != nullptr) {
        throw std::logic_error("only one set of neighbour fakes at a time");
    }
    active = this;
}

Neighbours::~Neighbours() {
    active = nullptr;
}

void Neighbours::fake(uint32_t vram, gpr result) {
    fake(vram, Body{});
    slots_.back().result = result;
}

void Neighbours::fake(uint32_t vram, Body body) {
    if (slots_.size() == trampolines.size()) {
        throw std::length_error("too many neighbour fakes");
    }
    slots_.push_back({vram, 0, std::move(body)});
    recomp::overlays::add_loaded_function(vram, trampolines[slots_.size() - 1]);
}

void Neighbours::run(size_t slot, uint8_t* rdram, recomp_context* ctx) {
    const Slot& s = slots_.at(slot);
    NeighbourCall call{s.vram, {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)}, {}, ctx->f12.fl, ctx->f14.fl};
    // Only words inside console RAM: a stack near its top has fewer above it.
    for (uint32_t i = 0; i < static_cast<uint32_t>(NeighbourCall::stack_words); i++) {
        const game::vaddr at = U32(ctx->r29) + 0x10 + 4 * i;
        if (!game::in_ram(at, 4)) break;
        call.stack[i] = game::read_u32(rdram, at);
    }
    calls_.push_back(call);
    // A fake gives the result its routine's declaration names: 0 unless it
    // says otherwise.
    if (const game::RoutineShape* shape = game::declared_routine(s.vram)) {
        if (shape->result == game::ResultKind::v0 || shape->result == game::ResultKind::v0_v1) ctx->r2 = ctx->r3 = 0;
        if (shape->result == game::ResultKind::f0) ctx->f0.fl = 0.0f;
    }
    if (s.body) {
        s.body(rdram, ctx);
    } else {
        ctx->r2 = s.result;
    }
}

std::vector<NeighbourCall> Neighbours::calls_to(uint32_t vram) const {
    std::vector<NeighbourCall> out;
    for (const NeighbourCall& c : calls_) {
        if (c.vram == vram) out.push_back(c);
    }
    return out;
}

size_t Neighbours::count(uint32_t vram) const {
    return calls_to(vram).size();
}

} // namespace test
