/*
 * Writes a texture pack that replaces each prompt marker with a picture of the key or button now
 * bound to it. prompt_textures_refresh is the way in: prompt_texture_pack compares the bindings'
 * signature with the last one written, renders and stores the pictures and the database when it
 * differs, and only a complete pack makes the renderer reload. The hash of a row's marker is both
 * its database key and its file name, which ties this code to the textures the game thread marks.
 * The signatures belong to the UI thread, while the folder path is shared under a mutex.
 */
#include "host/settings/prompt_pack.h"

#include <stb/stb_image_write.h>

#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

#include "host/settings/prompt_device.h"
#include "host/settings/prompt_markers.h"
#include "host/settings/prompt_pictures.h"
#include "host/settings/renderer_link.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"

namespace fennik {

namespace {

// UI thread only.
std::string last_prompt_signature;
// Limits the failure message to one for each run of calls with the same signature; the writing
// itself is tried again each time.
std::string last_failed_signature;

std::mutex prompt_pack_mutex;
// Set only after a complete write, and guarded by the mutex together with the copy below.
std::string prompt_pack_folder;
std::string prompt_pack_path_copy;

// Callback for stb's PNG writer; context is the string that encode_png passes in.
void append_bytes(void* context, void* data, int size) {
    const auto* bytes = static_cast<const char*>(data);
    static_cast<std::string*>(context)->append(bytes, bytes + size);
}

std::string encode_png(const PromptPicture& picture) {
    std::string png;
    if (stbi_write_png_to_func(append_bytes, &png, picture.width, picture.height, 4, picture.rgba.data(),
                               picture.width * 4) == 0) {
        // An empty string stands for failure, which write_whole_file refuses, so a failed encoding
        // can't replace an existing picture.
        png.clear();
    }
    return png;
}

// Through a temporary file and a rename, so a failed write leaves the old file.
bool write_whole_file(const std::filesystem::path& path, const std::string& bytes) {
    return !bytes.empty() && recomp::write_file_with_backup(path, recomp::bytes_of(bytes));
}

bool write_picture(int row, const std::filesystem::path& path) {
    return write_whole_file(path, encode_png(render_prompt_picture(row)));
}

} // namespace

std::string prompt_pack_database() {
    std::string text = "{\n"
                       "    \"configuration\": {\n"
                       "        \"autoPath\": \"prism\",\n"
                       "        \"configurationVersion\": 3,\n"
                       "        \"hashVersion\": 5,\n"
                       "        \"defaultOperation\": \"preload\",\n"
                       "        \"defaultShift\": \"none\"\n"
                       "    },\n"
                       "    \"textures\": [\n";
    for (int row = 0; row < prompt_picture_count; row++) {
        const std::string& hash = prompt_marker_hash(row);
        // The path has no extension, while prompt_texture_pack adds .png to the same hash when it
        // writes the file.
        text += "        { \"hashes\": { \"prism\": \"" + hash + "\" }, \"path\": \"textures/" + hash + "\" }";
        // JSON allows no comma after the last entry.
        text += row + 1 < prompt_picture_count ? ",\n" : "\n";
    }
    text += "    ]\n"
            "}\n";
    return text;
}

// Returns true only when a changed pack has been written in full.
bool prompt_texture_pack() {
    const std::string signature = prompt_bindings_signature();
    if (signature == last_prompt_signature) return false;

    const std::filesystem::path folder = recomp::get_app_folder_path() / "key_prompts";
    const std::filesystem::path textures = folder / "textures";
    std::error_code error;
    // An error here isn't reported on its own: if the folder is missing, the writes below fail and
    // are counted there.
    std::filesystem::create_directories(textures, error);
    bool written = true;
    for (int row = 0; row < prompt_picture_count; row++) {
        // The write stands left of &&, so the remaining pictures are still tried after one has
        // failed.
        written = write_picture(row, textures / (prompt_marker_hash(row) + ".png")) && written;
    }
    // Comes after the pictures, so the files it names have been written by then.
    written = write_whole_file(folder / "prism.json", prompt_pack_database()) && written;
    if (!written) {
        if (signature != last_failed_signature) {
            std::printf("[prompt] cannot write the key prompt pack in %s\n", folder.string().c_str());
            last_failed_signature = signature;
        }
        // last_prompt_signature keeps its old value, so the next call tries again.
        return false;
    }
    last_prompt_signature = signature;
    std::lock_guard lock{prompt_pack_mutex};
    prompt_pack_folder = folder.string();
    return true;
}

void prompt_textures_refresh() {
    if (prompt_texture_pack()) renderer_link().trigger_texture_pack_update();
}

// The pointer refers to a separate copy, so a new pack written on the UI thread doesn't change the
// text under the caller. It holds until the next call of this function or of reset_prompt_pack.
const char* prompt_pack_path() {
    std::lock_guard lock{prompt_pack_mutex};
    prompt_pack_path_copy = prompt_pack_folder;
    return prompt_pack_path_copy.c_str();
}

// Names the files by label, such as C-Left.png, instead of by hash, and expects the folder to
// exist.
bool write_prompt_pictures(const std::filesystem::path& folder) {
    bool written = true;
    for (int row = 0; row < prompt_picture_count; row++) {
        written = write_picture(row, folder / (std::string(prompt_picture_rows()[static_cast<size_t>(row)].label) + ".png")) &&
                  written;
    }
    return written;
}

void reset_prompt_pack() {
    last_prompt_signature.clear();
    last_failed_signature.clear();
    // Only the paths need the lock.
    std::lock_guard lock{prompt_pack_mutex};
    prompt_pack_folder.clear();
    prompt_pack_path_copy.clear();
}

} // namespace fennik
