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
};

HostHooks& host_hooks();

// Through the slot, or the default.
void photo_ring_picture(Element* element, bool on);

} // namespace hostui
