// Class-52 handler objects on the real object lists: creation from the
// template, the scheduler's pass with its gates and cursor, the update's
// lifetime and kinds, messages, and the refusal of indices past the tables.
#include "effect_objects_fixture.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/lights/class52.h"
#include "game/lights/external_routines.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "support/library_copies.h"

namespace {

using game::vaddr;
namespace c52 = game::class52;
namespace at = game::lights_at;

// Scratch address that make() rewrites with a fresh template for each object, so an object must
// hold its own copy of the bytes.
constexpr vaddr templ = 0x80500000;
// An arbitrary argument for the scheduler. The pass fake expects to receive it unchanged in r5.
constexpr uint32_t pass_word = 0x80123450;

// Holds the scheduler's surroundings in members that a test can change between passes: the iris
// and fade answers, the hook run for each object, and the record of which objects ran.
class Class52Objects : public test::EffectObjectsFixture {
protected:
    // The base set-up comes first because it starts the heap and the object lists. The iris and
    // fade fakes read their members when called, so a test can change a gate after set-up without
    // faking the routine again.
    void SetUp() override {
        EffectObjectsFixture::SetUp();
        neighbours.fake(game::fn::iris_is_clear, [this](uint8_t*, recomp_context* c) { c->r2 = iris_clear; });
        neighbours.fake(game::fn::fade_level, [this](uint8_t*, recomp_context* c) { c->r2 = fade; });
        // Logs the object before calling the hook, so an object is counted as run whatever the
        // hook then destroys.
        pass = routine([this](uint8_t* r, recomp_context* c) {
            EXPECT_EQ(U32(c->r5), pass_word);
            ran.push_back(U32(c->r4));
            if (on_pass) on_pass(r, U32(c->r4));
        });
        // Every pass kind gets the same fake, so `ran` tells which objects ran and in what order,
        // but not through which entry.
        for (uint32_t i = 0; i < c52::passes; i++) write_u32(c52::pass_table + 4 * i, pass);
    }

    // An object made by the creator from an 8-byte template.
    vaddr make(uint8_t flags, int8_t update_kind, int8_t pass_kind, int16_t lifetime = 300, uint8_t message = 0,
               uint32_t payload = 16, uint32_t group = 0) {
        // The lifetime goes in high byte first: 300 is 0x012C, stored as 0x01, 0x2C. 0xEE and 0xDD
        // fill the two bytes that take no parameter, so the creation test can see that they are
        // copied as well.
        write_bytes(templ, {flags, static_cast<uint8_t>(update_kind), static_cast<uint8_t>(pass_kind), 0xEE,
                            static_cast<uint8_t>(lifetime >> 8), static_cast<uint8_t>(lifetime), message, 0xDD});
        // 7 is the tag the creation test reads back from the object header.
        const vaddr o = U32(call(game::light_class52_create, templ, payload, 7u, group));
        EXPECT_NE(o, 0u);
        return o;
    }
    // Clears the log first, so the result covers this pass alone and consecutive calls can be
    // compared.
    std::vector<vaddr> run_pass() {
        ran.clear();
        call(game::class52_scheduler_pass, pass_word);
        return ran;
    }

    // Set in SetUp. Kept as a member so that a test can also plant the routine outside the table.
    vaddr pass = 0;
    std::vector<vaddr> ran;
    std::function<void(uint8_t*, vaddr)> on_pass;
    // The defaults leave both gates open, so an object flagged only_while_clear runs unless a test
    // changes one of them.
    gpr iris_clear = 1, fade = 0;
};

TEST_F(Class52Objects, CreateCopiesTheTemplateBehindTheHeader) {
    // Has to be in place before make(), or the template copy would go unrecorded.
    test::watch_library_copies(neighbours);
    const vaddr o = make(0x0E, -1, 1, 0x012C, 1, 0);
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_copy(o + 0x0E, templ, 8)})
        << "the template by memcpy";
    // The template ends at 0x0E + 8 = 22 bytes, and even with no payload the block measures 24.
    EXPECT_EQ(game::heap::data_size(rdram, o), 24u);
    // The object's block: 24 bytes, level lifetime, alignment mode 1, from
    // the lowest fit, refused while the heap runs low (object_create's words
    // 1 and 1 after the size).
    std::vector<uint32_t> asked;
    // These words describe the latest heap request, so they are read before anything else is
    // allocated.
    for (uint32_t i = 0; i < 5; i++) asked.push_back(read_u32(game::heap_globals::last_request + 4 * i));
    EXPECT_EQ(asked, (std::vector<uint32_t>{24, 1, 1, 0, 1}));
    EXPECT_EQ(read_u8(o), c52::object_class);
    EXPECT_EQ(read_u8(o + game::listed_object::tag), 7u);
    const uint8_t expected[8] = {0x0E, 0xFF, 0x01, 0xEE, 0x01, 0x2C, 0x01, 0xDD};
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u8(o + 0x0E + i), expected[i]) << "template byte " << i;
    EXPECT_EQ(list(0, c52::object_class), std::vector<vaddr>{o});
}

TEST_F(Class52Objects, PassRunsEachObjectOfBothGroupsWithItsWord) {
    // New objects go to the head of their list, so group 0 runs b before a. Group 1 follows with
    // c, although c was made last.
    const vaddr a = make(0, -1, 0), b = make(0, -1, 2), c = make(0, -1, 1, 300, 0, 16, 1);
    EXPECT_EQ(run_pass(), (std::vector<vaddr>{b, a, c}));
    // Back to the -1 (0xFF) that the fixture stored for "no walk open".
    EXPECT_EQ(cursor_count(), -1);
}

TEST_F(Class52Objects, SkipFlagPassesOverOnceAndKindMinusOneNeverRuns) {
    // The timed flag is there to show that the pass clears the skip bit alone and leaves its
    // neighbours.
    const vaddr skipped = make(c52::skip_next_pass | c52::timed, -1, 0);
    const vaddr idle = make(0, -1, -1);
    EXPECT_TRUE(run_pass().empty());
    EXPECT_EQ(read_u8(skipped + c52::flags), c52::timed);
    EXPECT_EQ(run_pass(), std::vector<vaddr>{skipped});
    // A second run shows that the skip bit stays cleared.
    EXPECT_EQ(run_pass(), std::vector<vaddr>{skipped});
    EXPECT_EQ(read_u8(idle + c52::flags), 0u);
}

TEST_F(Class52Objects, GatesOfCutsceneIrisAndFade) {
    struct Case {
        const char* name;
        uint8_t flags;
        uint8_t cutscene;
        gpr iris_clear, fade;
        bool runs;
    };
    // The first row closes every gate at once and still runs, because an object without flags
    // ignores them. Only cutscene byte 1 holds back flag 2; the value 2 does not. Flag 8 needs
    // both conditions, a nonzero iris answer and fade 0, so failing either one is enough to stop
    // the object.
    const Case cases[] = {
        {"no gates", 0, 1, 0, 9, true},
        {"flag 2 in a cutscene", c52::not_in_cutscene, 1, 1, 0, false},
        {"flag 2 outside a cutscene", c52::not_in_cutscene, 0, 1, 0, true},
        {"flag 2 with another cutscene byte", c52::not_in_cutscene, 2, 1, 0, true},
        {"flag 8, iris clear, fade 0", c52::only_while_clear, 0, 1, 0, true},
        {"flag 8, iris clear, faded", c52::only_while_clear, 0, 1, 40, false},
        {"flag 8, iris closing, fade 0", c52::only_while_clear, 0, 0, 0, false},
        {"flag 8, iris closing, faded", c52::only_while_clear, 0, 0, 40, false},
    };
    for (const Case& c : cases) {
        const vaddr o = make(c.flags, -1, 0);
        write_u8(at::cutscene_flag, c.cutscene);
        iris_clear = c.iris_clear;
        fade = c.fade;
        EXPECT_EQ(run_pass().size(), c.runs ? 1u : 0u) << c.name;
        // Leaves the list empty for the next case; a leftover object could run too and spoil the
        // count of 0 or 1.
        call(game::object_destroy, o);
    }
}

TEST_F(Class52Objects, HandlerDestroyingTheNextObjectKeepsTheWalk) {
    // Made in reverse, since each new object becomes the head: the walk meets first, middle, last.
    const vaddr last = make(0, -1, 0), middle = make(0, -1, 0), first = make(0, -1, 0);
    on_pass = [&](uint8_t*, vaddr o) {
        // At this point the walk's next object is `middle`. Destroying it has to move the open
        // cursor on to `last`, or the walk would step into a released block.
        if (o == first) call(game::object_destroy, middle);
    };
    EXPECT_EQ(run_pass(), (std::vector<vaddr>{first, last}));
    EXPECT_EQ(list(0, c52::object_class), (std::vector<vaddr>{first, last}));
}

TEST_F(Class52Objects, PassOpensItsCursorAboveTheMainThreadsAndRestoresTheCount) {
    const vaddr o = make(0, -1, 0);
    // Count 0 means one walk is already open and owns cursor 0, so the pass has to take cursor 1.
    write_u8(game::object_data::object_cursor_count, 0);
    write_u32(game::object_data::object_cursors, 0x80777770);  // the interrupted walk's next object
    on_pass = [&](uint8_t*, vaddr) { EXPECT_EQ(cursor_count(), 1); };
    EXPECT_EQ(run_pass(), std::vector<vaddr>{o});
    EXPECT_EQ(cursor_count(), 0);
    // The interrupted walk would resume from this word, so the pass must leave it exactly as it
    // was.
    EXPECT_EQ(read_u32(game::object_data::object_cursors), 0x80777770u);
}

TEST_F(Class52Objects, UpdateCountsTheLifetimeAndRunsTheKind) {
    struct Case {
        const char* name;
        uint8_t flags;
        int8_t kind;
        int16_t lifetime;
        uint32_t ticks;
        gpr kind_result;
        bool kind_runs, ends;
        int16_t lifetime_after;
    };
    // Ticks come off before the end is judged: 2 - 2 = 0 lives on, 2 - 3 = -1 ends. An expired
    // timer ends before its kind is looked up, so the third row's kind never runs although it
    // would answer 1. In the fifth row 300 - 1 = 299 is still alive, and the kind's answer of 0
    // ends it. A refused kind leaves the object in its list.
    const Case cases[] = {
        {"a timer with kind -1 counts down", c52::timed, -1, 2, 2, 0, false, false, 0},
        {"and ends once below zero", c52::timed, -1, 2, 3, 0, false, true, -1},
        {"an ending timer runs no kind", c52::timed, 0, 0, 1, 1, false, true, -1},
        {"an untimed lifetime stays", 0, 1, 300, 4, 1, true, false, 300},
        {"a kind answering 0 ends it", c52::timed, 1, 300, 1, 0, true, true, 299},
        {"a kind past the table is refused", 0, 2, 300, 1, 0, false, false, 300},
        {"a negative kind is refused", 0, -2, 300, 1, 0, false, false, 300},
    };
    for (const Case& c : cases) {
        gpr answer = c.kind_result;
        bool ran_kind = false;
        const vaddr kind = routine([&](uint8_t*, recomp_context* ctx) {
            ran_kind = true;
            ctx->r2 = answer;
        });
        write_u32(c52::kind_table, kind);
        write_u32(c52::kind_table + 4, kind);
        write_u32(c52::kind_table + 8, kind);  // the word after the table is never reached
        // Pass kind -1 keeps the scheduler out of it; the update is called directly.
        const vaddr o = make(c.flags, c.kind, -1, c.lifetime);
        write_u32(frame_ticks, c.ticks);
        call(game::light_class52_update, o);
        EXPECT_EQ(ran_kind, c.kind_runs) << c.name;
        // Each case has one object, so an empty list means that the update destroyed it.
        EXPECT_EQ(list(0, c52::object_class).empty(), c.ends) << c.name;
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + c52::lifetime)), c.lifetime_after) << c.name;
        // An ended object is already destroyed and must not be destroyed a second time.
        if (!c.ends) call(game::object_destroy, o);
    }
}

TEST_F(Class52Objects, MessagesGoToTheTypesRoutineOrNowhere) {
    std::vector<std::array<uint32_t, 3>> got;
    const vaddr handler = routine([&](uint8_t*, recomp_context* c) { got.push_back({U32(c->r4), U32(c->r5), U32(c->r6)}); });
    // Type 0 has an empty entry, so its message is dropped without a call.
    write_u32(c52::message_table, 0);
    write_u32(c52::message_table + 4, handler);
    write_u32(c52::message_table + 12, handler);  // past the table
    const vaddr empty = make(0, -1, -1, 300, 0), typed = make(0, -1, -1, 300, 1), stray = make(0, -1, -1, 300, 3);
    call(game::light_class52_message, empty, 0x80600000u, 5u);
    // Sent as 0x105 but expected as 5: the handler receives the low byte of the message.
    call(game::light_class52_message, typed, 0x80600000u, 0x105u);
    call(game::light_class52_message, stray, 0x80600000u, 5u);
    EXPECT_EQ(got, (std::vector<std::array<uint32_t, 3>>{{typed, 0x80600000u, 5u}}));
}

TEST_F(Class52Objects, PassKindPastTheTableIsRefused) {
    // Kind 3 would read this word. With a working routine there, a missing range check would show
    // up in `ran`.
    write_u32(c52::pass_table + 12, pass);  // the word after the table
    make(0, -1, 3);
    make(0, -1, 100);
    EXPECT_TRUE(run_pass().empty());
}

TEST_F(Class52Objects, TuningDefaultsOverwriteTheBlock) {
    // The hook as its declaration gives it: the fifth word comes back.
    neighbours.fake(game::fn::arg5_passthrough, [this](uint8_t*, recomp_context* c) {
        c->r2 = neighbours.last(game::fn::arg5_passthrough).u32("value");
    });
    // The scales are 0.5, 1.5, 2.5 and 3.5, all different, so a value multiplied by the wrong one
    // is noticed.
    for (uint32_t i = 0; i < 4; i++) write_f32(c52::tuning_scales + 4 * i, 0.5f + static_cast<float>(i));
    const vaddr o = make(0, 0, -1, 300, 0, 20);
    // Filled with a nonzero pattern, so the zeros expected below prove that the slots were
    // written.
    for (uint32_t i = 0; i < 20; i += 4) write_u32(o + c52::payload + i, 0xDEADBEEF);
    EXPECT_EQ(call(game::light_block_tuning_defaults, o), 1u);
    // Each value's slot, minimum, maximum and default, in block order.
    std::vector<std::vector<uint32_t>> asked;
    for (const auto& c : neighbours.calls_to(game::fn::arg5_passthrough)) {
        asked.push_back(c.words({"not_read_a", "not_read_c", "not_read_d", "value"}));
    }
    EXPECT_EQ(asked, (std::vector<std::vector<uint32_t>>{{0, static_cast<uint32_t>(-2000), 2000, 0},
                                                         {1, static_cast<uint32_t>(-2000), 2000, 0},
                                                         {2, 0, 2000, 500},
                                                         {3, 0, 2000, 500},
                                                         {4, 0, 65536, 65536}}));
    EXPECT_EQ(read_f32(o + 0x18), 0.0f);
    EXPECT_EQ(read_f32(o + 0x1C), 0.0f);
    // 500 x 2.5 = 1250, and the next slot 500 x 3.5 = 1750. The first two defaults are 0, so their
    // scales cannot show.
    EXPECT_EQ(read_f32(o + 0x20), 500.0f * 2.5f);
    EXPECT_EQ(read_f32(o + 0x24), 500.0f * 3.5f);
    // The fifth value is stored as an integer word with no scale applied, which is why it is read
    // as a u32.
    EXPECT_EQ(read_u32(o + 0x28), 65536u);
}

} // namespace
