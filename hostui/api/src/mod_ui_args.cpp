// How the mod UI exports read console registers and memory and hand results
// back. Every address a mod passes is checked against console memory before
// it is read, so a bad pointer ends the program with a message instead of a
// host fault.
#include <bit>
#include <cstdlib>
#include <string>

#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/message_box.h"
#include "hostui/mod_ui_api.h"
#include "osemu/errors.h"
#include "recomp/heap.h"

namespace hostui {

namespace {

constexpr const char* args_source = "hostui/api/src/mod_ui_args.cpp";
// The console memory window mods may address.
constexpr std::uint64_t memory_start = 0x80000000;
constexpr std::uint64_t memory_end = 0xA0000000;

std::int32_t signed_arg(gpr reg) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(reg));
}

// -1: none; -2: the root of `root_of`; anything else looked up in the open
// context (the framework's fatal context error when that fails).
Style* resolve(std::int32_t value, ContextId root_of) {
    if (value == -1) {
        return nullptr;
    }
    if (value == -2) {
        return root_of.get_root_element();
    }
    return get_resource(ResourceId{static_cast<std::uint32_t>(value)});
}

} // namespace

void mod_fatal(const char* message, const char* export_name, const char* file, int line) {
    message_box(message);
    osemu::fatal_exit(file, line, export_name, 1);
}

void check_mod_range(std::uint32_t address, std::uint64_t size) {
    // An empty range reads nothing: an empty list or picture may come with
    // any address (a mod's null pointer).
    if (size == 0) {
        return;
    }
    const std::uint64_t start = address;
    if (start < memory_start || start > memory_end || size > memory_end - start) {
        mod_fatal("Fatal error in mod - attempted to pass an invalid address", "check_mod_range", args_source, __LINE__);
    }
}

std::uint32_t mod_arg_0(recomp_context* ctx) { return static_cast<std::uint32_t>(ctx->r4); }
std::uint32_t mod_arg_1(recomp_context* ctx) { return static_cast<std::uint32_t>(ctx->r5); }
std::uint32_t mod_arg_2(recomp_context* ctx) { return static_cast<std::uint32_t>(ctx->r6); }
std::uint32_t mod_arg_3(recomp_context* ctx) { return static_cast<std::uint32_t>(ctx->r7); }
float mod_arg_float_1(recomp_context* ctx) { return std::bit_cast<float>(mod_arg_1(ctx)); }
float mod_arg_float_3(recomp_context* ctx) { return std::bit_cast<float>(mod_arg_3(ctx)); }

float mod_stack_arg_float(std::uint8_t* rdram, recomp_context* ctx, int index) {
    const std::uint32_t address = static_cast<std::uint32_t>(ctx->r29) + 16 + 4 * static_cast<std::uint32_t>(index);
    check_mod_range(address, 4);
    return std::bit_cast<float>(static_cast<std::uint32_t>(MEM_W(0, sign_extend(address))));
}

std::string read_mod_string(std::uint8_t* rdram, std::uint32_t address) {
    // Its first byte is always read, if only to find the end.
    check_mod_range(address, 1);
    std::string text;
    for (std::uint64_t at = address; at < memory_end; at++) {
        const char c = static_cast<char>(MEM_B(0, sign_extend(static_cast<std::uint32_t>(at))));
        if (c == '\0') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

std::string mod_arg_string_1(std::uint8_t* rdram, recomp_context* ctx) { return read_mod_string(rdram, mod_arg_1(ctx)); }
std::string mod_arg_string_2(std::uint8_t* rdram, recomp_context* ctx) { return read_mod_string(rdram, mod_arg_2(ctx)); }

Color mod_arg_color(std::uint8_t* rdram, recomp_context* ctx) {
    const std::uint32_t address = mod_arg_1(ctx);
    check_mod_range(address, 4);
    const gpr base = sign_extend(address);
    return {static_cast<std::uint8_t>(MEM_BU(0, base)), static_cast<std::uint8_t>(MEM_BU(1, base)),
            static_cast<std::uint8_t>(MEM_BU(2, base)), static_cast<std::uint8_t>(MEM_BU(3, base))};
}

Style* mod_arg_resource(recomp_context* ctx) {
    const std::int32_t value = signed_arg(ctx->r4);
    return resolve(value, value == -2 ? get_current_context() : null_context);
}

Style* mod_arg_target(recomp_context* ctx) {
    const std::int32_t value = signed_arg(ctx->r6);
    return resolve(value, value == -2 ? get_current_context() : null_context);
}

Element* mod_arg_parent(recomp_context* ctx) {
    Style* parent = resolve(signed_arg(ctx->r5), ContextId{mod_arg_0(ctx)});
    if (parent != nullptr && !parent->is_element()) {
        mod_fatal("Fatal error in mod - attempted to create an element under a non-element", "mod_arg_parent", args_source,
                  __LINE__);
    }
    return static_cast<Element*>(parent);
}

void mod_return_u32(recomp_context* ctx, std::uint32_t value) { ctx->r2 = sign_extend(value); }
void mod_return_float(recomp_context* ctx, float value) { ctx->f0.fl = value; }
void mod_return_resource(recomp_context* ctx, ResourceId id) { mod_return_u32(ctx, id.slot_id); }

void mod_return_string(std::uint8_t* rdram, recomp_context* ctx, const std::string& text) {
    void* block = text.size() < memory_end - memory_start
                      ? recomp::alloc(rdram, static_cast<std::uint32_t>(text.size() + 1))
                      : nullptr;
    if (block == nullptr) {
        mod_fatal("Fatal error in mod - attempted to get a text with the runtime heap full", "mod_return_string",
                  args_source, __LINE__);
    }
    const std::uint32_t address =
        static_cast<std::uint32_t>(memory_start + static_cast<std::uint64_t>(static_cast<std::uint8_t*>(block) - rdram));
    const gpr base = sign_extend(address);
    for (std::size_t i = 0; i < text.size(); i++) {
        MEM_B(static_cast<std::int64_t>(i), base) = static_cast<std::int8_t>(text[i]);
    }
    MEM_B(static_cast<std::int64_t>(text.size()), base) = 0;
    ctx->r2 = base;
}

} // namespace hostui
