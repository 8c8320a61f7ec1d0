/*
 * Sets up a miniature game and the means to run mods against it. Each game routine exists twice,
 * as a native function and as MIPS words in a ROM image, and the section tables tie the two
 * together. ModCode assembles a mod's source and collects its exports, relocations, hooks and
 * replacements; ModCodeTest::open then moves that context into a mod handle, and load compiles and
 * links the chosen mods. Hooks can record their order in a log in console memory. Mods may
 * redirect the native routines, so SetUp saves their first bytes and TearDown puts them back.
 */
#include "mod_code_fixture.h"

#include <algorithm>

#include "recomp/app_folders.h"
#include "recomp/config.h"
#include "recomp/overlays.h"

namespace test::mod_game {

namespace {

// Cuts a result to 32 bits and sign-extends it, as MIPS word arithmetic does: 0x7FFFFFFF + 1
// becomes 0xFFFFFFFF80000000.
int64_t word(gpr value) {
    return static_cast<int32_t>(value);
}

// The level section's MIPS code, as the cartridge holds it.
constexpr std::string_view level_source = R"(
add_one:   addiu $v0, $a0, 1
           jr $ra
           nop
           nop
twice:     addu $v0, $a0, $a0
           jr $ra
           nop
           nop
library:   jr $ra
           nop
           nop
           nop
add_three: addiu $sp, $sp, -24
           sw $ra, 16($sp)
           jal 0x15000000
           addiu $a0, $a0, 2
           lw $ra, 16($sp)
           jr $ra
           addiu $sp, $sp, 24
           nop
)";

constexpr std::string_view menu_source = R"(
pick:      addiu $v0, $zero, 7
           jr $ra
           nop
           nop
)";

// Offsets and sizes must follow the layout of level_source, where nops pad the first three
// routines to four words each and add_three takes eight. The entry for library gives size 0,
// although its words fill 0x10 bytes.
SectionFunctionEntry level_functions[] = {
    {add_one, 0x00, 0x10}, {twice, 0x10, 0x10}, {library, 0x20, 0}, {add_three, 0x30, 0x20}};
SectionFunctionEntry menu_functions[] = {{pick, 0x00, 0x10}};
// Offset 0x38 is the third word of add_three (0x30 + 8), its jal; the target is offset 0 of the
// level section, add_one.
RelocEntry level_relocs[] = {{0x38, level_row, 0x00, 4}};
CodeSectionEntry sections[2];
uint32_t no_overlays[1] = {0};

} // namespace

RECOMP_FUNC void add_one(uint8_t*, recomp_context* ctx) {
    ctx->r2 = word(ctx->r4 + 1);
}

RECOMP_FUNC void twice(uint8_t*, recomp_context* ctx) {
    ctx->r2 = word(ctx->r4 + ctx->r4);
}

RECOMP_FUNC void library(uint8_t*, recomp_context* ctx) {
    ctx->r2 = 0x11;
}

// Adds 2 before the call because the MIPS version does so in the delay slot of its jal, which runs
// before the callee. With 5 in r4, add_one sees 7 and leaves 8 in r2.
RECOMP_FUNC void add_three(uint8_t* rdram, recomp_context* ctx) {
    ctx->r4 = word(ctx->r4 + 2);
    add_one(rdram, ctx);
}

RECOMP_FUNC void pick(uint8_t*, recomp_context* ctx) {
    ctx->r2 = 7;
}

// Stores each word big-endian, so 0x11223344 becomes the bytes 11 22 33 44. The image only ever
// grows, with zeros in any gap, so sections can be written in any order without cutting off
// earlier ones.
void write_words(std::vector<uint8_t>& image, uint32_t rom, const std::vector<uint32_t>& words) {
    image.resize(std::max<size_t>(image.size(), rom + 4 * words.size()));
    for (size_t i = 0; i < words.size(); i++) {
        for (int b = 0; b < 4; b++) {
            image[rom + 4 * i + b] = static_cast<uint8_t>(words[i] >> (24 - 8 * b));
        }
    }
}

std::vector<uint8_t> register_sections() {
    // The size 0x50 is the 20 words of level_source. A routine added there also needs a new size
    // here, an entry in level_functions and a higher count.
    sections[0] = {level_rom, level_ram, 0x50, level_functions, 4, level_relocs, 1, 5};
    sections[1] = {menu_rom, menu_ram, 0x10, menu_functions, 1, nullptr, 0, 7};
    recomp::overlays::register_overlays({sections, 2, 8}, {no_overlays, 0});
    recomp::overlays::reset_code_sections();
    std::vector<uint8_t> image;
    write_words(image, level_rom, mips::assemble(level_source, level_ram).words);
    write_words(image, menu_rom, mips::assemble(menu_source, menu_ram).words);
    return image;
}

} // namespace test::mod_game

namespace test {

using namespace recomp::mods;

// The labels must be given in address order, since each function runs up to the next label and the
// last one to the end of the code. In 0x30 bytes with labels at 0 and 0x10, the functions get 4
// and 8 instructions. A label's position also serves as its function index.
ModCode::ModCode(std::string_view source, const std::vector<std::string>& functions, uint32_t vram)
    : assembly(mips::assemble(source, vram)), labels(functions) {
    const uint16_t section = mips::add_section(context, vram, assembly.words);
    const uint32_t end = vram + 4 * static_cast<uint32_t>(assembly.words.size());
    for (size_t i = 0; i < labels.size(); i++) {
        const uint32_t from = assembly.address(labels[i]);
        const uint32_t to = i + 1 < labels.size() ? assembly.address(labels[i + 1]) : end;
        mips::add_function(context, section, from, (to - from) / 4);
    }
}

// The label must be one of those given to the constructor; for any other the result is
// labels.size(), one past the last function.
size_t ModCode::index(std::string_view label) const {
    return static_cast<size_t>(std::find(labels.begin(), labels.end(), label) - labels.begin());
}

ModCode& ModCode::exported(std::string_view label, const std::string& name) {
    context.functions[index(label)].name = name;
    context.exports.push_back(index(label));
    return *this;
}

// The offset counts bytes from the label. For an import or event section, target is a symbol index
// and the section offset is stored as 0; for other sections it is the section offset and the
// symbol index is 0.
ModCode& ModCode::relocate(std::string_view label, uint32_t offset, uint16_t target_section, uint32_t target,
                           uint8_t type) {
    const bool symbol = target_section == mipsrecomp::IMPORT_SECTION || target_section == mipsrecomp::EVENT_SECTION;
    std::vector<mipsrecomp::Reloc>& relocs = context.sections[0].relocs;
    relocs.push_back({assembly.address(label) + offset, symbol ? 0 : target, symbol ? target : 0, target_section, type,
                      true});
    // Keeps the list ordered by address, whatever order the calls come in.
    std::sort(relocs.begin(), relocs.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
    return *this;
}

ModCode& ModCode::hook(std::string_view label, uint32_t section_vrom, uint32_t vram, bool at_return) {
    context.hooks.push_back(
        {static_cast<uint32_t>(index(label)), section_vrom, vram, at_return ? mipsrecomp::HOOK_AT_RETURN : 0});
    return *this;
}

ModCode& ModCode::replace(std::string_view label, uint32_t section_vrom, uint32_t vram, bool force) {
    context.replacements.push_back(
        {static_cast<uint32_t>(index(label)), section_vrom, vram, force ? mipsrecomp::REPLACEMENT_FORCE : 0});
    return *this;
}

// Gives MIPS source that appends id to the log at 0x80200000, a count followed by its entries:
// with a count of 2, the id lands at +0xC and the count becomes 3. The id has to fit a signed
// 16-bit immediate. The routine also overwrites $a0 and $v0, so a caller sees those values unless
// something restores them.
std::string log_append(std::string_view label, int id) {
    return std::string(label) + R"(:
        lui $t0, 0x8020
        lw $t1, 0($t0)
        sll $t2, $t1, 2
        addu $t2, $t2, $t0
        addiu $t3, $zero, )" +
           std::to_string(id) + R"(
        sw $t3, 4($t2)
        addiu $t1, $t1, 1
        sw $t1, 0($t0)
        addiu $a0, $zero, 0x5EED
        jr $ra
        addiu $v0, $zero, -1
)";
}

std::string describe(const std::vector<ModLoadErrorDetails>& errors) {
    std::string text;
    for (const ModLoadErrorDetails& error : errors) {
        text += error.mod_id + ": " + error_to_string(error.error) + " (" + error.error_param + ")\n";
    }
    return text;
}

void ModCodeTest::SetUp() {
    ConsoleFixture::SetUp();
    recomp::set_app_folder_path(folder.path());
    image = mod_game::register_sections();
    // Has to happen before any mod is loaded, while the routines still start with their own code.
    for (recomp_func_t* routine :
         {mod_game::add_one, mod_game::twice, mod_game::library, mod_game::add_three, mod_game::pick}) {
        original_routines.emplace_back(routine, read_function_start(routine));
    }
    mods.unload_mods();
    mods.close_all_mods();
    mods.register_game("fennik");
    clear_log();
}

void ModCodeTest::TearDown() {
    mods.unload_mods();
    // Rebuilt hooked routines stay redirected after unloading; later tests
    // need the routines as the program has them.
    for (const auto& [routine, code] : original_routines) {
        unpatch_function(routine, code);
    }
    // Comes after the routines are restored, so none of them still leads into regenerated code
    // when it is dropped.
    access.regenerated_game_code().reset();
    access.regenerated_patch_code().reset();
    mods.close_all_mods();
    ConsoleFixture::TearDown();
}

size_t ModCodeTest::open(const std::string& id, const std::string& display_name, ModCode code,
                         std::vector<ModDependency> dependencies) {
    ModManifest manifest;
    manifest.path = folder / (id + ".nrm");
    manifest.game_ids = {"fennik"};
    manifest.mod_id = id;
    manifest.display_name = display_name;
    // Maps each id to its position in the list, so it must run before the list is moved into the
    // manifest.
    for (size_t i = 0; i < dependencies.size(); i++) {
        manifest.dependencies_by_id.emplace(dependencies[i].mod_id, i);
    }
    manifest.dependencies = std::move(dependencies);
    mods.add_opened_mod(std::move(manifest), create_mod_config(), {0}, {access.mod_syms_content_type()}, {});
    const size_t index = mods.num_opened_mods() - 1;

    ModHandle& handle = mod(index);
    // Moves only the context; code.labels stays intact and is stored further down for
    // mod_function.
    handle.recompiler_context = std::move(code.context);
    const mipsrecomp::Context& context = handle.recompiler_context;
    for (size_t function : context.exports) {
        handle.exports_by_name.try_emplace(context.functions[function].name, function);
    }
    for (size_t event = 0; event < context.events.size(); event++) {
        handle.events_by_name.try_emplace(context.events[event].base.name, event);
    }
    labels_of_mod.resize(index + 1);
    labels_of_mod[index] = code.labels;
    return index;
}

void ModCodeTest::set_load_order(const std::vector<size_t>& order) {
    access.set_load_order(order);
}

// Loads already opened mods in ascending index order, whatever order the caller gives. Events and
// hooks of all the mods are numbered and the link tables sized before the first mod is compiled,
// since each code handle is built with its mod's base event index. Returns the errors from
// linking.
std::vector<ModLoadErrorDetails> ModCodeTest::load(std::vector<size_t> mod_indices,
                                                   const BasePatchedFunctions& base_patched) {
    std::sort(mod_indices.begin(), mod_indices.end());
    for (size_t index : mod_indices) {
        access.loaded_mods_by_id()[mod(index).manifest.mod_id] = index;
        access.loaded_code_mods().push_back(index);
    }
    std::vector<uint32_t> base_event_indices;
    for (size_t index : mod_indices) {
        ModHandle& handle = mod(index);
        base_event_indices.push_back(mods.number_events_and_hooks(handle.recompiler_context));
        handle.section_load_addresses.clear();
        for (const mipsrecomp::Section& section : handle.recompiler_context.sections) {
            // The signed cast makes an address such as 0x81000000 negative, so widening it gives
            // the sign-extended form that registers hold.
            handle.section_load_addresses.push_back(static_cast<int32_t>(section.ram_address));
        }
    }
    mods.size_link_tables();
    for (size_t i = 0; i < mod_indices.size(); i++) {
        ModHandle& handle = mod(mod_indices[i]);
        FunctionHookMap entry_hooks, return_hooks;
        mods.claim_replacement_hooks(handle.recompiler_context, entry_hooks, return_hooks);
        ModCodeHandleInputs inputs;
        inputs.base_event_index = base_event_indices[i];
        inputs.reference_section_addresses = recomp::overlays::get_code_section_addresses();
        auto code = std::make_unique<LiveRecompilerCodeHandle>(handle.recompiler_context, inputs, entry_hooks,
                                                               return_hooks, std::vector<uint64_t>{}, false);
        // Records a failure without stopping, so the handle is still stored and linking goes
        // ahead.
        EXPECT_TRUE(code->good()) << handle.manifest.mod_id << ": " << code->failure();
        handle.code_handle = std::move(code);
    }
    return mods.link_code_mods(base_patched, image);
}

// Works only after load, which creates the code handle. The label's position in the list kept by
// open is the function index.
recomp_func_t* ModCodeTest::mod_function(size_t mod_index, std::string_view label) {
    const std::vector<std::string>& labels = labels_of_mod.at(mod_index);
    const size_t function = static_cast<size_t>(std::find(labels.begin(), labels.end(), label) - labels.begin());
    return std::get<recomp_func_t*>(mod(mod_index).code_handle->get_function_handle(function));
}

std::vector<uint32_t> ModCodeTest::hook_log() {
    std::vector<uint32_t> log;
    for (uint32_t i = 0, count = read_u32(log_address); i < count; i++) {
        log.push_back(read_u32(log_address + 4 + 4 * i));
    }
    return log;
}

void ModCodeTest::clear_log() {
    // Clearing the count is enough: older entries stay in memory, but hook_log reads no further
    // than the count.
    write_u32(log_address, 0);
}

} // namespace test
