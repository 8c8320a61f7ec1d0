#pragma once
// What the UI state offers the rest of the framework: the UI library's one
// context, "main", documents made in it, and the menu actions bound to keys.
// The UI state sets the context when it starts (tests set their own); every
// call into it made here holds the UI mutex.
#include <filesystem>
#include <mutex>
#include <string>

#include "hostui/event.h"

namespace uidoc {
class Context;
class Document;
}

namespace hostui {

// Recursive: the frame holds it while menu code it calls takes it again.
std::recursive_mutex& ui_mutex();

void set_library_context(uidoc::Context* context);
uidoc::Context* get_library_context();

// A new empty "body" document in "main"; null while there is no context.
uidoc::Document* create_empty_document();
// A document loaded from a markup file; null when there is no context or the
// file cannot be read.
uidoc::Document* load_document(const std::filesystem::path& path);

// The primary UI font: its file under the assets folder and the family name
// stored in it, which every document uses by default. The front end registers
// it before the UI starts (a later call replaces both); empty before.
void register_primary_font(std::string file, std::string family);
const std::string& get_primary_font_file();
const std::string& get_primary_font_family();

// The menu action bound to a document-layer key identifier (Return, F,
// F15, Escape, F16, F17); None for every other key.
MenuAction get_menu_action_for_key(int key);

} // namespace hostui
