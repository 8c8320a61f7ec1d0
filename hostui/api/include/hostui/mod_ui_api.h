#pragma once
// The UI functions published to mods: mods call them by name with the console
// calling convention, so every argument arrives in a console register or in
// console memory and every result leaves through v0, f0 or a new block of the
// runtime heap.
//
// Resource arguments are signed words: -1 names no resource and -2 the root
// element of a context (of the context in a0 for the parent of a creating
// export, of the context open on the calling thread everywhere else).
// Misuse is fatal: "Fatal error in mod - ..." in an error box, then exit
// status 1.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "hostui/context.h"
#include "hostui/event.h"
#include "hostui/style_types.h"
#include "recomp.h"

namespace hostui {

class Element;
class Style;

// A 32-bit console value as the register value that holds it.
inline gpr sign_extend(std::uint32_t value) {
    return static_cast<gpr>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// --- reading arguments -------------------------------------------------------
std::uint32_t mod_arg_0(recomp_context* ctx);
std::uint32_t mod_arg_1(recomp_context* ctx);
std::uint32_t mod_arg_2(recomp_context* ctx);
std::uint32_t mod_arg_3(recomp_context* ctx);
float mod_arg_float_1(recomp_context* ctx);
float mod_arg_float_3(recomp_context* ctx);
// The float of the fifth (0), sixth (1) or seventh (2) argument, at sp+16,
// sp+20 or sp+24.
float mod_stack_arg_float(std::uint8_t* rdram, recomp_context* ctx, int index);
// The zero-terminated string at a console address; it ends at the end of
// console memory at the latest. An address outside console memory is fatal.
std::string read_mod_string(std::uint8_t* rdram, std::uint32_t address);
std::string mod_arg_string_1(std::uint8_t* rdram, recomp_context* ctx);
std::string mod_arg_string_2(std::uint8_t* rdram, recomp_context* ctx);
// The four bytes red, green, blue, alpha at the address in a1.
Color mod_arg_color(std::uint8_t* rdram, recomp_context* ctx);
// a0 / a2 resolved in the context open on the calling thread.
Style* mod_arg_resource(recomp_context* ctx);
Style* mod_arg_target(recomp_context* ctx);
// a1 of the creating exports: -2 is the root of the context in a0.
Element* mod_arg_parent(recomp_context* ctx);
// Ends the program unless `size` bytes from `address` lie in console memory;
// an empty range passes whatever its address.
void check_mod_range(std::uint32_t address, std::uint64_t size);

// --- writing results ---------------------------------------------------------
void mod_return_u32(recomp_context* ctx, std::uint32_t value);
void mod_return_float(recomp_context* ctx, float value);
void mod_return_resource(recomp_context* ctx, ResourceId id);
// A zero-terminated copy of the text in a new runtime heap block that the mod
// owns; its console address goes into v0. A full heap is fatal.
void mod_return_string(std::uint8_t* rdram, recomp_context* ctx, const std::string& text);

// A creating export's widget: reserves an id in the context named by a0
// (which must be the open one), builds the widget under `parent`, hands it to
// the context and returns its id in v0.
template <class T, class... Args>
T* create_mod_element(recomp_context* ctx, Element* parent, Args&&... args) {
    const ContextId context{mod_arg_0(ctx)};
    const ResourceId id = context.create_resource_id(true);
    auto* element = static_cast<T*>(context.add_resource(id, std::make_unique<T>(id, parent, std::forward<Args>(args)...)));
    mod_return_resource(ctx, id);
    return element;
}

// Shows "Fatal error in mod - <message>" and ends the program with status 1,
// naming the export and its source file.
[[noreturn]] void mod_fatal(const char* message, const char* export_name, const char* source, int line);

// --- registration --------------------------------------------------------------
// Every export of the interface: contexts, elements, values, navigation,
// style setters, callbacks, then `register_ui_image_exports`.
void register_ui_exports();
void register_ui_image_exports();
// Registers the style-setter exports (called by `register_ui_exports`).
void register_ui_style_exports();

// --- callbacks -----------------------------------------------------------------
// Fills the 16-byte console event record at `record` (host pointer to the
// console word at its address); false for events mods never see.
bool write_mod_event(const Event& event, std::uint8_t* rdram, std::uint32_t record);
// Calls every queued mod callback with the generated-code shape: the record
// sits at the caller's sp, each function runs with a0 = element, a1 = record,
// a2 = userdata inside the context it was registered from. sp is restored.
void dispatch_queued_callbacks(std::uint8_t* rdram, recomp_context* ctx);

} // namespace hostui
