#pragma once
// Error messages and notices for the user.

namespace hostui {

// A modal error box with no parent window; returns when it is closed. Where
// no box can be shown (no display), the title and message go to standard
// error instead.
void show_error_box(const char* title, const char* message);

// Every UI error the user must see: "<program name>: <text>" on standard
// error and "[ERROR] <text>" on standard output (the log), then an error box
// titled with the program's name where one can be shown; returns when it is
// closed.
void message_box(const char* text);

// A notice the user should read once: "[Info] <text>" on standard output and
// an information box where one can be shown; returns when it is closed.
void notice_box(const char* text);

} // namespace hostui
