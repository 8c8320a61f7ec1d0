#pragma once
// The sound system's start on a synthetic cartridge: every game routine
// entered over the cartridge fakes, the thread calls and the audio
// interface's rate faked, and the sound bank asset (bank file, records
// part, samples part, sequence table) built to order.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "game/audio/audio_start.h"
#include "game/audio/names.h"
#include "game/dialogue/speech.h"
#include "game/sections/console_library.h"
#include "support/audio_data.h"
#include "support/cartridge_fixture.h"

namespace audio_test {

using game::vaddr;
using test::AssetNode;
using test::Bytes;

class AudioStartUp : public test::CartridgeFixture {
protected:
    void SetUp() override {
        CartridgeFixture::SetUp();
        enter_game_routines();
        // The cartridge fakes go in after the game's routines, which would
        // otherwise replace them.
        fakes.reset();
        fakes = std::make_unique<test::CartridgeFakes>(neighbours, rdram, cartridge);
        test::plant_audio_data(rdram);
        neighbours.fake(game::fn::set_interrupt_mask_recomp);
        neighbours.fake(game::fn::thread_create_recomp);
        neighbours.fake(game::fn::thread_start_recomp, [this](uint8_t*, recomp_context*) {
            started_when_thread_started = read_u8(game::audio_at::audio_started);
        });
        neighbours.fake(game::fn::ai_set_frequency_recomp,
                        [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(accepted_rate); });
        // The speech decoder is not built yet.
        neighbours.fake(game::fn::speech_decoder_set_print_hook);
        neighbours.fake(game::fn::voice_stream_set_reader);
    }

    // The sound bank asset 23: a bank whose first instrument holds these
    // sounds (tokens into the records part), the records and samples
    // parts, and a sequence table of the given lengths, sequence n at
    // offset 0x100 + 0x10 n of the table's part. Sequences given in
    // `sequences` are placed there and their lengths taken from them (the
    // next entries' offsets then lie inside them, unused). Parts are padded
    // to 8 bytes, so every part starts where its tokens expect. Programs
    // from 1 take the words of `programs` (tokens of records part records).
    void put_sound_bank(std::vector<uint32_t> sequence_lengths, const std::vector<uint32_t>& sounds = {},
                        Bytes records = Bytes(0x200, 0x11), Bytes samples = Bytes(0x400, 0x22),
                        const std::map<uint32_t, Bytes>& sequences = {}, const std::vector<uint32_t>& programs = {}) {
        bank = test::bank_file({{.first = test::InstrumentSpec{.sounds = sounds}, .other_instruments = programs}});
        for (const auto& [n, bytes] : sequences) sequence_lengths.at(n) = static_cast<uint32_t>(bytes.size());
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        for (uint32_t i = 0; i < sequence_lengths.size(); i++) entries.push_back({0x100 + 0x10 * i, sequence_lengths[i]});
        Bytes table = test::sequence_file(entries);
        for (const auto& [n, bytes] : sequences) {
            const uint32_t at = 0x100 + 0x10 * n;
            if (table.size() < at + bytes.size()) table.resize(at + bytes.size());
            std::copy(bytes.begin(), bytes.end(), table.begin() + at);
        }
        std::vector<AssetNode> parts;
        for (Bytes* part : {&bank.bytes, &records, &samples}) {
            part->resize((part->size() + 7) & ~size_t{7});
            parts.push_back(AssetNode::plain(*part));
        }
        parts.push_back(AssetNode::plain(table));
        std::vector<AssetNode> root(24, AssetNode::empty_entry());
        root[23] = AssetNode::dir(parts);
        where = cartridge.put_tree(AssetNode::dir(root));
    }

    uint16_t sequence_size(uint32_t n) { return read_u16(game::audio_at::seq_lengths + 2 * n); }
    vaddr frame_record(uint32_t i) { return read_u32(game::audio_at::audio_frame_records + 4 * i); }

    test::BankFileImage bank;
    std::map<std::vector<uint32_t>, uint32_t> where;
    uint32_t accepted_rate = game::audio::output_rate;
    int started_when_thread_started = -1;
};

} // namespace audio_test
