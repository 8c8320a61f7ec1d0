#pragma once
// A console for dialogue boxes: the box routines themselves, and fakes of
// what they use from other subsystems. Text measures 10 units a character
// and 12 a row; every sprite load, sprite draw and text draw writes one
// command, so display-list budgets can be counted; the sprite draws and text
// draws are recorded with what they would show.
#include <string>
#include <vector>

#include "game/dialogue/dialogue_box.h"
#include "game/dialogue/external_routines.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"

namespace test {

class DialogueBoxFixture : public GameFixture {
protected:
    static constexpr game::vaddr box_at = 0x80200000;
    static constexpr game::vaddr record_at = 0x80210000;
    static constexpr game::vaddr text_at = 0x80211000;
    static constexpr game::vaddr bank_a = 0x80212000, bank_b = 0x80213000;
    static constexpr game::vaddr camera_at = 0x80250000;
    static constexpr game::vaddr viewport_at = 0x80260000;
    static constexpr game::vaddr screen_floats = 0x80270000;
    static constexpr game::vaddr list_a = 0x80400000, list_b = 0x80410000;
    static constexpr uint32_t callback_at = 0x15500000;
    static constexpr uint8_t speaker = 3;
    static constexpr int32_t row_depth = 3;

    struct SpriteDraw {
        uint32_t header;  // the last sprite loaded
        float x, y;
        int16_t scale_x, scale_y;
        uint8_t alpha, flips, red, green, blue;
    };
    struct TextDraw {
        std::string row;
        float x, y;
        uint8_t red, green, blue, alpha;
        int32_t count;
    };
    struct Event {
        int32_t line;
        uint32_t state;
        uint32_t flags;  // the record's event flags during the call
    };

    void SetUp() override;

    // A given record over `text` (written at text_at, terminator added).
    void plant_record(uint32_t flags, const std::string& text);
    // Creates a box; its input byte is cleared, as the conversation code does.
    game::vaddr create(uint32_t id = 0, game::vaddr record = record_at, uint8_t slot = speaker);
    // One frame of the box: the update, as the object lists run it.
    void frame(uint16_t pad = 0);
    // Frames until the state is `s` (at most `limit`); how many were run.
    int frames_until(uint8_t s, int limit = 60);
    game::vaddr draw(game::vaddr end = list_a);

    uint8_t state() { return read_u8(box_at + game::dialogue_box_record::state); }
    int8_t line_index() { return static_cast<int8_t>(read_u8(box_at + game::dialogue_box_record::line_index)); }
    uint32_t flags() { return read_u32(record_at + game::message_record::flags); }
    uint8_t line_count() { return read_u8(record_at + game::message_record::line_count); }
    game::vaddr speaker_byte(uint32_t slot) {
        return game::dialogue_data::characters + game::character_record::size * slot +
               game::dialogue_data::character_box_open;
    }
    size_t destroyed() { return neighbours.count(game::fn::object_destroy); }

    bool create_fails = false;
    int32_t stream_state = 0;
    float project_x = 100.0f, project_y = 80.0f;
    game::vaddr last_sprite = 0;
    std::vector<game::vaddr> loads;
    std::vector<SpriteDraw> sprites;
    std::vector<TextDraw> texts;
    std::vector<Event> events;
};

} // namespace test
