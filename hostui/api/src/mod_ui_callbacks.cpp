// Mod callbacks on the game side: the runner takes the records that element
// event handling queued on the UI thread, writes each event as a console
// record and calls the mod's function inside the context it was registered
// from.
#include <bit>

#include "hostui/mod_ui_api.h"
#include "hostui/ui_callbacks.h"

namespace hostui {

namespace {

constexpr const char* callbacks_source = "hostui/api/src/mod_ui_callbacks.cpp";
constexpr std::uint32_t record_size = 16;

// The four console words of a record: type, then what the event carries.
struct RecordWords {
    std::uint32_t words[4] = {};
};

struct RecordWriter {
    RecordWords& out;
    bool operator()(const EventClick& e) const { return set(std::bit_cast<std::uint32_t>(e.x), std::bit_cast<std::uint32_t>(e.y)); }
    bool operator()(const EventFocus& e) const { return set(e.active ? 1u : 0u); }
    bool operator()(const EventHover& e) const { return set(e.active ? 1u : 0u); }
    bool operator()(const EventEnable& e) const { return set(e.active ? 1u : 0u); }
    bool operator()(const EventDrag& e) const {
        return set(std::bit_cast<std::uint32_t>(e.x), std::bit_cast<std::uint32_t>(e.y),
                   static_cast<std::uint32_t>(e.phase));
    }
    bool operator()(const EventMenuAction& e) const { return set(static_cast<std::uint32_t>(e.action)); }
    bool operator()(std::monostate) const { return true; }
    // Text, navigation and mouse-button events stay on the host side.
    bool operator()(const EventText&) const { return false; }
    bool operator()(const EventNavigate&) const { return false; }
    bool operator()(const EventMouseButton&) const { return false; }

    bool set(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) const {
        out.words[1] = a;
        out.words[2] = b;
        out.words[3] = c;
        return true;
    }
};

} // namespace

bool write_mod_event(const Event& event, std::uint8_t* rdram, std::uint32_t record) {
    RecordWords words;
    words.words[0] = static_cast<std::uint32_t>(event.type);
    const bool for_mods = event.type != EventType::None && std::visit(RecordWriter{words}, event.payload);
    if (!for_mods) {
        words = RecordWords{};
    }
    for (std::uint32_t i = 0; i < 4; i++) {
        MEM_W(4 * i, sign_extend(record)) = static_cast<std::int32_t>(words.words[i]);
    }
    return for_mods;
}

void dispatch_queued_callbacks(std::uint8_t* rdram, recomp_context* ctx) {
    const gpr caller_sp = ctx->r29;
    const auto record = static_cast<std::uint32_t>(caller_sp);
    check_mod_range(record, record_size);
    if (record % 4 != 0) {
        mod_fatal("Fatal error in mod - attempted to pass an invalid address", "dispatch_queued_callbacks", callbacks_source,
                  __LINE__);
    }
    QueuedCallback queued;
    while (take_queued_ui_callback(queued)) {
        if (!write_mod_event(queued.event, rdram, record)) {
            continue;
        }
        queued.callback.context.open();
        ctx->r29 = caller_sp - record_size;
        ctx->r4 = sign_extend(queued.element.slot_id);
        ctx->r5 = sign_extend(record);
        ctx->r6 = sign_extend(queued.callback.userdata);
        get_function(queued.callback.callback)(rdram, ctx);
        queued.callback.context.close();
    }
    ctx->r29 = caller_sp;
}

} // namespace hostui
