#include "hostui/ui_state.h"

#include <array>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "uidoc/context.h"
#include "uidoc/input.h"

namespace hostui {
namespace {

std::atomic<uidoc::Context*> library_context{nullptr};

struct PrimaryFont {
    std::string file;
    std::string family;
};

PrimaryFont& primary_font() {
    static PrimaryFont font;
    return font;
}

} // namespace

std::recursive_mutex& ui_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void set_library_context(uidoc::Context* context) {
    library_context = context;
}

uidoc::Context* get_library_context() {
    return library_context;
}

uidoc::Document* create_empty_document() {
    std::lock_guard lock(ui_mutex());
    uidoc::Context* context = library_context;
    return context != nullptr ? context->create_document("body") : nullptr;
}

uidoc::Document* load_document(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return nullptr;
    }
    const std::string markup{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return nullptr;
    }
    std::lock_guard lock(ui_mutex());
    uidoc::Context* context = library_context;
    const std::u8string source = path.u8string();
    return context != nullptr ? context->load_document(markup, std::string(source.begin(), source.end())) : nullptr;
}

void register_primary_font(std::string file, std::string family) {
    primary_font() = {std::move(file), std::move(family)};
}

const std::string& get_primary_font_file() {
    return primary_font().file;
}

const std::string& get_primary_font_family() {
    return primary_font().family;
}

MenuAction get_menu_action_for_key(int key) {
    using uidoc::Key;
    static constexpr std::array<std::pair<Key, MenuAction>, 6> table = {{
        {Key::Return, MenuAction::Accept},
        {Key::F, MenuAction::Apply},
        {Key::F15, MenuAction::Back},
        {Key::Escape, MenuAction::Toggle},
        {Key::F16, MenuAction::TabLeft},
        {Key::F17, MenuAction::TabRight},
    }};
    for (const auto& [bound, action] : table) {
        if (static_cast<int>(bound) == key) {
            return action;
        }
    }
    return MenuAction::None;
}

} // namespace hostui
