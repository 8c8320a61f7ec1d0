#pragma once
// The reference element of the update-pass benchmarks.
#include "hostui/element.h"

namespace bench {

// An element that does nothing on an update but ask for the next one.
class Idler : public hostui::Element {
public:
    Idler(hostui::ResourceId id, hostui::Element* parent) : Element(id, parent) {}
    void process_event(const hostui::Event&) override { queue_update(); }
};

} // namespace bench
