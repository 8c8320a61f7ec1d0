// The profile file on stores and remembered lists of the tests' own, in
// temporary folders, and controller identities of virtual controllers.
#include "hostinput/profile_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostinput/profiles.h"
#include "hostinput/ui_queries.h"
#include "recomp/config.h"
#include "binding_fields.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"
#include "virtual_pad.h"

namespace profile_file_test {

using namespace hostinput;
using nlohmann::json;

using test::kEmpty;
using test::pad;
// The keyboard counterpart of pad(). In the file a key is written as input_type 1 and a controller
// button as input_type 3.
constexpr InputField key(int32_t id) { return {InputType::Keyboard, id}; }

DeviceIdentity identity(int32_t vendor, int32_t product, int32_t version, int32_t crc16, std::string serial = {}) {
    DeviceIdentity id{0, std::move(serial), vendor, product, version, crc16};
    // Hashed last, once the numbers are in place. The serial is stored but does not count in the
    // hash.
    id.hash = device_identity_hash(id);
    return id;
}

class ProfileFile : public ::testing::Test {
protected:
    test::TempFolder folder;
    // Built from the folder, so it must stay declared after it: members are initialized in the
    // order of their declaration.
    std::filesystem::path path = folder / "controls.json";
    ProfileStore store;
    RememberedDevices devices;

    // The result is true when a usable document was found, at the path or in its backup, even if
    // some elements in it were skipped. It is false when there is none or when one of its arrays
    // is missing; the store has its single-player profiles then too.
    bool load() { return load_input_profiles(store, devices, path); }
    // Replaces the file at the path and nothing else, so a backup from an earlier save stays where
    // it is.
    void write(const json& document) { test::write_text(path, document.dump()); }
    // The mappings a fresh profile of the device gets.
    static InputMapping defaults(InputDevice device) {
        // A store of its own keeps the extra profile out of the store under test.
        ProfileStore fresh;
        int p = fresh.add_profile("d", "D", device, false);
        fresh.apply_default_mappings(p, device);
        return fresh.get_profile(p).mappings;
    }
};

// A fresh install's defaults are no change: the file is made at the first.
TEST_F(ProfileFile, AFreshInstallGetsDefaultsAndTheFirstChangeWritesThem) {
    EXPECT_FALSE(load());
    ASSERT_EQ(store.get_profile_count(), 2);
    EXPECT_EQ(store.get_profile(0).key, "keyboard_sp");
    EXPECT_EQ(store.get_profile(1).key, "controller_sp");
    EXPECT_EQ(store.get_profile(0).mappings, defaults(InputDevice::Keyboard));
    EXPECT_EQ(store.get_profile(1).mappings, defaults(InputDevice::Controller));

    // A save with nothing to write still counts as a success, so its result alone does not tell
    // whether a file was made.
    ASSERT_TRUE(save_input_profiles(store, devices, path));
    EXPECT_FALSE(std::filesystem::exists(path)) << "a visit with no change made the file";
    store.set_binding(store.get_sp_keyboard_profile_index(), B, 1, key(97));
    ASSERT_TRUE(save_input_profiles(store, devices, path));
    EXPECT_FALSE(std::filesystem::exists(folder / "controls.json.bak")) << "no backup of defaults never had";
    json saved = json::parse(test::read_text(path));
    EXPECT_EQ(saved["version"], 3);
    ASSERT_EQ(saved["profiles"].size(), 2u);
    EXPECT_EQ(saved["profiles"][1]["key"], "controller_sp");
    // Space is scancode 44 and the default for A. The empty second slot is written out as type 0
    // with id 0, so the array has an element for both slots.
    EXPECT_EQ(saved["profiles"][0]["mappings"]["A"],
              json::parse(R"([{"input_id": 44, "input_type": 1}, {"input_id": 0, "input_type": 0}])"));
    EXPECT_EQ(saved["controllers"], json::array());
    // The file is written under this name first, and nothing may be left there after a successful
    // save.
    EXPECT_FALSE(std::filesystem::exists(folder / "controls.json.temp"));
}

TEST_F(ProfileFile, SavingKeepsThePreviousFileAsBackupAndAnInvalidFileLoadsIt) {
    store.create_sp_profiles();
    int custom = store.add_profile("mine", "Mine", InputDevice::Controller, true);
    store.set_binding(custom, A, 0, pad(7));
    ASSERT_TRUE(save_input_profiles(store, devices, path));
    // The backup is the version before the last change.
    store.set_binding(custom, A, 0, pad(8));
    ASSERT_TRUE(save_input_profiles(store, devices, path));
    // Cut off inside the profiles array, so it does not parse. The backup from the second save
    // holds pad(7), the last file held pad(8).
    test::write_text(path, "{\"version\": 3, \"profiles\": [");

    // A new store, because the old one still has the binding in memory and would hide a load that
    // did nothing.
    ProfileStore reloaded;
    EXPECT_TRUE(load_input_profiles(reloaded, devices, path));
    int index = reloaded.find_profile_by_key("mine");
    ASSERT_GE(index, 0);
    EXPECT_EQ(reloaded.get_binding(index, A, 0), pad(7));
}

// A controls file that cannot be used is told; play goes on with the
// controls of its backup, else the defaults. One that cannot be read stays
// as it stands, and no save of that run writes over it or its backup (each
// refused save is told); a damaged one is kept beside, and a save after it
// leaves the backup with the player's bindings as it was.
TEST_F(ProfileFile, AFileThatCannotBeUsedIsToldAndNoSaveLosesIt) {
    load();  // nothing there: the default controls
    const int mine = store.add_profile("mine", "Mine", InputDevice::Controller, true);
    store.set_binding(mine, A, 0, pad(7));
    // The text a save would produce for this store. It serves as the player's file, as the backup
    // and, cut short, as the damaged file.
    const std::string players = input_profiles_to_json(store, devices).dump(4);
    const std::filesystem::path backup = folder / "controls.json.bak";
    const std::filesystem::path damaged = folder / "controls.json.damaged";
    // Half of the text lacks at least the closing brace of the document, so it can never be valid
    // JSON.
    const std::string truncated = players.substr(0, players.size() / 2);
    std::vector<std::string> told;
    // The reporter collects into a local by reference, which is why it is taken off again at the
    // end of the test.
    recomp::config::set_file_problem_reporter([&told](const std::string& text) { told.push_back(text); });
    // What stands at the path: a fault, the player's file whose first read
    // fails (`passing`), or a damaged file.
    struct Case {
        std::optional<test::FileFault> fault;
        bool passing;
        bool with_backup;
    };
    std::vector<Case> cases;
    // Every kind of fault is tried once. The pipe is the one that also gets a backup, which covers
    // an unreadable file with a backup beside it.
    for (test::FileFault fault : test::all_file_faults) cases.push_back({fault, false, fault == test::FileFault::pipe});
    cases.push_back({std::nullopt, true, false});
    cases.push_back({std::nullopt, false, true});
    cases.push_back({std::nullopt, false, false});
    for (const Case& c : cases) {
        // Splits the cases in two: a file whose content was never seen must not be touched, while
        // one that was read and found damaged may be replaced once a copy is kept.
        const bool unread = c.fault || c.passing;
        SCOPED_TRACE(std::string(c.fault     ? test::file_fault_name(*c.fault)
                                 : c.passing ? "a read error that passes"
                                             : "damaged") +
                     (c.with_backup ? ", with its backup" : ""));
        // remove_all rather than remove, since it takes a directory with its content and does not
        // mind a path where nothing stands.
        for (const auto& file : {path, backup, damaged}) std::filesystem::remove_all(file);
        if (c.with_backup) test::write_text(backup, players);
        if (c.fault) {
            ASSERT_TRUE(test::plant_file_fault(path, *c.fault, players));
        } else {
            test::write_text(path, c.passing ? players : truncated);
        }
        // Taken before the load, so that a change made by the load or by the save shows in the
        // comparisons below.
        const std::string file_before = test::what_stands(path), backup_before = test::what_stands(backup);
        const std::string clause = c.fault     ? test::file_fault_clause(*c.fault)
                                   : c.passing ? "Operation not permitted"
                                               : "it is not valid JSON";
        // An optional, so that the read error can start after the file is written and end before
        // the file is looked at again.
        std::optional<test::PassingReadError> passing;
        if (c.passing) {
            passing.emplace(path);
            std::string why;
            // Without the capability to watch files, the case is left out.
            if (!passing->ready(why)) continue;
        }
        ProfileStore loaded;
        told.clear();
        {
            // Lasts for this block only: the load and the save run under it, the checks after the
            // block do not.
            test::WithoutFilePermissionOverride unprivileged;
            // Without a backup the load reports false even though the store ends up with usable
            // default controls.
            EXPECT_EQ(load_input_profiles(loaded, devices, path), c.with_backup);
            const int index = loaded.find_profile_by_key("mine");
            EXPECT_EQ(index >= 0 && loaded.get_binding(index, A, 0) == pad(7), c.with_backup);
            // Holds in both branches, because the backup was written from a store whose keyboard
            // profile was never changed from the defaults.
            EXPECT_EQ(loaded.get_profile(0).mappings, defaults(InputDevice::Keyboard));
            // A rebinding, saved as the controls tab closes.
            loaded.set_binding(0, B, 0, key(30));
            // A refused save returns false and leaves the rebinding in memory only.
            EXPECT_EQ(save_input_profiles(loaded, devices, path), !unread);
        }
        // The path can be read again from here on, which the comparison of what stands there
        // needs.
        passing.reset();
        const std::string used = c.with_backup ? "its backup controls.json.bak was used instead" : "the defaults were used instead";
        if (unread) {
            // Two messages in this order: the first from the load, the second from the save it
            // caused to be refused. The whole list is compared, so a message told twice fails as
            // well.
            EXPECT_EQ(told, (std::vector<std::string>{
                                "controls.json could not be read (" + clause + "): " + used + ".",
                                "A change could not be saved: " + path.string() + " could not be read (" + clause +
                                    ") and is kept as it is. It holds until the program ends."}));
            EXPECT_EQ(test::what_stands(path), file_before);
            // No copy is made of a file that could not be read.
            EXPECT_EQ(test::what_stands(damaged), "nothing");
        } else {
            // One message only, since the save after it succeeds and has nothing to tell.
            EXPECT_EQ(told, (std::vector<std::string>{"controls.json could not be read (" + clause + "): " + used +
                                                      ". The damaged file is kept as " + damaged.string() + "."}));
            EXPECT_EQ(test::what_stands(damaged), "a file: " + truncated);
            // The path now holds what the store holds, including the rebinding made after the
            // load.
            EXPECT_EQ(json::parse(test::read_text(path)), input_profiles_to_json(loaded, devices));
        }
        // A normal save moves the previous file to the backup. Here the previous file was the
        // damaged one, so the backup has to stay as it was, or stay absent.
        EXPECT_EQ(test::what_stands(backup), backup_before);
        EXPECT_FALSE(std::filesystem::exists(folder / "controls.json.temp"));
    }
    recomp::config::set_file_problem_reporter(nullptr);
}

TEST_F(ProfileFile, TheOlderLayoutFillsTheSinglePlayerProfiles) {
    // The older layout has no version and no list of profiles, just one object of mappings for
    // each kind of device at the top.
    write(json::parse(R"({"keyboard": {"A": [{"input_type": 1, "input_id": 99}]}})"));
    EXPECT_TRUE(load());
    const int keyboard = store.get_sp_keyboard_profile_index();
    EXPECT_EQ(store.get_binding(keyboard, A, 0), key(99));
    EXPECT_EQ(store.get_binding(keyboard, START, 0), key(40)) << "inputs the file lacks take their defaults";
    EXPECT_EQ(store.get_profile(store.get_sp_controller_profile_index()).mappings, defaults(InputDevice::Controller));
    // This document names no controllers, so none is remembered.
    EXPECT_EQ(devices.count(), 0);

    // Only the controller's section: the keyboard takes its defaults.
    write(json::parse(R"({"controller": {"B": [{"input_type": 3, "input_id": 7}]}})"));
    // A second store, since the first one already has single-player profiles filled from the
    // earlier file.
    ProfileStore other;
    EXPECT_TRUE(load_input_profiles(other, devices, path));
    EXPECT_EQ(other.get_binding(other.get_sp_controller_profile_index(), B, 0), pad(7));
    EXPECT_EQ(other.get_profile(other.get_sp_keyboard_profile_index()).mappings, defaults(InputDevice::Keyboard));
}

// A save that would write what the file read whole gave changes nothing:
// a file in the older layout and its backup stay byte for byte when the
// controls are left unchanged; a change is written once, the player's file
// its backup. Without a file (a first start) the defaults write nothing;
// with only its backup there, the save puts the file back.
TEST_F(ProfileFile, ASaveWithNoChangeLeavesAFileReadWholeAsItIs) {
    // Compact text in the older layout. A save would write it with another layout and version, so
    // any rewrite shows in the bytes.
    const std::string players = R"({"keyboard": {"A": [{"input_type": 1, "input_id": 99}]}})";
    test::write_text(path, players);
    // Not JSON on purpose: it shows that the load does not depend on the backup while the file
    // itself is good, and that the unchanged save leaves the backup alone.
    test::write_text(folder / "controls.json.bak", "the older backup");
    EXPECT_TRUE(load());
    ASSERT_TRUE(save_input_profiles(store, devices, path));
    EXPECT_EQ(test::read_text(path), players);
    EXPECT_EQ(test::read_text(folder / "controls.json.bak"), "the older backup");

    store.set_binding(store.get_sp_keyboard_profile_index(), A, 0, key(98));
    ASSERT_TRUE(save_input_profiles(store, devices, path));
    EXPECT_EQ(json::parse(test::read_text(path))["version"], 3);
    // The backup is the player's file byte for byte, still in the older layout, and not a
    // converted copy.
    EXPECT_EQ(test::read_text(folder / "controls.json.bak"), players);

    // With only the backup left, nothing in the controls has changed, yet the save must write
    // because the file itself is missing.
    std::filesystem::remove(path);
    ProfileStore from_backup;
    EXPECT_TRUE(load_input_profiles(from_backup, devices, path));
    ASSERT_TRUE(save_input_profiles(from_backup, devices, path));
    EXPECT_TRUE(std::filesystem::exists(path));

    // With neither file the defaults are loaded, and saving them unchanged makes no file.
    std::filesystem::remove(path);
    std::filesystem::remove(folder / "controls.json.bak");
    ProfileStore fresh;
    EXPECT_FALSE(load_input_profiles(fresh, devices, path));
    ASSERT_TRUE(save_input_profiles(fresh, devices, path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// What a newer version's file holds that this one does not read (members of
// the document, of a profile, of its mappings) is written back by a save
// that changes a control.
TEST_F(ProfileFile, MembersOfANewerVersionAreWrittenBackByASave) {
    // Version 4 is above the one this code writes, yet the load takes what it knows from it and
    // remembers the rest.
    write(json::parse(R"({"version": 4, "theme": {"dark": true}, "controllers": [], "profiles": [
        {"key": "keyboard_sp", "name": "Keys", "device": "Keyboard", "color": 7,
         "mappings": {"A": [{"input_type": 1, "input_id": 99}], "PHOTO": [{"input_type": 1, "input_id": 42}]}}]})"));
    EXPECT_TRUE(load());
    store.set_binding(store.get_sp_keyboard_profile_index(), A, 0, key(98));
    ASSERT_TRUE(save_input_profiles(store, devices, path));

    const json written = json::parse(test::read_text(path));
    // The save writes its own version number, not the one it read, although unknown members are
    // carried over.
    EXPECT_EQ(written["version"], 3);
    // value() gives null for a missing member, so a lost one fails the comparison instead of
    // throwing.
    EXPECT_EQ(written.value("theme", json()), json::parse(R"({"dark": true})"));
    // The file held just the keyboard's profile; the controller's was created by the load and is
    // written after it.
    ASSERT_EQ(written["profiles"].size(), 2u) << "the single-player profiles";
    const json& keys = written["profiles"][0];
    EXPECT_EQ(keys["key"], "keyboard_sp");
    EXPECT_EQ(keys.value("color", json()), 7);
    EXPECT_EQ(keys["mappings"].value("PHOTO", json()), json::parse(R"([{"input_type": 1, "input_id": 42}])"));
    EXPECT_EQ(keys["mappings"]["A"][0]["input_id"], 98);
    EXPECT_FALSE(written["profiles"][1].contains("color")) << "a profile the file did not hold";
}

// What a file holds in a form this version cannot read (a profile or a
// remembered controller it skips, a profile's mappings that are no object,
// a game input's bindings not all read, a single-player profile whose
// defaults stood in for it) stays in the file as it stands
// while the player leaves that part alone; a change of that part writes the
// store's own.
TEST_F(ProfileFile, PartsThisVersionCannotReadAreKeptUntilThePlayerChangesThem) {
    // Each odd part fails in its own way. B has a type that is a string, Z has three bindings for
    // two slots, the wheel's custom flag is a string, the pad's mappings are a string, and the
    // one-player controller profile has a number for its custom flag. The A binding is the one the
    // test changes first.
    const json players = json::parse(R"({"version": 3,
        "profiles": [
            {"key": "keyboard_sp", "name": "Keys", "device": "Keyboard", "mappings": {
                "A": [{"input_type": 1, "input_id": 99}],
                "B": [{"input_type": "axis", "input_id": 4}],
                "Z": [{"input_type": 1, "input_id": 7}, {"input_type": 1, "input_id": 8}, {"input_type": 1, "input_id": 9}]}},
            {"key": "wheel", "name": "Wheel", "device": "Controller", "custom": "sometimes", "mappings": {}},
            {"key": "pad", "name": "Pad", "device": "Controller", "mappings": "by layout"},
            {"key": "controller_sp", "name": "Pad, one player", "device": "Controller", "custom": 2, "mappings": {}}],
        "controllers": [
            {"guid": {"serial": "w", "vendor": 1, "product": 2, "version": 3, "crc16": 4}, "profile": "wheel"},
            {"guid": {"serial": "p", "vendor": 5, "product": 6, "version": 7, "crc16": 8}, "profile": "pad"}]})");
    write(players);
    EXPECT_TRUE(load());
    const int keys = store.get_sp_keyboard_profile_index();
    // Changing A rewrites the keyboard profile, and B and Z in that same profile must still come
    // through as the file had them.
    store.set_binding(keys, A, 0, key(98));
    ASSERT_TRUE(save_input_profiles(store, devices, path));

    json written = json::parse(test::read_text(path));
    // Captures the document by reference, so the same lambda looks into the new text each time
    // `written` is read again below. A key that is not there gives null.
    auto profile = [&](const std::string& wanted) {
        for (const json& element : written["profiles"]) {
            if (element["key"] == wanted) return element;
        }
        return json();
    };
    EXPECT_EQ(profile("keyboard_sp")["mappings"]["A"][0]["input_id"], 98);
    EXPECT_EQ(profile("keyboard_sp")["mappings"]["B"], players["profiles"][0]["mappings"]["B"]);
    EXPECT_EQ(profile("keyboard_sp")["mappings"]["Z"], players["profiles"][0]["mappings"]["Z"]);
    EXPECT_EQ(profile("wheel"), players["profiles"][1]);
    EXPECT_EQ(profile("pad")["mappings"], "by layout");
    EXPECT_EQ(profile("controller_sp"), players["profiles"][3]) << "its defaults stood in for it, unchanged";
    // The pad's entry was loaded and is written from the list; the wheel's could not be tied to a
    // loaded profile and is carried over as it stood.
    EXPECT_EQ(written["controllers"].size(), 2u);
    // Searched for instead of indexed, because the place of a carried-over entry in the array is
    // not promised.
    EXPECT_NE(std::find(written["controllers"].begin(), written["controllers"].end(), players["controllers"][0]),
              written["controllers"].end())
        << "the wheel's, whose profile did not load";

    // A change to B gives up the text kept for B alone: Z and the wheel are still checked against
    // the player's file afterwards.
    store.set_binding(keys, B, 0, key(77));
    ASSERT_TRUE(save_input_profiles(store, devices, path));
    written = json::parse(test::read_text(path));
    EXPECT_EQ(profile("keyboard_sp")["mappings"]["B"][0], json::parse(R"({"input_type": 1, "input_id": 77})"));
    EXPECT_EQ(profile("keyboard_sp")["mappings"]["Z"], players["profiles"][0]["mappings"]["Z"]);
    EXPECT_EQ(profile("wheel"), players["profiles"][1]);

    // Until now this profile was written back as the file had it. One changed binding is enough to
    // write the store's version of it, defaults included.
    store.set_binding(store.get_sp_controller_profile_index(), A, 0, pad(9));
    ASSERT_TRUE(save_input_profiles(store, devices, path));
    written = json::parse(test::read_text(path));
    EXPECT_EQ(profile("controller_sp")["mappings"]["A"][0], json::parse(R"({"input_type": 3, "input_id": 9})"))
        << "changed, the store's own";
}

TEST_F(ProfileFile, MappingArraysSetAsManySlotsAsTheyHold) {
    // The profile is for a keyboard while its bindings have type 3, which shows that bindings are
    // loaded by their own type and not checked against the profile's device.
    write(json::parse(R"({"version": 3, "controllers": [], "profiles": [{
        "key": "pad", "name": "Pad", "device": "Keyboard", "mappings": {
            "A": [{"input_type": 3, "input_id": 1}],
            "B": [{"input_type": 3, "input_id": 1}, {"input_type": 3, "input_id": 2}, {"input_type": 3, "input_id": 3}],
            "Z": [],
            "L": "not an array"}}]})"));
    EXPECT_TRUE(load());
    const int p = store.find_profile_by_key("pad");
    ASSERT_GE(p, 0);
    struct Case {
        GameInput input;
        InputField slot0, slot1;
    };
    // An empty array and a missing input mean different things: the first leaves the slots
    // unbound, the second brings in the default. That lets a player keep an input without any
    // binding.
    const Case cases[] = {
        {A, pad(1), kEmpty},  // one element: slot 1 keeps its (empty) binding
        {B, pad(1), pad(2)},  // three: the third is ignored
        {Z, kEmpty, kEmpty},  // none: both keep theirs
        {L, key(8), kEmpty},  // not an array: the keyboard default
        {START, key(40), kEmpty}, // missing: the keyboard default
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.get_binding(p, c.input, 0), c.slot0) << kGameInputNames[c.input];
        EXPECT_EQ(store.get_binding(p, c.input, 1), c.slot1) << kGameInputNames[c.input];
    }
}

// Elements with a member missing or of the wrong type are skipped; the rest
// loads and survives the next save.
TEST_F(ProfileFile, MalformedElementsAreSkippedAndTheRestKept) {
    // Every broken element stands beside good ones, so that a load which gave up at the first
    // fault would lose something the checks look for.
    write(json::parse(R"({"version": 3,
        "profiles": [
            {"key": "gamepad", "name": "N", "device": "Gamepad",
             "mappings": {"A": [{"input_type": 3, "input_id": 5}]}},
            {"key": "no_device", "name": "N", "mappings": {}},
            {"key": 17, "name": "N", "device": "Controller", "mappings": {}},
            {"key": "flag", "name": "N", "device": "Controller", "custom": "yes", "mappings": {}},
            "not an object",
            {"key": "keys", "name": "N", "device": "Keyboard", "mappings": {
                "A": ["not an object", {"input_type": "3", "input_id": 5}],
                "B": [{"input_type": 3, "input_id": 5}, {"input_type": 3}]}}],
        "controllers": [
            {"guid": {"serial": "", "vendor": 1, "product": 2, "version": 3}, "profile": "gamepad"},
            {"guid": {"serial": "", "vendor": 1, "product": 2, "version": 3, "crc16": 4}, "profile": "missing"},
            {"guid": {"serial": "", "vendor": 1, "product": 2, "version": 3, "crc16": 4}},
            {"guid": "text", "profile": "gamepad"},
            {"guid": {"serial": 0, "vendor": 1, "product": 2, "version": 3, "crc16": 4}, "profile": "gamepad"},
            {"guid": {"serial": "", "vendor": 1, "product": 2, "version": 3, "crc16": 4}, "profile": "gamepad"}]})"));

    EXPECT_TRUE(load());
    // Of the seven elements in the array only gamepad and keys can be used. The file gives no
    // single-player profiles, so the load adds those two, and 2 + 2 = 4.
    EXPECT_EQ(store.get_profile_count(), 4) << "the two single-player profiles, gamepad and keys";
    EXPECT_EQ(store.find_profile_by_key("no_device"), -1);
    EXPECT_EQ(store.find_profile_by_key("flag"), -1) << "a custom flag that is not a boolean";
    const int gamepad = store.find_profile_by_key("gamepad");
    ASSERT_GE(gamepad, 0);
    // The file says "Gamepad", which is read as the same kind as "Controller".
    EXPECT_EQ(store.get_profile_device_kind(gamepad), InputDevice::Controller);
    EXPECT_EQ(store.get_binding(gamepad, A, 0), pad(5));
    const int keys = store.find_profile_by_key("keys");
    ASSERT_GE(keys, 0);
    // A is present as an array, so its unreadable elements leave empty slots and do not bring back
    // the keyboard default.
    EXPECT_EQ(store.get_binding(keys, A, 0), kEmpty) << "a binding that is not an object";
    EXPECT_EQ(store.get_binding(keys, A, 1), kEmpty) << "a string input type";
    // A fault in the second element does not cost the first its binding.
    EXPECT_EQ(store.get_binding(keys, B, 0), pad(5));
    EXPECT_EQ(store.get_binding(keys, B, 1), kEmpty) << "a binding without an id";
    // Only the last of the six entries is complete. The others lack crc16, name a profile that did
    // not load, name none, have a text as guid, or have a number as serial.
    ASSERT_EQ(devices.count(), 1);
    EXPECT_EQ(devices.get(0).profile, gamepad);

    ASSERT_TRUE(save_input_profiles(store, devices, path));
    // Loaded into new objects, so the checks after it see the saved file and not what is still in
    // memory.
    ProfileStore again;
    RememberedDevices again_devices;
    EXPECT_TRUE(load_input_profiles(again, again_devices, path));
    EXPECT_GE(again.find_profile_by_key("gamepad"), 0);
    EXPECT_GE(again.find_profile_by_key("keys"), 0);
    EXPECT_EQ(again_devices.count(), 1);
}

// A binding's id and a controller's numbers are whole numbers of their
// 32-bit fields; any other number skips the element as a wrong type does.
TEST_F(ProfileFile, NumbersAreWholeNumbersThatFitTheirFields) {
    struct Case {
        const char* value;
        std::optional<int32_t> read; // none: the element is skipped
    };
    // 5.0 is accepted because its value is whole. 2147483648 is one more than an int32_t holds,
    // and 4294967295 would turn into -1 if its upper bits were simply cut off, so both must be
    // refused.
    const Case cases[] = {
        {"5", 5},
        {"5.0", 5},
        {"-6", -6},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"4294967295", std::nullopt},
        {"1e10", std::nullopt},
        {"-1e300", std::nullopt},
        {"2.5", std::nullopt},
        {"\"5\"", std::nullopt},
        {"true", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The text is placed in the document as it is, once as the binding's id and once as the
        // vendor, so one row tests both fields and the quoted 5 stays a string.
        const std::string v = c.value;
        write(json::parse(R"({"version": 3, "profiles": [{"key": "pad", "name": "N", "device": "Controller",
              "mappings": {"A": [{"input_type": 3, "input_id": )" + v + R"(}]}}],
              "controllers": [{"guid": {"serial": "", "vendor": )" + v + R"(, "product": 2, "version": 3, "crc16": 4},
                               "profile": "pad"}]})"));
        ProfileStore read;
        RememberedDevices remembered;
        // A refused number costs its own element only: the document and the profile around it
        // still load.
        EXPECT_TRUE(load_input_profiles(read, remembered, path));
        const int p = read.find_profile_by_key("pad");
        ASSERT_GE(p, 0);
        EXPECT_EQ(read.get_binding(p, A, 0), c.read ? pad(*c.read) : kEmpty);
        // For a controller the refused number skips the whole entry, because without its vendor
        // the identity is not complete.
        ASSERT_EQ(remembered.count(), c.read ? 1 : 0);
        if (c.read) {
            EXPECT_EQ(remembered.get(0).identity.vendor, *c.read);
        }
    }
    // The input type is unsigned: -1 is no type.
    write(json::parse(R"({"version": 3, "profiles": [{"key": "pad", "name": "N", "device": "Controller",
          "mappings": {"A": [{"input_type": -1, "input_id": 5}]}}], "controllers": []})"));
    EXPECT_TRUE(load());
    // The load itself succeeds, and slot 0 is left empty because the element was skipped.
    EXPECT_EQ(store.get_binding(store.find_profile_by_key("pad"), A, 0), kEmpty);
}

TEST_F(ProfileFile, AFileWithoutItsArraysStillLeavesTheMenusBound) {
    struct Case {
        const char* name;
        json document;
        int profiles;
    };
    // All three documents are valid JSON, so what is tested is the missing or mistyped array and
    // not a parse error.
    const Case cases[] = {
        {"no profiles", json::parse(R"({"version": 3})"), 2},
        {"profiles not an array", json::parse(R"({"version": 3, "profiles": {"key": "x"}})"), 2},
        {"no controllers", json::parse(R"({"version": 3, "profiles": []})"), 2},
    };
    for (const Case& c : cases) {
        ProfileStore fresh;
        RememberedDevices none;
        test::write_text(path, c.document.dump());
        // The result is false as it is with no file at all, but the store must be usable: a player
        // without menu bindings could not open the controls to repair them.
        EXPECT_FALSE(load_input_profiles(fresh, none, path)) << c.name;
        EXPECT_EQ(fresh.get_profile_count(), c.profiles) << c.name;
        for (int sp : {fresh.get_sp_keyboard_profile_index(), fresh.get_sp_controller_profile_index()}) {
            // Both single-player profiles are checked, so the menus can be reached by keyboard and
            // by controller.
            EXPECT_NE(fresh.get_binding(sp, TOGGLE_MENU, 0), kEmpty) << c.name;
            EXPECT_NE(fresh.get_binding(sp, ACCEPT_MENU, 0), kEmpty) << c.name;
        }
    }
    // A single-player profile the file gives keeps what the file says.
    ProfileStore fresh;
    RememberedDevices none;
    test::write_text(path, R"({"version": 3, "profiles": [{"key": "keyboard_sp", "name": "K",
                                 "device": "Keyboard", "mappings": {"TOGGLE_MENU": []}}]})");
    // False again, since this document has no controllers array; the profile it does hold is used
    // all the same.
    EXPECT_FALSE(load_input_profiles(fresh, none, path));
    // The empty array is the file's own word and is not filled from the defaults, while START,
    // which the file does not mention, gets its default.
    EXPECT_EQ(fresh.get_binding(fresh.get_sp_keyboard_profile_index(), TOGGLE_MENU, 0), kEmpty);
    EXPECT_EQ(fresh.get_binding(fresh.get_sp_keyboard_profile_index(), START, 0), key(40));
}

TEST_F(ProfileFile, SaveThenLoadReproducesEveryProfileAndController) {
    store.create_sp_profiles();
    int custom_pad = store.add_profile("custom_pad", "My pad", InputDevice::Controller, true);
    int custom_keys = store.add_profile("custom_keys", "My keys", InputDevice::Keyboard, true);
    for (int p = 0; p < store.get_profile_count(); ++p) {
        for (int input = 0; input < kGameInputCount; ++input) {
            for (int slot = 0; slot < kBindingSlots; ++slot) {
                // Gives every binding an id of its own: profile 2, input 3, slot 1 has 2000 + 30 +
                // 1 - 500 = 1531. A binding saved under the wrong profile, input or slot therefore
                // shows, and the -500 brings in negative ids as well.
                int32_t id = p * 1000 + input * 10 + slot - 500;
                // The type runs through 0 to 4 in step with the position, so profile 2, input 3,
                // slot 1 has 6 % 5 = 1. Type 0 is included with an id that is not zero, and that
                // id has to survive too.
                store.set_binding(p, GameInput(input), slot, {InputType((p + input + slot) % 5), id});
            }
        }
    }
    const DeviceIdentity first = identity(0x045E, 0x02FD, 0x0903, 0xBEEF, "AB:CD");
    // No serial, unlike the first one, so that an empty serial is saved and read back as well.
    const DeviceIdentity second = identity(0x054C, 0x0CE6, 0x0100, 0x1234);
    devices.assign(first, custom_pad);
    // A remembered controller may point to a single-player profile just as to a custom one.
    devices.assign(second, store.get_sp_controller_profile_index());
    ASSERT_TRUE(save_input_profiles(store, devices, path));

    ProfileStore loaded;
    RememberedDevices loaded_devices;
    ASSERT_TRUE(load_input_profiles(loaded, loaded_devices, path));
    ASSERT_EQ(loaded.get_profile_count(), store.get_profile_count());
    for (int p = 0; p < store.get_profile_count(); ++p) {
        // Compared index by index: the order of the profiles is part of what a save keeps.
        InputProfile a = store.get_profile(p), b = loaded.get_profile(p);
        EXPECT_EQ(b.key, a.key);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.device, a.device);
        EXPECT_EQ(b.custom, a.custom);
        EXPECT_EQ(b.mappings, a.mappings) << a.key;
    }
    // The list leaves out the single-player keyboard profile, so the custom one stands alone in
    // it.
    EXPECT_EQ(loaded.get_profile_list(InputDevice::Keyboard), std::vector<int>{custom_keys});
    ASSERT_EQ(loaded_devices.count(), 2);
    for (const DeviceIdentity& id : {first, second}) {
        // Looked up by identity, since the order of the remembered controllers is not what is
        // tested.
        int entry = loaded_devices.find(id);
        ASSERT_GE(entry, 0);
        RememberedDevice remembered = loaded_devices.get(entry);
        EXPECT_EQ(remembered.identity.hash, id.hash);
        EXPECT_EQ(remembered.identity.serial, id.serial);
        // Indexes of two different stores can be compared here only because the profiles came back
        // in the same order.
        EXPECT_EQ(remembered.profile, devices.get(devices.find(id)).profile);
    }
}

TEST_F(ProfileFile, ControllersWithEqualNumbersCollapseTheLaterWinning) {
    // The profiles have no mappings member at all and are loaded nevertheless. The two controllers
    // differ in their serial alone, which does not count, so they are one and the same to the
    // list.
    write(json::parse(R"({"version": 3,
        "profiles": [{"key": "a", "name": "a", "device": "Controller"}, {"key": "b", "name": "b", "device": "Controller"}],
        "controllers": [
            {"guid": {"serial": "first", "vendor": 10, "product": 20, "version": 30, "crc16": 40}, "profile": "a"},
            {"guid": {"serial": "second", "vendor": 10, "product": 20, "version": 30, "crc16": 40}, "profile": "b"}]})"));
    EXPECT_TRUE(load());
    ASSERT_EQ(devices.count(), 1);
    EXPECT_EQ(devices.get(0).profile, store.find_profile_by_key("b"));
    EXPECT_EQ(devices.get(0).identity.serial, "first") << "the entry keeps what it first stored";
}

TEST_F(ProfileFile, SavedTextOfASmallStore) {
    int p = store.add_profile("pad", "Pad", InputDevice::Controller, true);
    store.set_binding(p, A, 0, pad(0));
    // Slot 1 is set while slot 0 stays empty, and the id is negative, so the text has to show an
    // empty first slot and a signed number.
    store.set_binding(p, START, 1, {InputType::ControllerAnalog, -3});
    store.set_binding(p, TOGGLE_MENU, 0, key(41));
    devices.assign(identity(1118, 2835, 1, 43981), p);
    ASSERT_TRUE(save_input_profiles(store, devices, path));
    // The text is compared whole, so a change of indentation, of member order or of the set of
    // inputs written fails here, even when a load would read both alike. This store never loaded a
    // file and has no single-player profiles, so the expected text has just the one.
    EXPECT_EQ(test::read_text(path), test::read_text(std::filesystem::path(INPUT_GOLDEN_DIR) / "small_store.json"));
}

TEST_F(ProfileFile, AFileThatCannotBeWrittenLeavesTheOldOne) {
    store.create_sp_profiles();
    ASSERT_TRUE(save_input_profiles(store, devices, path));
    const std::string before = test::read_text(path);
    std::filesystem::create_directory(folder / "controls.json.temp"); // the temporary file cannot be made
    // A change is needed for the save to try at all: an unchanged store would return true without
    // writing.
    store.add_profile("new", "New", InputDevice::Controller, true);
    EXPECT_FALSE(save_input_profiles(store, devices, path));
    // The failed save must leave the earlier file complete at its path.
    EXPECT_EQ(test::read_text(path), before);
}

// The hash against xxhsum's XXH3 of the same 16 bytes.
TEST(DeviceIdentity, HashIsXxh3OfTheFourNumbersLittleEndian) {
    test::TempFolder folder;
    // Zeros, a set of ordinary numbers, and values at the edge of 16 bits. The last has a serial
    // too, which must not alter the hash.
    const DeviceIdentity cases[] = {identity(0, 0, 0, 0), identity(0x045E, 0x02FD, 0x0903, 0xBEEF),
                                    identity(65535, 1, 256, 0x8000, "serials do not count")};
    for (const DeviceIdentity& id : cases) {
        std::string bytes;
        for (int32_t word : {id.vendor, id.product, id.version, id.crc16}) {
            // Lowest byte first, whatever the order of the machine: 0x045E becomes 5E 04 00 00.
            // Four numbers of four bytes make the 16 bytes that are hashed. The cast to unsigned
            // keeps the shift free of sign bits.
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>(static_cast<uint32_t>(word) >> (8 * b)));
        }
        test::write_text(folder / "words.bin", bytes);
        const std::string command = "xxhsum -H3 " + (folder / "words.bin").string();
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[256] = {};
        // Read before the pipe is closed, but checked after it, so that a missing tool is reported
        // with the message below and not as an empty line.
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        ASSERT_EQ(pclose(pipe), 0) << "xxhsum (package xxhash) is needed";
        ASSERT_TRUE(read);
        // Sixteen hex digits and the terminating zero. The format pads with zeros, so a hash with
        // a small top digit still matches in full.
        char digest[17];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(id.hash));
        EXPECT_NE(std::string(line).find(std::string(" = ") + digest), std::string::npos) << line;
    }
}

TEST(DeviceIdentity, AVirtualControllerWithoutASerial) {
    test::start_sdl_controllers();
    test::VirtualPad pad({.vendor = 0x1234, .product = 0x5678, .name = "Identity pad"});
    ASSERT_NE(pad.controller, nullptr);
    DeviceIdentity id = get_device_identity(pad.controller);
    EXPECT_EQ(id.vendor, 0x1234);
    EXPECT_EQ(id.product, 0x5678);
    EXPECT_EQ(id.hash, device_identity_hash(id));
    EXPECT_NE(id.hash, 0u);
    // The numbers are printed in decimal: 0x1234 is 4660 and 0x5678 is 22136. The empty serial
    // leaves nothing between its two underscores. Version and CRC are taken from the identity,
    // because the test does not choose them.
    const std::string expected = "SERIAL__VID_4660_PID_22136_VERSION_" + std::to_string(id.version) + "_CRC16_" +
                                 std::to_string(id.crc16);
    EXPECT_EQ(get_device_identity_string(id), expected);

    EXPECT_EQ(get_controller_profile_index(pad.controller), -1) << "not remembered";
    // The index is just a number to read back; no profile 5 is made for it. The lookup afterwards
    // starts from the controller handle and so has to arrive at the same identity again.
    assign_device_profile(id, 5);
    EXPECT_EQ(get_controller_profile_index(pad.controller), 5);
}

TEST(DeviceIdentity, NoControllerHasTheZeroIdentity) {
    test::start_sdl_controllers();
    // A handle SDL does not know (its first word is not SDL's mark) stands
    // for a controller whose joystick is gone.
    alignas(16) unsigned char unknown[512] = {};
    for (SDL_GameController* controller : {static_cast<SDL_GameController*>(nullptr),
                                           reinterpret_cast<SDL_GameController*>(unknown)}) {
        DeviceIdentity id = get_device_identity(controller);
        EXPECT_EQ(id.hash, 0u);
        EXPECT_EQ(id.serial, "");
        // The OR is zero only when all four numbers are.
        EXPECT_EQ(id.vendor | id.product | id.version | id.crc16, 0);
        // A controller without an identity counts as not remembered, so callers get the same -1 as
        // for an unknown one.
        EXPECT_EQ(get_controller_profile_index(controller), -1);
    }
}

} // namespace profile_file_test
