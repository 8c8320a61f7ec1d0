#pragma once
// Errors the X server reports on the program's connections to it (SDL's
// window, the requests about dialogs, the program's own message box) are
// logged, once a kind, on standard output, and the program goes on. Xlib's
// own handler ends the process at the first one: a request about a window
// that went meanwhile (another program's, or one the window manager
// unframed) is enough.
namespace platform {

// Once, before anything opens a connection to the X server: the handler is
// the process's, for every connection, and SDL hands errors on to the one
// it found.
void install_x_error_handler();

} // namespace platform
