// Photo pictures: the renderer's frame converted, tilted and filtered, the
// PNG files with their names, and the saved notice.
#include <fcntl.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "host/hooks/photo_capture.h"
#include "photo_fixture.h"
#include "support/file_faults.h"

// Bytes this program reads with pread, which the start's sweep reads with:
// it is linked with its calls sent here.
std::atomic<uint64_t> pread_bytes{0};
extern "C" ssize_t __real_pread(int fd, void* buffer, size_t count, off_t at);
extern "C" ssize_t __wrap_pread(int fd, void* buffer, size_t count, off_t at) {
    const ssize_t n = __real_pread(fd, buffer, count, at);
    if (n > 0) pread_bytes += static_cast<uint64_t>(n);
    return n;
}

namespace {

using namespace std::chrono_literals;

// 2023-11-14 22:13:20 UTC.
std::time_t fixed_clock() { return 1'700'000'000; }

class PhotoCapture : public test::PhotoFixture {
protected:
    void SetUp() override {
        PhotoFixture::SetUp();
        const char* tz = std::getenv("TZ");
        saved_tz = tz != nullptr ? tz : "";
        had_tz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        fennik::reset_photo_capture();
        fennik::set_photo_wall_clock(fixed_clock);
    }
    void TearDown() override {
        wait_for_writers();
        fennik::reset_photo_capture();
        if (had_tz) {
            setenv("TZ", saved_tz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        PhotoFixture::TearDown();
    }

    static void wait_for_writers() {
        while (fennik::photo_writers_running() != 0) std::this_thread::sleep_for(1ms);
    }
    // Hands a frame to the capture callback and waits for its file; returns
    // what was logged.
    static std::string capture(const std::vector<uint8_t>& frame, uint32_t w, uint32_t h, uint32_t pitch,
                               bool sixteen_bit) {
        ::testing::internal::CaptureStdout();
        fennik::photo_capture_callback(frame.data(), w, h, pitch, sixteen_bit);
        wait_for_writers();
        return ::testing::internal::GetCapturedStdout();
    }
    std::filesystem::path photos() const { return folder.path() / "Photos"; }
    // The RGBA bytes of a PNG file.
    static std::vector<uint8_t> decode(const std::filesystem::path& path, int* w = nullptr, int* h = nullptr) {
        int width = 0, height = 0, channels = 0;
        stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
        if (data == nullptr) return {};
        std::vector<uint8_t> bytes(data, data + static_cast<size_t>(width) * height * 4);
        stbi_image_free(data);
        if (w != nullptr) *w = width;
        if (h != nullptr) *h = height;
        return bytes;
    }
    // A frame of 8-bit pixels with a 256-byte row pitch.
    static std::vector<uint8_t> frame8(uint32_t w, uint32_t h, const std::function<std::array<uint8_t, 4>(uint32_t, uint32_t)>& pixel) {
        std::vector<uint8_t> bytes(256 * h, 0xEE);
        for (uint32_t y = 0; y < h; y++) {
            for (uint32_t x = 0; x < w; x++) {
                const std::array<uint8_t, 4> p = pixel(x, y);
                std::copy(p.begin(), p.end(), bytes.begin() + y * 256 + x * 4);
            }
        }
        return bytes;
    }
    static constexpr const char* first_name = "Fennik_2023-11-14_22-13-20.png";

    std::string saved_tz;
    bool had_tz = false;
};

TEST_F(PhotoCapture, FramesOfEitherDepthBecomeTheirRgbWithOpaqueAlpha) {
    // 16-bit: channel words 0x12AB, 0x34CD, 0x56EF, 0x0102, little-endian.
    std::vector<uint8_t> deep(2 * 512, 0);
    for (uint32_t y = 0; y < 2; y++) {
        const uint8_t px[8] = {0xAB, 0x12, 0xCD, 0x34, 0xEF, 0x56, 0x02, 0x01};
        std::copy(std::begin(px), std::end(px), deep.begin() + y * 512);
    }
    const std::string logged = capture(deep, 1, 2, 512, true);
    EXPECT_EQ(logged, "[photo] saved 1x2: " + (photos() / first_name).string() + "\n");
    EXPECT_EQ(decode(photos() / first_name), (std::vector<uint8_t>{0x12, 0x34, 0x56, 255, 0x12, 0x34, 0x56, 255}));

    const auto pixel = [](uint32_t x, uint32_t y) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(10 * x), static_cast<uint8_t>(50 + y), 200, 7};
    };
    capture(frame8(3, 2, pixel), 3, 2, 256, false);
    int w = 0, h = 0;
    const std::vector<uint8_t> png = decode(photos() / "Fennik_2023-11-14_22-13-20_2.png", &w, &h);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 3; x++) {
            const std::array<uint8_t, 4> want = pixel(x, y);
            const uint8_t* got = &png[(y * 3 + x) * 4];
            EXPECT_EQ((std::array<uint8_t, 4>{got[0], got[1], got[2], got[3]}),
                      (std::array<uint8_t, 4>{want[0], want[1], want[2], 255}));
        }
    }
}

TEST_F(PhotoCapture, PicturesOfOneSecondAreNumberedAndRacingWritersNeverShareAFile) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; t++) {
        writers.emplace_back([t] {
            for (int i = 0; i < 3; i++) {
                fennik::PhotoPicture picture;
                picture.width = 1;
                picture.height = 1;
                picture.pixels = {static_cast<uint8_t>(t), static_cast<uint8_t>(i), 0, 255};
                fennik::photo_save_png(picture);
            }
        });
    }
    ::testing::internal::CaptureStdout();
    for (std::thread& writer : writers) writer.join();
    ::testing::internal::GetCapturedStdout();

    std::set<std::pair<int, int>> contents;
    ASSERT_TRUE(std::filesystem::exists(photos() / first_name));
    for (int n = 2; n <= 12; n++) {
        ASSERT_TRUE(std::filesystem::exists(photos() / ("Fennik_2023-11-14_22-13-20_" + std::to_string(n) + ".png"))) << n;
    }
    for (const auto& entry : std::filesystem::directory_iterator(photos())) {
        const std::vector<uint8_t> px = decode(entry.path());
        ASSERT_EQ(px.size(), 4u) << entry.path();
        contents.insert({px[0], px[1]});
    }
    EXPECT_EQ(contents.size(), 12u);
}

TEST_F(PhotoCapture, ASaveShowsTheNoticeForTwoAndAHalfSecondsAndAFailureNothing) {
    const std::vector<uint8_t> frame = frame8(4, 2, [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{1, 2, 3, 4}; });
    EXPECT_FALSE(fennik::photo_saved_notice_showing());
    capture(frame, 4, 2, 256, false);
    manual.advance(2499ms);
    EXPECT_TRUE(fennik::photo_saved_notice_showing());
    manual.advance(1ms);
    EXPECT_FALSE(fennik::photo_saved_notice_showing());

    // A file where the folder should be: nothing can be written.
    std::filesystem::remove_all(photos());
    std::ofstream(photos()) << "not a folder";
    const std::string logged = capture(frame, 4, 2, 256, false);
    EXPECT_EQ(logged, "[photo] could not save 4x2: " + (photos() / first_name).string() + "\n");
    EXPECT_FALSE(fennik::photo_saved_notice_showing());
}

TEST_F(PhotoCapture, EachFilterChangesAPixelByItsRule) {
    struct Case {
        int filter;
        float r, g, b;
    };
    const Case cases[] = {
        {0, 0.2f, 0.4f, 0.6f},           {1, 0.363f, 0.363f, 0.363f},         {2, 0.4996f, 0.445f, 0.3466f},
        {3, 0.22f, 0.408f, 0.516f},      {4, 0.176f, 0.392f, 0.684f},         {5, 0.096782f, 0.409982f, 0.723182f},
        {6, 0.3184925f, 0.4289925f, 0.5394925f}, {7, 0.2945f, 0.2945f, 0.2945f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        for (bool vignette : {false, true}) {
            float rgb[3] = {0.2f, 0.4f, 0.6f};
            fennik::photo_filter_pixel(rgb, c.filter, vignette, 0.5f, 0.5f); // the centre: never darkened
            EXPECT_NEAR(rgb[0], c.r, 1e-5f);
            EXPECT_NEAR(rgb[1], c.g, 1e-5f);
            EXPECT_NEAR(rgb[2], c.b, 1e-5f);
        }
    }
    float bright[3] = {1.0f, 0.0f, 1.0f};
    fennik::photo_filter_pixel(bright, 3, false, 0.5f, 0.5f);
    EXPECT_EQ(bright[0], 1.0f); // clamped
    EXPECT_EQ(bright[2], 0.86f);
}

TEST_F(PhotoCapture, TheVignetteDarkensCornersAndNoirAlwaysHasIt) {
    struct Case {
        int filter;
        bool vignette;
        bool darkened;
    };
    for (const Case& c : {Case{0, false, false}, Case{0, true, true}, Case{7, false, true}, Case{1, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.filter << (c.vignette ? " with" : " without") << " vignette");
        float centre[3] = {0.6f, 0.6f, 0.6f}, corner[3] = {0.6f, 0.6f, 0.6f};
        fennik::photo_filter_pixel(centre, c.filter, c.vignette, 0.5f, 0.5f);
        fennik::photo_filter_pixel(corner, c.filter, c.vignette, 0.01f, 0.99f);
        if (c.darkened) {
            EXPECT_LT(corner[0], centre[0] * 0.5f);
        } else {
            EXPECT_EQ(corner[0], centre[0]);
        }
    }
}

// Partway out the vignette keeps 1 - 0.55 x t^2 x (3 - 2t), the square
// first: at these points 0.55 x t x t gives another float in the last bit.
TEST_F(PhotoCapture, TheVignettesRampSquaresItsParameterFirst) {
    for (const float u : {0.06f, 0.16f, 0.48f}) {
        SCOPED_TRACE(u);
        const float v = 0.13f;
        float rgb[3] = {0.8f, 0.8f, 0.8f};
        fennik::photo_filter_pixel(rgb, 0, true, u, v);
        const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        const float t = std::clamp((d * 1.2f - 0.35f) * 2.0f, 0.0f, 1.0f);
        ASSERT_GT(t, 0.0f);
        ASSERT_LT(t, 1.0f);
        const float keep = 1.0f - 0.55f * (t * t) * (3.0f - 2.0f * t);
        ASSERT_NE(0.8f * keep, 0.8f * (1.0f - 0.55f * t * t * (3.0f - 2.0f * t))) << "the groupings come out apart";
        EXPECT_EQ(rgb[0], 0.8f * keep);
    }
}

TEST_F(PhotoCapture, TiltRotatesAboutTheCentreAndLeavesNoEmptyCorner) {
    // 64 x 36: left half black, right half white.
    const auto split = [](int degrees) {
        fennik::PhotoPicture picture;
        picture.width = 64;
        picture.height = 36;
        for (uint32_t y = 0; y < 36; y++) {
            for (uint32_t x = 0; x < 64; x++) {
                const uint8_t v = x >= 32 ? 255 : 0;
                picture.pixels.insert(picture.pixels.end(), {v, v, v, 255});
            }
        }
        fennik::photo_tilt_image(picture, degrees);
        return picture;
    };
    const auto at = [](const fennik::PhotoPicture& p, uint32_t x, uint32_t y) { return p.pixels[(y * 64 + x) * 4]; };
    const fennik::PhotoPicture plus = split(45), minus = split(-45);
    EXPECT_EQ(at(plus, 32, 0), 255);
    EXPECT_EQ(at(plus, 32, 35), 0);
    EXPECT_EQ(at(minus, 32, 0), 0);
    EXPECT_EQ(at(minus, 32, 35), 255);

    fennik::PhotoPicture uniform;
    uniform.width = 32;
    uniform.height = 18;
    for (int i = 0; i < 32 * 18; i++) uniform.pixels.insert(uniform.pixels.end(), {200, 100, 50, 255});
    const std::vector<uint8_t> before = uniform.pixels;
    fennik::photo_tilt_image(uniform, 45);
    EXPECT_EQ(uniform.pixels, before);
}

// A 16:9 frame turned by a degrees must grow by cos a + sin a x 16/9 to
// cover its corners: along the middle row, 24 pixels of the picture then
// span 24 cos a / g of the frame's x and 24 sin a / g of its y, read between
// the frame's pixels. The frame's red climbs 4 a column, its green 7 a row.
TEST_F(PhotoCapture, TiltEnlargesJustEnoughAndReadsBetweenPixels) {
    for (const int degrees : {45, 20}) {
        SCOPED_TRACE(degrees);
        fennik::PhotoPicture picture;
        picture.width = 64;
        picture.height = 36;
        for (uint32_t y = 0; y < 36; y++) {
            for (uint32_t x = 0; x < 64; x++) {
                picture.pixels.insert(picture.pixels.end(), {uint8_t(4 * x), uint8_t(7 * y), 9, 255});
            }
        }
        fennik::photo_tilt_image(picture, degrees);
        const float a = static_cast<float>(degrees) * test::degree;
        const float g = std::cos(a) + std::sin(a) * 16.0f / 9.0f;
        const auto at = [&](uint32_t x, int channel) { return float(picture.pixels[(18 * 64 + x) * 4 + channel]); };
        EXPECT_NEAR(at(44, 0) - at(20, 0), 4.0f * 24.0f * std::cos(a) / g, 1.01f);
        EXPECT_NEAR(at(44, 1) - at(20, 1), 7.0f * 24.0f * std::sin(a) / g, 1.01f);
        EXPECT_EQ(at(44, 2), 9.0f);
        EXPECT_EQ(picture.pixels[(18 * 64 + 44) * 4 + 3], 255);
    }
}

TEST_F(PhotoCapture, ThePictureTakesTheLookChosenInThePanel) {
    open_photo();
    select_row(8);
    press(fennik::photo_button::d_right); // Black & White
    const std::vector<uint8_t> frame = frame8(2, 2, [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{255, 0, 0, 0}; });
    capture(frame, 2, 2, 256, false);
    const std::vector<uint8_t> png = decode(photos() / first_name);
    ASSERT_EQ(png.size(), 16u);
    EXPECT_EQ(png[0], 76); // 0.299 of full red
    EXPECT_EQ(png[1], 76);
    EXPECT_EQ(png[2], 76);
}

// The process killed while it writes pictures: at each step of one write,
// then at random moments of a stream of writes. A picture's name is never on
// a file that is not the whole picture, and the next write still works.
class WriterKills : public PhotoCapture {
protected:
    static pid_t start_child(const std::function<void()>& body) {
        const pid_t pid = fork();
        if (pid == 0) {
            body();
            _exit(0);
        }
        return pid;
    }
    static void expect_killed(pid_t pid) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
    }
    static fennik::PhotoPicture noise(uint32_t size, uint32_t seed) {
        fennik::PhotoPicture picture;
        picture.width = picture.height = size;
        picture.pixels.resize(size_t(size) * size * 4);
        for (size_t i = 0; i < picture.pixels.size(); i++) picture.pixels[i] = uint8_t((i * 2654435761u + seed) >> 13);
        return picture;
    }
    // Pictures by name; any file named as one must decode to `size` square.
    std::vector<std::string> whole_pictures(uint32_t size) const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(photos(), ignored)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("Fennik_")) continue;
            int w = 0, h = 0;
            EXPECT_FALSE(decode(entry.path(), &w, &h).empty()) << name << " is torn (" << entry.file_size() << " bytes)";
            EXPECT_EQ(w, int(size)) << name;
            EXPECT_EQ(h, int(size)) << name;
            names.push_back(name);
        }
        return names;
    }
};

fennik::PhotoWriteStep kill_at;
void kill_at_step(fennik::PhotoWriteStep step) {
    if (step == kill_at) raise(SIGKILL);
}

// Hidden files in the folder: what writers left unnamed.
std::vector<std::string> left_files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path().filename().string());
    }
    return names;
}

// A kill after the flush leaves a whole picture without its name, which the
// next start gives it; a kill before leaves nothing the next start keeps.
TEST_F(WriterKills, APhotoKilledAtEachStepLeavesNoTornPictureAndTheNextStartFinishesIt) {
    for (fennik::PhotoWriteStep step : {fennik::PhotoWriteStep::created, fennik::PhotoWriteStep::flushed}) {
        SCOPED_TRACE(int(step));
        std::filesystem::remove_all(photos());
        const pid_t child = start_child([step] {
            kill_at = step;
            fennik::set_photo_write_hook(kill_at_step);
            fennik::photo_save_png(noise(32, 1));
        });
        expect_killed(child);
        EXPECT_TRUE(whole_pictures(32).empty()) << "no picture before its file is whole";
        EXPECT_EQ(left_files(photos()).size(), 1u);

        ::testing::internal::CaptureStdout();
        fennik::photo_finish_left_files();
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(left_files(photos()).empty());
        const std::vector<std::string> finished = whole_pictures(32);
        EXPECT_EQ(finished.size(), step == fennik::PhotoWriteStep::flushed ? 1u : 0u);
        if (!finished.empty()) {
            EXPECT_EQ(decode(photos() / finished[0]), noise(32, 1).pixels);
        }

        ::testing::internal::CaptureStdout();
        fennik::photo_save_png(noise(32, 2));
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(whole_pictures(32).size(), finished.size() + 1) << "the next picture takes a free name";
    }
}

// Another instance's start sweeps the folder the moment the writer's
// temporary file first has its name: the file is already locked, so the
// sweep leaves it and the picture is saved whole.
void sweep_at_creation(fennik::PhotoWriteStep step) {
    if (step == fennik::PhotoWriteStep::created) fennik::photo_finish_left_files();
}

TEST_F(WriterKills, AStartSweepingAsTheTemporaryFileIsNamedLeavesItToItsWriter) {
    std::filesystem::remove_all(photos());
    fennik::set_photo_write_hook(sweep_at_creation);
    ::testing::internal::CaptureStdout();
    fennik::photo_save_png(noise(16, 3));
    const std::string logged = ::testing::internal::GetCapturedStdout();
    fennik::set_photo_write_hook(nullptr);
    EXPECT_EQ(logged, "[photo] saved 16x16: " + (photos() / first_name).string() + "\n");
    EXPECT_EQ(decode(photos() / first_name), noise(16, 3).pixels);
    EXPECT_TRUE(left_files(photos()).empty());
}

// What a start finds in the folder: a whole picture is named by the time it
// was written, after the names already taken; a cut one, an empty one, one
// too large for a picture or a stray hidden file of that form is removed;
// one a running writer still holds is left to it, and so is one that cannot
// be read (a pipe, a folder, no read permission), never waited on.
TEST_F(WriterKills, AStartNamesWholeLeftPicturesAndRemovesTheRest) {
    std::filesystem::remove_all(photos());
    ::testing::internal::CaptureStdout();
    fennik::photo_save_png(noise(8, 1)); // takes first_name
    ::testing::internal::GetCapturedStdout();
    std::ifstream in(photos() / first_name, std::ios::binary);
    const std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto plant = [&](const char* name, size_t bytes) {
        std::ofstream(photos() / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                               static_cast<std::streamsize>(bytes));
        const timespec times[2] = {{fixed_clock(), 0}, {fixed_clock(), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (photos() / name).c_str(), times, 0), 0);
    };
    plant(".photo-whole1", png.size());
    plant(".photo-cut111", png.size() - 1);
    plant(".photo-cut222", png.size() / 2);
    plant(".photo-empty1", 0);
    plant(".photo-held11", png.size());
    std::ofstream(photos() / ".hidden-other") << "not a photo";
    // Larger than any picture of its header's size, its end chunk at the end
    // all the same (and sparse, as a stray file may be): judged by its size
    // and its ends, never read whole.
    plant(".photo-huge11", png.size());
    std::filesystem::resize_file(photos() / ".photo-huge11", 256ull << 20);
    std::ofstream(photos() / ".photo-huge11", std::ios::binary | std::ios::in | std::ios::ate)
        .write(reinterpret_cast<const char*>(png.data() + png.size() - 12), 12);

    // A writer at work holds its file locked.
    const std::filesystem::path held = photos() / ".photo-held11";
    const pid_t holder = start_child([&held] {
        ::flock(::open(held.c_str(), O_RDONLY), LOCK_EX);
        pause();
    });
    for (bool free = true; free;) {
        const int probe = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        free = ::flock(probe, LOCK_EX | LOCK_NB) == 0;
        ::close(probe);
        if (free) std::this_thread::sleep_for(1ms);
    }
    for (const auto& [name, fault] : {std::pair{".photo-pipe11", test::FileFault::pipe},
                                      std::pair{".photo-fold11", test::FileFault::folder},
                                      std::pair{".photo-perm11", test::FileFault::no_read_permission}}) {
        ASSERT_TRUE(test::plant_file_fault(photos() / name, fault, std::string(png.begin(), png.end())));
    }
    ::testing::internal::CaptureStdout();
    const uint64_t read_before = pread_bytes.load();
    {
        test::WithoutFilePermissionOverride unprivileged;
        fennik::photo_finish_left_files();
    }
    const std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_LT(pread_bytes.load() - read_before, 4096u) << "only the files' ends are read";
    kill(holder, SIGKILL);
    expect_killed(holder);

    const std::string second = "Fennik_2023-11-14_22-13-20_2.png";
    EXPECT_EQ(logged, "[photo] named a picture an earlier run left unnamed: " + (photos() / second).string() + "\n");
    EXPECT_EQ(decode(photos() / second), decode(photos() / first_name));
    std::vector<std::string> named = whole_pictures(8);
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{first_name, second}));
    std::vector<std::string> left = left_files(photos());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".hidden-other", ".photo-fold11", ".photo-held11", ".photo-perm11",
                                              ".photo-pipe11"}));
}

// The writer tells of each picture it has saved, and each round kills it
// once it has told of a few (none in the first rounds), a moment later that
// grows with the round: the kill lands wherever the next write is, however
// fast the machine, and every picture told of must be there.
TEST_F(WriterKills, PhotosKilledAtAnyMomentAreWholeOrAbsent) {
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(round);
        std::filesystem::remove_all(photos());
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        const pid_t child = start_child([&told] {
            if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(1); // its lines are of no interest
            close(told[0]);
            for (uint32_t seed = 0;; seed++) {
                fennik::photo_save_png(noise(96, seed));
                if (::write(told[1], "+", 1) != 1) _exit(1);
            }
        });
        close(told[1]);
        const int wait_for = round / 3;
        int saved = 0;
        char sign;
        while (saved < wait_for && ::read(told[0], &sign, 1) == 1) saved++;
        ASSERT_EQ(saved, wait_for) << "the writer ended before its kill";
        usleep(300 + 900 * round);
        kill(child, SIGKILL);
        expect_killed(child);
        close(told[0]);
        ::testing::internal::CaptureStdout();
        fennik::photo_finish_left_files();
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(left_files(photos()).empty()) << "the next start leaves no hidden file behind";
        EXPECT_GE(whole_pictures(96).size(), size_t(saved)) << "every picture saved before the kill is kept";
    }
}

} // namespace
