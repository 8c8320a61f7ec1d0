/*
 * Writes debug lines to one file shared by all threads under a mutex. Each thread has its own
 * frame number and tag, set by fbLogSetFrame and tested by fbLogActive. fbLogPrint checks neither,
 * which leaves the gating to its caller.
 */
#include "prism/fb_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Prism {

namespace {

thread_local uint64_t frameNumber = FbLogNoFrame;
thread_local std::string frameTag = "none";

std::mutex fileMutex;
FILE* file = nullptr;

} // namespace

bool fbLogEnabled() {
    // Read once, at the first call; even an empty value switches the log on.
    static const bool enabled = std::getenv("FENNIK_PRISM_FBLOG") != nullptr;
    return enabled;
}

bool fbLogFrameSelected(uint64_t n) {
    // Two frames in every 150, forty times over: 0, 1, 150, 151, up to 5850 and 5851.
    return n % 150 < 2 && n / 150 < 40;
}

bool fbLogFrame(uint64_t n) {
    return fbLogEnabled() && fbLogFrameSelected(n);
}

void fbLogSetFrame(uint64_t n, const char* tag) {
    frameNumber = n;
    // Null keeps the thread's previous tag.
    if (tag != nullptr) {
        frameTag = tag;
    }
}

uint64_t fbLogFrameNumber() {
    return frameNumber;
}

const char* fbLogTag() {
    return frameTag.c_str();
}

bool fbLogActive() {
    return frameNumber != FbLogNoFrame && fbLogFrame(frameNumber);
}

void fbLogPrint(const char* format, ...) {
    std::lock_guard lock(fileMutex);
    if (file == nullptr) {
        // Kept open until the process ends, so lines from a crash survive.
        file = std::fopen("prism_fb_log.txt", "w");
        if (file == nullptr) {
            return;
        }
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
    std::fflush(file);
}

} // namespace Prism
