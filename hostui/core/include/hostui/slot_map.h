#pragma once
// A generational slot map: values at fixed addresses behind 32-bit ids that
// go stale when their value is erased.
//
// Id: bits 0-19 the slot index, bits 20-29 the slot's version (1 to 1023),
// bits 30-31 free for the map's user (a tag; the map hands out ids with them
// clear and ignores them on lookup). Slots live in pages of 4,096 that never
// move; at most 256 pages exist. A freed id is queued with the slot's next
// version and reused, oldest first, only while more than 64 wait, so a value
// just destroyed does not see its index come back at once. A slot that has
// lived 1023 versions is retired for good; a page whose every slot is retired
// is freed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace hostui {

template <class T>
class SlotMap {
public:
    using Id = std::uint32_t;

    static constexpr std::uint32_t index_bits = 20;
    static constexpr std::uint32_t index_mask = (1u << index_bits) - 1;
    static constexpr std::uint32_t version_mask = 0x3FF;
    static constexpr std::uint32_t page_bits = 12;
    static constexpr std::uint32_t page_slots = 1u << page_bits;
    static constexpr std::uint32_t max_pages = 256;
    static constexpr std::uint32_t last_version = 1023;
    // Freed ids are reused only while more than this many wait.
    static constexpr std::size_t reuse_threshold = 64;

    // What `erase` did.
    enum EraseResult : int { not_found = 0, erased = 1, erased_and_page_released = 2 };

    SlotMap() = default;
    SlotMap(const SlotMap&) = delete;
    SlotMap& operator=(const SlotMap&) = delete;

    ~SlotMap() {
        for (std::uint32_t index = 0; index < issued; ++index) {
            Page& page = pages[index >> page_bits];
            if (page.meta != nullptr && live(page.meta[index & (page_slots - 1)])) {
                page.values[index & (page_slots - 1)].~T();
            }
        }
        for (Page& page : pages) {
            release(page);
        }
    }

    // Constructs a value in a free slot and returns its id; nullopt when
    // every index is taken (all 256 pages handed out and no freed id waits).
    template <class... Args>
    [[nodiscard]] std::optional<Id> emplace(Args&&... args) {
        const bool exhausted = pages.size() == max_pages && pages.back().handed_out == page_slots;
        if (free_queue.size() > reuse_threshold || (exhausted && !free_queue.empty())) {
            const Id id = free_queue.front();
            const std::uint32_t index = id & index_mask;
            Page& page = pages[index >> page_bits];
            ::new (static_cast<void*>(&page.values[index & (page_slots - 1)])) T(std::forward<Args>(args)...);
            free_queue.pop_front();
            page.meta[index & (page_slots - 1)] &= ~tombstone_flag;
            ++count;
            return id;
        }
        if (exhausted) {
            return std::nullopt;
        }
        if (pages.empty() || pages.back().handed_out == page_slots) {
            pages.push_back(allocate_page());
        }
        Page& page = pages.back();
        const std::uint32_t slot = page.handed_out;
        const std::uint32_t index = std::uint32_t(pages.size() - 1) * page_slots + slot;
        ::new (static_cast<void*>(&page.values[slot])) T(std::forward<Args>(args)...);
        page.meta[slot] = 1;  // version 1, live
        ++page.handed_out;
        issued = index + 1;
        ++count;
        return (1u << index_bits) | index;
    }

    // The value of a live id, else null. Stays valid until the id is erased.
    T* get(Id id) {
        const std::uint32_t index = id & index_mask;
        if (index >= issued) {
            return nullptr;
        }
        Page& page = pages[index >> page_bits];
        // A released page has no metadata; a tombstoned or retired slot has a
        // flag set, so its word never equals a bare version.
        if (page.meta == nullptr || page.meta[index & (page_slots - 1)] != ((id >> index_bits) & version_mask)) {
            return nullptr;
        }
        return &page.values[index & (page_slots - 1)];
    }
    const T* get(Id id) const { return const_cast<SlotMap*>(this)->get(id); }

    // Destroys the value of a live id.
    EraseResult erase(Id id) {
        T* value = get(id);
        if (value == nullptr) {
            return not_found;
        }
        return erase_slot(id & index_mask, *value);
    }

    // Moves the value of a live id out and frees its slot.
    std::optional<T> pop(Id id) {
        T* value = get(id);
        if (value == nullptr) {
            return std::nullopt;
        }
        std::optional<T> taken(std::move(*value));
        erase_slot(id & index_mask, *value);
        return taken;
    }

    std::uint32_t size() const { return count; }
    bool empty() const { return count == 0; }

    // Live values in index order, as {id, value}.
    template <class Map, class Value>
    class Cursor {
    public:
        std::pair<Id, Value*> operator*() const {
            const auto& page = map->pages[index >> page_bits];
            const Meta& meta = page.meta[index & (page_slots - 1)];
            return {((meta & version_mask) << index_bits) | index,
                    &page.values[index & (page_slots - 1)]};
        }
        Cursor& operator++() {
            ++index;
            skip_dead();
            return *this;
        }
        bool operator==(const Cursor& other) const { return index == other.index; }

    private:
        friend class SlotMap;
        Cursor(Map* map, std::uint32_t index) : map(map), index(index) { skip_dead(); }
        void skip_dead() {
            while (index < map->issued) {
                const auto& page = map->pages[index >> page_bits];
                if (page.meta == nullptr) {
                    index = ((index >> page_bits) + 1) << page_bits;
                    continue;
                }
                if (live(page.meta[index & (page_slots - 1)])) {
                    return;
                }
                ++index;
            }
            index = map->issued;
        }
        Map* map;
        std::uint32_t index;
    };
    using iterator = Cursor<SlotMap, T>;
    using const_iterator = Cursor<const SlotMap, const T>;
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, issued); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, issued); }

private:
    // Per slot: the version (bits 0-15), the tombstone flag (bits 16-23: no
    // live value) and the retired flag (bits 24-31: never used again) in one
    // word, so that a lookup is one compare against the id's version.
    using Meta = std::uint32_t;
    static constexpr Meta tombstone_flag = 1u << 16;
    static constexpr Meta retired_flag = 1u << 24;

    struct Page {
        void* allocation = nullptr;
        T* values = nullptr;
        Meta* meta = nullptr;
        std::uint32_t retired = 0;
        std::uint32_t handed_out = 0;
    };

    static constexpr std::size_t page_alignment = std::max<std::size_t>(16, alignof(T));

    static bool live(Meta meta) { return (meta & (tombstone_flag | retired_flag)) == 0; }

    static Page allocate_page() {
        void* memory = ::operator new(page_slots * (sizeof(T) + sizeof(Meta)), std::align_val_t{page_alignment});
        Page page;
        page.allocation = memory;
        page.values = static_cast<T*>(memory);
        page.meta = reinterpret_cast<Meta*>(static_cast<char*>(memory) + page_slots * sizeof(T));
        std::fill_n(page.meta, page_slots, Meta{0});
        return page;
    }

    static void release(Page& page) {
        if (page.allocation != nullptr) {
            ::operator delete(page.allocation, std::align_val_t{page_alignment});
        }
        page.allocation = nullptr;
        page.values = nullptr;
        page.meta = nullptr;
    }

    // The slot is marked free before its value is destroyed, so a destructor
    // that looks the id up finds nothing.
    EraseResult erase_slot(std::uint32_t index, T& value) {
        Page& page = pages[index >> page_bits];
        Meta& meta = page.meta[index & (page_slots - 1)];
        --count;
        if ((meta & 0xFFFF) < last_version) {
            meta = (meta + 1) | tombstone_flag;
            free_queue.push_back(((meta & version_mask) << index_bits) | index);
            value.~T();
            return erased;
        }
        meta |= tombstone_flag | retired_flag;
        const bool page_done = ++page.retired == page_slots;
        value.~T();
        if (!page_done) {
            return erased;
        }
        release(pages[index >> page_bits]);
        return erased_and_page_released;
    }

    std::vector<Page> pages;
    std::deque<Id> free_queue;
    std::uint32_t count = 0;
    // One past the highest index ever handed out (indices are handed out in
    // order, so every index below it has a page record).
    std::uint32_t issued = 0;
};

} // namespace hostui
