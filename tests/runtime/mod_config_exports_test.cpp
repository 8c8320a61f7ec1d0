// The functions mods import to read their configuration, version and paths,
// switch the save file and test their dependencies, called from the code of
// a live-recompiled test mod as a mod would call them.
#include <gtest/gtest.h>

#include <cmath>

#include "mod_code_fixture.h"
#include "platform/memory.h"
#include "recomp/app_folders.h"
#include "recomp/heap.h"
#include "recomp/heap_allocator.h"
#include "recomp/save_memory.h"

namespace mod_config_exports_test {

using namespace recomp::mods;
using test::ModCode;

// The position in this list ties three things together: the import number, the label "call_<i>" of
// the function that calls it, and the index run() looks up. Entries may be added at any place as
// long as the list stays the one source of that number.
const char* const exports[] = {
    "recomp_get_config_u32",     "recomp_get_config_double",   "recomp_get_config_string",
    "recomp_free_config_string", "recomp_get_mod_version",     "recomp_change_save_file",
    "recomp_get_save_file_path", "recomp_get_mod_folder_path", "recomp_get_mod_file_path",
    "recomp_is_dependency_met",
};
// One buffer for string arguments; with_string overwrites it on each call, so an export can be
// given just one string at a time.
constexpr uint32_t strings = 0x80300000; // arguments the test writes
// Room for the three words recomp_get_mod_version writes, at offsets 0, 4 and 8.
constexpr uint32_t words = 0x80310000;
// Above the code of the three mods at 0x81000000, 0x81080000 and 0x81090000. The top byte 0x81 is
// also how a test recognises a string that came from this heap.
constexpr uint32_t heap_address = 0x81100000;

class ModConfigExports : public test::ModCodeTest {
protected:
    void SetUp() override {
        ModCodeTest::SetUp();
        // Opens console memory from 8 MB up to 512 MB. The heap at 0x81100000 lies at offset
        // 0x1100000, inside this range, so init_heap below has to come after it.
        ASSERT_TRUE(platform::protect_memory(rdram + 0x800000, 0x20000000 - 0x800000, platform::Protection::read_write));
        // A data folder whose name is not ASCII: paths reach mods as UTF-8.
        data_folder = folder / "donn\xC3\xA9" "es";
        recomp::set_app_folder_path(data_folder);
        register_config_exports();
        recomp::init_heap(rdram, heap_address);

        // One function per export: it calls the export and returns what it gave.
        std::string source;
        std::vector<std::string> labels;
        // Each function saves the return address because jal overwrites it. Beyond that it touches
        // only the stack pointer, so the arguments reach the export unchanged and its result in v0
        // or f0 comes back as given.
        for (size_t i = 0; i < std::size(exports); i++) {
            labels.push_back("call_" + std::to_string(i));
            source += labels.back() + R"(:
                addiu $sp, $sp, -24
                sw $ra, 16($sp)
                jal 0x81000000
                nop
                lw $ra, 16($sp)
                jr $ra
                addiu $sp, $sp, 24
            )";
        }
        ModCode code(source, labels);
        // The exports are imported under "*", not under one of the mod dependencies passed to
        // open() below.
        code.context.register_dependency("*");
        for (size_t i = 0; i < std::size(exports); i++) {
            code.context.register_import(exports[i], 0);
            code.relocate(labels[i], 8, mipsrecomp::IMPORT_SECTION, static_cast<uint32_t>(i));
        }
        // The two other mods need code of their own, placed at separate addresses so that the
        // three do not overlap.
        ModCode plain("f: jr $ra\n nop\n", {"f"}, 0x81080000);
        ModCode old("f: jr $ra\n nop\n", {"f"}, 0x81090000);
        // Three outcomes for the dependency test: "met" is opened at the version asked for,
        // "absent" is never opened, and "old" is opened at 1.9.9 while 2.0.0 is asked for.
        m = open("m", "Mod m", std::move(code),
                 {{"met", {1, 0, 0, ""}, false}, {"absent", {1, 0, 0, ""}, true}, {"old", {2, 0, 0, ""}, false}});
        const size_t met = open("met", "Met", std::move(plain));
        const size_t too_old = open("old", "Old", std::move(old));
        mod(m).manifest.version = {3, 14, 15, "-x"};
        mod(met).manifest.version = {1, 0, 0, ""};
        mod(too_old).manifest.version = {1, 9, 9, ""};

        recomp::config::Config& config = *mod(m).config;
        using namespace recomp::config;
        // The default -2.7 is negative and has a fraction, so the integer export shows both that
        // it truncates toward zero and that it sign-extends.
        config.add_option({"number", "", "", false, ConfigOptionType::Number, ConfigOptionNumber{-10, 10, 0.1, 1, false, -2.7}});
        config.add_option({"flag", "", "", false, ConfigOptionType::Bool, ConfigOptionBool{true}});
        config.add_option({"choice", "", "", false, ConfigOptionType::Enum, ConfigOptionEnum{{}, 3}});
        config.add_option({"text", "", "", false, ConfigOptionType::String, ConfigOptionString{"hello"}});
        // Lengths on both sides of a 16-byte step once the terminator is added: 1 and 16 bytes fit
        // one step, 17 bytes need two.
        for (auto [id, length] : {std::pair{"s0", 0}, {"s15", 15}, {"s16", 16}}) {
            config.add_option({id, "", "", false, ConfigOptionType::String, ConfigOptionString{std::string(length, 'x')}});
        }
        ASSERT_EQ(test::describe(load({m, met, too_old})), "");
    }

    // Runs the mod's call of export `name` with these arguments.
    void run(std::string_view name, std::initializer_list<gpr> arguments = {}) {
        // The name must be in the list. An unknown one gives the index past the end, for which no
        // "call_" function exists.
        const size_t i = std::find_if(std::begin(exports), std::end(exports), [&](auto e) { return e == name; }) -
                         std::begin(exports);
        // At most three arguments fit. Registers not given keep whatever the previous call left in
        // them.
        gpr* registers[] = {&ctx.r4, &ctx.r5, &ctx.r6};
        size_t k = 0;
        for (gpr argument : arguments) {
            *registers[k++] = argument;
        }
        mod_function(m, "call_" + std::to_string(i))(rdram, &ctx);
    }

    gpr with_string(const std::string& text) {
        // The loop runs one past the text to write the terminating zero, which an earlier, longer
        // string in the buffer would otherwise hide.
        for (size_t i = 0; i <= text.size(); i++) {
            write_u8(strings + static_cast<uint32_t>(i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        }
        // Going through int32_t sign-extends the address to 0xFFFFFFFF80300000, the form a console
        // address has in a 64-bit register.
        return (gpr)(int64_t)(int32_t)strings;
    }

    // Needs the address of a terminated string; a result of 0 has to be ruled out by the caller
    // first.
    std::string console_string(gpr address) {
        std::string text;
        for (uint32_t a = static_cast<uint32_t>(address); read_u8(a) != 0; a++) {
            text.push_back(static_cast<char>(read_u8(a)));
        }
        return text;
    }

    std::filesystem::path data_folder;
    size_t m = 0;
};

TEST_F(ModConfigExports, OptionValuesConvertByType) {
    struct Case {
        const char* option;
        int64_t as_u32;
        double as_double;
        const char* as_string; // null: v0 = 0
    } cases[] = {
        {"number", -2, -2.7, nullptr},
        {"flag", 1, 1.0, nullptr},
        {"choice", 3, 3.0, nullptr},
        {"text", 0, 0.0, "hello"},
        {"not_an_option", 0, 0.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        run("recomp_get_config_u32", {with_string(c.option)});
        // Compared as 64 bits: -2 must fill the whole register, whereas a zero-extended result
        // would read as 4294967294.
        EXPECT_EQ(static_cast<int64_t>(ctx.r2), c.as_u32) << "sign-extended";
        run("recomp_get_config_double", {with_string(c.option)});
        EXPECT_EQ(ctx.f0.d, c.as_double);
        run("recomp_get_config_string", {with_string(c.option)});
        if (c.as_string == nullptr) {
            EXPECT_EQ(ctx.r2, 0u);
        } else {
            EXPECT_EQ(console_string(ctx.r2), c.as_string);
            EXPECT_EQ(static_cast<uint32_t>(ctx.r2) >> 24, 0x81u) << "in the runtime heap";
            run("recomp_free_config_string", {ctx.r2});
        }
    }
    // The value is changed after loading, so the export has to read the current one on each call.
    mod(m).config->store_option_value("flag", false);
    run("recomp_get_config_u32", {with_string("flag")});
    EXPECT_EQ(ctx.r2, 0u);
}

TEST_F(ModConfigExports, StringsTakeTheirLengthPlusOneRoundedToSixteenBytes) {
    // The heap keeps the largest request it was asked for.
    const auto& heap = *reinterpret_cast<const recomp::HeapHeader*>(rdram + (heap_address - 0x80000000));
    // The header field only grows, so the cases must run from the smallest request to the largest;
    // after "s16" the others would read 32 as well.
    for (auto [option, request] : {std::pair{"s0", 16u}, {"s15", 16u}, {"s16", 32u}}) {
        run("recomp_get_config_string", {with_string(option)});
        EXPECT_NE(ctx.r2, 0u) << option;
        EXPECT_EQ(heap.peak_request_size, request) << option;
    }
    EXPECT_EQ(console_string(ctx.r2), std::string(16, 'x'));

    // A freed string's block is the next string's; 0 frees nothing, and an
    // address outside console memory is passed over.
    run("recomp_get_config_string", {with_string("text")});
    // This string stays allocated through the two calls that free nothing, so the next one has to
    // get another block.
    const gpr first = ctx.r2;
    run("recomp_free_config_string", {0});
    run("recomp_free_config_string", {(gpr)0x12345678});
    run("recomp_get_config_string", {with_string("text")});
    EXPECT_NE(ctx.r2, first) << "nothing was freed";
    run("recomp_free_config_string", {first});
    run("recomp_get_config_string", {with_string("text")});
    EXPECT_EQ(ctx.r2, first);
    EXPECT_EQ(console_string(ctx.r2), "hello");

    // No heap left: no string, and nothing written.
    recomp::init_heap(rdram, 0xA0000000 - 16);
    // The heap now starts 16 bytes before 0xA0000000, the end of the memory opened in SetUp, so no
    // block fits.
    run("recomp_get_config_string", {with_string("text")});
    EXPECT_EQ(ctx.r2, 0u);
}

TEST_F(ModConfigExports, VersionSaveFileAndPaths) {
    run("recomp_get_mod_version", {(gpr)(int64_t)(int32_t)words, (gpr)(int64_t)(int32_t)(words + 4),
                                   (gpr)(int64_t)(int32_t)(words + 8)});
    EXPECT_EQ(read_u32(words), 3u);
    EXPECT_EQ(read_u32(words + 4), 14u);
    EXPECT_EQ(read_u32(words + 8), 15u);

    // The folder under "saves" carries the id of the calling mod, and it is created by the call.
    run("recomp_change_save_file", {with_string("second")});
    EXPECT_EQ(recomp::get_save_file_path(), data_folder / "saves" / "m" / "second.bin");
    EXPECT_TRUE(std::filesystem::is_directory(data_folder / "saves" / "m"));
    // Only one plain file name: the current file stays.
    run("recomp_change_save_file", {with_string("../escape")});
    EXPECT_EQ(recomp::get_save_file_path(), data_folder / "saves" / "m" / "second.bin");

    // The working folder belongs to the whole process, so it is put back at the end. The checks in
    // between are EXPECTs, which let the test reach that line.
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    // The data folder is now relative, which makes the exports complete it from the working
    // folder. The literal is split because a hex escape would take the following "e" as another
    // digit.
    recomp::set_app_folder_path(std::filesystem::path("donn\xC3\xA9" "es"));
    struct Case {
        const char* export_name;
        std::filesystem::path expected;
    } cases[] = {
        {"recomp_get_save_file_path", data_folder / "saves" / "m" / "second.bin"},
        {"recomp_get_mod_folder_path", data_folder / "mods"},
        {"recomp_get_mod_file_path", folder / "m.nrm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.export_name);
        run(c.export_name);
        EXPECT_EQ(console_string(ctx.r2), c.expected.string()) << "absolute, in UTF-8";
    }
    std::filesystem::current_path(working);
}

TEST_F(ModConfigExports, DependencyStatusOfTheCallingMod) {
    struct Case {
        const char* id;
        // 0 is met, 1 is not a declared dependency, which includes the mod itself, 2 is declared
        // but not there, and 3 is there but too old.
        gpr status;
    } cases[] = {{"met", 0}, {"m", 1}, {"unknown", 1}, {"absent", 2}, {"old", 3}};
    for (const Case& c : cases) {
        run("recomp_is_dependency_met", {with_string(c.id)});
        EXPECT_EQ(ctx.r2, c.status) << c.id;
    }
}

} // namespace mod_config_exports_test
