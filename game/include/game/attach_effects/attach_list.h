#pragma once
// Character attachment lists: every character record heads a doubly linked
// list of small nodes, each recording that one object (an effect, a light
// controller, a light record) belongs to the character under an attachment
// kind. Kinds form a first-child, next-sibling tree in game data, so that a
// message to a general kind reaches the attachments of its descendant kinds
// too; each kind names a release handler and a message handler by index.
#include "game/record_view.h"

namespace game {

// A node: a listed object of class 36 in group 1.
#define GAME_CHAR_ATTACHMENT_NODE_FIELDS(X)                           \
    X(owner, 0x10, uint32_t, 1)     /* the attached object or record */ \
    X(next, 0x14, uint32_t, 1)      /* towards the tail (older); 0 at the tail */ \
    X(previous, 0x18, uint32_t, 1)  /* towards the head (newer); 0 at the head */ \
    X(kind, 0x1C, int16_t, 1)

namespace char_attachment_node {
inline constexpr uint32_t object_class = 36;
inline constexpr uint32_t group = 1;
inline constexpr uint32_t size = 32;
GAME_CHAR_ATTACHMENT_NODE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CHAR_ATTACHMENT_NODE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace char_attachment_node

// The game data's entry of one attachment kind; -1 in any field is "none".
#define GAME_ATTACH_KIND_ENTRY_FIELDS(X)      \
    X(message_handler, 0x0, int16_t, 1)       \
    X(release_handler, 0x2, int16_t, 1)       \
    X(first_child, 0x4, int16_t, 1)           \
    X(next_sibling, 0x6, int16_t, 1)

namespace attach_kind_entry {
inline constexpr uint32_t size = 8;
inline constexpr int16_t none = -1;
GAME_ATTACH_KIND_ENTRY_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_ATTACH_KIND_ENTRY_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace attach_kind_entry

namespace attach_data {
inline constexpr vaddr attach_kind_entries = 0x8008ABE8;      // entry address per kind (game data)
inline constexpr vaddr attach_release_handlers = 0x8008AB58;  // 3 routines (object)
inline constexpr vaddr attach_message_handlers = 0x8008AB64;  // routines (object, message, argument) -> handled
// No list in console RAM holds more distinct nodes than this: a walk that
// gets further is going round a loop in corrupted links.
inline constexpr uint32_t max_nodes = (ram_end - ram_start) / char_attachment_node::size;
} // namespace attach_data

// The address of entry `index` (the game's signed index) of a table of words.
constexpr vaddr attach_table_entry(vaddr table, int32_t index) { return table + 4 * static_cast<uint32_t>(index); }

// The fields of a kind's entry as one value. An entry address outside RAM
// reads as an entry of nothing but -1 (logged once).
struct AttachKind {
    int16_t message_handler = attach_kind_entry::none;
    int16_t release_handler = attach_kind_entry::none;
    int16_t first_child = attach_kind_entry::none;
    int16_t next_sibling = attach_kind_entry::none;
};
AttachKind attach_kind_read(uint8_t* rdram, int16_t kind);

// The guard of every walk along attachment links: false (logged once) for a
// node outside RAM or one step more than a list can hold; counts the step.
bool attachment_step_ok(vaddr node, uint32_t& steps);

// -> an unlinked node, or 0 when none can be made. The owner's address is
// only kept in the node, for the searches and the release handlers.
GAME_ROUTINE(attachment_node_create, 0x1514EBA4, PtrOrNull(Ptr owner, int16_t kind, int32_t extra));
// -> the new head node, or 0. Owner 0 does nothing;
// when no node can be made the owner is released through its kind.
GAME_ROUTINE(char_attachment_add, 0x1514EC1C, PtrOrNull(OutOrNull owner, Out character, int16_t kind));
// -> 1 when a node of the kind lies from the start node on; out gets that
// node or 0.
GAME_ROUTINE(char_attachment_find_kind, 0x1514ECE0, uint32_t(PtrOrNull node, int16_t kind, OutToOrNull<vaddr> out));
// The same by owner.
GAME_ROUTINE(attachment_list_find, 0x1514ED3C, uint32_t(PtrOrNull node, uint32_t owner, OutToOrNull<vaddr> out));
// -> the node's owner; the node leaves the list and goes.
GAME_ROUTINE(attachment_node_unlink, 0x1514ED8C, uint32_t(Out node, Out character));
// Every node of the owner leaves the character's list.
GAME_ROUTINE(char_attachment_remove, 0x1514EDF0, void(uint32_t owner, Out character));

// -> 1 when the last message handler that ran took the message: the message
// reaches every attachment of the kind or of a descendant kind, newest first.
GAME_ROUTINE(attach_kind_message, 0x1514D3B0, uint32_t(Ptr character, int16_t kind, int32_t message, int32_t argument));
// -> 1 when the wanted kind is the start kind, one of its later siblings or a
// descendant of any of them.
GAME_ROUTINE(attach_kind_descends_from, 0x1514D4B8, uint32_t(int16_t start, int16_t wanted));

} // namespace game
