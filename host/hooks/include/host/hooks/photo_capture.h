#pragma once
// Photo mode's pictures: the renderer hands over the presented game image,
// which is converted to RGBA8, tilted, filtered and given a vignette on the
// renderer's thread, then encoded and written as
// "Photos/Fennik_YYYY-MM-DD_HH-MM-SS[_N].png" in the data folder by a
// detached writer thread per picture. A saved picture shows a notice for
// 2.5 s.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <vector>

namespace fennik {

// One picture on its way to a file: R, G, B, A bytes per pixel, rows in the
// renderer's order, no padding.
struct PhotoPicture {
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The renderer's capture callback (its presenting thread): `pixels` holds
// `height` rows `row_pitch` bytes apart, each pixel four 8-bit channels, or
// with `sixteen_bit` four little-endian 16-bit channels, red first. Valid
// only during the call.
void photo_capture_callback(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t row_pitch,
                            bool sixteen_bit);
using PhotoCaptureFn = void (*)(const uint8_t*, uint32_t, uint32_t, uint32_t, bool);

// The steps of the callback, on RGBA8 pixels in place.
void photo_tilt_image(PhotoPicture& picture, int degrees);
void photo_filter_image(PhotoPicture& picture, int filter, bool vignette);
// One pixel's r, g, b (0..1) through a filter (0 None .. 7 Noir) and the
// vignette at (u, v) in 0..1; Noir always has the vignette.
void photo_filter_pixel(float rgb[3], int filter, bool vignette, float u, float v);

// The writer thread's body: writes the PNG to a hidden temporary file in the
// folder, flushes it and gives it the first free name. A name is taken only
// when it is free, so two writers in one second never share a file, and a
// picture's name is only ever on a whole picture.
void photo_save_png(const PhotoPicture& picture);

// At start: a hidden temporary file that an earlier run left when it ended
// between the flush and the naming holds a whole picture, which takes the
// first free name of the time it was written; one left before it was whole,
// or larger than any picture of the size its header names, is removed. Only
// a file's size and a few bytes at its ends are read. A file another writer
// is still making is left alone.
void photo_finish_left_files();

// The saved notice shows while this is true (any thread).
bool photo_saved_notice_showing();
// Tests read it: writer threads still running.
int photo_writers_running();

// Tests only: the wall clock the file names are made from (null: the
// system's), and the notice deadline back to none.
void set_photo_wall_clock(std::time_t (*clock)());
void reset_photo_capture();
// Tests only: called by the writer at each step of a file (null: nothing):
// once its temporary file has a name, once that file is whole on the disk.
enum class PhotoWriteStep { created, flushed };
using PhotoWriteHook = void (*)(PhotoWriteStep step);
void set_photo_write_hook(PhotoWriteHook hook);

} // namespace fennik
