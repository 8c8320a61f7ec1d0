// Photo pictures: conversion, tilt, filters and vignette on the renderer's
// thread; PNG encoding and the file on a detached writer thread.
#include "host/hooks/photo_capture.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "host/hooks/photo_mode.h"
#include "photo_state.h"
#include "platform/thread.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"

namespace fennik {

namespace {

constexpr float radians_per_degree = 0.017453292f;
constexpr int64_t notice_for = 2'500'000'000;
constexpr int noir = 7;

std::atomic<int64_t> notice_until{0};
std::atomic<int> photo_writers{0};
std::atomic<std::time_t (*)()> wall_clock{nullptr};
std::atomic<PhotoWriteHook> write_hook{nullptr};

uint8_t to_byte(float value) { return static_cast<uint8_t>(static_cast<int>(value * 255.0f + 0.5f)); }

constexpr const char* temporary_prefix = ".photo-";

std::string file_stem(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stem[64];
    std::strftime(stem, sizeof stem, "Fennik_%Y-%m-%d_%H-%M-%S", &local);
    return stem;
}

std::string file_stem() {
    std::time_t (*clock)() = wall_clock.load();
    return file_stem(clock != nullptr ? clock() : std::time(nullptr));
}

// Writes all of `bytes` to the descriptor.
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Flushes a file or folder to the disk: a name must never reach the disk
// before the bytes it names.
bool sync_path(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void at_step(PhotoWriteStep step) {
    if (PhotoWriteHook hook = write_hook.load()) hook(step);
}

// Gives the finished temporary file `name` unless that name is taken: false
// with errno EEXIST then. Folders that cannot rename without replacing get a
// second name by a link instead.
bool claim_name(const std::filesystem::path& temporary, const std::filesystem::path& name) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (::link(temporary.c_str(), name.c_str()) != 0) return false;
    ::unlink(temporary.c_str());
    return true;
}

// Gives the whole temporary file the first free name of the stem: the stem
// itself, then the stem with _2, _3, ... `path` ends as the name tried last.
bool take_first_free_name(const std::filesystem::path& temporary, const std::filesystem::path& folder,
                          const std::string& stem, std::filesystem::path& path) {
    path = folder / (stem + ".png");
    for (int n = 2;; n++) {
        if (claim_name(temporary, path)) break;
        if (errno == EINTR) continue;
        if (errno != EEXIST) return false;
        path = folder / (stem + "_" + std::to_string(n) + ".png");
    }
    sync_path(folder, O_RDONLY | O_DIRECTORY);
    return true;
}

// A new hidden temporary file in the folder, locked before it has a name: a
// start sweeping up after an earlier run (another instance, maybe) takes
// only files nobody holds, and must never see this one unlocked. The file is
// made without a name, locked, then linked under a free temporary name; -1
// when none can be made. Folders that cannot hold a nameless file get a
// named one locked at once, which leaves a sweep a moment to take it.
int create_locked_temporary(const std::filesystem::path& folder, std::filesystem::path& temporary) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string pattern = (folder / (std::string(temporary_prefix) + "XXXXXX")).string();
        const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (named >= 0) ::flock(named, LOCK_EX);
        temporary = pattern;
        return named;
    }
    ::flock(fd, LOCK_EX);
    static std::atomic<uint32_t> serial{0};
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The process id keeps running instances apart; a name left by an
    // earlier process of the same id is passed over.
    for (int tries = 0; tries < 1000; tries++) {
        temporary = folder / (temporary_prefix + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
        if (errno != EEXIST) break;
    }
    ::close(fd);
    return -1;
}

// Writes the PNG to a hidden temporary file, flushes it, then names it: no
// picture name is ever seen on a file that is not whole, whenever the program
// ends. The file stays locked until it has its name. A failed write removes
// it.
bool write_new_file(const std::filesystem::path& folder, const std::string& stem, const std::vector<uint8_t>& png,
                    std::filesystem::path& path) {
    path = folder / (stem + ".png");
    std::filesystem::path temporary;
    const int fd = create_locked_temporary(folder, temporary);
    if (fd < 0) return false;
    at_step(PhotoWriteStep::created);
    bool named = write_all(fd, png) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    if (named) {
        at_step(PhotoWriteStep::flushed);
        named = take_first_free_name(temporary, folder, stem, path);
    }
    if (!named) ::unlink(temporary.c_str());
    ::close(fd);
    return named;
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// No render target, and so no picture, is wider or taller.
constexpr uint32_t max_picture_side = 16384;

// Whether a left file holds a whole picture as the writer makes them, judged
// from its size and the few bytes at its ends, so that a huge (or sparse)
// stray file costs no memory: the signature and the header chunk first,
// which give the picture's size; the end chunk last, which a file cut short
// lacks; and no more bytes than a PNG of that size can take (the pixels with
// each row's filter byte, which the writer's compressor grows by an eighth
// at the most, and the chunks around them, with room to spare).
// None when a read fails: the file may well be whole.
std::optional<bool> whole_picture(int fd, uint64_t size) {
    static constexpr uint8_t head[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    static constexpr uint8_t end[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    uint8_t first[24], last[12];
    if (size < sizeof first + sizeof last) return false;
    const ssize_t first_read = ::pread(fd, first, sizeof first, 0);
    const ssize_t last_read = ::pread(fd, last, sizeof last, off_t(size - sizeof last));
    if (first_read < 0 || last_read < 0) return std::nullopt;
    if (first_read != ssize_t(sizeof first) || last_read != ssize_t(sizeof last)) return false;
    const uint32_t width = be32(first + 16), height = be32(first + 20);
    if (!std::equal(std::begin(head), std::end(head), first) || !std::equal(std::begin(end), std::end(end), last) ||
        width == 0 || height == 0 || width > max_picture_side || height > max_picture_side) {
        return false;
    }
    const uint64_t rows = (1 + 4 * uint64_t(width)) * height;
    return size <= rows + rows / 4 + 4096;
}

// A temporary file no writer holds: named when whole (kept for a later start
// when it cannot be), removed when read and found cut short. One that cannot
// be opened (not without blocking: a pipe; not as a plain file) or read stays.
void finish_left_file(const std::filesystem::path& folder, const std::filesystem::path& temporary) {
    const recomp::InputFile file = recomp::open_input_file(temporary);
    if (file.fd < 0 || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0) return;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return;
    const std::optional<bool> whole = whole_picture(file.fd, file.size);
    std::filesystem::path path;
    if (whole && !*whole) {
        ::unlink(temporary.c_str());
    } else if (whole && take_first_free_name(temporary, folder, file_stem(info.st_mtime), path)) {
        std::printf("[photo] named a picture an earlier run left unnamed: %s\n", path.c_str());
    }
}

} // namespace

void photo_filter_pixel(float rgb[3], int filter, bool vignette, float u, float v) {
    float& r = rgb[0];
    float& g = rgb[1];
    float& b = rgb[2];
    const float y = 0.299f * r + 0.587f * g + 0.114f * b;
    const auto each = [&](auto f) {
        for (int i = 0; i < 3; i++) rgb[i] = f(rgb[i]);
    };
    switch (filter) {
    case 1: r = g = b = y; break;
    case 2: {
        const float r0 = r, g0 = g, b0 = b;
        r = 0.393f * r0 + 0.769f * g0 + 0.189f * b0;
        g = 0.349f * r0 + 0.686f * g0 + 0.168f * b0;
        b = 0.272f * r0 + 0.534f * g0 + 0.131f * b0;
        break;
    }
    case 3: r *= 1.1f, g *= 1.02f, b *= 0.86f; break;
    case 4: r *= 0.88f, g *= 0.98f, b *= 1.14f; break;
    case 5: each([y](float c) { return ((c - y) * 1.45f + y - 0.5f) * 1.08f + 0.5f; }); break;
    case 6: each([y](float c) { return ((c - y) * 0.65f + y) * 0.85f + 0.1f; }); break;
    case noir: r = g = b = (y - 0.5f) * 1.5f + 0.5f; break;
    default: break;
    }
    if (vignette || filter == noir) {
        const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        const float t = std::clamp((d * 1.2f - 0.35f) * 2.0f, 0.0f, 1.0f);
        const float keep = 1.0f - 0.55f * (t * t) * (3.0f - 2.0f * t);
        each([keep](float c) { return c * keep; });
    }
    each([](float c) { return std::clamp(c, 0.0f, 1.0f); });
}

void photo_filter_image(PhotoPicture& picture, int filter, bool vignette) {
    const uint32_t w = picture.width, h = picture.height;
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            uint8_t* p = &picture.pixels[(static_cast<size_t>(y) * w + x) * 4];
            float rgb[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
            photo_filter_pixel(rgb, filter, vignette, (static_cast<float>(x) + 0.5f) / static_cast<float>(w),
                               (static_cast<float>(y) + 0.5f) / static_cast<float>(h));
            for (int i = 0; i < 3; i++) p[i] = to_byte(rgb[i]);
        }
    }
}

// Rotates about the centre, enlarged just enough that no empty corner shows.
void photo_tilt_image(PhotoPicture& picture, int degrees) {
    const uint32_t w = picture.width, h = picture.height;
    if (w == 0 || h == 0) return;
    const std::vector<uint8_t> copy = picture.pixels;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float aspect = fw / fh;
    const float theta = static_cast<float>(degrees) * radians_per_degree;
    const float c = std::cos(theta), s = std::sin(theta);
    const float g = std::fabs(s) * std::max(1.0f / aspect, aspect) + c;
    const auto at = [&](uint32_t x, uint32_t y, int channel) {
        return static_cast<float>(copy[(static_cast<size_t>(std::min(y, h - 1)) * w + std::min(x, w - 1)) * 4 + channel]);
    };
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            const float a = ((static_cast<float>(x) + 0.5f) / fw - 0.5f) * aspect;
            const float b = (static_cast<float>(y) + 0.5f) / fh - 0.5f;
            const float su = (a * c - b * s) / g / aspect + 0.5f;
            const float sv = (a * s + b * c) / g + 0.5f;
            const float sx = std::clamp(su * fw - 0.5f, 0.0f, std::max(0.0f, fw - 1.001f));
            const float sy = std::clamp(sv * fh - 0.5f, 0.0f, std::max(0.0f, fh - 1.001f));
            const uint32_t x0 = static_cast<uint32_t>(sx), y0 = static_cast<uint32_t>(sy);
            const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
            uint8_t* out = &picture.pixels[(static_cast<size_t>(y) * w + x) * 4];
            for (int ch = 0; ch < 3; ch++) {
                const float top = at(x0, y0, ch) * (1 - fx) + at(x0 + 1, y0, ch) * fx;
                const float bottom = at(x0, y0 + 1, ch) * (1 - fx) + at(x0 + 1, y0 + 1, ch) * fx;
                out[ch] = static_cast<uint8_t>(static_cast<int>(top * (1 - fy) + bottom * fy + 0.5f));
            }
        }
    }
}

void photo_capture_callback(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t row_pitch,
                            bool sixteen_bit) {
    PhotoPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    const PhotoLook look = photo_published_look();
    const size_t pixel_bytes = sixteen_bit ? 8 : 4;
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * row_pitch;
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* in = row + x * pixel_bytes;
            uint8_t* out = &picture.pixels[(static_cast<size_t>(y) * width + x) * 4];
            for (int ch = 0; ch < 3; ch++) out[ch] = sixteen_bit ? in[2 * ch + 1] : in[ch];
            out[3] = 255;
        }
    }
    if (look.tilt != 0) photo_tilt_image(picture, look.tilt);
    if (look.filter != 0 || look.vignette != 0) photo_filter_image(picture, look.filter, look.vignette != 0);

    photo_writers.fetch_add(1);
    std::thread writer = platform::start_optional_thread("photo writer thread", "the picture is dropped",
                                                         [picture = std::move(picture)] {
                                                             photo_save_png(picture);
                                                             photo_writers.fetch_sub(1);
                                                         });
    if (writer.joinable()) {
        writer.detach();
    } else {
        photo_writers.fetch_sub(1);
    }
}

void photo_save_png(const PhotoPicture& picture) {
    const std::filesystem::path folder = recomp::get_app_folder_path() / "Photos";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    std::vector<uint8_t> png;
    const bool encoded = stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, static_cast<int>(picture.width), static_cast<int>(picture.height), 4, picture.pixels.data(),
        static_cast<int>(picture.width * 4)) != 0;
    const std::string stem = file_stem();
    std::filesystem::path path = folder / (stem + ".png");
    const bool saved = encoded && write_new_file(folder, stem, png, path);
    std::printf("[photo] %s %ux%u: %s\n", saved ? "saved" : "could not save", picture.width, picture.height,
                path.c_str());
    if (saved) notice_until.exchange(photo::now_ns() + notice_for);
}

void photo_finish_left_files() {
    const std::filesystem::path folder = recomp::get_app_folder_path() / "Photos";
    std::error_code ignored;
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.path().filename().string().starts_with(temporary_prefix)) left.push_back(entry.path());
    }
    for (const std::filesystem::path& temporary : left) finish_left_file(folder, temporary);
}

bool photo_saved_notice_showing() { return photo::now_ns() < notice_until.load(); }

int photo_writers_running() { return photo_writers.load(); }

void set_photo_wall_clock(std::time_t (*clock)()) { wall_clock.store(clock); }

void set_photo_write_hook(PhotoWriteHook hook) { write_hook.store(hook); }

void reset_photo_capture() {
    notice_until.store(0);
    wall_clock.store(nullptr);
    write_hook.store(nullptr);
}

} // namespace fennik
