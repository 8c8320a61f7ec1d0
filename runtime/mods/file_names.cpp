// The names of a mod without a manifest, from its file's name: what was
// written by an old archive tool in a Windows code page is kept apart from
// UTF-8, never handed to the JSON files as bytes they refuse, and no two
// names give one id.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "recomp/mods/manifest.h"

namespace recomp::mods {

namespace {

// The length of the well-formed UTF-8 sequence the text starts with; 0 when
// it starts with a byte no such sequence begins so (a stray continuation, an
// overlong form, a surrogate, a code point past U+10FFFF, a cut sequence).
size_t utf8_sequence_length(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint8_t second_low = 0x80;
    uint8_t second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < second_low || byte(1) > second_high) return 0;
    for (size_t i = 2; i < length; i++) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

bool is_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8_sequence_length(text.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Windows-1252 from 0x80 to 0x9F (from 0xA0 on it is Latin-1); '?' where it
// has no character.
constexpr char32_t windows_1252_high[32] = {
    0x20AC, '?',    0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, '?',    0x017D, '?',    '?',    0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, '?',    0x017E, 0x0178,
};

void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// Whether the text holds what an escape below writes: '%' and two upper-case
// hex digits.
bool holds_escape(std::string_view text) {
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    for (size_t at = text.find('%'); at != std::string_view::npos && at + 2 < text.size(); at = text.find('%', at + 1)) {
        if (hex(text[at + 1]) && hex(text[at + 2])) return true;
    }
    return false;
}

} // namespace

NameFromFile mod_name_from_file(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    // A UTF-8 name is its own id unless it reads as an escaped one: then its
    // '%' signs are escaped too, so that "f%FCr" and the Latin-1 "f\xfcr"
    // do not claim one id.
    if (is_utf8(stem) && !holds_escape(stem)) return {stem, stem};
    NameFromFile name;
    for (size_t i = 0; i < stem.size();) {
        const size_t length = utf8_sequence_length(std::string_view(stem).substr(i));
        if (length != 0 && stem[i] != '%') {
            name.mod_id.append(stem, i, length);
            name.display_name.append(stem, i, length);
            i += length;
            continue;
        }
        const uint8_t byte = static_cast<uint8_t>(stem[i++]);
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
        name.mod_id += escaped;
        append_utf8(name.display_name, byte >= 0x80 && byte < 0xA0 ? windows_1252_high[byte - 0x80] : byte);
    }
    return name;
}

std::string readable_file_name(const std::filesystem::path& path) {
    // The shown name of a "stem" with no extension after it.
    return mod_name_from_file(path.filename().string() + ".").display_name;
}

} // namespace recomp::mods
