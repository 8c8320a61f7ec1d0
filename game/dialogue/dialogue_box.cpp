// Dialogue boxes: creation from a message, the per-frame state machine and
// the owners' operations.
#include "game/dialogue/dialogue_box.h"

#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/dialogue/speech.h"
#include "game/hud/glyphs.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace box = dialogue_box_record;
namespace rec = message_record;
namespace mf = message_flag;
namespace ds = dialogue_state;
namespace dd = dialogue_data;

RefusalLog missing_record_log("dialogue box message outside console RAM: no box made");

struct TextSize {
    int32_t width, height, depth;
};

// The measuring routine returns its results through console addresses, so a small stack frame
// lends it three words that are read back before the frame goes.
TextSize measure(uint8_t* rdram, recomp_context* ctx, vaddr text) {
    StackFrame frame(rdram, ctx, 16);
    fn::text_measure(rdram, ctx, ptr(text), into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
    return {read_s32(rdram, frame.at(0)), read_s32(rdram, frame.at(4)), read_s32(rdram, frame.at(8))};
}

// Word 0 of a message-bank entry, or 0 when the bank or the entry lies
// outside RAM.
vaddr bank_word(uint8_t* rdram, vaddr bank_global, uint32_t entry) {
    const vaddr bank = read_u32(rdram, bank_global);
    // Entries are 8 bytes, so entry 3 is read at bank + 24. The comparison with the bank rejects a
    // sum that wraps past the top of the address space.
    const vaddr at = bank + 8 * entry;
    return in_ram(bank) && at >= bank && in_ram(at, 4) ? read_u32(rdram, at) : 0;
}

// For kinds 0 and 1 the record's text field is an entry index into the matching bank, whose word 0
// gives the text address. For kind 2 the field is the address itself.
vaddr text_start(uint8_t* rdram, vaddr record, int kind) {
    const uint32_t text = load(rdram, record, rec::text);
    if (kind == 0) return bank_word(rdram, dd::message_bank_a, text);
    if (kind == 1) return bank_word(rdram, dd::message_bank_b, text);
    return text;
}

// The address of line `index`. A given text holds exactly one 0 between
// lines (creation made them), so its walk stops at the terminator once the
// separators the count allows are used up; a bank text stops at its last
// counted line. Neither walk leaves RAM.
vaddr line_text(uint8_t* rdram, vaddr record, int32_t index, int kind) {
    vaddr p = text_start(rdram, record, kind);
    if (index <= 0 || !in_ram(p)) return p;
    const int32_t lines = load(rdram, record, rec::line_count);
    // A bank index past the end falls back to the last line: with 3 lines, index 7 becomes 2. A
    // given text is not clamped, because its separator count ends the walk instead.
    if (kind != 2 && lines > 0 && index >= lines) index = lines - 1;
    int32_t separators = lines > 0 ? lines - 1 : 0;
    for (int32_t i = 0; i < index; i++) {
        while (in_ram(p + 1) && read_u8(rdram, p) != 0) p++;
        while (in_ram(p + 1) && read_u8(rdram, p) == 0) {
            // Take a given text A, 0, B, 0 with two lines. Index 1 steps over A, spends the one
            // separator and returns B; index 2 goes on past B and returns the closing 0, which
            // reads as an empty line.
            if (kind == 2 && separators-- == 0) return p;
            p++;
        }
    }
    return p;
}

// Counts by cutting the text in place: each 0xBD byte becomes 0, so A, 0xBD, B counts 2 and is now
// two strings. An empty text counts 1. The separators are gone afterwards, so later code has to
// take the total from the record's line_count.
uint32_t count_lines(uint8_t* rdram, vaddr text) {
    uint32_t lines = 1;
    for (vaddr p = text; in_ram(p) && read_u8(rdram, p) != 0; p++) {
        if (read_u8(rdram, p) == 0xBD) {
            write_u8(rdram, p, 0);
            lines++;
        }
    }
    return lines;
}

// A line's text as message_line_text finds it.
vaddr line_at(uint8_t* rdram, recomp_context* ctx, vaddr record, int32_t index, uint8_t kind) {
    return U32(fn::message_line_text(rdram, ctx, ptr(record), index, int16_t{kind}));
}

// The speaker's "box open" byte; slots past the character array are not
// written.
void set_speaker_box_open(uint8_t* rdram, vaddr record, uint8_t value) {
    const uint32_t slot = load(rdram, record, rec::speaker);
    if (slot < dd::character_slots) write_u8(rdram, dd::characters + character_record::size * slot + dd::character_box_open, value);
}

// Turns away a handle that is 0, lacks room for a whole box in RAM or belongs to another object
// class, before other box fields are used.
bool is_box(uint8_t* rdram, vaddr object) {
    return object != 0 && in_ram(object, box::size) && load(rdram, object, box::object_class) == box::object_class_id;
}

uint32_t record_flags(uint8_t* rdram, vaddr record) { return load(rdram, record, rec::flags); }
void set_record_flags(uint8_t* rdram, vaddr record, uint32_t flags) { store(rdram, record, rec::flags, flags); }

// A timer loses this frame's steps and stops at 0.
int16_t count_down(uint8_t* rdram, vaddr b, RecordField<int16_t> timer) {
    int32_t t = load(rdram, b, timer) - static_cast<int32_t>(read_u8(rdram, dd::frame_steps));
    if (t < 0) t = 0;
    store(rdram, b, timer, t);
    return static_cast<int16_t>(t);
}

// A fraction of a full alpha, truncated to a byte.
uint8_t alpha_of(float fraction, float full) { return static_cast<uint8_t>(trunc_w_s(fraction * full)); }

// One update's view of a box, built anew by each dialogue_box_update. The instant flag is sampled
// once here, so a change made inside a callback counts from the next update, while other flags are
// read again from the record. A plain box goes through start, opening, settle, fade_in and shown;
// a bubble takes pieces in place of opening and settle. After that, fade_out leads back to fade_in
// while lines remain and to closing when they run out.
class BoxFrame {
public:
    BoxFrame(uint8_t* rdram, recomp_context* ctx, vaddr b)
        : rdram_(rdram), ctx_(ctx), box_(b), record_(load(rdram, b, box::record)),
          instant_((record_flags(rdram, record_) & mf::instant) != 0) {}

    // Runs the current state's step; false when the box was destroyed.
    bool step() {
        switch (load(rdram_, box_, box::state)) {
        case ds::start: start(); break;
        case ds::opening: opening(); break;
        case ds::settle: settle(); break;
        case ds::pieces: pieces(); break;
        case ds::fade_in: fade_in(); break;
        case ds::shown: shown(); break;
        case ds::fade_out: fade_out(); break;
        // closing() returns true once the object is destroyed, so the result is inverted for the
        // caller, which must then leave the box alone.
        case ds::closing: return !closing();
        default: break;
        }
        return true;
    }

private:
    bool bubble() const { return (record_flags(rdram_, record_) & mf::bubble_style) != 0; }
    void set_state(uint8_t s) { store(rdram_, box_, box::state, s); }
    void set_text_fade(int16_t timer_b) {
        // timer_b runs from 10 down to 0 while alpha rises from 0 to 255; at 3 it is 0.7 of 255,
        // cut to 178.
        store(rdram_, box_, box::text_alpha, alpha_of((10 - timer_b) / 10.0f, 255.0f));
    }
    void measure_line() {
        const TextSize s = measure(rdram_, ctx_, load(rdram_, box_, box::line_text));
        store(rdram_, box_, box::half_line_w, static_cast<float>(s.width >> 1));
        store(rdram_, box_, box::half_line_h, static_cast<float>(s.height >> 1));
    }
    float grow() const { return load(rdram_, box_, box::rate) * read_f32(rdram_, dd::frame_time); }

    // The owner's callback with `flag` set for the call.
    void callback(uint32_t flag, int32_t line, uint32_t state) {
        const vaddr fn = load(rdram_, record_, rec::line_callback);
        set_record_flags(rdram_, record_, record_flags(rdram_, record_) | flag);
        if (fn != 0) call_address(rdram_, ctx_, fn, record_, static_cast<uint32_t>(line), state);
        // The flags are read again after the call, so changes the owner made in its callback
        // survive, apart from the event bit itself. With no callback the bit is simply cleared
        // here.
        set_record_flags(rdram_, record_, record_flags(rdram_, record_) & ~flag);
    }

    void start() {
        store(rdram_, box_, box::timer_a, 0);
        store(rdram_, box_, box::timer_b, 0);
        store(rdram_, box_, box::rate, instant_ ? 1.0f : read_f32(rdram_, dd::opening_rate));
        if (bubble()) {
            // A bubble does not grow: progress starts full at 1.0 and three pieces fade in one
            // after another, from index 2 down to 0, with 4 steps of timer_a each.
            for (uint32_t i = 0; i < 3; i++) store(rdram_, box_, box::piece_alpha[i], 0);
            store(rdram_, box_, box::piece_counter, 2);
            store(rdram_, box_, box::timer_a, 4);
            store(rdram_, box_, box::timer_b, 10);
            store(rdram_, box_, box::progress, 1.0f);
            set_state(ds::pieces);
            fn::dialogue_box_place(rdram_, ctx_, into(box_));
            store(rdram_, box_, box::visible, 1);
            store(rdram_, box_, box::bubble_x, load(rdram_, box_, box::anchor_x));
        } else {
            set_state(ds::opening);
        }
        // These hold until measure_line first runs, in opening for a plain box and in fade_in for
        // a bubble.
        store(rdram_, box_, box::half_line_w, 1.0f);
        store(rdram_, box_, box::half_line_h, 1.0f);
        store(rdram_, box_, box::text_alpha, 0);
    }

    void opening() {
        measure_line();
        const float progress = load(rdram_, box_, box::progress) + grow();
        store(rdram_, box_, box::progress, progress);
        if (instant_) store(rdram_, box_, box::timer_b, 0);
        // The text starts to appear in the last quarter of the growth. If the box is full size
        // before the fade ends, settle and fade_in carry the same timer_b on.
        if (progress > 0.75f && load(rdram_, box_, box::timer_b) == 0) store(rdram_, box_, box::timer_b, 10);
        if (load(rdram_, box_, box::timer_b) != 0) set_text_fade(count_down(rdram_, box_, box::timer_b));
        // A long frame can overshoot 1.0, so progress is clamped. settle takes 45 off the 180 for
        // each step, so at one step a frame it lasts four frames: 135, 90, 45, 0.
        if (progress > 1.0f) {
            store(rdram_, box_, box::progress, 1.0f);
            store(rdram_, box_, box::timer_a, 180);
            set_state(ds::settle);
        }
        store(rdram_, box_, box::visible, 1);
    }

    void settle() {
        if (instant_) store(rdram_, box_, box::timer_a, 0);
        int32_t a = load(rdram_, box_, box::timer_a) - 45 * static_cast<int32_t>(read_u8(rdram_, dd::frame_steps));
        store(rdram_, box_, box::timer_a, a < 0 ? 0 : a);
        set_text_fade(count_down(rdram_, box_, box::timer_b));
        if (a <= 0) set_state(ds::fade_in);
    }

    void pieces() {
        const int16_t a = count_down(rdram_, box_, box::timer_a);
        uint8_t counter = load(rdram_, box_, box::piece_counter);
        // The bound keeps the write inside the three-entry array. With one step left the alpha is
        // 3/4 of 170, cut to 127.
        if (counter < 3) store(rdram_, box_, box::piece_alpha[counter], alpha_of((4 - a) / 4.0f, 170.0f));
        if (a != 0) return;
        // The byte counter goes 2, 1, 0 and then wraps to 255, which is how the end is noticed: up
        // to 100 means another piece, anything above moves on to the text.
        store(rdram_, box_, box::piece_counter, --counter);
        if (counter <= 100) {
            store(rdram_, box_, box::timer_a, 4);
        } else {
            set_state(ds::fade_in);
            store(rdram_, box_, box::timer_b, 10);
        }
    }

    void fade_in() {
        measure_line();
        // timer_b is not loaded here, so a fade begun in opening continues from where it stands.
        // The pieces and fade_out states load 10 before they switch to this one.
        int16_t b = count_down(rdram_, box_, box::timer_b);
        if (instant_) store(rdram_, box_, box::timer_b, b = 0);
        set_text_fade(b);
        if (b != 0) return;
        set_state(ds::shown);
        store(rdram_, box_, box::timer_a, load(rdram_, record_, rec::display_time));
        // The bit stays pending until shown() passes it to callback(), which clears it, so the
        // owner is told once per fade-in. An instant box gets there in this same update.
        set_record_flags(rdram_, record_, record_flags(rdram_, record_) | mf::line_shown_event);
        if (instant_) shown();
    }

    // Waits for an advance. timer_a counts down from the record's display time, but its reaching 0
    // does not change the state; that is left to buttons().
    void shown() {
        if (record_flags(rdram_, record_) & mf::line_shown_event) {
            callback(mf::line_shown_event, load(rdram_, box_, box::line_index), ds::shown);
        }
        count_down(rdram_, box_, box::timer_a);
        buttons();
    }

    void buttons() {
        const uint32_t flags = record_flags(rdram_, record_);
        bool advance = false;
        // The pad counts when the record allows buttons, the box accepts input and, if it waits
        // for speech, the voice stream state is 0. Boxes made from a given text start with input
        // off, so until that changes they move on by an advance request.
        if ((flags & mf::buttons) && load(rdram_, box_, box::input_off) == 0 &&
            !((flags & mf::wait_for_speech) && fn::voice_stream_get_state(rdram_, ctx_) != 0)) {
            const uint16_t pad = read_u16(rdram_, dd::pad_pressed);
            const int32_t lines = load(rdram_, record_, rec::line_count);
            const int32_t index = load(rdram_, box_, box::line_index);
            if ((flags & mf::replay_on_last) && lines == index + 1) {
                if (pad & dd::button_b) {
                    store(rdram_, box_, box::line_index, -1);
                    write_u8(rdram_, dd::talk_clip_index, 0);
                    advance = true;
                } else {
                    advance = (pad & dd::button_a) != 0;
                }
            } else if (pad & dd::button_a) {
                advance = true;
            } else if (!(flags & mf::b_no_skip) && (pad & dd::button_b)) {
                // Elsewhere B skips the rest: with 3 lines the index becomes 3, fade_out makes it
                // 4, finds no such line and goes to closing.
                store(rdram_, box_, box::line_index, lines);
                advance = true;
            }
        }
        const uint32_t now = record_flags(rdram_, record_);
        // An owner's request needs no pad input. It is cleared here even when hold keeps the line
        // on screen, so it is not saved for later.
        if (now & mf::advance_request) {
            set_record_flags(rdram_, record_, now & ~mf::advance_request);
            advance = true;
        }
        if (advance && !(now & mf::hold)) {
            store(rdram_, box_, box::timer_a, 10);
            set_state(ds::fade_out);
        }
    }

    void fade_out() {
        int16_t a = count_down(rdram_, box_, box::timer_a);
        if (instant_) store(rdram_, box_, box::timer_a, a = 0);
        store(rdram_, box_, box::text_alpha, alpha_of(a / 10.0f, 255.0f));
        if (a != 0) return;
        const int8_t index = static_cast<int8_t>(load(rdram_, box_, box::line_index) + 1);
        store(rdram_, box_, box::line_index, index);
        if (index < load(rdram_, record_, rec::line_count)) {
            store(rdram_, box_, box::line_text, line_at(rdram_, ctx_, record_, index, load(rdram_, box_, box::bank_kind)));
            store(rdram_, box_, box::timer_b, 10);
            set_state(ds::fade_in);
            callback(mf::new_line_event, index - 1, ds::fade_in);
        } else {
            // timer_b times a bubble's fade, while progress and rate drive a plain box's
            // shrinking. A plain box does not count timer_b down in closing, so its value of 5
            // keeps the zero test there from ending the shrink early.
            store(rdram_, box_, box::timer_b, 5);
            set_state(ds::closing);
            store(rdram_, box_, box::progress, 1.0f);
            store(rdram_, box_, box::rate, 0.25f);
        }
        if (instant_) fade_in();
    }

    // True when the box closed and is gone.
    bool closing() {
        float progress = load(rdram_, box_, box::progress);
        int16_t b = load(rdram_, box_, box::timer_b);
        if (bubble()) {
            b = count_down(rdram_, box_, box::timer_b);
            for (uint32_t i = 0; i < 3; i++) store(rdram_, box_, box::piece_alpha[i], alpha_of(b / 5.0f, 85.0f));
        } else {
            progress -= grow();
            store(rdram_, box_, box::progress, progress);
        }
        if (!(progress < 0.0f || b == 0)) return false;
        store(rdram_, box_, box::progress, 0.0f);
        set_state(ds::ended);
        store(rdram_, box_, box::line_index, 0);
        // The owner is called while the box still exists and the record still has its line_count.
        // The count is cleared and the box destroyed after the callback returns.
        callback(mf::closing_event, 0, 0);
        set_speaker_box_open(rdram_, record_, 0);
        const vaddr camera = read_u32(rdram_, dd::camera_records);
        // The camera address is itself read from memory, so the two bytes are checked against RAM
        // before the write.
        if (in_ram(camera + dd::camera_shot_flag, 2)) write_u16(rdram_, camera + dd::camera_shot_flag, 0);
        store(rdram_, record_, rec::line_count, 0);
        fn::object_destroy(rdram_, ctx_, into(box_));
        return true;
    }

    uint8_t* rdram_;
    recomp_context* ctx_;
    vaddr box_;
    vaddr record_;
    bool instant_;
};

} // namespace

RECOMP_FUNC void message_count_lines(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = count_lines(rdram, U32(ctx->r4));
}

RECOMP_FUNC void message_line_text(uint8_t* rdram, recomp_context* ctx) {
    const int kind = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(line_text(rdram, U32(ctx->r4), S32(ctx->r5), kind));
}

RECOMP_FUNC void dialogue_box_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4);
    const uint8_t speaker = static_cast<uint8_t>(ctx->r5), creator = static_cast<uint8_t>(ctx->r6);
    const vaddr callback = U32(ctx->r7), given = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF;
    // Ids below 256 are entries of bank A and the rest count from 256 in bank B, so 300 is entry
    // 44 of B. A given record overrides the id and makes kind 2.
    const uint8_t kind = given != 0 ? 2 : id < 256 ? 0 : 1;
    const vaddr record = given != 0 ? given : bank_word(rdram, kind == 0 ? dd::message_bank_a : dd::message_bank_b,
                                                          kind == 0 ? id : id - 256);
    // Clearing r2 first makes both early exits return 0. The record is checked before the object
    // is made and written after, so a refused or failed creation leaves it unchanged.
    ctx->r2 = 0;
    if (!in_ram(record, rec::size)) return missing_record_log.report();
    const vaddr b = U32(fn::object_create(rdram, ctx, uint32_t{box::object_class_id}, 0u, box::size, 0u, tag, 2u));
    if (b == 0) return;

    store(rdram, record, rec::speaker, speaker);
    store(rdram, record, rec::creator_byte, creator);
    store(rdram, record, rec::line_callback, callback);
    store(rdram, b, box::bank_kind, kind);
    store(rdram, b, box::flag_copy, record_flags(rdram, record) & 0xF);
    store(rdram, b, box::record, record);
    store(rdram, b, box::state, ds::start);
    store(rdram, b, box::placed, 0);
    store(rdram, b, box::input_off, kind == 2 ? 1 : 0);
    store(rdram, b, box::timer_b, 0);
    store(rdram, b, box::text_alpha, 0);
    store(rdram, b, box::progress, 0.0f);
    store(rdram, b, box::width, 0.0f);
    store(rdram, b, box::height, 0.0f);
    // Has to come before the measuring loop: it cuts the given text into lines and stores the
    // count that the loop and line_text both rely on. Bank records keep the count they already
    // hold.
    if (kind == 2) store(rdram, record, rec::line_count, fn::message_count_lines(rdram, ctx, into(load(rdram, record, rec::text))));

    // The box is sized once, for its widest and its tallest line, which may be different lines, so
    // the size need not follow each advance. With no lines it is made of margin alone.
    float widest = 0.0f, tallest = 0.0f;
    const uint32_t lines = load(rdram, record, rec::line_count);
    for (uint32_t i = 0; i < lines; i++) {
        const TextSize s = measure(rdram, ctx, line_at(rdram, ctx, record, static_cast<int32_t>(i), kind));
        if (static_cast<float>(s.width) > widest) widest = static_cast<float>(s.width);
        if (static_cast<float>(s.height) > tallest) tallest = static_cast<float>(s.height);
    }
    // Width takes half the margin and height all of it. Text of 200 by 40 gives 212.5 by 65 in a
    // bubble and 209 by 58 in a plain box, before the factors.
    const float margin = (record_flags(rdram, record) & mf::bubble_style) ? 25.0f : 18.0f;
    store(rdram, b, box::width, (widest + margin * 0.5f) * read_f32(rdram, dd::box_width_factor));
    store(rdram, b, box::height, (tallest + margin) * read_f32(rdram, dd::box_height_factor));
    store(rdram, b, box::line_text, line_at(rdram, ctx, record, 0, kind));
    store(rdram, b, box::line_index, 0);

    set_speaker_box_open(rdram, record, 1);
    // Event bits left in the record by an earlier use are dropped, so the first callback sees just
    // its own event.
    set_record_flags(rdram, record, record_flags(rdram, record) & ~mf::events);
    store(rdram, b, box::visible, 0);
    ctx->r2 = reg_of(b);
}

RECOMP_FUNC void dialogue_box_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4);
    const vaddr record = load(rdram, b, box::record);
    // A cutscene-only box goes at once when the cutscene flag is not 1, with no fade and no
    // callback. As in the other two places that destroy a box, line_count is zeroed first.
    if (load(rdram, record, rec::cutscene_only) != 0 && read_u8(rdram, dd::cutscene_flag) != 1) {
        store(rdram, record, rec::line_count, 0);
        fn::object_destroy(rdram, ctx, into(b));
        return;
    }
    store(rdram, b, box::draw_x, load(rdram, b, box::anchor_x));
    store(rdram, b, box::draw_y, load(rdram, b, box::anchor_y));
    // The step runs before placement, so the box is placed with this frame's progress. When the
    // step reports the box destroyed, placing it would touch an object that is gone.
    if (BoxFrame(rdram, ctx, b).step()) fn::dialogue_box_place(rdram, ctx, into(b));
}

// Removes the box at once, skipping the closing state and the owner's callback; use
// dialogue_box_close to have both.
RECOMP_FUNC void dialogue_box_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4);
    if (!is_box(rdram, b)) return;
    store(rdram, load(rdram, b, box::record), rec::line_count, 0);
    store(rdram, b, box::state, ds::ended);
    fn::object_destroy(rdram, ctx, into(b));
}

// Asks the box to end by itself. The request is acted on in shown(), so a box still opening
// finishes that first. Setting line_index to line_count leaves fade_out no further line, and
// clearing instant lets the fade run over its timer.
RECOMP_FUNC void dialogue_box_close(uint8_t* rdram, recomp_context* ctx) {
    const vaddr b = U32(ctx->r4);
    if (!is_box(rdram, b)) return;
    const vaddr record = load(rdram, b, box::record);
    set_record_flags(rdram, record, (record_flags(rdram, record) | mf::advance_request) & ~mf::instant);
    store(rdram, b, box::line_index, load(rdram, record, rec::line_count));
}

namespace {
// The request waits in the record until shown() consumes it, while the instant choice counts from
// the next update and is replaced by a later advance or close. r2 returns the box, or 0 when the
// handle is not one.
void request_advance(uint8_t* rdram, recomp_context* ctx, bool instant) {
    const vaddr b = U32(ctx->r4);
    ctx->r2 = 0;
    if (!is_box(rdram, b)) return;
    const vaddr record = load(rdram, b, box::record);
    const uint32_t flags = record_flags(rdram, record) | mf::advance_request;
    set_record_flags(rdram, record, instant ? flags | mf::instant : flags & ~mf::instant);
    ctx->r2 = reg_of(b);
}
} // namespace

RECOMP_FUNC void dialogue_box_advance(uint8_t* rdram, recomp_context* ctx) { request_advance(rdram, ctx, false); }
RECOMP_FUNC void dialogue_box_advance_instant(uint8_t* rdram, recomp_context* ctx) { request_advance(rdram, ctx, true); }

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(message_count_lines, 0x1516A770, 0x40),
    GAME_FUNC(dialogue_box_create, 0x1516A7B0, 0x2C0),
    GAME_FUNC(dialogue_box_update, 0x1516AA70, 0xC4C),
    GAME_FUNC(message_line_text, 0x1516C878, 0xBC),
    GAME_FUNC(dialogue_box_destroy, 0x1516D2E0, 0x48),
    GAME_FUNC(dialogue_box_close, 0x1516D328, 0x50),
    GAME_FUNC(dialogue_box_advance, 0x1516D378, 0x4C),
    GAME_FUNC(dialogue_box_advance_instant, 0x1516D3C4, 0),
};
} // namespace

extern const FunctionTable dialogue_box_functions = functions;

} // namespace game
