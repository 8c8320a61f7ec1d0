#pragma once
// Error messages and notices for the user.
#include <functional>
#include <string>

namespace hostui {

// A modal error box with no parent window (platform/message_dialog.h);
// returns when it is answered or the program is ending. Where no box can be
// shown (no display), the title and message go to standard error instead.
void show_error_box(const char* title, const char* message);

// Every line of a message reaches the terminal as "[ERROR] <line>" (blank
// lines left out); the window shows the text as it stands.

// Errors that end the program or that the UI itself cannot show (the UI
// failed, a mod misused it, no renderer could start): the "[ERROR]" lines on
// standard error, then an error box titled with the program's name where
// one can be shown; returns when it is answered (OK, Return, Escape, its
// close) or the program is ending (SIGTERM), and the caller ends the
// program.
void message_box(const char* text);

// What the user must be told while the program runs on (a refused file, a
// helper program that is missing): the "[ERROR]" lines on standard output
// (the log) at once, then the window's own message modal shows it at the UI's
// next frame, one message after another. Before the UI has its modal, the message waits for
// it (a run that never opens a window leaves it on the terminal). Any
// thread may call it.
void show_message(const std::string& text);

// The "[ERROR]" lines alone, on standard output, for what the window tells
// in a dialog of its own (the mod installer's "Error Installing Mods").
void log_error_lines(const std::string& text);
// And on standard error, for an error that ends the program and is shown
// in a box of the caller's (a refused start).
void log_ending_error_lines(const std::string& text);

// Set by the UI when its message modal exists and cleared when the UI goes
// (null): called on the UI thread, inside the frame, once per message.
void set_message_presenter(std::function<void(const std::string&)> presenter);

// Whether the window's message modal exists (the UI is up).
bool window_shows_messages();

// Returns once every message handed to the window so far was closed by the
// user, the UI went or the program is ending; at once without a UI, and on
// the UI's own thread.
// A fatal error waits here so that its message is read before the end.
void wait_until_messages_read();

namespace detail {
// The frame hands the messages shown since the last one to the presenter.
void present_messages();
// The message modal closed one message.
void message_closed();
} // namespace detail

// A notice the user should read once, in the window's message modal as for
// show_message; the caller tells the terminal, under its own part's tag.
void notice_box(const char* text);

} // namespace hostui
