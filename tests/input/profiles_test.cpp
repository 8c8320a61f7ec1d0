/*
 * Checks a profile store that keeps input profiles by key and index, each with two binding slots
 * per input, a player table and default binding tables. Most tests build their own ProfileStore,
 * so indices start at 0 and nothing carries over between them. The last two go through free
 * functions that take no store, so the profiles and player assignment they touch outlive a test.
 * Order matters within a test: default tables can be replaced only until something first reads
 * them, and resets overwrite whatever was bound before.
 */
#include "hostinput/profiles.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "binding_fields.h"
#include "hostinput/players.h"

namespace profiles_test {

using namespace hostinput;

using test::axis;
using test::kEmpty;
using test::pad;

TEST(ProfileStore, RepeatedKeyReturnsTheExistingProfileUnchanged) {
    ProfileStore store;
    int first = store.add_profile("pad", "Pad", InputDevice::Controller, true);
    store.set_binding(first, A, 0, pad(3));

    // The second call differs in name, device and custom flag, and all three are ignored: the key
    // alone decides identity. The checks below would expose a partial overwrite, or a second entry
    // in the controller list.
    EXPECT_EQ(store.add_profile("pad", "Other", InputDevice::Keyboard, false), first);
    EXPECT_EQ(store.get_profile_count(), 1);
    InputProfile profile = store.get_profile(first);
    EXPECT_EQ(profile.name, "Pad");
    EXPECT_EQ(profile.device, InputDevice::Controller);
    EXPECT_TRUE(profile.custom);
    EXPECT_EQ(profile.mappings[A][0], pad(3));
    EXPECT_EQ(store.get_profile_list(InputDevice::Controller), std::vector<int>{first});
    EXPECT_EQ(store.find_profile_by_key("pad"), first);
    EXPECT_EQ(store.find_profile_by_key("missing"), -1);
}

TEST(ProfileStore, CustomProfilesAreListedByDeviceInCreationOrder) {
    ProfileStore store;
    int pad_a = store.add_profile("a", "A", InputDevice::Controller, true);
    int keys = store.add_profile("k", "K", InputDevice::Keyboard, true);
    store.add_profile("plain", "Plain", InputDevice::Controller, false);
    // This profile takes an index like the others, so pad_b becomes 4, but no device list receives
    // it, not even the one for None.
    store.add_profile("nodevice", "None", InputDevice::None, true);
    int pad_b = store.add_profile("b", "B", InputDevice::Controller, true);

    EXPECT_EQ(store.get_profile_list(InputDevice::Controller), (std::vector<int>{pad_a, pad_b}));
    EXPECT_EQ(store.get_profile_list(InputDevice::Keyboard), std::vector<int>{keys});
    EXPECT_TRUE(store.get_profile_list(InputDevice::None).empty());
    EXPECT_TRUE(store.is_profile_custom(keys));
    EXPECT_EQ(store.get_profile_device_kind(keys), InputDevice::Keyboard);
    EXPECT_EQ(store.get_profile_name(pad_b), "B");
}

TEST(ProfileStore, BindingSlotsAndInputRange) {
    ProfileStore store;
    int p = store.add_profile("p", "P", InputDevice::Controller, false);
    store.set_binding(p, B, 0, pad(1));
    store.set_binding(p, B, 1, axis(-3));
    // A slot outside 0 and 1 is dropped silently on writing and reads back as empty. An input out
    // of range throws instead, as the loop below shows, so callers can't treat the two arguments
    // alike.
    store.set_binding(p, B, 2, pad(9));
    store.set_binding(p, B, -1, pad(9));

    EXPECT_EQ(store.get_binding(p, B, 0), pad(1));
    EXPECT_EQ(store.get_binding(p, B, 1), axis(-3));
    EXPECT_EQ(store.get_binding(p, B, 2), kEmpty);
    EXPECT_EQ(store.get_binding(p, A, 0), kEmpty);
    for (int input : {-1, 24, 100}) {
        EXPECT_THROW(store.get_binding(p, GameInput(input), 0), std::out_of_range) << input;
        EXPECT_THROW(store.set_binding(p, GameInput(input), 0, pad(1)), std::out_of_range) << input;
    }

    store.clear_input_bindings(p, B);
    EXPECT_EQ(store.get_binding(p, B, 0), kEmpty);
    EXPECT_EQ(store.get_binding(p, B, 1), kEmpty);
}

TEST(ProfileStore, PlayerProfileTable) {
    ProfileStore store;
    // An entry never set reads 0, not -1, so it looks the same as one that was set to profile 0.
    EXPECT_EQ(store.get_player_profile_index(5, InputDevice::Controller), 0);
    EXPECT_EQ(store.get_player_profile_index(127, InputDevice::Keyboard), 0);

    // The store holds no profiles here, yet 7 and 9 are kept: the table does not check that an
    // index refers to an existing profile.
    store.set_player_profile_index(5, 7, InputDevice::Controller);
    store.set_player_profile_index(5, 9, InputDevice::Keyboard);
    // There is no entry for None. This write is lost, the matching read gives -1, and the 7 and 9
    // stored for the same player stay as they were.
    store.set_player_profile_index(5, 11, InputDevice::None);
    EXPECT_EQ(store.get_player_profile_index(5, InputDevice::Controller), 7);
    EXPECT_EQ(store.get_player_profile_index(5, InputDevice::Keyboard), 9);
    EXPECT_EQ(store.get_player_profile_index(5, InputDevice::None), -1);
    EXPECT_EQ(store.get_player_profile_index(4, InputDevice::Controller), 0);
}

TEST(ProfileStore, SinglePlayerProfilesOnAnEmptyStore) {
    ProfileStore store;
    EXPECT_EQ(store.get_sp_keyboard_profile_index(), -1);
    EXPECT_EQ(store.get_sp_controller_profile_index(), -1);

    // The keyboard profile is added first, which gives 0 and 1 on an empty store. Player 0 is
    // pointed at both. Player 1 is left alone and reads the unset value 0, even though controller
    // index 1 now exists.
    store.create_sp_profiles();
    EXPECT_EQ(store.get_sp_keyboard_profile_index(), 0);
    EXPECT_EQ(store.get_sp_controller_profile_index(), 1);
    EXPECT_EQ(store.get_profile(0).key, "keyboard_sp");
    EXPECT_EQ(store.get_profile_name(0), "Keyboard (SP)");
    EXPECT_EQ(store.get_profile(1).key, "controller_sp");
    EXPECT_EQ(store.get_profile_name(1), "Controller (SP)");
    EXPECT_FALSE(store.is_profile_custom(0));
    EXPECT_EQ(store.get_player_profile_index(0, InputDevice::Keyboard), 0);
    EXPECT_EQ(store.get_player_profile_index(0, InputDevice::Controller), 1);
    EXPECT_EQ(store.get_player_profile_index(1, InputDevice::Controller), 0);

    // Again: the same two profiles, bindings kept.
    store.set_binding(0, A, 0, make_keyboard_binding(5));
    store.create_sp_profiles();
    EXPECT_EQ(store.get_profile_count(), 2);
    EXPECT_EQ(store.get_binding(0, A, 0), make_keyboard_binding(5));
}

TEST(ProfileStore, ResetsTakeTheDefaultTables) {
    ProfileStore store;
    int p = store.add_profile("p", "P", InputDevice::Controller, false);
    // Fills the second slot on purpose. The controller default for A has a single binding, so the
    // reset must empty slot 1 as well as write slot 0; C_UP has two defaults and fills both.
    store.set_binding(p, A, 1, pad(7));
    store.reset_input_to_default(p, InputDevice::Controller, C_UP);
    store.reset_input_to_default(p, InputDevice::Controller, A);
    EXPECT_EQ(store.get_binding(p, C_UP, 0), axis(-4));
    EXPECT_EQ(store.get_binding(p, C_UP, 1), pad(8));
    EXPECT_EQ(store.get_binding(p, A, 0), pad(0));
    EXPECT_EQ(store.get_binding(p, A, 1), kEmpty);

    // None has no default table, so resetting with it amounts to clearing the input.
    store.reset_input_to_default(p, InputDevice::None, A);
    EXPECT_EQ(store.get_binding(p, A, 0), kEmpty);

    int k = store.add_profile("k", "K", InputDevice::Keyboard, false);
    store.set_binding(k, A, 1, pad(7));
    store.reset_profile_to_defaults(k, InputDevice::Keyboard, 0);
    EXPECT_EQ(store.get_binding(k, A, 0), make_keyboard_binding(44));
    EXPECT_EQ(store.get_binding(k, A, 1), kEmpty);
    EXPECT_EQ(store.get_binding(k, START, 0), make_keyboard_binding(40));
    EXPECT_EQ(store.get_binding(k, TAB_RIGHT_MENU, 0), make_keyboard_binding(108));

    store.apply_default_mappings(p, InputDevice::Controller);
    EXPECT_EQ(store.get_binding(p, R, 0), axis(6));
    EXPECT_EQ(store.get_binding(p, APPLY_MENU, 1), pad(6));
}

// Players count from 0, and a player is committed when their number is below the count passed as
// the last argument. For player 1, a count of 1 gives the ordinary keyboard defaults, while a
// count of 2 empties the profile.
TEST(ProfileStore, OwnKeyboardProfileOfACommittedPlayerResetsToEmpty) {
    ProfileStore store;
    int own = store.add_profile(get_player_keyboard_profile_key(1), "Own", InputDevice::Keyboard, false);
    store.set_binding(own, A, 0, make_keyboard_binding(4));

    // Player 1 is not committed while only one player is.
    store.reset_profile_to_defaults(own, InputDevice::Keyboard, 1);
    EXPECT_EQ(store.get_binding(own, A, 0), make_keyboard_binding(44));

    store.reset_profile_to_defaults(own, InputDevice::Keyboard, 2);
    InputProfile profile = store.get_profile(own);
    for (const auto& slots : profile.mappings) {
        EXPECT_EQ(slots[0], kEmpty);
        EXPECT_EQ(slots[1], kEmpty);
    }
}

// Expects a store whose defaults have already been read. Both the exception type and its exact
// text are checked, so rewording the message breaks the tests that call this.
void expect_defaults_locked(ProfileStore& store, InputDevice device) {
    try {
        store.set_default_mapping(device, B, {pad(1)});
        ADD_FAILURE() << "a default table changed after use";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot set default mapping after it has been used.");
    }
}

TEST(ProfileStore, DefaultTablesCanChangeOnlyBeforeFirstUse) {
    ProfileStore store;
    // Two bindings are given so that the reset below has to copy both, in order, into slots 0 and
    // 1.
    store.set_default_mapping(InputDevice::Keyboard, A, {make_keyboard_binding(5), make_keyboard_binding(6)});
    int k = store.add_profile("k", "K", InputDevice::Keyboard, false);
    store.reset_input_to_default(k, InputDevice::Keyboard, A);
    EXPECT_EQ(store.get_binding(k, A, 0), make_keyboard_binding(5));
    EXPECT_EQ(store.get_binding(k, A, 1), make_keyboard_binding(6));

    expect_defaults_locked(store, InputDevice::Keyboard);
    // Only the keyboard table has been read so far, yet the controller table is locked too: the
    // lock covers the whole store, not one device.
    expect_defaults_locked(store, InputDevice::Controller);
    // B still has its built-in binding, which shows that replacing A left other inputs alone and
    // that the refused call wrote nothing before it threw.
    EXPECT_EQ(store.get_default_mapping(InputDevice::Keyboard, B), std::vector<InputField>{make_keyboard_binding(225)});

    // A read of no table at all counts as use too.
    ProfileStore fresh;
    EXPECT_TRUE(fresh.get_default_mapping(InputDevice::None, A).empty());
    expect_defaults_locked(fresh, InputDevice::Controller);
}

TEST(ProfileStore, MenuOnlyAndOptionalInputs) {
    for (int input = 0; input < kGameInputCount; ++input) {
        // The two properties overlap without matching. Input 17 is optional and not menu-only, 18
        // and 19 are menu-only and required, and 20 is both menu-only and optional. Reordering the
        // inputs would shift these boundaries.
        EXPECT_EQ(is_menu_only_input(GameInput(input)), input >= 18) << input;
        EXPECT_EQ(is_optional_input(GameInput(input)), input != 18 && input != 19) << input;
    }
}

TEST(PlayerKeyboardProfiles, CreatedOnceWithThePlayersKeyAndName) {
    EXPECT_EQ(get_player_keyboard_profile_key(0), "keyboard_mp_player_0");
    int p = get_or_create_player_keyboard_profile(2);
    EXPECT_EQ(get_profile(p).key, "keyboard_mp_player_2");
    // The key uses the player number counted from 0, the displayed name counts from 1, so player 2
    // appears as "Player 3".
    EXPECT_EQ(get_profile_name(p), "Keyboard (Player 3)");
    EXPECT_EQ(get_profile_device_kind(p), InputDevice::Keyboard);
    EXPECT_FALSE(is_profile_custom(p));
    // A new player profile starts unbound; the keyboard defaults are not applied to it.
    for (const auto& slots : get_profile(p).mappings) EXPECT_EQ(slots[0], kEmpty);
    EXPECT_EQ(get_or_create_player_keyboard_profile(2), p);
    EXPECT_EQ(find_player_keyboard_profile(2), p);
}

TEST(PlayerKeyboardProfiles, ResetCountsTheCommittedPlayers) {
    int own = get_or_create_player_keyboard_profile(0);
    // Binds something first, so that an empty slot at the end proves the reset ran.
    set_binding(own, Z, 0, make_keyboard_binding(4));
    // This form of the reset takes no player count and reads it from the assignment state. One
    // committed keyboard makes the count 1, which covers player 0.
    edit_player_assignment([](PlayerAssignmentState& s) { s.committed.add_keyboard(); });
    reset_profile_to_defaults(own, InputDevice::Keyboard);
    // The assignment is shared, so it is cleared here to keep the committed player from reaching
    // later tests. The reset has already run, so the check below is unaffected.
    edit_player_assignment([](PlayerAssignmentState& s) { s.committed.clear(); });
    EXPECT_EQ(get_binding(own, Z, 0), kEmpty);
}

} // namespace profiles_test
