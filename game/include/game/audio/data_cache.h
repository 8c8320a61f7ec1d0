#pragma once
// The audio data cache. The bank's instrument and sound records stay in the
// cartridge: a slot that would point at one holds a load token instead (an
// odd word: bits 8-31 the ROM address / 8, the low byte the size). Asked for
// a slot's record, the cache starts a PI transfer into a game-heap buffer,
// puts the address of one of its 50 cache records in the slot and answers 0
// until a later frame's service has seen the transfer arrive. References
// keep a record; at none it goes idle, the slot gets its token back and the
// buffer is freed by the next service.
#include "game/kit.h"

namespace game {

// The console address of audio_data_get; the first call sets the cache up.
GAME_ROUTINE(audio_data_cache_new, 0x10009FFC, Ptr());
// Kind 0 a plain record, 1 a table. The record's buffer, or 0 while it is on its way (the first request
// starts the transfer).
GAME_ROUTINE(audio_data_get, 0x10009CBC, PtrOrNull(Out slot, uint8_t kind));
// One reference less; a token is ignored.
GAME_ROUTINE(audio_data_release, 0x10009B2C, void(Out word));
// 1 for a record: taken (state 2) or one reference more.
GAME_ROUTINE(audio_data_retain, 0x10009B90, uint32_t(Out word));
// One reference less; at none the record goes idle and the slot gets its token back.
GAME_ROUTINE(audio_data_release_free, 0x10009B4C, void(Out word));
// (record): it goes idle and its slot gets the token back. A token instead
// of a record stops the game. No document gives its console address.
RECOMP_FUNC void sample_cache_retire(uint8_t* rdram, recomp_context* ctx);
// Once per audio frame: arrivals, idle records freed, a requested flush.
GAME_ROUTINE(audio_data_service, 0x1000A03C, void());
// Every unreferenced plain record goes idle.
GAME_ROUTINE(audio_data_flush_unused, 0x1000A348, void());

namespace audio {
// The size a token asks for.
uint32_t token_size(uint32_t token, uint8_t kind);
inline uint32_t token_rom_address(uint32_t token) { return (token >> 5) & ~7u; }
inline bool is_token(uint32_t word) { return (word & 1) != 0; }
} // namespace audio

} // namespace game
