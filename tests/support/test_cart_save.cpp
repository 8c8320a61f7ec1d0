// Saves on the test cartridge: the menu room's own set-up asks the save
// service for the front-end set-up record (the read every start of the
// game's front end makes), and room 1's asks for that record to be written,
// so entering play writes the game's record to the EEPROM through the save
// service, the paced block writer and the console library's EEPROM calls,
// and the next start of the program reads it back.
#include "game/behaviours/common/room_start.h"
#include "game/framework/save_records.h"
#include "game/kit.h"
#include "support/test_cartridge.h"

namespace test {

namespace tc = test_cart;

Bytes save_room_header(uint32_t room, Bytes header) {
    namespace rs = game::room_start_data;
    if (room == tc::menu_room) header.at(rs::setup_index_offset) = tc::options_read_setup;
    if (room == tc::play_room) header.at(rs::setup_index_offset) = tc::options_write_setup;
    return header;
}

void plant_save_data(uint8_t* rdram) {
    namespace rs = game::room_start_data;
    game::write_u32(rdram, rs::room_setup_routines + 4 * tc::options_read_setup, game::fn::frontend_options_load_request.address);
    game::write_u32(rdram, rs::room_setup_routines + 4 * tc::options_write_setup, game::fn::frontend_setup_save_request.address);
}

} // namespace test
