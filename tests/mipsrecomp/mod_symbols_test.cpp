/*
 * Checks the reader and the writer of mod symbol files against each other and against files put
 * together by hand. A test for the reader fills a Bytes buffer with start(), which writes the
 * header from a Counts, then appends the string data and the records in file order; read() parses
 * it and returns the result, the printed text and the context. The writer tests go the other way,
 * from a Context to bytes, and one of them feeds those bytes back to the reader. The builders
 * check nothing, so counts that disagree with the records are how many broken files are made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mipsrecomp/mod_symbols.h"

using namespace mipsrecomp;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Hand-assembled symbol files, little-endian, record by record.
struct Bytes {
    std::vector<uint8_t> data;
    // Lowest byte first: 0x1000 is stored as 00 10 00 00. Returning the buffer lets records be
    // chained in one expression.
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; i++) data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& words(std::initializer_list<uint32_t> values) {
        for (uint32_t v : values) u32(v);
        return *this;
    }
    // Adds neither a terminator nor padding, so a test whose string size must be a multiple of 4
    // supplies the filler itself.
    Bytes& text(const std::string& s) {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
};

// Designated initializers must follow the order of declaration, so a new count has to be placed
// with the callers in mind. What is not named stays 0, meaning an empty table.
struct Counts {
    uint32_t sections = 0, dependencies = 0, imports = 0, dependency_events = 0, replacements = 0, exports = 0,
             callbacks = 0, events = 0, hooks = 0, strings = 0;
};

Bytes start(Counts c, uint32_t version = 1) {
    Bytes b;
    // The header is 8 bytes of magic, 4 of version and ten counts of 4 bytes, 52 in all. String
    // data starts right after it, at offset 52.
    b.text("N64RSYMS").u32(version);
    b.words({c.sections, c.dependencies, c.imports, c.dependency_events, c.replacements, c.exports, c.callbacks,
             c.events, c.hooks, c.strings});
    return b;
}

// Section header: flags, rom, ram, size, bss, functions, relocs.
Bytes& section(Bytes& b, uint32_t flags, uint32_t rom, uint32_t ram, uint32_t functions, uint32_t relocs) {
    // Seven words, 28 bytes. The section's function pairs and then its relocations must be
    // appended before the next header. The size is fixed at 0x100, and the buffer passed in is
    // itself extended, not a copy.
    return b.words({flags, rom, ram, 0x100, 0, functions, relocs});
}

// Maps a section's rom address in the game to its index. Only 0x1000 is known here, so a
// relocation against another address such as 0xABC has no target.
const GameSectionMap game_sections{{0x1000, 3}};

struct Read {
    ModSymbolsResult result;
    std::string output;
    Context context;
};

// The default binary of 0x200 zero bytes is large enough for the small functions most cases
// declare, so a refusal comes from the symbol file and not from the binary.
Read read(const Bytes& file, const std::vector<uint8_t>& binary = std::vector<uint8_t>(0x200)) {
    Read r;
    r.context.register_dependency("stale");  // must not survive a failure
    // Stdout is captured around the reader alone, so the text compared later holds nothing but its
    // messages.
    CaptureStdout();
    r.result = read_mod_symbol_file(file.data, binary, game_sections, r.context);
    r.output = GetCapturedStdout();
    return r;
}

}  // namespace

TEST(ModSymbolReader, RefusesBrokenFiles) {
    struct Case {
        const char* name;
        Bytes file;
        ModSymbolsResult result;
        std::string message;
    };
    Bytes eleven;
    eleven.text("N64RSYMS").text("\1\0\0");
    Bytes wrong_magic;
    wrong_magic.text("N64RSYMX").u32(1);
    Bytes header_only;
    header_only.text("N64RSYMS").u32(1);
    // A complete file with empty tables plus one byte: the reader has to end exactly at the end of
    // the data.
    Bytes extra = start({});
    extra.data.push_back(0);

    // Bit 0 of the flags means a fixed address and bit 1 globally loaded. They are accepted only
    // together or both clear, so 1 and 2 are refused with a message each.
    Bytes flags1 = start({.sections = 1});
    section(flags1, 1, 0, 0x80000000, 0, 0);
    Bytes flags2 = start({.sections = 1});
    section(flags2, 2, 0, 0x80000000, 0, 0);
    // A function is a pair of offset within the section and size in bytes. Here the offset 2 is
    // wrong and the size is fine; in the next file it is the other way round.
    Bytes odd_offset = start({.sections = 1});
    section(odd_offset, 0, 0x100, 0x80000000, 1, 0).words({2, 8});
    Bytes odd_size = start({.sections = 1});
    section(odd_size, 0, 0x100, 0x80000000, 1, 0).words({0, 6});
    // Five functions are announced and one pair follows. The relocation file below does the same
    // with three announced and one record of four words.
    Bytes short_funcs = start({.sections = 1});
    section(short_funcs, 0, 0, 0x80000000, 5, 0).words({0, 4});
    Bytes short_relocs = start({.sections = 1});
    section(short_relocs, 0, 0, 0x80000000, 0, 3).words({0, 4, 0, 0x80000000});
    // Room for two headers by count, but the first section's functions
    // leave the second header 20 bytes.
    Bytes short_header = start({.sections = 2});
    // The section data is 28 + 16 + 20 = 64 bytes, more than the 56 of two bare headers, so a
    // check of the count alone lets it through. Only the check before the second header catches
    // it.
    section(short_header, 0, 0, 0x80000000, 2, 0).words({0, 4, 4, 4}).words({0, 0, 0, 0, 0});

    Bytes bad_local = start({.sections = 2});
    // The top bit of the target word marks one of the mod's own sections, with the index in the
    // low bits: 0x80000002 is section 2, while only 0 and 1 exist. Both are counted although the
    // second header comes after this relocation.
    section(bad_local, 0, 0, 0x80000000, 0, 1).words({0, 4, 0, 0x80000002});
    section(bad_local, 0, 0, 0x80001000, 0, 0);
    Bytes bad_game = start({.sections = 1});
    section(bad_game, 0, 0, 0x80000000, 0, 1).words({0, 4, 0, 0xABC});

    // The last two words are the name's start and size. 2 + 3 = 5 passes the end of the 4 string
    // bytes by one.
    Bytes dep_range = start({.dependencies = 1, .strings = 4});
    dep_range.text("abcd").words({0, 2, 3});
    Bytes dep_wrap = start({.dependencies = 1, .strings = 4});
    dep_wrap.text("abcd").words({0, 0xFFFFFFF0, 0x20});
    // Names "A", "A" and "B". The repeat is dropped, so two dependencies remain and index 2 is out
    // of range, although the file lists three.
    Bytes import_dep = start({.dependencies = 3, .imports = 1, .strings = 4});
    import_dep.text("ABxx").words({0, 0, 1, 0, 0, 1, 0, 1, 1}).words({0, 1, 2});
    // Size 1 at start 4 begins exactly at the end of the string data, which is already outside.
    Bytes import_range = start({.dependencies = 1, .imports = 1, .strings = 4});
    import_range.text("abcd").words({0, 0, 1}).words({4, 1, 0});
    Bytes dep_event_range = start({.dependencies = 1, .dependency_events = 1, .strings = 4});
    dep_event_range.text("abcd").words({0, 0, 1}).words({1, 4, 0});

    // Here the section is appended before the strings, which are then inserted at offset 52, the
    // end of the header, where the reader expects them.
    Bytes export_index = start({.sections = 1, .exports = 1, .strings = 4});
    // The export's first word is a function index. With one function only index 0 is valid, so 1
    // is the first value past the end.
    section(export_index, 0, 0, 0x80000000, 1, 0).words({0, 4}).words({1, 0, 1});
    export_index.data.insert(export_index.data.begin() + 52, {'P', 'Q', 0, 0});
    Bytes export_range = start({.sections = 1, .exports = 1, .strings = 4});
    export_range.text("PQxx");
    section(export_range, 0, 0, 0x80000000, 1, 0).words({0, 4}).words({0, 3, 2});
    Bytes export_twice = start({.sections = 1, .exports = 2, .strings = 4});
    export_twice.text("PQxx");
    // Four functions of one word each, so that index 3 exists and the repeated export is the only
    // thing to refuse.
    section(export_twice, 0, 0, 0x80000000, 4, 0).words({0, 4, 4, 4, 8, 4, 12, 4});
    export_twice.words({3, 0, 1, 3, 1, 1});

    // The callback names event 0, but the file has no dependency events. The next file supplies
    // one, so that the check of the function index is reached.
    Bytes callback_event = start({.sections = 1, .callbacks = 1});
    section(callback_event, 0, 0, 0x80000000, 1, 0).words({0, 4}).words({0, 0});
    Bytes callback_function = start({.sections = 1, .dependencies = 1, .dependency_events = 1, .callbacks = 1,
                                     .strings = 4});
    callback_function.text("dexx");
    section(callback_function, 0, 0, 0x80000000, 1, 0).words({0, 4});
    // In order: dependency "d", its event "e", and a callback joining event 0 to function 1, which
    // is one past the only function.
    callback_function.words({0, 0, 1}).words({1, 1, 0}).words({0, 1});
    Bytes event_range = start({.events = 1, .strings = 4});
    event_range.text("abcd").words({3, 2});

    // An empty message means that the reader must print nothing. The hook count at the end is
    // chosen for its product: 0x40000000 records of 16 bytes are 2^34 bytes, which is 0 in 32-bit
    // arithmetic, so the size has to be computed wider to be refused.
    std::vector<Case> cases = {
        {"eleven bytes", eleven, ModSymbolsResult::NotSymbolFile, ""},
        {"wrong magic", wrong_magic, ModSymbolsResult::NotSymbolFile, ""},
        {"counts missing", header_only, ModSymbolsResult::Corrupt, ""},
        {"version 2", start({}, 2), ModSymbolsResult::UnknownVersion, ""},
        {"byte left over", extra, ModSymbolsResult::Corrupt, ""},
        {"string size 6", start({.strings = 6}).text("abcdef\0\0"), ModSymbolsResult::Corrupt,
         "String data size of 6 is not a multiple of 4\n"},
        {"strings cut short", start({.strings = 8}).text("abcd"), ModSymbolsResult::Corrupt, ""},
        {"absurd section count", start({.sections = 0xFFFFFFFF}), ModSymbolsResult::Corrupt,
         "Failed to read sections (count: 4294967295)\n"},
        {"section header cut short", short_header, ModSymbolsResult::Corrupt, ""},
        {"fixed, not global", flags1, ModSymbolsResult::Corrupt,
         "Fixed address sections that aren't globally loaded aren't currently supported\n"},
        {"global, not fixed", flags2, ModSymbolsResult::Corrupt,
         "A globally loaded section must have a fixed address\n"},
        {"function file offset", odd_offset, ModSymbolsResult::Corrupt,
         "Function 0 in section 0 file offset is not a multiple of 4\n"},
        {"function size", odd_size, ModSymbolsResult::Corrupt,
         "Function 0 in section 0 size is not a multiple of 4\n"},
        {"funcs cut short", short_funcs, ModSymbolsResult::Corrupt, "Failed to read funcs (count: 5)\n"},
        {"relocs cut short", short_relocs, ModSymbolsResult::Corrupt, "Failed to read relocs (count: 3)\n"},
        {"local section out of range", bad_local, ModSymbolsResult::Corrupt,
         "Reloc 0 in section 0 references local section 2, but only 2 exist\n"},
        {"unknown game section", bad_game, ModSymbolsResult::Corrupt,
         "Reloc 0 in section 0 has a target section vrom (00000ABC) that doesn't match any original section\n"},
        {"dependency cut short", start({.dependencies = 2}).words({0, 0, 0}), ModSymbolsResult::Corrupt,
         "Failed to read dependencies (count: 2)\n"},
        {"dependency name range", dep_range, ModSymbolsResult::Corrupt,
         "Dependency 0 has a name start of 2 and size of 3, which extend beyond the string data's total size of "
         "4\n"},
        {"dependency name wraps", dep_wrap, ModSymbolsResult::Corrupt,
         "Dependency 0 has a name start of 4294967280 and size of 32, which extend beyond the string data's "
         "total size of 4\n"},
        {"imports cut short", start({.imports = 1}), ModSymbolsResult::Corrupt,
         "Failed to read imports (count: 1)\n"},
        {"import of a missing dependency", import_dep, ModSymbolsResult::Corrupt,
         "Import 0 belongs to dependency 2, but only 2 dependencies were specified\n"},
        {"import name range", import_range, ModSymbolsResult::Corrupt,
         "Import 0 has a name start of 4 and size of 1, which extend beyond the string data's total size of 4\n"},
        {"dependency events cut short", start({.dependency_events = 1}), ModSymbolsResult::Corrupt,
         "Failed to read dependency events (count: 1)\n"},
        {"dependency event name range", dep_event_range, ModSymbolsResult::Corrupt,
         "Dependency event 0 has a name start of 1 and size of 4, which extend beyond the string data's total "
         "size of 4\n"},
        {"replacements cut short", start({.replacements = 1}).words({0, 0, 0}), ModSymbolsResult::Corrupt,
         "Failed to read replacements (count: 1)\n"},
        {"exports cut short", start({.exports = 1}), ModSymbolsResult::Corrupt,
         "Failed to read exports (count: 1)\n"},
        {"export of a missing function", export_index, ModSymbolsResult::Corrupt,
         "Export 0 has a function index of 1, but the symbol file only has 1 functions\n"},
        {"export name range", export_range, ModSymbolsResult::Corrupt,
         "Export 0 has a name start of 3 and size of 2, which extend beyond the string data's total size of 4\n"},
        {"exported twice", export_twice, ModSymbolsResult::Corrupt, "Function 3 is exported twice (P and Q)\n"},
        {"callbacks cut short", start({.callbacks = 1}), ModSymbolsResult::Corrupt,
         "Failed to read callbacks (count: 1)\n"},
        {"callback of a missing event", callback_event, ModSymbolsResult::Corrupt,
         "Callback 0 is connected to dependency event 0, but only 0 dependency events were specified\n"},
        {"callback of a missing function", callback_function, ModSymbolsResult::Corrupt,
         "Callback 0 uses function 1, but only 1 functions were specified\n"},
        {"events cut short", start({.events = 1}), ModSymbolsResult::Corrupt, "Failed to read events (count: 1)\n"},
        {"event name range", event_range, ModSymbolsResult::Corrupt,
         "Event 0 has a name start of 3 and size of 2, which extend beyond the string data's total size of 4\n"},
        {"hooks cut short", start({.hooks = 0x40000000}), ModSymbolsResult::Corrupt,
         "Failed to read hooks (count: 1073741824)\n"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure report, as the cases share the same expectations.
        SCOPED_TRACE(c.name);
        Read r = read(c.file);
        EXPECT_EQ(r.result, c.result);
        // A refusal's line carries the mods' tag on the terminal.
        EXPECT_EQ(r.output, c.message.empty() ? std::string() : "[mods] " + c.message);
        // Some files fail late, after sections and functions have been read: the double export
        // comes after four good functions. These must be dropped as well, along with the
        // dependency that read() put in beforehand.
        EXPECT_TRUE(r.context.dependencies.empty() && r.context.sections.empty() && r.context.functions.empty());
    }
}

TEST(ModSymbolReader, FunctionsMustLieInsideTheBinary) {
    // A function claiming nearly 4 GiB is refused without allocating for it.
    for (uint32_t size : {0x104u, 0xFFFFFFFCu}) {
        Bytes file = start({.sections = 1});
        // The first function is good and the second is not. 0x100 + 4 + 0x104 = 0x208 lies past
        // the 0x200 bytes. With size 0xFFFFFFFC the end is 0x100000100, which cut to 32 bits would
        // be 0x100 and seem to fit.
        section(file, 0, 0x100, 0x80000000, 2, 0).words({0, 4, 4, size});
        Read r = read(file, std::vector<uint8_t>(0x200));
        EXPECT_EQ(r.result, ModSymbolsResult::FunctionOutOfBounds);
        EXPECT_EQ(r.output, "");
        EXPECT_TRUE(r.context.functions.empty() && r.context.sections.empty());
    }
    // The last word ending exactly at the end is inside.
    Bytes file = start({.sections = 1});
    // 0x100 + 0xFC + 4 = 0x200, exactly the size of the binary.
    section(file, 0, 0x100, 0x80000000, 1, 0).words({0xFC, 4});
    EXPECT_EQ(read(file).result, ModSymbolsResult::Ok);
}

TEST(ModSymbolReader, SectionsWithoutFunctionsNeedNoBinary) {
    Bytes file = start({.sections = 2});
    section(file, 0, 0, 0x80000000, 0, 0);
    section(file, 3, 0, 0x80100000, 0, 0);
    // Both headers claim 0x100 bytes, yet an empty binary is accepted: the range of functions is
    // checked, not the size a section states.
    Read r = read(file, {});
    ASSERT_EQ(r.result, ModSymbolsResult::Ok);
    ASSERT_EQ(r.context.sections.size(), 2u);
    EXPECT_FALSE(r.context.sections[0].fixed_address);
    EXPECT_TRUE(r.context.sections[1].fixed_address && r.context.sections[1].globally_loaded);
    // The file has no section names, so the reader makes one from the index.
    EXPECT_EQ(r.context.sections[1].name, "mod_section_1");
    // Holds for the section with a fixed address too.
    EXPECT_TRUE(r.context.sections[1].relocatable);
}

TEST(ModSymbolReader, ReadsEveryTable) {
    // Strings: "AB" (0), "imp" (2), "ev" (5), "exp" (7), "mine" (10); 14 bytes padded to 16.
    Bytes file = start({.sections = 2, .dependencies = 3, .imports = 1, .dependency_events = 3, .replacements = 1,
                        .exports = 1, .callbacks = 1, .events = 2, .hooks = 1, .strings = 16});
    // The length is passed because the string ends in two zero bytes of padding, which a plain
    // literal would lose.
    file.text(std::string("ABimpevexpmine\0\0", 16));
    // Two functions, 8 bytes at offset 0 and 4 at offset 8. With rom 0x10 they fill 0x10 to 0x1B
    // of the binary, and the next section goes on at 0x1C.
    section(file, 0, 0x10, 0x80000000, 2, 4).words({0, 8, 8, 4});
    // A relocation is offset in the section, type, value and target. The value is an offset for a
    // section target and a symbol index for the two special targets, 0xFFFFFFFE for imports and
    // 0xFFFFFFFD for events.
    file.words({0x0, 4, 5, 0xFFFFFFFE})        // jal to import 5
        .words({0x4, 5, 0x40, 0x80000001})     // hi16 into local section 1
        .words({0x8, 0x106, 0x80, 0x1000})     // lo16 into game section (type keeps its low byte)
        .words({0xC, 2, 1, 0xFFFFFFFD});       // word pointing at event 1
    section(file, 0, 0x1C, 0x80100000, 1, 0).words({0, 4});
    file.words({0, 0, 1, 0, 0, 1, 0, 1, 1});              // dependencies "A", "A", "B": two kept
    // The index counts the dependencies that are kept. Record 1 of the file is the second "A", but
    // dependency 1 is B.
    file.words({2, 3, 1});                                // import "imp" of B
    // Unlike an import, an event of a missing dependency is no error and is passed over. One event
    // is left, and the callback below uses it as event 0.
    file.words({5, 2, 0, 5, 2, 7, 5, 2, 0});              // "ev" of A; missing dependency and repeat skipped
    file.words({2, 0x1000, 0x80200000, 0xFFFFFFFF});      // replacement copied unchanged
    file.words({1, 7, 3});                                // export "exp" is function 1
    file.words({0, 2});                                   // callback: event 0 runs function 2
    file.words({10, 4, 10, 4});                           // events "mine", "mine"
    file.words({2, 0x1040, 0x80200100, 1});               // hook at return

    std::vector<uint8_t> binary(0x20);
    // Every byte holds its own offset, so a word read from the binary shows where it came from.
    for (size_t i = 0; i < binary.size(); i++) binary[i] = uint8_t(i);
    Read r = read(file, binary);
    ASSERT_EQ(r.result, ModSymbolsResult::Ok) << r.output;
    const Context& c = r.context;

    ASSERT_EQ(c.functions.size(), 3u);
    EXPECT_EQ(c.functions[0].vram, 0x80000000u);
    EXPECT_EQ(c.functions[1].vram, 0x80000008u);
    // Section rom 0x10 plus function offset 8.
    EXPECT_EQ(c.functions[1].rom_address, 0x18u);
    // Read from offsets 0x10 to 0x17 with the lowest byte first. Reading big-endian would give
    // 0x10111213 for the first word.
    EXPECT_EQ(c.functions[0].words, (std::vector<uint32_t>{0x13121110, 0x17161514}));
    EXPECT_EQ(c.functions[2].section_index, 1);
    // A function gets its name from its export. The others stay unnamed, as function 0 shows.
    EXPECT_EQ(c.functions[1].name, "exp");
    EXPECT_TRUE(c.functions[0].name.empty());
    EXPECT_EQ(c.function_indices_by_vram.at(0x80100000), (std::vector<size_t>{2}));
    // The reader leaves this list empty, while the writer takes the functions to write from it. A
    // context that was read needs it filled before it is written again.
    EXPECT_TRUE(c.function_indices_of_section.empty());

    const auto& relocs = c.sections[0].relocs;
    ASSERT_EQ(relocs.size(), 4u);
    EXPECT_EQ(relocs[0].target_section, IMPORT_SECTION);
    EXPECT_EQ(relocs[0].symbol_index, 5u);
    EXPECT_TRUE(relocs[0].references_symbol);
    // The offset 4 from the file has become an address by adding the section's 0x80000000.
    EXPECT_EQ(relocs[1].address, 0x80000004u);
    EXPECT_EQ(relocs[1].target_section, 1);
    EXPECT_EQ(relocs[1].target_offset, 0x40u);
    EXPECT_FALSE(relocs[1].references_symbol);
    // 0x106 cut to its low byte.
    EXPECT_EQ(relocs[2].type, 6);
    // The rom address 0x1000 was replaced by the index that game_sections gives. As the target
    // belongs to the game and not to the mod, the relocation counts as a symbol reference.
    EXPECT_EQ(relocs[2].target_section, 3);
    EXPECT_TRUE(relocs[2].references_symbol);
    EXPECT_EQ(relocs[3].target_section, EVENT_SECTION);
    EXPECT_EQ(relocs[3].symbol_index, 1u);

    EXPECT_EQ(c.dependencies, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(c.imports.size(), 1u);
    EXPECT_EQ(c.imports[0].base.name, "imp");
    EXPECT_EQ(c.imports[0].dependency_index, 1u);
    // Names are looked up per dependency, so the lookup goes through index 1, which is B.
    EXPECT_EQ(c.import_index_by_name[1].at("imp"), 0u);
    ASSERT_EQ(c.dependency_events.size(), 1u);
    EXPECT_EQ(c.dependency_events[0].name, "ev");
    // Every word in its own field, so a swap of two fails.
    ASSERT_EQ(c.replacements.size(), 1u);
    EXPECT_EQ(c.replacements[0].function_index, 2u);
    EXPECT_EQ(c.replacements[0].section_vrom, 0x1000u);
    EXPECT_EQ(c.replacements[0].vram, 0x80200000u);
    EXPECT_EQ(c.replacements[0].flags, 0xFFFFFFFFu);
    EXPECT_EQ(c.exports, (std::vector<size_t>{1}));
    EXPECT_EQ(c.callbacks[0].function_index, 2u);
    EXPECT_EQ(c.events.size(), 2u);
    // Both events of the same name are kept, so that event indices in the file stay right, and the
    // name leads to the later one.
    EXPECT_EQ(c.symbol_by_name.at("mine").symbol_index, 1u);
    ASSERT_EQ(c.hooks.size(), 1u);
    EXPECT_EQ(c.hooks[0].function_index, 2u);
    EXPECT_EQ(c.hooks[0].section_vrom, 0x1040u);
    EXPECT_EQ(c.hooks[0].vram, 0x80200100u);
    EXPECT_EQ(c.hooks[0].flags, 1u);
}

namespace {

// A context with something in every table the round trip compares. Rom addresses, sizes and
// function ranges agree with each other, because the reader checks functions against the binary
// again.
Context tool_context() {
    Context c;
    c.reference_sections = {{0x5000, true}, {0x1000, true}};
    c.sections.resize(2);
    c.sections[0] = {0x0, 0x80000000, 0x10, 0x20, {}, "", true, false, false};
    c.sections[1] = {0x10, 0x80100000, 0x8, 0, {}, "", true, true, true};
    c.add_function({0x80000000, 0x0, {0xAAAAAAAA, 0xBBBBBBBB}, "", 0});
    c.add_function({0x80000008, 0x8, {0xCCCCCCCC}, "entry", 0});
    c.add_function({0x80100000, 0x10, {0xDDDDDDDD, 0xEEEEEEEE}, "", 1});
    // Without this list the writer would leave the functions out, and the exports, callbacks and
    // hooks would point at nothing.
    c.function_indices_of_section = {{0, 1}, {2}};
    // The second and third entry both have target section 1. The last field decides: false means
    // the mod's own section 1, true means reference section 1, the one at rom 0x1000.
    c.sections[0].relocs = {{0x80000000, 0, 0, IMPORT_SECTION, 4, true},
                            {0x80000004, 0x40, 0, 1, 5, false},
                            {0x80000008, 0x80, 0, 1, 6, true},
                            {0x8000000C, 0, 1, EVENT_SECTION, 2, true}};
    c.register_dependency("A");
    c.register_dependency("B");
    c.register_import("imp", 1);
    size_t unused;
    c.register_dependency_event("ev", 0, unused);
    c.replacements = {{2, 0x1000, 0x80200000, 0xFFFFFFFF}};
    // The export takes its name from function 1, "entry".
    c.exports = {1};
    c.register_callback(0, 2);
    c.register_event("mine");
    c.hooks = {{1, 0x5000, 0x80200100, 3}};
    return c;
}

}  // namespace

TEST(ModSymbolWriter, RoundTripsThroughTheReader) {
    Context written = tool_context();
    std::vector<uint8_t> file = write_mod_symbol_file(written);
    ASSERT_FALSE(file.empty());
    // The last function begins at 0x10 and is 8 bytes long, so 0x18 bytes are just enough.
    std::vector<uint8_t> binary(0x18, 0);
    Context c;
    // The map is the inverse of reference_sections: 0x5000 is at index 0 and 0x1000 at index 1.
    // The writer turns an index into a rom address and this turns it back, so target sections can
    // be compared directly.
    ASSERT_EQ(read_mod_symbol_file(file, binary, {{0x1000, 1}, {0x5000, 0}}, c), ModSymbolsResult::Ok);

    ASSERT_EQ(c.sections.size(), 2u);
    EXPECT_EQ(c.sections[0].bss_size, 0x20u);
    EXPECT_EQ(c.sections[0].name, "mod_section_0");
    EXPECT_TRUE(c.sections[1].fixed_address && c.sections[1].globally_loaded);
    ASSERT_EQ(c.functions.size(), 3u);
    for (size_t f = 0; f < 3; f++) {
        EXPECT_EQ(c.functions[f].vram, written.functions[f].vram);
        EXPECT_EQ(c.functions[f].rom_address, written.functions[f].rom_address);
        // Only the number of words is compared. The symbol file holds no code, and the words come
        // from the binary, which is all zero here.
        EXPECT_EQ(c.functions[f].words.size(), written.functions[f].words.size());
        EXPECT_EQ(c.functions[f].section_index, written.functions[f].section_index);
    }
    EXPECT_EQ(c.functions[1].name, "entry");
    ASSERT_EQ(c.sections[0].relocs.size(), 4u);
    for (size_t k = 0; k < 4; k++) {
        const Reloc &a = c.sections[0].relocs[k], &b = written.sections[0].relocs[k];
        EXPECT_EQ(a.address, b.address);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.target_section, b.target_section);
        EXPECT_EQ(a.target_offset, b.target_offset);
        EXPECT_EQ(a.symbol_index, b.symbol_index);
        EXPECT_EQ(a.references_symbol, b.references_symbol);
    }
    EXPECT_EQ(c.dependencies, written.dependencies);
    EXPECT_EQ(c.imports[0].base.name, "imp");
    EXPECT_EQ(c.imports[0].dependency_index, 1u);
    EXPECT_EQ(c.dependency_events[0].name, "ev");
    ASSERT_EQ(c.replacements.size(), 1u);
    EXPECT_EQ(c.replacements[0].function_index, 2u);
    EXPECT_EQ(c.replacements[0].section_vrom, 0x1000u);
    EXPECT_EQ(c.replacements[0].vram, 0x80200000u);
    EXPECT_EQ(c.replacements[0].flags, 1u);  // reduced to the force bit
    EXPECT_EQ(c.exports, written.exports);
    EXPECT_EQ(c.callbacks[0].function_index, 2u);
    EXPECT_EQ(c.events[0].base.name, "mine");
    ASSERT_EQ(c.hooks.size(), 1u);
    EXPECT_EQ(c.hooks[0].function_index, 1u);
    EXPECT_EQ(c.hooks[0].section_vrom, 0x5000u);
    EXPECT_EQ(c.hooks[0].vram, 0x80200100u);
    EXPECT_EQ(c.hooks[0].flags, 1u);  // reduced to the at-return bit
}

TEST(ModSymbolWriter, Layout) {
    // Nothing but the header: 8 + 4 + 10 * 4 bytes.
    EXPECT_EQ(write_mod_symbol_file(Context{}).size(), 52u);

    // Names of total length 5 ("ab" and "cde") pad the string data to 8 bytes.
    Context names;
    names.register_dependency("ab");
    names.register_event("cde");
    std::vector<uint8_t> file = write_mod_symbol_file(names);
    // The string size is the last of the ten counts, at 8 + 4 + 9 * 4 = 48. Its low byte is enough
    // for so small a value.
    EXPECT_EQ(file[48], 8);
    // The length is passed to keep the three zero bytes of padding in the comparison.
    EXPECT_EQ(std::string(file.begin() + 52, file.begin() + 60), std::string("abcde\0\0\0", 8));

    // A relocation into the context's own section 3 is written as 0x80000003.
    Context local;
    local.sections.resize(4);
    local.sections[0].relocs = {{0, 0x10, 0, 3, 5, false}};
    file = write_mod_symbol_file(local);
    // Past the file header and the first section header. Section 0 has no functions, so its
    // relocation follows at once, with the target as its fourth word at + 12.
    size_t reloc = 52 + 28;
    // The top byte is 0x80 and is made unsigned before the shift, as the result would not fit in
    // an int.
    EXPECT_EQ(file[reloc + 12] | file[reloc + 13] << 8 | file[reloc + 14] << 16 | uint32_t(file[reloc + 15]) << 24,
              0x80000003u);

    // Functions not listed for a section are not written.
    Context unlisted;
    unlisted.sections.resize(1);
    unlisted.add_function({0, 0, {1}, "", 0});
    // The file header and one section header. The function was added, but no list for section 0
    // names it.
    EXPECT_EQ(write_mod_symbol_file(unlisted).size(), 52u + 28u);
}

TEST(ModSymbolWriter, RefusesRelocationsItCannotWrite) {
    struct Case {
        Reloc reloc;
        std::string message;
    };
    // The second and third case differ in the flag. With false, section 1 is looked up among the
    // context's own sections, of which there is one. With true, section 0 is looked up among the
    // reference sections, of which there are none.
    for (const Case& c : {Case{{0, 0, 0, ABSOLUTE_SECTION, 2, false},
                               "Internal error: reloc 0 in section 0 references an absolute symbol and should have "
                               "been relocated already. Please report this issue.\n"},
                          Case{{0, 0, 0, 1, 2, false},
                               "Internal error: reloc 0 in section 0 references section 1, but only 1 exist. "
                               "Please report this issue.\n"},
                          Case{{0, 0, 0, 0, 2, true},
                               "Internal error: reloc 0 in section 0 references section 0, but only 0 exist. "
                               "Please report this issue.\n"}}) {
        Context context;
        context.sections.resize(1);
        context.sections[0].relocs = {c.reloc};
        CaptureStdout();
        // Empty data is the writer's only sign of failure. It can't be mistaken for a file, as
        // even an empty context gives 52 bytes.
        EXPECT_TRUE(write_mod_symbol_file(context).empty());
        // Unlike the reader's refusals, this text has no tag in front.
        EXPECT_EQ(GetCapturedStdout(), c.message);
    }
}
