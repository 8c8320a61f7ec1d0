#pragma once
// The frame every settings page sits in: a bar with a left and a right group
// (the page header and footer, and the modal's header with its tab strip),
// a body split into two columns, and the page made of a header, a body and a
// footer, the bars hidden until shown. None of them reacts to events.
#include <cstdint>
#include <string_view>

#include "hostui/element.h"

namespace hostui {

class Container;

class ConfigHeaderFooter : public Element {
public:
    // The header form has its border at the bottom; the footer form at the
    // top, with rounded bottom corners.
    ConfigHeaderFooter(ResourceId id, Element* parent, bool is_header);

    Container* get_left() const { return left; }
    Container* get_right() const { return right; }
    std::string_view get_type_name() const override { return "ConfigHeaderFooter"; }

private:
    Container* left = nullptr;
    Container* right = nullptr;
};

class ConfigBody : public Element {
public:
    ConfigBody(ResourceId id, Element* parent);

    Element* get_left() const { return left; }
    Element* get_right() const { return right; }
    std::string_view get_type_name() const override { return "ConfigBody"; }

private:
    Element* left = nullptr;
    Element* right = nullptr;
};

class ConfigPage : public Element {
public:
    ConfigPage(ResourceId id, Element* parent, std::uint32_t events_enabled);

    ConfigHeaderFooter* show_header();
    void hide_header();
    // The footer's rounded corners replace the page's own while it shows.
    ConfigHeaderFooter* show_footer();
    void hide_footer();
    ConfigHeaderFooter* get_header() const { return header; }
    ConfigBody* get_body() const { return body; }
    ConfigHeaderFooter* get_footer() const { return footer; }
    std::string_view get_type_name() const override { return "ConfigPage"; }

private:
    void set_bottom_radius(float radius);

    ConfigHeaderFooter* header = nullptr;
    ConfigBody* body = nullptr;
    ConfigHeaderFooter* footer = nullptr;
};

} // namespace hostui
