#pragma once
// What the document layer asks of its host: time, the mouse cursor, the
// clipboard and the on-screen keyboard. Without a host interface the
// clipboard lives in process memory.

#include <string>

namespace uidoc {

class SystemInterface {
 public:
  virtual ~SystemInterface() = default;
  virtual double elapsed_time() { return 0; }  // seconds
  virtual void set_mouse_cursor(const std::string& cursor_name) {}
  virtual void set_clipboard_text(const std::string& text) { clipboard_ = text; }
  virtual void get_clipboard_text(std::string& text) { text = clipboard_; }
  // A text field gained or lost the keyboard focus.
  virtual void activate_keyboard() {}
  virtual void deactivate_keyboard() {}

 private:
  std::string clipboard_;
};

void set_system_interface(SystemInterface* system);  // not owned; null restores the built-in one
SystemInterface& system_interface();

}  // namespace uidoc
