#pragma once
// Host functions the UI framework calls. The host fills the slots at start-up
// (before any UI is built), so the framework never links the host; an empty
// slot means the default behaviour written beside it.
namespace hostui {

class Element;

struct HostHooks {
    // Sets the element's "decorator" to the photo-mode ring picture, "on" or
    // "off". Default: the tiled pictures "?/fennik/ring_<on|off>_l", "_c" and
    // "_r" the front end registers.
    void (*photo_ring_picture)(Element* element, bool on) = nullptr;
    // The program's display text: font family "Luckiest Guy", weight 400,
    // `size` dp, no letter spacing.
    void (*photo_text_style)(Element* element, float size) = nullptr;
    // The program's pill look: the display text at `size`, the class
    // "fennik-pill" with the ring picture off, no wrapping, no border, a
    // transparent background, text 90, 180, 80, paddings 0.55 x size (top),
    // 0.4 x size (bottom) and size (sides), in dp.
    void (*photo_pill_style)(Element* element, float size) = nullptr;
};

HostHooks& host_hooks();

// Through the slot, or the default.
void photo_ring_picture(Element* element, bool on);
void photo_text_style(Element* element, float size);
void photo_pill_style(Element* element, float size);

} // namespace hostui
