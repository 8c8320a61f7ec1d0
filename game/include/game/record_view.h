#pragma once
// Views of game records in console memory. A record's fields are listed once,
// in a list macro of (name, offset, type, count) rows; the list gives both a
// typed offset constant per field and a table of all fields, which tests use
// to dump a record and see which fields a call changed.
//
//   #define GAME_WIDGET_FIELDS(X) X(flags, 0x00, uint32_t, 1) X(speed, 0x04, float, 1)
//   namespace widget_record {
//   GAME_WIDGET_FIELDS(GAME_RECORD_FIELD)
//   inline constexpr FieldInfo fields[] = {GAME_WIDGET_FIELDS(GAME_RECORD_FIELD_INFO)};
//   }
//
// A field converts to its byte offset, so `record + widget_record::speed` is
// the field's console address; load() and store() read and write it with the
// field's own width and signedness.
#include <span>
#include <type_traits>

#include "game/kit.h"

namespace game {

template <typename T>
struct RecordField {
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 4, "a field is a byte, halfword, word or float");
    uint32_t offset;

    constexpr operator uint32_t() const { return offset; }
    // Element i of an array field.
    constexpr RecordField<T> operator[](uint32_t i) const { return {offset + i * static_cast<uint32_t>(sizeof(T))}; }
};

template <typename T>
inline T load(uint8_t* rdram, vaddr a) {
    if constexpr (std::is_same_v<T, float>) return read_f32(rdram, a);
    else if constexpr (sizeof(T) == 1) return static_cast<T>(read_u8(rdram, a));
    else if constexpr (sizeof(T) == 2) return static_cast<T>(read_u16(rdram, a));
    else return static_cast<T>(read_u32(rdram, a));
}

template <typename T>
inline void store(uint8_t* rdram, vaddr a, T v) {
    if constexpr (std::is_same_v<T, float>) write_f32(rdram, a, v);
    else if constexpr (sizeof(T) == 1) write_u8(rdram, a, static_cast<uint8_t>(v));
    else if constexpr (sizeof(T) == 2) write_u16(rdram, a, static_cast<uint16_t>(v));
    else write_u32(rdram, a, static_cast<uint32_t>(v));
}

template <typename T>
inline T load(uint8_t* rdram, vaddr record, RecordField<T> f) {
    return load<T>(rdram, record + f.offset);
}

// The value is converted to the field's type, as the console's store of that
// width would keep it.
template <typename T, typename V>
inline void store(uint8_t* rdram, vaddr record, RecordField<T> f, V v) {
    store<T>(rdram, record + f.offset, static_cast<T>(v));
}

} // namespace game

#define GAME_RECORD_FIELD(name, offset, type, count) inline constexpr ::game::RecordField<type> name{offset};
#define GAME_RECORD_FIELD_INFO(name, offset, type, count) \
    ::game::FieldInfo{#name, offset, ::game::field_kind_of<type>(), count},
