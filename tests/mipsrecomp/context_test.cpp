#include <gtest/gtest.h>

#include "mipsrecomp/context.h"

using namespace mipsrecomp;

TEST(Context, StartsEmptyWithSkipChecksOn) {
    Context context;
    EXPECT_TRUE(context.skip_reference_symbol_checks);
    EXPECT_FALSE(context.reference_sections_relocatable);
    EXPECT_FALSE(context.lookup_all_calls);
    EXPECT_TRUE(context.sections.empty() && context.functions.empty() && context.symbol_by_name.empty() &&
                context.dependencies.empty() && context.imports.empty() && context.events.empty());
}

TEST(Context, MoveEmptiesTheSourceAndCarriesTheFlags) {
    Context source;
    source.lookup_all_calls = true;
    source.skip_reference_symbol_checks = false;
    source.register_dependency("dep");
    source.register_event("ev");
    source.add_function({0x80000000, 0, {1, 2}, "f", 0});
    source.sections.resize(1);
    source.rom_image = {1, 2, 3};

    Context moved(std::move(source));
    EXPECT_TRUE(moved.lookup_all_calls);
    EXPECT_FALSE(moved.skip_reference_symbol_checks);
    EXPECT_EQ(moved.functions.size(), 1u);
    EXPECT_EQ(moved.dependency_index_by_name.at("dep"), 0u);
    EXPECT_TRUE(source.functions.empty() && source.function_indices_by_vram.empty() &&
                source.dependencies.empty() && source.dependency_index_by_name.empty() &&
                source.import_index_by_name.empty() && source.events.empty() && source.symbol_by_name.empty() &&
                source.sections.empty() && source.rom_image.empty());
    EXPECT_TRUE(source.lookup_all_calls);  // flags are copied, not reset

    Context assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.functions.size(), 1u);
    EXPECT_TRUE(moved.functions.empty() && moved.dependencies.empty());
}

TEST(Context, SpecialSectionIndices) {
    Context context;
    context.reference_sections = {{0x1000, false}, {0x2000, true}};

    struct Case {
        uint16_t section;
        uint32_t rom;
        bool relocatable_flag_off;
    };
    for (const Case& c : {Case{ABSOLUTE_SECTION, 0xFFFFFFFF, false}, Case{IMPORT_SECTION, 0xFFFFFFFF, true},
                          Case{EVENT_SECTION, 0xFFFFFFFF, true}, Case{0, 0x1000, false}, Case{1, 0x2000, true}}) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(context.reference_section_rom_address(c.section), c.rom);
        context.reference_sections_relocatable = false;
        EXPECT_EQ(context.is_reference_section_relocatable(c.section), c.relocatable_flag_off);
        context.reference_sections_relocatable = true;
        EXPECT_TRUE(context.is_reference_section_relocatable(c.section));
    }
    EXPECT_EQ(ABSOLUTE_SECTION, 0xFFFE);
    EXPECT_EQ(IMPORT_SECTION, 0xFFFD);
    EXPECT_EQ(EVENT_SECTION, 0xFFFC);
}

TEST(Context, ReferenceSymbolsComeFromTheListTheSectionSelects) {
    Context context;
    context.reference_symbols = {{"game_func", 0, 0x40, true}};
    context.register_dependency("dep");
    context.register_import("imported", 0);
    context.register_event("provided");

    const ReferenceSymbol& import = context.get_reference_symbol(IMPORT_SECTION, 0);
    EXPECT_EQ(import.name, "imported");
    EXPECT_EQ(import.section_index, IMPORT_SECTION);
    EXPECT_TRUE(import.is_function);
    const ReferenceSymbol& event = context.get_reference_symbol(EVENT_SECTION, 0);
    EXPECT_EQ(event.name, "provided");
    EXPECT_EQ(event.section_index, EVENT_SECTION);
    const ReferenceSymbol& game = context.get_reference_symbol(0, 0);
    EXPECT_EQ(game.name, "game_func");
    EXPECT_EQ(game.section_offset, 0x40u);
}

TEST(Context, BuildingOperations) {
    Context context;
    EXPECT_TRUE(context.register_dependency("a"));
    EXPECT_FALSE(context.register_dependency("a"));
    EXPECT_TRUE(context.register_dependency("b"));
    EXPECT_EQ(context.dependencies, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(context.dependency_event_index_by_name.size(), 2u);
    EXPECT_EQ(context.import_index_by_name.size(), 2u);

    size_t index = 99;
    EXPECT_FALSE(context.register_dependency_event("e", 2, index));
    EXPECT_EQ(index, 99u);
    EXPECT_TRUE(context.register_dependency_event("e", 1, index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(context.register_dependency_event("f", 1, index));
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(context.register_dependency_event("e", 1, index));  // found, not added
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(context.dependency_events.size(), 2u);

    context.register_import("x", 0);
    context.register_import("x", 0);  // the later one is found by name
    EXPECT_EQ(context.imports.size(), 2u);
    EXPECT_EQ(context.import_index_by_name[0].at("x"), 1u);

    context.register_event("dup");
    context.register_event("dup");
    EXPECT_EQ(context.events.size(), 2u);
    EXPECT_EQ(context.symbol_by_name.at("dup").section_index, EVENT_SECTION);
    EXPECT_EQ(context.symbol_by_name.at("dup").symbol_index, 1u);

    EXPECT_TRUE(context.register_callback(1, 7));
    EXPECT_EQ(context.callbacks[0].function_index, 7u);
    EXPECT_EQ(context.callbacks[0].dependency_event_index, 1u);
}

TEST(Context, FunctionsAtOneVramKeepTheirOrder) {
    Context context;
    context.add_function({0x80001000, 0, {}, "", 0});
    context.add_function({0x80002000, 0, {}, "", 0});
    context.add_function({0x80001000, 0, {}, "", 1});
    EXPECT_EQ(context.function_indices_by_vram.at(0x80001000), (std::vector<size_t>{0, 2}));
}
