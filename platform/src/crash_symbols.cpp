#include "crash_symbols.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cxxabi.h>
#include <iterator>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform::crash_symbols {

namespace {

// What load_program_symbols found; read by the handler, written only at
// install time.
struct Program {
    int fd = -1;                  // the program's file, read when a fault comes
    uintptr_t bias = 0;           // load address minus the file's addresses
    uintptr_t low = 0, high = 0;  // the loaded range
};
Program program;
std::vector<CrashRoutine> routines;
std::atomic<testing::ObjectOpenedHook> object_opened_hook{nullptr};

// Where the names found go: the handler's frames, at most max_frames, each
// name cut to fit.
char found_names[max_frames][max_found_name_size];

// An object file as the handler reads it: a piece at a time from the file
// (never mapped: a file cut or rewritten while it is read would fault), or
// an image already in memory. Every record is copied out of a read whose
// length was checked, so a file that shrinks or changes meanwhile gives
// other names or none, never a fault.
struct ObjectFile {
    int fd = -1;
    std::span<const uint8_t> image;

    // The bytes at `offset`, as many as there are of `size`; how many.
    size_t read_some(uint64_t offset, void* out, size_t size) const {
        if (fd < 0) {
            if (offset >= image.size()) return 0;
            const size_t n = std::min<uint64_t>(size, image.size() - offset);
            std::memcpy(out, image.data() + offset, n);
            return n;
        }
        if (offset > uint64_t(INT64_MAX) - size) return 0;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pread(fd, static_cast<char*>(out) + done, size - done, off_t(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        return done;
    }
    // The whole record at `offset`, or false.
    template <class T>
    bool read(uint64_t offset, T& out) const {
        return read_some(offset, &out, sizeof out) == sizeof out;
    }
};

// The function symbols of an image and where their names are.
struct Table {
    uint64_t symbols_at = 0;
    size_t count = 0;
    uint64_t names_at = 0;
    uint64_t names_size = 0;
};

// The full symbol table, else the dynamic one.
bool symbol_table(const ObjectFile& file, Table& table) {
    Elf64_Ehdr header{};
    if (!file.read(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shoff > UINT64_MAX - uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)) {
        return false;
    }
    const auto section_at = [&](size_t i, Elf64_Shdr& section) {
        return file.read(header.e_shoff + i * sizeof(Elf64_Shdr), section);
    };
    for (const uint32_t kind : {SHT_SYMTAB, SHT_DYNSYM}) {
        for (size_t i = 0; i < header.e_shnum; i++) {
            Elf64_Shdr section{}, strings{};
            if (!section_at(i, section)) return false;
            if (section.sh_type != kind || section.sh_link >= header.e_shnum) continue;
            if (!section_at(section.sh_link, strings)) return false;
            table = {section.sh_offset, size_t(section.sh_size / sizeof(Elf64_Sym)), strings.sh_offset,
                     strings.sh_size};
            return true;
        }
    }
    return false;
}

// Calls `each(symbol)` for the table's symbols in order, read a block at a
// time, until it returns true or a read falls short.
template <class Each>
void each_symbol(const ObjectFile& file, const Table& table, Each&& each) {
    Elf64_Sym block[256];
    for (size_t first = 0; first < table.count;) {
        const size_t wanted = std::min(table.count - first, std::size(block));
        if (table.symbols_at > UINT64_MAX - (first + wanted) * sizeof(Elf64_Sym)) return;
        const size_t got = file.read_some(table.symbols_at + first * sizeof(Elf64_Sym), block,
                                          wanted * sizeof(Elf64_Sym)) / sizeof(Elf64_Sym);
        for (size_t i = 0; i < got; i++) {
            if (each(block[i])) return;
        }
        if (got < wanted) return;
        first += got;
    }
}

bool holds(const Elf64_Sym& symbol, uint64_t relative) {
    return ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_shndx != SHN_UNDEF && symbol.st_size != 0 &&
           relative >= symbol.st_value && relative - symbol.st_value < symbol.st_size;
}

// The symbol with its name copied into `room` (cut to fit; what the file
// holds of it); empty when the name lies outside its table or cannot be read.
FrameSymbol symbol_of(const ObjectFile& file, const Table& table, const Elf64_Sym& symbol, uintptr_t bias,
                      char (&room)[max_found_name_size]) {
    if (symbol.st_name >= table.names_size || table.names_at > UINT64_MAX - symbol.st_name) return {};
    const size_t wanted = std::min<uint64_t>(table.names_size - symbol.st_name, sizeof room - 1);
    const size_t got = file.read_some(table.names_at + symbol.st_name, room, wanted);
    if (got == 0) return {};
    room[got] = '\0';
    return {room, strnlen(room, got), bias + symbol.st_value, nullptr};
}

int note_program(dl_phdr_info* info, size_t, void*) {
    // The first object the loader lists is the program itself.
    program.bias = info->dlpi_addr;
    program.low = UINTPTR_MAX;
    program.high = 0;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        program.low = std::min<uintptr_t>(program.low, info->dlpi_addr + segment.p_vaddr);
        program.high = std::max<uintptr_t>(program.high, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
    }
    return 1;
}

const CrashRoutine* routine_at(uintptr_t start) {
    const auto found = std::lower_bound(routines.begin(), routines.end(), start,
                                        [](const CrashRoutine& r, uintptr_t a) { return r.address < a; });
    return found != routines.end() && found->address == start ? &*found : nullptr;
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The child's work: each name's readable form, a line each.
[[noreturn]] void demangle_into(int fd, const FrameSymbol* symbols, int count, size_t max_length) {
    for (int i = 0; i < count; i++) {
        const FrameSymbol& symbol = symbols[i];
        const size_t length = symbol.name != nullptr ? strnlen(symbol.name, symbol.name_size) : 0;
        const std::string name(symbol.name != nullptr ? symbol.name : "", length);
        int status = 0;
        char* readable = name.rfind("_Z", 0) == 0 ? abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status) : nullptr;
        const char* text = readable != nullptr ? readable : name.c_str();
        if (!write_all(fd, text, std::min(std::strlen(text), max_length)) || !write_all(fd, "\n", 1)) _exit(1);
        std::free(readable);
    }
    _exit(0);
}

// A hex number at `at`, moving past it; false when none is there.
bool read_hex(const char* line, size_t length, size_t& at, uint64_t& value) {
    const size_t first = at;
    value = 0;
    for (; at < length; at++) {
        const char c = line[at];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0 || at - first >= 16) break;
        value = value << 4 | uint64_t(digit);
    }
    return at > first;
}

bool skip(const char* line, size_t length, size_t& at, char c) {
    if (at >= length || line[at] != c) return false;
    at++;
    return true;
}

// Moves past one field and the spaces after it; false at the line's end.
bool skip_field(const char* line, size_t length, size_t& at) {
    const size_t first = at;
    while (at < length && line[at] != ' ') at++;
    if (at == first || at >= length) return false;
    while (at < length && line[at] == ' ') at++;
    return true;
}

bool same_text(const char* a, size_t a_length, const char* b) {
    return strnlen(b, a_length + 1) == a_length && std::memcmp(a, b, a_length) == 0;
}

// The file of one object, opened for its names; -1 when it cannot be.
int open_object(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (testing::ObjectOpenedHook hook = object_opened_hook.load()) hook(path);
    }
    return fd;
}

} // namespace

bool parse_map_line(const char* line, size_t length, MapLine& out) {
    size_t at = 0;
    uint64_t start = 0, end = 0, offset = 0;
    if (!read_hex(line, length, at, start) || !skip(line, length, at, '-') || !read_hex(line, length, at, end) ||
        !skip(line, length, at, ' ') || end < start) {
        return false;
    }
    if (!skip_field(line, length, at) || !read_hex(line, length, at, offset) || !skip(line, length, at, ' ')) {
        return false;
    }
    // The device and the inode; the path follows the inode's padding.
    if (!skip_field(line, length, at)) return false;
    const size_t inode = at;
    while (at < length && line[at] != ' ') at++;
    if (at == inode) return false;
    while (at < length && line[at] == ' ') at++;
    out = {uintptr_t(start), uintptr_t(end), offset, line + at, length - at};
    return true;
}

void find_objects(const uintptr_t* frames, FrameObject* objects, int count) {
    for (int i = 0; i < count; i++) objects[i] = {};
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[4096];
    size_t held = 0;
    bool skipping = false;  // the rest of a line too long for the buffer
    // The file whose mappings the map lists now and where its first starts.
    char base_path[sizeof FrameObject::path] = {};
    uintptr_t base = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer + held, sizeof buffer - held);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        held += size_t(n);
        size_t done = 0;
        while (const char* newline = static_cast<const char*>(std::memchr(buffer + done, '\n', held - done))) {
            const size_t length = size_t(newline - (buffer + done));
            MapLine line;
            if (!skipping && parse_map_line(buffer + done, length, line) && line.path_length != 0) {
                const size_t kept = std::min(line.path_length, sizeof base_path - 1);
                // A file's mappings come one after another, the first at the
                // file's start; later ones may map its first page again.
                if (!same_text(line.path, kept, base_path)) {
                    std::memcpy(base_path, line.path, kept);
                    base_path[kept] = '\0';
                    base = line.start - uintptr_t(line.offset);
                }
                for (int i = 0; i < count; i++) {
                    if (frames[i] < line.start || frames[i] >= line.end) continue;
                    std::memcpy(objects[i].path, base_path, kept + 1);
                    objects[i].base = base;
                    objects[i].program = frames[i] >= program.low && frames[i] < program.high;
                }
            }
            skipping = false;
            done += length + 1;
        }
        if (done == 0 && held == sizeof buffer) {
            skipping = true;
            held = 0;
            continue;
        }
        std::memmove(buffer, buffer + done, held - done);
        held -= done;
    }
    close(fd);
}

void load_program_symbols() {
    if (program.fd >= 0) close(program.fd);
    program = Program{};
    dl_iterate_phdr(note_program, nullptr);
    program.fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
}

void set_routines(std::span<const CrashRoutine> list) {
    routines.assign(list.begin(), list.end());
    std::sort(routines.begin(), routines.end(),
              [](const CrashRoutine& a, const CrashRoutine& b) { return a.address < b.address; });
}

bool find_in_image(std::span<const uint8_t> image, uint64_t relative, FrameSymbol& symbol) {
    const ObjectFile file{-1, image};
    Table table;
    if (!symbol_table(file, table)) return false;
    symbol = {};
    each_symbol(file, table, [&](const Elf64_Sym& candidate) {
        if (!holds(candidate, relative)) return false;
        symbol = symbol_of(file, table, candidate, 0, found_names[0]);
        return true;
    });
    return symbol.name != nullptr;
}

const CrashRoutine* routine_holding(std::span<const CrashRoutine> list, uintptr_t address) {
    const auto after = std::upper_bound(list.begin(), list.end(), address,
                                        [](uintptr_t a, const CrashRoutine& r) { return a < r.address; });
    if (after == list.begin() || after == list.end()) return nullptr;
    return &*(after - 1);
}

void find(const uintptr_t* frames, const FrameObject* objects, FrameSymbol* symbols, int count) {
    for (int i = 0; i < count; i++) symbols[i] = {};
    count = std::min(count, max_frames);  // the frames the names have room for
    const ObjectFile own{program.fd, {}};
    Table table;
    if (program.fd >= 0 && symbol_table(own, table)) {
        each_symbol(own, table, [&](const Elf64_Sym& symbol) {
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_size == 0) return false;
            for (int i = 0; i < count; i++) {
                const uintptr_t frame = frames[i];
                if (symbols[i].name == nullptr && frame >= program.low && frame < program.high &&
                    holds(symbol, frame - program.bias)) {
                    symbols[i] = symbol_of(own, table, symbol, program.bias, found_names[i]);
                }
            }
            return false;
        });
    }
    for (int i = 0; i < count; i++) {
        FrameSymbol& symbol = symbols[i];
        const uintptr_t frame = frames[i];
        if (symbol.name != nullptr) {
            symbol.routine = routine_at(symbol.start);
            continue;
        }
        if (frame >= program.low && frame < program.high) {
            // A program without its symbol table still knows its game routines.
            if (const CrashRoutine* routine = routine_holding(routines, frame)) {
                symbol = {routine->name, std::strlen(routine->name), routine->address, routine};
            }
            continue;
        }
        // Its full table where the file kept it, else the dynamic one, which
        // a library always has; "[vdso]" and the like are no files.
        const FrameObject& object = objects[i];
        if (object.path[0] != '/') continue;
        const ObjectFile library{open_object(object.path), {}};
        if (library.fd < 0) continue;
        Table names;
        if (symbol_table(library, names)) {
            each_symbol(library, names, [&](const Elf64_Sym& candidate) {
                if (!holds(candidate, frame - object.base)) return false;
                symbol = symbol_of(library, names, candidate, object.base, found_names[i]);
                return true;
            });
        }
        close(library.fd);
    }
}

size_t demangle_names(const FrameSymbol* symbols, int count, size_t max_length, char* out, size_t out_size,
                      int timeout_ms) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return 0;
    // The fork that runs no fork handlers: the faulting process may hold any
    // lock, and the child is given up on when it gets stuck on one.
    const pid_t child = _Fork();
    if (child == 0) {
        close(fds[0]);
        demangle_into(fds[1], symbols, count, max_length);
    }
    close(fds[1]);
    size_t used = 0;
    int lines = 0;
    bool complete = false;
    if (child > 0) {
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (waited >= timeout_ms) break;
            pollfd wait{fds[0], POLLIN, 0};
            if (poll(&wait, 1, int(timeout_ms - waited)) <= 0) continue;
            const ssize_t n = read(fds[0], out + used, out_size - used);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                complete = n == 0;
                break;
            }
            for (ssize_t k = 0; k < n; k++) lines += out[used + size_t(k)] == '\n' ? 1 : 0;
            used += size_t(n);
            if (used == out_size) break;
        }
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(fds[0]);
    return complete && lines == count ? used : 0;
}

namespace testing {
void set_object_opened_hook(ObjectOpenedHook hook) { object_opened_hook.store(hook); }
} // namespace testing

} // namespace platform::crash_symbols
