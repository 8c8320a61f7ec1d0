#pragma once
// The voice stream player and its speech decoder: the player record, the one
// decoder state record, the output block the audio task synthesises, and the
// tables the decoder reads.
#include "game/record_view.h"

namespace game {

// VoiceStreamPlayer, 160 bytes, one instance (voice_stream).
#define GAME_VOICE_STREAM_FIELDS(X)                                                                 \
    X(rom_base, 0x00, uint32_t, 1)                                                                  \
    X(decoder, 0x04, uint32_t, 1)                                                                   \
    X(em_state, 0x08, uint32_t, 1)       /* 80-byte envelope-mixer state of the audio task */      \
    X(em_pan, 0x0C, int16_t, 1)                                                                     \
    X(em_volume, 0x0E, int16_t, 1)                                                                  \
    X(em_cvol_l, 0x10, int16_t, 1)                                                                  \
    X(em_cvol_r, 0x12, int16_t, 1)                                                                  \
    X(em_dry, 0x14, int16_t, 1)                                                                     \
    X(em_wet, 0x16, int16_t, 1)                                                                     \
    X(em_lrate_frac, 0x18, uint16_t, 1)                                                             \
    X(em_lrate, 0x1A, int16_t, 1)                                                                   \
    X(em_ltarget, 0x1C, int16_t, 1)                                                                 \
    X(em_rrate_frac, 0x1E, uint16_t, 1)                                                             \
    X(em_rrate, 0x20, int16_t, 1)                                                                   \
    X(em_rtarget, 0x22, int16_t, 1)                                                                 \
    X(em_first, 0x24, int16_t, 1)        /* the host sets it too: touch it atomically */           \
    X(em_delta, 0x28, int32_t, 1)                                                                   \
    X(em_seg_end, 0x2C, int32_t, 1)                                                                 \
    X(filter_freq, 0x30, int16_t, 1)                                                                \
    X(filter_amount, 0x32, int16_t, 1)                                                              \
    X(filter_coef, 0x38, int16_t, 16)                                                               \
    X(filter_reinit, 0x58, int32_t, 1)                                                              \
    X(filter_state, 0x5C, uint32_t, 1)                                                              \
    X(length, 0x60, int32_t, 1)                                                                     \
    X(position, 0x64, int32_t, 1)                                                                   \
    X(block, 0x68, uint32_t, 1)                                                                     \
    X(avail, 0x6C, int32_t, 1)                                                                      \
    X(used, 0x70, int32_t, 1)                                                                       \
    X(synth_state, 0x74, uint32_t, 1)    /* 1,088-byte synthesis state of the audio task */        \
    X(ring_offset, 0x78, uint32_t, 1)                                                               \
    X(reader, 0x7C, uint32_t, 1)         /* 0: the player is not set up */                         \
    X(text_hook, 0x80, uint32_t, 1)                                                                 \
    X(state, 0x84, int32_t, 1)                                                                      \
    X(volume_target, 0x88, int32_t, 1)                                                              \
    X(fade_len, 0x90, int32_t, 1)                                                                   \
    X(pan_now, 0x94, int16_t, 1)                                                                    \
    X(pan_target, 0x96, int16_t, 1)                                                                 \
    X(countdown, 0x98, uint8_t, 1)                                                                  \
    X(stereo, 0x99, uint8_t, 1)
namespace voice_stream_record {
GAME_VOICE_STREAM_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_VOICE_STREAM_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 160;
} // namespace voice_stream_record

// Stream states.
namespace voice_state {
inline constexpr int32_t idle = 0;
inline constexpr int32_t playing = 1;
inline constexpr int32_t paused = 2;
inline constexpr int32_t stopping = 3;   // released by the next pass
inline constexpr int32_t opening = 4;    // voice_stream_start at work, or failed
inline constexpr int32_t starting = 5;   // countdown passes, then the decoder opens
inline constexpr int32_t paused_starting = 6;
inline constexpr int32_t resuming = 7;   // countdown passes, then playing
inline constexpr uint8_t wait_passes = 5;
} // namespace voice_state

namespace speech_globals {
inline constexpr vaddr voice_stream = 0x800E0D80;
inline constexpr vaddr speech_huff_index = 0x800E0E20;    // asset (23, 4)
inline constexpr vaddr speech_huff_fast = 0x800E0E24;     // asset (23, 5)
inline constexpr vaddr speech_huff_trees = 0x800E0E28;    // asset (23, 6)
inline constexpr vaddr speech_tables_loaded = 0x800E0E2C; // byte
inline constexpr vaddr speech_pow43_block = 0x800E0E30;   // the 32 KB block
inline constexpr uint32_t pow43_block_bytes = 32768;
inline constexpr uint32_t huffman_asset_group = 23;
inline constexpr uint32_t huffman_assets[3] = {4, 5, 6};  // index, fast, trees

// Start-up tables.
inline constexpr vaddr speech_imdct_windows = 0x800E0E38;    // 4 x 36 floats by block type
inline constexpr vaddr speech_pow43_table = 0x800E1078;      // word: the x^(4/3) table
inline constexpr vaddr speech_sf_gain_table = 0x800E1080;    // 256 floats
inline constexpr vaddr speech_subblock_gain_table = 0x800E1480;  // 256 floats
inline constexpr uint32_t window_floats = 36;
inline constexpr uint32_t pow43_entries = 8192;
inline constexpr uint32_t gain_entries = 256;
inline constexpr uint32_t huff_index_words = 34;  // word 0 stays, 1..33 become addresses

// Game data the start-up tables read.
inline constexpr vaddr window_steps = 0x800B0C2C;        // F0..F4, five floats
inline constexpr vaddr cube_root_tolerance = 0x800B0C40; // T
inline constexpr vaddr sf_gain_first = 0x800B0C44;       // A
inline constexpr vaddr sf_gain_step = 0x800B0C48;        // R

inline constexpr vaddr speech_decoder_state = 0x800E1880;
inline constexpr vaddr speech_bitrate_table = 0x800B06BC;  // 15 words per id
inline constexpr vaddr speech_rate_table = 0x800B0734;     // 4 words per id

// Game data of the decoding stages.
inline constexpr vaddr speech_linbits_table = 0x800AE7B8;     // 32 words
inline constexpr vaddr speech_region_long_ends = 0x800AE840;  // s16, 22 per row id x 3 + rate
inline constexpr vaddr speech_region_short_ends = 0x800AE948; // bytes, 13 per row
inline constexpr vaddr speech_sfb_bounds = 0x800AE998;        // 74-byte records: 23 long, 14 short s16
inline constexpr vaddr speech_reorder_table = 0x800AEB7C;     // 576 s16 per list
inline constexpr vaddr speech_alias_ca = 0x800B067C;          // 8 floats
inline constexpr vaddr speech_alias_cs = 0x800B069C;          // 8 floats
inline constexpr vaddr speech_pretab = 0x800B0AB4;            // 22 words
inline constexpr vaddr speech_lsf_sfb_partitions = 0x800B0B0C; // words [6][3][4]
inline constexpr uint32_t huff_fast_bytes = 17408;             // values, then lengths from 8,704
inline constexpr uint32_t huff_fast_lengths = 8704;
} // namespace speech_globals

// SpeechDecoderState, 33,920 bytes, one instance (speech_decoder_state).
// Two-element side-information fields are indexed by granule plus channel;
// every stage uses element 0.
#define GAME_SPEECH_DECODER_FIELDS(X)                                       \
    X(read_handle, 0x0000, uint32_t, 1)                                     \
    X(read_fn, 0x0004, uint32_t, 1)                                         \
    X(stream_length, 0x0008, int32_t, 1)                                    \
    X(unread_words, 0x000C, int32_t, 3)                                     \
    X(stream_pos, 0x0018, int32_t, 1)                                       \
    X(in_buf, 0x001C, uint8_t, 8192)                                        \
    X(in_fill, 0x201C, int32_t, 1)                                          \
    X(main_bitpos, 0x2020, int32_t, 1)                                      \
    X(hdr_area, 0x2024, uint8_t, 64)                                        \
    X(hdr_bitpos, 0x2064, int32_t, 1)                                       \
    X(hdr_len, 0x2068, int32_t, 1)                                          \
    X(side_len, 0x206C, int32_t, 1)                                         \
    X(out_ring, 0x2070, uint8_t, 6 * 1160)                                  \
    X(ring_index, 0x3BA0, int32_t, 1)                                       \
    X(id, 0x3BA4, int32_t, 1)                                               \
    X(layer, 0x3BA8, int32_t, 1)                                            \
    X(protection_bit, 0x3BAC, int32_t, 1)                                   \
    X(bitrate_index, 0x3BB0, int32_t, 1)                                    \
    X(sampling_frequency, 0x3BB4, int32_t, 1)                               \
    X(padding_bit, 0x3BB8, int32_t, 1)                                      \
    X(private_bit, 0x3BBC, int32_t, 1)                                      \
    X(mode, 0x3BC0, int32_t, 1)                                             \
    X(mode_extension, 0x3BC4, int32_t, 1)                                   \
    X(text_follows, 0x3BC8, int32_t, 1)                                     \
    X(orig_copy, 0x3BCC, int32_t, 1)                                        \
    X(emphasis, 0x3BD0, int32_t, 1)                                         \
    X(first_seen, 0x3BD4, int32_t, 1)                                       \
    X(first_hdr, 0x3BD8, int32_t, 7)                                        \
    X(main_data_begin, 0x3BF4, int32_t, 1)                                  \
    X(scfsi, 0x3BF8, int32_t, 32)                                           \
    X(part2_3_length, 0x3C78, int32_t, 2)                                   \
    X(big_values, 0x3C80, int32_t, 2)                                       \
    X(global_gain, 0x3C88, int32_t, 2)                                      \
    X(scalefac_compress, 0x3C90, int32_t, 2)                                \
    X(window_switching_flag, 0x3C98, int32_t, 2)                            \
    X(block_type, 0x3CA0, int32_t, 2)                                       \
    X(mixed_block_flag, 0x3CA8, int32_t, 2)                                 \
    X(table_select, 0x3CB0, int32_t, 6)                                     \
    X(subblock_gain, 0x3CC8, int32_t, 6)                                    \
    X(region0_count, 0x3CE0, int32_t, 2)                                    \
    X(region1_count, 0x3CE8, int32_t, 2)                                    \
    X(preflag, 0x3CF0, int32_t, 2)                                          \
    X(scalefac_scale, 0x3CF8, int32_t, 2)                                   \
    X(count1table_select, 0x3D00, int32_t, 2)                               \
    X(scalefac, 0x3D08, uint8_t, 2 * 248)                                   \
    X(lsf_is_scale, 0x3EF8, int32_t, 1)                                     \
    X(lsf_is_limits, 0x3EFC, int32_t, 32)                                   \
    X(bitrate, 0x3F7C, int32_t, 1)                                          \
    X(sample_rate, 0x3F80, int32_t, 1)                                      \
    X(frame_len, 0x3F84, int32_t, 1)                                        \
    X(main_len, 0x3F88, int32_t, 1)                                         \
    X(nch, 0x3F8C, int32_t, 1)                                              \
    X(ngr, 0x3F90, int32_t, 1)                                              \
    X(q_mag, 0x3F94, uint16_t, 578)                                         \
    X(q_sign, 0x4418, uint8_t, 578)                                         \
    X(nz_count, 0x465C, int32_t, 1)                                         \
    X(zero_count, 0x4660, int32_t, 1)                                       \
    X(xr, 0x4664, float, 576)                                               \
    X(hybrid_in, 0x4F64, float, 576)                                        \
    X(overlap, 0x6A64, float, 576)                                          \
    X(seek_arg, 0x8474, int32_t, 1)                                         \
    X(decode_frame_fn, 0x8478, uint32_t, 1)                                 \
    X(side_info_fn, 0x847C, uint32_t, 1)
namespace speech_state {
GAME_SPEECH_DECODER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SPEECH_DECODER_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 33920;
inline constexpr uint32_t in_buf_bytes = 8192;
inline constexpr uint32_t ring_slots = 6;
inline constexpr uint32_t lines = 576;
} // namespace speech_state

// SpeechOutputBlock, 1,160 bytes: two scale words, then the subband sample of
// time slot t and subband s at index 32 t + s.
namespace speech_block {
inline constexpr uint32_t size = 1160;
inline constexpr uint32_t scale_word = 0;     // 0x00100000
inline constexpr uint32_t neg_scale_word = 4; // 0xFFF00000
inline constexpr uint32_t samples = 8;        // 576 signed halfwords
inline constexpr uint32_t sample_count = 576;
} // namespace speech_block

// The player (voice_stream.cpp, voice_stream_service.cpp).
GAME_ROUTINE(voice_stream_start, 0x151F2960, void(uint32_t rom_base, uint32_t length));
GAME_ROUTINE(voice_stream_stop, 0x151F2BA8, void());
GAME_ROUTINE(voice_stream_pause, 0x151F2BE8, void());
GAME_ROUTINE(voice_stream_resume, 0x151F2C4C, void());
GAME_ROUTINE(voice_stream_get_state, 0x151F2CDC, uint32_t());
GAME_ROUTINE(voice_stream_set_volume, 0x151F2D6C, void(int32_t volume, int32_t fade));
GAME_ROUTINE(voice_stream_set_pan, 0x151F2DFC, void(int32_t pan, uint32_t at_once));
GAME_ROUTINE(voice_stream_set_filter, 0x151F2E4C, void(uint16_t amount, uint16_t frequency));
GAME_ROUTINE(voice_stream_set_reader, 0x151F3C34, void(uint32_t reader));
GAME_ROUTINE(speech_decoder_set_print_hook, 0x151F3C1C, void(uint32_t hook));
GAME_ROUTINE(voice_stream_read, 0x151F3C4C, uint32_t(uint32_t not_read_a, Out destination, uint32_t count, int32_t offset));
GAME_ROUTINE(voice_stream_prefetch, 0x151F3D78, void());
// commands: the word pointing at the next free audio command. v0 = 1 when
// the pass wrote the main outputs.
GAME_ROUTINE(voice_stream_service, 0x151F2E88, uint32_t(uint32_t samples, OutTo<vaddr> commands));
GAME_ROUTINE(voice_stream_update_envelope, 0x151F39E4, void(Out stream));

// The frame layer (speech_frames.cpp): open gives the decoder or 0;
// next_frame non-zero with a block; header_search (offset -1 continues) 1
// when a frame's header and side information are read; side_info_read 1
// when read.
GAME_ROUTINE(speech_decoder_open, 0x151F85C4, PtrOrNull(uint32_t handle, uint32_t reader, uint32_t length));
GAME_ROUTINE(speech_decoder_next_frame, 0x151F86B0, uint32_t(Out decoder, OutTo<uint32_t> block_word, OutTo<uint32_t> channels_word));
GAME_ROUTINE(speech_header_search, 0x151F8088, uint32_t(Out decoder, int32_t offset));
GAME_ROUTINE(speech_side_info_read, 0x151F6FD0, uint32_t(Out decoder));
// n 1..25: the next n bits, most significant first.
GAME_ROUTINE(bits_get, 0x151F8960, uint32_t(Ptr buffer, Out position, uint32_t n));

// The bits at *position of buffer, as bits_get reads them (n above 25 reads 25).
uint32_t speech_bits(uint8_t* rdram, vaddr buffer, vaddr position_word, uint32_t n);

// The decoding stages, each on granule 0, channel 0: the front end
// (speech_huffman.cpp, speech_scalefactors.cpp), requantisation
// (speech_requantise.cpp), reorder and alias reduction and the subband
// transforms (speech_hybrid.cpp), and the frame driver (speech_decode.cpp).
GAME_ROUTINE(speech_huffman_decode, 0x151F63C4, uint32_t(Out decoder, uint32_t granule, uint32_t channel));
// The big-value pairs of table t from line first up to end (exclusive), and
// the count1 quadruples of table 32 or 33 while the bit position is below
// end_bit (and the line below 576): the line reached. The position word and
// the two words holding the next magnitude's and sign's addresses move on.
GAME_ROUTINE(huff_decode_pairs, 0x151F8994,
             uint32_t(Ptr in_buf, OutTo<int32_t> position, uint32_t table, uint32_t first, uint32_t linbits,
                      uint32_t end, OutTo<vaddr> magnitudes, OutTo<vaddr> signs));
GAME_ROUTINE(huff_decode_quads, 0x151F8B4C,
             uint32_t(Ptr in_buf, OutTo<int32_t> position, uint32_t table, uint32_t first, int32_t end_bit,
                      OutTo<vaddr> magnitudes, OutTo<vaddr> signs));
GAME_ROUTINE(speech_scalefactors_lsf, 0x151F578C, uint32_t(Out decoder, uint32_t granule, uint32_t channel));
GAME_ROUTINE(speech_requantise, 0x151F42E8, uint32_t(Out decoder, uint32_t granule, uint32_t channel));
GAME_ROUTINE(speech_reorder, 0x151F6970, uint32_t(Out decoder, uint32_t granule));
GAME_ROUTINE(speech_alias_reduce, 0x151F6B28, uint32_t(Out decoder, uint32_t granule, uint32_t channel));
// 18 floats each (the window 36).
GAME_ROUTINE(speech_imdct_long, 0x151F8CF0, void(Out in, uint32_t subband, Out out, Out overlap, Ptr window));
GAME_ROUTINE(speech_imdct_short, 0x151F9BF0, void(Out in, uint32_t subband, Out out, Out overlap));
// decode_frame: 1 with a block in out_ring slot ring_index; read_main_data:
// the offset in in_buf of the frame's main data.
GAME_ROUTINE(speech_decode_frame, 0x151F78B4, uint32_t(Out decoder));
GAME_ROUTINE(speech_read_main_data, 0x151F7F60, uint32_t(Out decoder));

// The decoder's start-up tables (speech_tables.cpp): 1, or 0 without the
// 32 KB block.
GAME_ROUTINE(speech_decoder_build_tables, 0x151F3DE0, uint32_t());

} // namespace game
