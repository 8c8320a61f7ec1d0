#pragma once
// A file-size limit (`ulimit -f`) met by one of the program's writes.

namespace platform {

// From now on a write that would take a file past the process's file-size
// limit fails with EFBIG ("File too large"), told by its writer as any
// failed write, instead of ending the process on SIGXFSZ. The signal gets a
// handler that does nothing, not SIG_IGN: a program this one starts has the
// signal's default again. Once, at start.
void take_file_size_limit_as_write_error();

} // namespace platform
