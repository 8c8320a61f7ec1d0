#pragma once
// The game-mode menu of the launcher: a full-page list with the game's own
// mode and one entry per enabled (or auto-enabled) mod that declares a custom
// game mode, each with its picture. It preselects the mode started last time
// and starts the game in the mode picked. The pictures it registers with the
// UI ("?/game/<id>/thumb", "?/mods/<id>/thumb") are released when it is left,
// rebuilt or destroyed.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "hostui/element.h"
#include "hostui/style.h"

namespace hostui {

class GameModeOption;
class Image;
class Label;

class GameModeMenu : public Element {
public:
    GameModeMenu(ResourceId id, Element* parent);
    ~GameModeMenu() override;

    // Shows the menu for the game; the entries are rebuilt at its next update.
    void open_for(std::string game_id, std::string default_mode_name,
                  std::span<const std::uint8_t> default_mode_thumbnail);
    void make_options();
    void release_pictures();

    const std::vector<GameModeOption*>& get_options() const { return options; }
    const std::string& get_selected_mode() const { return selected_mode; }
    const std::unordered_set<std::string>& get_picture_names() const { return picture_names; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "GameModeMenu"; }

private:
    // Registers the picture when there are bytes; the name is the source either way.
    std::string picture(const std::string& name, std::span<const std::uint8_t> bytes);

    Element* content = nullptr;
    Element* list = nullptr;
    std::vector<GameModeOption*> options;
    bool rebuild_pending = false;
    std::int32_t scroll_countdown = 0;
    std::string game_id;
    std::string default_mode_name;
    std::span<const std::uint8_t> default_mode_thumbnail;
    std::string selected_mode;
    std::unordered_set<std::string> picture_names;
};

class GameModeOption : public Element {
public:
    GameModeOption(ResourceId id, Element* parent, std::function<void(const std::string&)> callback,
                   const std::string& mode_id, const std::string& name, const std::string& image_src);

    const std::string& get_mode_id() const { return mode_id; }
    Label* get_label() const { return label; }
    Image* get_image() const { return image; }
    // The next focus scrolls the entry into view at once.
    void set_instant_scroll() { instant_scroll = true; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "GameModeOption"; }

private:
    std::string mode_id;
    std::function<void(const std::string&)> callback;
    Image* image = nullptr;
    Element* text_box = nullptr;
    Label* label = nullptr;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    bool instant_scroll = false;
};

} // namespace hostui
