#include "support/neighbours.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "game/frame.h"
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

uint32_t passed_word(const NeighbourCall& call, const game::RoutineShape* shape, size_t i);
bool address_kind(game::WordKind k);

// Keeps the bytes behind each address word the declaration names.
void hold_bytes(uint8_t* rdram, const game::RoutineShape& shape, NeighbourCall& call) {
    for (size_t i = 0; i < shape.words; i++) {
        if (!address_kind(shape.kinds[i])) continue;
        const game::vaddr at = passed_word(call, &shape, i);
        HeldBytes held{static_cast<uint8_t>(i), {}};
        for (uint32_t k = 0; k < HeldBytes::held_bytes && game::in_ram(at + k, 1); k++) {
            held.bytes.push_back(game::read_u8(rdram, at + k));
        }
        call.held.push_back(std::move(held));
    }
}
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
    NeighbourCall call{s.vram, {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)}, {}, ctx->f12.fl, ctx->f14.fl, {}};
    // Only words inside console RAM: a stack near its top has fewer above it.
    for (uint32_t i = 0; i < static_cast<uint32_t>(NeighbourCall::stack_words); i++) {
        const game::vaddr at = U32(ctx->r29) + 0x10 + 4 * i;
        if (!game::in_ram(at, 4)) break;
        call.stack[i] = game::read_u32(rdram, at);
    }
    if (const game::RoutineShape* shape = game::declared_routine(s.vram)) hold_bytes(rdram, *shape, call);
    calls_.push_back(std::move(call));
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

std::vector<DeclaredCall> Neighbours::declared_calls(const game::RoutineShape& shape) const {
    std::vector<DeclaredCall> out;
    for (const NeighbourCall& c : calls_) {
        if (c.vram == shape.address) out.emplace_back(shape, c);
    }
    return out;
}

DeclaredCall Neighbours::last_call(const game::RoutineShape& shape) const {
    for (auto c = calls_.rbegin(); c != calls_.rend(); ++c) {
        if (c->vram == shape.address) return DeclaredCall(shape, *c);
    }
    throw std::logic_error(std::string(shape.name) + " was not called");
}

// As the console's code leaves them: a 32-bit result sign-extended in v0.
void Neighbours::give(recomp_context* ctx, uint32_t result) {
    ctx->r2 = static_cast<int32_t>(result);
}

void Neighbours::give(recomp_context* ctx, uint64_t result) {
    ctx->r2 = static_cast<int32_t>(result >> 32);
    ctx->r3 = static_cast<int32_t>(result);
}

void Neighbours::give(recomp_context* ctx, float result) {
    ctx->f0.fl = result;
}

namespace {

// The words' names a declaration's signature gives, in order.
std::vector<std::string> word_names(const game::RoutineShape& shape) {
    std::vector<std::string> names;
    std::string_view list = shape.signature;
    const size_t open = list.find('('), close = list.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return names;
    list = list.substr(open + 1, close - open - 1);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view word = list.substr(0, comma);
        while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
        const size_t space = word.rfind(' ');
        names.emplace_back(space == std::string_view::npos ? word : word.substr(space + 1));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

// The index of the word a declaration names `name`, or -1.
int word_index(const game::RoutineShape& shape, std::string_view name) {
    const std::vector<std::string> names = word_names(shape);
    for (size_t i = 0; i < names.size(); i++) {
        if (names[i] == name) return static_cast<int>(i);
    }
    return -1;
}

// Word i of a call where its declaration puts it: a float in f12/f14 as its
// bits, the others as passed (a routine without a declaration as passed).
uint32_t passed_word(const NeighbourCall& call, const game::RoutineShape* shape, size_t i) {
    if (shape != nullptr && i < 2 && shape->kinds[i] == game::WordKind::float_reg) {
        return game::float_bits(i == 0 ? call.f12 : call.f14);
    }
    return i < 4 ? call.args[i] : call.stack[i - 4];
}

bool integer_kind(game::WordKind k) {
    using game::WordKind;
    return k == WordKind::u32 || k == WordKind::s32 || k == WordKind::u16 || k == WordKind::s16 ||
           k == WordKind::u8 || k == WordKind::s8;
}
bool float_kind(game::WordKind k) {
    return k == game::WordKind::float_bits || k == game::WordKind::float_reg;
}
bool address_kind(game::WordKind k) {
    using game::WordKind;
    return k == WordKind::ptr || k == WordKind::ptr_or_null || k == WordKind::out || k == WordKind::out_or_null;
}

} // namespace

uint32_t DeclaredCall::word(std::string_view name, bool (*kind_fits)(game::WordKind), const char* as) const {
    const int index = word_index(*shape_, name);
    if (index < 0 || index >= shape_->words) {
        throw std::logic_error(std::string(shape_->name) + " has no word named " + std::string(name));
    }
    const game::WordKind kind = shape_->kinds[index];
    if (!kind_fits(kind)) {
        throw std::logic_error(std::string(shape_->name) + "'s " + std::string(name) + " is not declared " + as +
                               ": " + shape_->signature);
    }
    return passed_word(call_, shape_, static_cast<size_t>(index));
}

std::vector<uint32_t> declared_words(const NeighbourCall& call, size_t n) {
    const game::RoutineShape* shape = game::declared_routine(call.vram);
    // A routine that takes further words (Words) may be read past its fixed ones.
    if (shape != nullptr && n > shape->words && shape->takes != game::Takes::more_words) {
        throw std::logic_error(std::string(shape->name) + " takes " + std::to_string(shape->words) +
                               " words; the test reads " + std::to_string(n) + ": " + shape->signature);
    }
    std::vector<uint32_t> words;
    for (size_t i = 0; i < n; i++) words.push_back(passed_word(call, shape, i));
    return words;
}

std::vector<uint32_t> declared_words(const DeclaredCall& call, size_t from, size_t to) {
    const std::vector<uint32_t> all = declared_words(call.raw(), to);
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)), all.end()};
}

uint32_t DeclaredCall::u32(std::string_view name) const {
    return word(name, integer_kind, "an integer");
}

float DeclaredCall::f32(std::string_view name) const {
    return game::bits_float(word(name, float_kind, "a float"));
}

game::vaddr DeclaredCall::address(std::string_view name) const {
    return word(name, address_kind, "an address");
}

std::vector<uint8_t> DeclaredCall::held_bytes(std::string_view name, size_t n) const {
    const game::vaddr at = address(name);
    const int index = word_index(*shape_, name);
    for (const HeldBytes& h : call_.held) {
        if (h.word != index) continue;
        if (n > HeldBytes::held_bytes) {
            throw std::logic_error(std::string(shape_->name) + "'s " + std::string(name) + ": a call keeps " +
                                   std::to_string(HeldBytes::held_bytes) + " bytes behind an address, the test reads " +
                                   std::to_string(n));
        }
        if (h.bytes.size() < n) break;
        return {h.bytes.begin(), h.bytes.begin() + static_cast<std::ptrdiff_t>(n)};
    }
    char text[24];
    std::snprintf(text, sizeof text, "0x%08X", at);
    throw std::logic_error(std::string(shape_->name) + "'s " + std::string(name) + " was handed " + text +
                           ", which holds no " + std::to_string(n) + " bytes of console RAM");
}

std::vector<uint8_t> DeclaredCall::fill(uint8_t* rdram, std::string_view name) const {
    const game::vaddr at = address(name);
    const int index = word_index(*shape_, name);
    const game::Behind* behind = shape_->behind != nullptr ? shape_->behind[index] : nullptr;
    if (behind == nullptr) {
        throw std::logic_error(std::string(shape_->name) + "'s " + std::string(name) +
                               " names no block behind it: " + shape_->signature);
    }
    std::vector<uint8_t> bytes(behind->bytes);
    for (size_t k = 0; k < bytes.size(); k++) bytes[k] = static_cast<uint8_t>(0x5A + 3 * k);
    uint32_t value = 0;
    for (uint32_t f = 0; f < behind->field_count; f++) {
        const game::FieldInfo& field = behind->fields[f];
        const uint32_t width = game::field_width(field.kind);
        for (uint32_t e = 0; e < field.count; e++) {
            value++;
            const uint32_t word = field.kind == game::FieldKind::f32 ? std::bit_cast<uint32_t>(1.75f + 2.5f * value)
                                                                     : 0x01030507u * value + 0x20u;
            const uint32_t offset = field.offset + width * e;
            for (uint32_t b = 0; b < width && offset + b < bytes.size(); b++) {
                bytes[offset + b] = static_cast<uint8_t>(word >> (8 * (width - 1 - b)));
            }
        }
    }
    game::write_bytes(rdram, at, bytes.data(), bytes.size());
    return bytes;
}

std::string DeclaredCall::describe() const {
    using game::WordKind;
    const std::vector<std::string> names = word_names(*shape_);
    std::string out = shape_->name;
    char text[48];
    for (size_t i = 0; i < shape_->words && i < names.size(); i++) {
        const WordKind kind = shape_->kinds[i];
        if (kind == WordKind::out || kind == WordKind::out_or_null) continue;
        const uint32_t w = passed_word(call_, shape_, i);
        switch (kind) {
        case WordKind::float_bits:
        case WordKind::float_reg: std::snprintf(text, sizeof text, "%g", game::bits_float(w)); break;
        case WordKind::ptr:
        case WordKind::ptr_or_null: std::snprintf(text, sizeof text, "0x%08X", w); break;
        case WordKind::u8: std::snprintf(text, sizeof text, "%u", w & 0xFF); break;
        case WordKind::s8: std::snprintf(text, sizeof text, "%d", static_cast<int8_t>(w)); break;
        case WordKind::u16: std::snprintf(text, sizeof text, "%u", w & 0xFFFF); break;
        case WordKind::s16: std::snprintf(text, sizeof text, "%d", static_cast<int16_t>(w)); break;
        case WordKind::s32: std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(w)); break;
        default: std::snprintf(text, sizeof text, w < 0x10000 ? "%u" : "0x%X", w); break;
        }
        out += " " + names[i] + "=" + text;
    }
    return out;
}

std::vector<std::string> described_calls(const Neighbours& neighbours, const RoutineList& watched) {
    std::vector<std::string> out;
    for (const NeighbourCall& c : neighbours.calls()) {
        for (const game::RoutineShape* shape : watched) {
            if (shape->address == c.vram) out.push_back(DeclaredCall(*shape, c).describe());
        }
    }
    return out;
}

std::vector<uint32_t> DeclaredCall::words(std::initializer_list<std::string_view> names) const {
    std::vector<uint32_t> out;
    for (std::string_view name : names) out.push_back(word(name, [](game::WordKind) { return true; }, ""));
    return out;
}

} // namespace test
