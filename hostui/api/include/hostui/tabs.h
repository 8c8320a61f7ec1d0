#pragma once
// Tabs: a strip of tab buttons (TabSet of Tab) that reports only which index
// became active, and the TabbedModal, a Modal whose header carries the strip
// and whose body shows the current tab's content. A tab's content is built
// at the first update after it becomes current and destroyed when another
// tab is shown; a tab may refuse to be left.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hostui/modal.h"
#include "hostui/widget_states.h"

namespace hostui {

class Label;

enum class TabCloseContext : std::uint32_t {
    SwitchTab = 0,   // another tab is selected (or the modal is reopened)
    CloseModal = 1,  // the modal closes while the tab is current
};

class TabContext {
public:
    using ContentBuilder = std::function<void(ContextId, Element*)>;
    using CanClose = std::function<bool(TabCloseContext)>;
    using OnClose = std::function<void(TabCloseContext)>;

    TabContext() = default;
    TabContext(std::string title, std::string id, ContentBuilder content_builder, CanClose can_close = {},
               OnClose on_close = {});
    virtual ~TabContext() = default;
    TabContext(const TabContext&) = default;
    TabContext& operator=(const TabContext&) = default;

    std::string title;
    std::string id;
    // Fills the modal's body (given with the modal's context).
    ContentBuilder content_builder;
    // False keeps the tab; may be empty.
    CanClose can_close;
    // Told that the tab is being left; may be empty.
    OnClose on_close;
};

// One tab button: the program's pill look in its display font, lit while
// active, hidden (not greyed) while disabled; clicking it calls the select
// callback with its index.
class Tab : public Element {
public:
    Tab(ResourceId id, Element* parent, int index, std::string_view label, std::function<void(int)> select_callback);

    // Primary focus of the strip, state "checked" and the underline.
    void set_active(bool active);
    void set_tab_enabled(bool enabled);
    bool is_active() const { return active; }
    bool is_tab_enabled() const { return tab_enabled; }
    Label* get_label() const { return label; }
    Element* get_underline() const { return underline; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Tab"; }

private:
    ChoiceStateStyles states;
    int index = 0;
    bool active = false;
    std::function<void(int)> select_callback;
    Label* label = nullptr;
    Element* underline = nullptr;
    bool tab_enabled = true;
};

class TabSet : public Element {
public:
    TabSet(ResourceId id, Element* parent);

    // The new tab's index; the first tab becomes active, without notice.
    int add_tab(std::string_view label);
    // Indices at or above the count, and the active index, do nothing.
    void set_active_tab(int index, bool notify);
    // Disabling the active tab selects the next enabled one (wrapping), or
    // none (-1).
    void set_tab_enabled(int index, bool enabled);
    void set_change_callback(std::function<void(int)> callback);
    // The first enabled tab from index + step on, in steps, wrapping; index
    // itself when it is the only enabled one; -1 when none is enabled.
    int get_next_enabled_index(int index, int step) const;
    void focus_active_tab();
    int get_active_index() const { return active_index; }
    const std::vector<Tab*>& get_tabs() const { return tabs; }

    std::string_view get_type_name() const override { return "TabSet"; }

private:
    std::vector<Tab*> tabs;
    std::function<void(int)> change_callback;
    int active_index = -1;
};

class TabbedModal : public Modal {
public:
    // Adds the actions "Back" (focus the strip), "Previous Tab" and "Next Tab".
    TabbedModal(ResourceId id, Element* parent, ContextId context, ModalType type);

    static TabbedModal* create(ModalType type);

    // Also makes the active tab current again: on a reopening its can-close
    // and on-close hear SwitchTab though the tab stays.
    void open() override;
    // False, staying open, when the current tab refuses CloseModal.
    bool close() override;

    void add_tab(const std::string& title, const std::string& id, TabContext::ContentBuilder content_builder,
                 TabContext::CanClose can_close = {}, TabContext::OnClose on_close = {});
    void add_tab(const TabContext& tab);
    // An id no tab has does nothing.
    void select_tab(const std::string& id);
    void select_tab_index(int index);
    void set_tab_enabled(const std::string& id, bool enabled);
    // +1 or -1 over the enabled tabs, wrapping.
    void select_adjacent_tab(int step);
    // Makes the switch the current tab last refused, when the tab asked for
    // is still there and enabled (the refusal's question was answered);
    // nothing when none was refused since the last switch.
    void continue_refused_switch();

    TabSet* get_tab_set() const { return tab_set; }
    int get_current_tab_index() const { return current_tab; }
    int get_shown_tab_index() const { return shown_tab; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "TabbedModal"; }

protected:
    // The active tab.
    void focus_home() override;

private:
    void initialize_tab(const TabContext& tab);
    void on_tab_selected(int new_index);
    bool is_valid_tab(int index) const { return index >= 0 && index < static_cast<int>(tabs.size()); }
    int find_tab(const std::string& id) const;

    std::vector<TabContext> tabs;
    TabSet* tab_set = nullptr;
    int shown_tab = -1;
    int current_tab = -1;
    int refused_tab = -1;
};

} // namespace hostui
