/*
 * Builds the memory a sequence player needs and drives it through the game's own routines. SetUp
 * leaves a synthesizer, faked loader, release and retain callbacks and filled controller tables.
 * make_player has to run before the helpers that post events or read voice states, since they work
 * on the address in `player`. Instruments go into a bank, the bank and a reader reach the player
 * as events, and run_until moves its clock on. pending() and notes() read the results straight
 * from the player's lists.
 */
#include "seq_fixture.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "game/audio/event_queue.h"
#include "game/audio/external_routines.h"
#include "game/audio/seq_access.h"
#include "game/audio/sequence_player.h"
#include "game/audio/sequence_reader.h"
#include "game/audio/sound_player.h"
#include "game/audio/speech.h"
#include "game/hud/trig.h"

namespace audio_test {

using namespace game::audio;
namespace sp = sequence_player;

void SeqPlayerFixture::plant_listener_law() {
    neighbours.fake(game::fn::asinf_table, [](uint8_t*, recomp_context* c) { c->f0.fl = std::asin(c->f12.fl); });
    write_f32(game::audio_at::listener_pan_threshold, 1e-6f);
    // This constant is a 64-bit double, unlike the 32-bit floats around it, so its bits are
    // written as one 64-bit word.
    write_u64(game::audio_at::listener_asin_to_angle, std::bit_cast<uint64_t>(64.0 / (std::numbers::pi / 2)));
    write_f32(game::audio_at::listener_heading_to_angle, 0.5f);
    write_u32(game::audio_ext::last_view_index, 0);
}

void SeqPlayerFixture::SetUp() {
    SynthFixture::SetUp();
    make_synth({.pvoices = 8, .updates = 128});
    neighbours.fake(loader_select, [](uint8_t*, recomp_context* c) { c->r2 = loader; });
    // The loader answers with the word stored in the slot it is given, which for a bank slot is
    // the instrument record's address. Setting `loading` makes it answer 0, and `loads` counts
    // those requests too.
    neighbours.fake(loader, [this](uint8_t* rdram, recomp_context* c) {
        loads++;
        c->r2 = loading ? 0 : game::reg_of(game::read_u32(rdram, U32(c->r4)));
    });
    neighbours.fake(release);
    neighbours.fake(retain);
    neighbours.fake(game::fn::sound_play_speech);
    write_u32(synth + synthesizer::loader_select, loader_select);
    write_u32(synth + synthesizer::release_free, release);
    write_u32(synth + synthesizer::retain, retain);
    write_u32(game::audio_at::audio_synthesizer, synth);
    // The game's controller tables, as the handlers' names suggest.
    const std::pair<uint32_t, vaddr> controllers[] = {
        {7, game::fn::ctl_channel_volume.address},   {10, game::fn::ctl_channel_pan.address},
        {11, game::fn::ctl_channel_priority.address}, {64, game::fn::ctl_sustain.address},
        {71, game::fn::ctl_filter_resonance.address}, {74, game::fn::seq_ctl_filter_offset.address},
        {91, game::fn::seq_ctl_fx_mix.address},       {92, game::fn::ctl_marker_message.address},
    };
    for (const auto& [number, routine] : controllers) write_u32(game::audio_at::seq_controller_handlers + 4 * number, routine);
    const vaddr high = game::audio_at::seq_controller_handlers_high;
    // The high table is indexed by 255 minus the controller number, so 255 is entry 0 and 252 is
    // entry 3.
    write_u32(high + 4 * (255 - 255), game::fn::ctl_level_slide.address);
    write_u32(high + 4 * (255 - 254), game::fn::seq_fade_step.address);
    write_u32(high + 4 * (255 - 253), game::fn::seq_ctl_fade_flags.address);
    write_u32(high + 4 * (255 - 252), game::fn::seq_ctl_gate.address);
}

vaddr SeqPlayerFixture::start_sound_player() {
    const vaddr cfg = reserve(0x18);
    write_u32(cfg + 0x00, 64);
    write_u32(cfg + 0x04, 64);
    write_u32(cfg + 0x08, 20);
    write_u32(cfg + 0x0C, heap);
    write_u16(cfg + 0x14, 8);
    call(game::sound_player_new, cfg);
    return read_u32(game::audio_at::sound_player);
}

void SeqPlayerFixture::make_player(uint32_t voices, uint32_t events) {
    seq_config = reserve(0x20);
    write_u32(seq_config + 0x00, voices);
    write_u32(seq_config + 0x04, events);
    write_u8(seq_config + 0x08, 16);
    write_u32(seq_config + 0x0C, heap);
    call(game::osc_pool_setup, seq_config, 16);
    // A second call reserves a new record and moves `player` to it, which gives a test an empty
    // queue and a full pool of voice states.
    player = reserve(sp::size);
    call(game::seqplayer_new, player, seq_config);
}

vaddr SeqPlayerFixture::instrument(const InstrumentDesc& desc) {
    std::vector<vaddr> sounds;
    for (const NoteSound& s : desc.sounds) {
        const vaddr env = reserve(16);
        write_u32(env + 0, static_cast<uint32_t>(s.attack));
        write_u32(env + 4, static_cast<uint32_t>(s.decay));
        write_u32(env + 8, static_cast<uint32_t>(s.release));
        write_u8(env + 12, s.attack_volume);
        write_u8(env + 13, s.decay_volume);
        const vaddr km = reserve(8);
        write_bytes(km, {s.vel_min, s.vel_max, s.key_min, s.key_max, s.key_base, static_cast<uint8_t>(s.detune)});
        const vaddr sound = reserve(16);
        write_u32(sound + 0, env);
        write_u32(sound + 4, km);
        write_u32(sound + 8, wave_table());
        write_u8(sound + 12, s.pan);
        write_u8(sound + 13, s.volume);
        write_u8(sound + 14, 1);
        sounds.push_back(sound);
    }
    // The record is a 16-byte header followed by one word per sound, so tests find sound i through
    // the word at +16 + 4 * i.
    const vaddr inst = reserve(16 + 4 * static_cast<uint32_t>(sounds.size()));
    write_bytes(inst, {desc.volume, desc.pan, desc.priority, 1, desc.tremolo[0], desc.tremolo[1], desc.tremolo[2],
                       desc.tremolo[3], desc.vibrato[0], desc.vibrato[1], desc.vibrato[2], desc.vibrato[3]});
    write_u16(inst + 12, static_cast<uint16_t>(desc.bend_range));
    write_u16(inst + 14, static_cast<uint16_t>(sounds.size()));
    for (size_t i = 0; i < sounds.size(); i++) write_u32(inst + 16 + 4 * static_cast<uint32_t>(i), sounds[i]);
    return inst;
}

vaddr SeqPlayerFixture::bank(const std::vector<vaddr>& instruments) {
    // Twelve header bytes come first, so the slot of program n is at +12 + 4 * n.
    the_bank = reserve(12 + 4 * static_cast<uint32_t>(instruments.size()));
    write_u16(the_bank, static_cast<uint16_t>(instruments.size()));
    for (size_t i = 0; i < instruments.size(); i++) write_u32(the_bank + 12 + 4 * static_cast<uint32_t>(i), instruments[i]);
    handle(seq_type::bank, the_bank);
    return the_bank;
}

vaddr SeqPlayerFixture::sequence(uint32_t division, const std::map<uint32_t, test::TrackBytes>& tracks) {
    const vaddr data = place(test::compact_sequence(division, tracks));
    const vaddr reader = reserve(cseq::size);
    call(game::cseq_init, reader, data);
    return reader;
}

void SeqPlayerFixture::play(vaddr reader) {
    // The sequence goes first, because a play event handled without one leaves the player stopped.
    handle(seq_type::sequence, reader);
    handle(seq_type::play);
}

// The loop ends at the first player time beyond t. With only ticks 16,000 microseconds apart from
// time 0, run_until(40000) passes 16000 and 32000 and leaves now() at 48000.
void SeqPlayerFixture::run_until(uint32_t t) {
    while (now() <= t) call(game::__n_CSPVoiceHandler, player);
}

void SeqPlayerFixture::handle(uint16_t type, uint32_t word4, uint32_t word8) {
    // The handler runs the event it holds, then takes the due ones.
    const vaddr e = reserve(16);
    write_u16(e, type);
    write_u32(e + 4, word4);
    write_u32(e + 8, word8);
    call(game::event_post, player + sp::queue, e, 0, 1);
    call(game::__n_CSPVoiceHandler, player);
}

// The message skips the queue and goes straight to the MIDI routine, so sending one does not move
// the player's time as handle() can.
void SeqPlayerFixture::midi(uint8_t status, uint8_t data1, uint8_t data2, uint32_t duration) {
    const vaddr e = reserve(16);
    write_u16(e, seq_type::midi);
    write_bytes(e + 8, {status, data1, data2});
    write_u32(e + 12, duration);
    call(game::__n_CSPHandleMIDIMsg, player, e);
}

std::vector<std::pair<int32_t, uint16_t>> SeqPlayerFixture::pending() {
    std::vector<std::pair<int32_t, uint16_t>> out;
    int32_t due = 0;
    // Each item stores its delay after the item before it, so due times are running sums: deltas
    // 10, 10, 10, 0 come out as 10, 20, 30, 30. The event the player already holds in next_event
    // is not in this list.
    for (vaddr i = read_u32(player + sp::queue + event_queue::pending); i != 0; i = read_u32(i + event_item::next)) {
        due += static_cast<int32_t>(read_u32(i + event_item::delta));
        out.emplace_back(due, read_u16(i + event_item::event));
    }
    return out;
}

std::vector<vaddr> SeqPlayerFixture::notes() {
    std::vector<vaddr> out;
    for (vaddr vs = read_u32(player + sp::voices_head); vs != 0; vs = read_u32(vs)) out.push_back(vs);
    return out;
}

} // namespace audio_test
