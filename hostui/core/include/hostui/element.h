#pragma once
// A Style that stands for one element of a UI context: its id (the element's
// type name, "-" and its ResourceId, given by the context) and its showing
// and hiding.
#include <string>

#include "hostui/style.h"

namespace hostui {

class Element : public Style {
public:
    explicit Element(ResourceId id);

    bool is_element() const override;

    void set_id(const std::string& id);
    const std::string& get_id() const { return id; }

    // Remembers the current display (unless it is already None) and sets None.
    void hide();
    // Sets the display last remembered (Block on a fresh element).
    void show();

private:
    std::string id;
};

} // namespace hostui
