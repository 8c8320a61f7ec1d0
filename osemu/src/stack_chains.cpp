// Recognising remembered call chains: the frame rules are read from the same
// unwind tables, through the same look-up, as the unwinder reads them.
#include "stack_chains.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <link.h>
#include <unordered_map>

// The unwinder's own table look-up (exported by the GCC runtime since 3.0).
struct UnwindTableBases {
    void* text;
    void* data;
    void* function;
};
extern "C" const void* _Unwind_Find_FDE(void* pc, UnwindTableBases* bases);

namespace osemu {

namespace {

#if defined(__x86_64__)
constexpr uint64_t sp_column = 7;
constexpr uint64_t ra_column = 16;
constexpr int64_t ra_slot = -8;
constexpr bool rules_known = true;
#else
constexpr uint64_t sp_column = 0;
constexpr uint64_t ra_column = 0;
constexpr int64_t ra_slot = 0;
constexpr bool rules_known = false;
#endif

struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool ok = true;

    uint8_t byte() {
        if (at >= end) {
            ok = false;
            return 0;
        }
        return *at++;
    }
    template <typename T>
    T fixed() {
        T value{};
        if ((size_t)(end - at) < sizeof(T)) {
            ok = false;
            at = end;
            return value;
        }
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    uint64_t uleb() { return leb(false); }
    int64_t sleb() { return (int64_t)leb(true); }
    uint64_t leb(bool is_signed) {
        uint64_t value = 0;
        unsigned shift = 0;
        uint8_t part;
        do {
            part = byte();
            if (shift < 64) {
                value |= (uint64_t)(part & 0x7F) << shift;
            }
            shift += 7;
        } while ((part & 0x80) != 0 && ok);
        if (is_signed && shift < 64 && (part & 0x40) != 0) {
            value |= ~0ULL << shift;
        }
        return value;
    }
    void skip(uint64_t count) {
        if ((uint64_t)(end - at) < count) {
            ok = false;
            at = end;
        } else {
            at += count;
        }
    }
};

// The size of a value of pointer encoding `encoding`; 0 where it has none
// fixed (LEB128, aligned), -1 where it is omitted.
int encoded_size(uint8_t encoding) {
    if (encoding == 0xFF) {
        return -1;
    }
    if ((encoding & 0x70) == 0x50) {
        return 0;
    }
    switch (encoding & 0x0F) {
    case 0x00: return (int)sizeof(void*);
    case 0x02: case 0x0A: return 2;
    case 0x03: case 0x0B: return 4;
    case 0x04: case 0x0C: return 8;
    default: return 0;
    }
}

enum class How : uint8_t { unsaved, offset, undefined, other };

struct Rules {
    uint64_t cfa_register = 0;
    int64_t cfa_offset = 0;
    bool cfa_expression = false;
    How ra = How::unsaved;
    int64_t ra_offset = 0;
    How sp = How::unsaved;
};

struct Program {
    Rules rules;
    std::vector<Rules> remembered;
    uintptr_t location;
    uintptr_t target;
    uint64_t code_align;
    int64_t data_align;

    void set(uint64_t column, How how, int64_t offset = 0) {
        if (column == ra_column) {
            rules.ra = how;
            rules.ra_offset = offset;
        } else if (column == sp_column) {
            rules.sp = how;
        }
    }

    // Runs call-frame instructions up to the row that holds at `target`, as
    // the unwinder does; false for an instruction it would read otherwise.
    bool run(Reader in) {
        // As in the unwinder, nothing remembered crosses from the entry's
        // common instructions into its own.
        remembered.clear();
        while (in.at < in.end && location < target) {
            const uint8_t op = in.byte();
            switch (op & 0xC0) {
            case 0x40:
                location += (op & 0x3F) * code_align;
                continue;
            case 0x80:
                set(op & 0x3F, How::offset, (int64_t)in.uleb() * data_align);
                continue;
            case 0xC0:
                // The unwinder restores a column to "unsaved", not to the
                // entry's initial rule.
                set(op & 0x3F, How::unsaved);
                continue;
            default:
                break;
            }
            switch (op) {
            case 0x00: // nop
                break;
            case 0x02: location += in.byte() * code_align; break;
            case 0x03: location += in.fixed<uint16_t>() * code_align; break;
            case 0x04: location += in.fixed<uint32_t>() * code_align; break;
            case 0x05: { // offset_extended
                const uint64_t column = in.uleb();
                set(column, How::offset, (int64_t)in.uleb() * data_align);
                break;
            }
            case 0x06: set(in.uleb(), How::unsaved); break; // restore_extended
            case 0x07: set(in.uleb(), How::undefined); break;
            case 0x08: set(in.uleb(), How::other); break; // same_value
            case 0x09: { // register
                const uint64_t column = in.uleb();
                in.uleb();
                set(column, How::other);
                break;
            }
            case 0x0A: remembered.push_back(rules); break;
            case 0x0B:
                if (remembered.empty()) {
                    return false;
                }
                rules = remembered.back();
                remembered.pop_back();
                break;
            case 0x0C: // def_cfa
                rules.cfa_register = in.uleb();
                rules.cfa_offset = (int64_t)in.uleb();
                rules.cfa_expression = false;
                break;
            case 0x0D: // def_cfa_register
                rules.cfa_register = in.uleb();
                rules.cfa_expression = false;
                break;
            case 0x0E: rules.cfa_offset = (int64_t)in.uleb(); break;
            case 0x0F: // def_cfa_expression
                rules.cfa_expression = true;
                in.skip(in.uleb());
                break;
            case 0x10: case 0x16: { // expression, val_expression
                const uint64_t column = in.uleb();
                in.skip(in.uleb());
                set(column, How::other);
                break;
            }
            case 0x11: { // offset_extended_sf
                const uint64_t column = in.uleb();
                set(column, How::offset, in.sleb() * data_align);
                break;
            }
            case 0x12: // def_cfa_sf
                rules.cfa_register = in.uleb();
                rules.cfa_offset = in.sleb() * data_align;
                rules.cfa_expression = false;
                break;
            case 0x13: rules.cfa_offset = in.sleb() * data_align; break;
            case 0x14: case 0x15: { // val_offset, val_offset_sf
                const uint64_t column = in.uleb();
                op == 0x14 ? (void)in.uleb() : (void)in.sleb();
                set(column, How::other);
                break;
            }
            case 0x2E: in.uleb(); break; // GNU_args_size
            case 0x2F: { // GNU_negative_offset_extended
                const uint64_t column = in.uleb();
                set(column, How::offset, -(int64_t)in.uleb() * data_align);
                break;
            }
            default:
                return false;
            }
            if (!in.ok) {
                return false;
            }
        }
        return in.ok;
    }
};

// How the unwinder steps from the frame whose code continues at `ip` to its
// caller.
constexpr int64_t unknown_step = INT64_MIN;
// The frame is the outermost one: the unwinder reports a caller at address 0
// and stops.
constexpr int64_t outermost = INT64_MIN + 1;

// Otherwise a frame size: the canonical frame address is the stack pointer
// plus that size there, and the return address sits just below it.
int64_t read_frame_step(uintptr_t ip) {
    if (!rules_known || ip == 0) {
        return unknown_step;
    }
    UnwindTableBases bases{};
    const auto* fde = static_cast<const uint8_t*>(_Unwind_Find_FDE((void*)(ip - 1), &bases));
    if (fde == nullptr) {
        return unknown_step;
    }
    // Entry lengths of all ones announce 64-bit lengths, which the
    // compilers here never write.
    Reader head{fde, fde + 8};
    const uint32_t fde_length = head.fixed<uint32_t>();
    if (fde_length == 0xFFFFFFFFu) {
        return unknown_step;
    }
    const uint8_t* cie = fde + 4 - head.fixed<int32_t>();
    Reader cie_head{cie, cie + 4};
    const uint32_t cie_length = cie_head.fixed<uint32_t>();
    if (cie_length == 0xFFFFFFFFu) {
        return unknown_step;
    }

    Reader in{cie + 8, cie + 4 + cie_length};
    const uint8_t version = in.byte();
    const char* augmentation = reinterpret_cast<const char*>(in.at);
    const size_t augmentation_length = strnlen(augmentation, (size_t)(in.end - in.at));
    in.skip(augmentation_length + 1);
    if ((version != 1 && version != 3) || !in.ok) {
        return unknown_step;
    }
    Program program{};
    program.code_align = in.uleb();
    program.data_align = in.sleb();
    const uint64_t return_column = version == 1 ? in.byte() : in.uleb();
    if (return_column != ra_column) {
        return unknown_step;
    }
    uint8_t fde_encoding = 0;
    bool has_data_length = false;
    if (augmentation[0] == 'z') {
        has_data_length = true;
        Reader data{in.at, in.end};
        const uint64_t data_length = data.uleb();
        in.at = data.at;
        Reader field{in.at, in.at + data_length};
        for (const char* letter = augmentation + 1; *letter != '\0'; letter++) {
            if (*letter == 'R') {
                fde_encoding = field.byte();
            } else if (*letter == 'L') {
                field.byte();
            } else if (*letter == 'P') {
                const int bytes = encoded_size(field.byte());
                if (bytes <= 0) {
                    return unknown_step;
                }
                field.skip((uint64_t)bytes);
            } else {
                // 'S' (a signal frame) and anything unknown.
                return unknown_step;
            }
        }
        if (!field.ok) {
            return unknown_step;
        }
        in.skip(data_length);
    } else if (augmentation[0] != '\0') {
        return unknown_step;
    }
    const int address_size = encoded_size(fde_encoding);
    if (!in.ok || address_size <= 0) {
        return unknown_step;
    }

    program.location = (uintptr_t)bases.function;
    program.target = ip;
    if (!program.run(in)) {
        return unknown_step;
    }
    Reader body{fde + 8, fde + 4 + fde_length};
    body.skip(2 * (uint64_t)address_size);
    if (has_data_length) {
        body.skip(body.uleb());
    }
    if (!body.ok || !program.run(body)) {
        return unknown_step;
    }
    const Rules& rules = program.rules;
    if (rules.ra == How::undefined) {
        return outermost;
    }
    if (rules.cfa_expression || rules.cfa_register != sp_column || rules.sp != How::unsaved ||
        rules.ra != How::offset || rules.ra_offset != ra_slot || rules.cfa_offset < 0) {
        return unknown_step;
    }
    return rules.cfa_offset;
}

// Steps already read, per return address.
std::unordered_map<uintptr_t, int64_t>& frame_steps() {
    thread_local std::unordered_map<uintptr_t, int64_t> steps;
    return steps;
}

constexpr size_t max_remembered_steps = 1 << 14;

int64_t frame_step(uintptr_t ip) {
    auto& steps = frame_steps();
    if (const auto found = steps.find(ip); found != steps.end()) {
        return found->second;
    }
    if (steps.size() >= max_remembered_steps) {
        steps.clear();
    }
    return steps[ip] = read_frame_step(ip);
}

struct KnownChain {
    std::vector<ChainFrame> frames;
    // Frames from 2 up to here were found through a return-address slot;
    // past it only the outermost frame's caller at address 0.
    size_t slots_end = 0;
    ChainWalk walk{};
};

// A thread waits at a handful of places; the oldest chain gives way.
constexpr size_t chains_per_thread = 8;

struct KnownChains {
    std::array<KnownChain, chains_per_thread> chains;
    size_t next = 0;
};

struct CodeRange {
    uintptr_t start;
    uintptr_t end;
};

// The objects loaded when the program starts stay loaded until it ends; code
// loaded later may be unloaded and its addresses reused by other code with
// other rules, so only the first are trusted. The list is never destroyed:
// console threads left parked at the end of a run still record their waits
// while the process exits.
const std::vector<CodeRange>& startup_objects = *[] {
    auto* ranges = new std::vector<CodeRange>;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            for (int i = 0; i < info->dlpi_phnum; i++) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type == PT_LOAD) {
                    const uintptr_t start = info->dlpi_addr + header.p_vaddr;
                    static_cast<std::vector<CodeRange>*>(data)->push_back({start, start + header.p_memsz});
                }
            }
            return 0;
        },
        ranges);
    std::sort(ranges->begin(), ranges->end(), [](const CodeRange& a, const CodeRange& b) { return a.start < b.start; });
    return ranges;
}();

bool in_startup_object(uintptr_t ip) {
    const auto after = std::upper_bound(startup_objects.begin(), startup_objects.end(), ip,
                                        [](uintptr_t address, const CodeRange& range) { return address < range.start; });
    return after != startup_objects.begin() && ip < std::prev(after)->end;
}

KnownChains& known_chains() {
    thread_local KnownChains chains;
    return chains;
}

} // namespace

const ChainWalk* find_known_chain(uintptr_t cfa, uintptr_t return_address) {
    for (const KnownChain& chain : known_chains().chains) {
        const std::vector<ChainFrame>& frames = chain.frames;
        if (frames.size() < 2 || frames[1].sp != cfa || frames[1].ip != return_address) {
            continue;
        }
        // Each caller's return address, in the slot the unwinder reads: just
        // below the canonical frame address of the frame it called.
        size_t k = 2;
        while (k < chain.slots_end && *reinterpret_cast<const uintptr_t*>(frames[k].sp + ra_slot) == frames[k].ip) {
            k++;
        }
        if (k == chain.slots_end) {
            return &chain.walk;
        }
    }
    return nullptr;
}

void remember_chain(const std::vector<ChainFrame>& frames, uintptr_t cfa, uintptr_t return_address, ChainWalk walk) {
    const size_t count = frames.size();
    if (count < 2 || frames[1].sp != cfa || frames[1].ip != return_address) {
        return;
    }
    // Every step the unwinder took must be one the stack alone decides, and
    // the sizes must agree with where it went.
    for (const ChainFrame& frame : frames) {
        if (frame.ip != 0 && !in_startup_object(frame.ip)) {
            return;
        }
    }
    size_t slots_end = count;
    for (size_t k = 0; k + 1 < count; k++) {
        const int64_t step = frame_step(frames[k].ip);
        if (step == outermost && k + 2 == count && frames[k + 1].ip == 0) {
            slots_end = k + 1;
        } else if (step < 0 || frames[k + 1].sp != frames[k].sp + (uintptr_t)step) {
            return;
        }
    }
    KnownChains& known = known_chains();
    KnownChain& slot = known.chains[known.next];
    known.next = (known.next + 1) % chains_per_thread;
    slot.frames.assign(frames.begin(), frames.end());
    slot.slots_end = slots_end;
    slot.walk = walk;
}

} // namespace osemu
