/*
 * Holds the SIMD forms of the vector operations to hand-worked cases and to the plain model. Two
 * tables pair an operation's enum value with function pointers, one per element form, so that a
 * random number can choose a form the compiler had to instantiate from a template. In the random
 * test one generated state is copied into the SIMD registers, the same operation runs on both
 * sides, and the SIMD state is read back and compared whole. DMEM is reached through
 * game::dmem_byte and not through the state object, so a test writes the bytes it depends on
 * before it uses them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "game/rsp/vector_unit.h"
#include "vector_model.h"

namespace vector_unit_test {

using game::rsp_vector_state;
using game::vu_lane;
using model::Op;

using Compute = void(rsp_vector_state&, int, int, int);
using Transfer = void(rsp_vector_state&, int, uint32_t, int32_t);

// Every element form of an operation, indexed by element.
#define BY_ELEMENT(fn)                                                                            \
    []<int... E>(std::integer_sequence<int, E...>) { return std::array<Compute*, 16>{&fn<E>...}; }( \
        std::make_integer_sequence<int, 16>{})
// Builds the same kind of array for functions of the Transfer signature. The immediately called
// lambda is there to deduce E... from the sequence 0 to 15, which turns a compile-time element
// into a run-time index.
#define TRANSFER_BY_ELEMENT(fn)                                                                    \
    []<int... E>(std::integer_sequence<int, E...>) { return std::array<Transfer*, 16>{&fn<E>...}; }( \
        std::make_integer_sequence<int, 16>{})

// The array builder wants sixteen instantiations, but vsar is exercised here with elements 8, 9
// and 10 only, so E is folded: 0, 1, 2 give 8, 9, 10, and 3 starts again at 8. The table therefore
// lists three forms, and the random test must hand the model 8 + e to match. The last two register
// arguments are ignored.
template <int E> void vsar_form(rsp_vector_state& vu, int vd, int, int) { game::vsar<8 + E % 3>(vu, vd); }
template <int E> void lsv_form(rsp_vector_state& vu, int vt, uint32_t b, int32_t o) { game::lsv<E>(vu, vt, b, o); }
template <int E> void llv_form(rsp_vector_state& vu, int vt, uint32_t b, int32_t o) { game::llv<E>(vu, vt, b, o); }
template <int E> void ldv_form(rsp_vector_state& vu, int vt, uint32_t b, int32_t o) { game::ldv<E>(vu, vt, b, o); }
template <int E> void ssv_form(rsp_vector_state& vu, int vt, uint32_t b, int32_t o) { game::ssv<E>(vu, vt, b, o); }
template <int E> void slv_form(rsp_vector_state& vu, int vt, uint32_t b, int32_t o) { game::slv<E>(vu, vt, b, o); }
template <int E> void sdv_form(rsp_vector_state& vu, int vt, uint32_t b, int32_t o) { game::sdv<E>(vu, vt, b, o); }
// A scalar move fits the transfer table by taking its value in the slot where the others take the
// base address; the offset is ignored. The random test relies on this when it passes base as the
// scalar to the model.
template <int E> void mtc2_form(rsp_vector_state& vu, int vd, uint32_t value, int32_t) { game::mtc2<E>(vu, vd, value); }

// The quad and rest transfers are called without an element argument, so each has one wrapper and
// fills only forms[0].
void lqv_form(rsp_vector_state& vu, int vt, uint32_t b, int32_t o) { game::lqv(vu, vt, b, o); }
void lrv_form(rsp_vector_state& vu, int vt, uint32_t b, int32_t o) { game::lrv(vu, vt, b, o); }
void sqv_form(rsp_vector_state& vu, int vt, uint32_t b, int32_t o) { game::sqv(vu, vt, b, o); }
void srv_form(rsp_vector_state& vu, int vt, uint32_t b, int32_t o) { game::srv(vu, vt, b, o); }

// One row per computational operation: op selects the model's version, forms[e] is the SIMD
// version for element e, and the two must name the same operation or the comparison is
// meaningless.
struct Computational {
    Op op;
    const char* name;
    // Called as (vu, vd, vs, vt), the register order model::compute also takes.
    std::array<Compute*, 16> forms;
    int elements; // forms 0 .. elements - 1
};

// The position in this table is the random test's kind number, so adding or moving a row changes
// which cases the fixed seed produces.
const Computational computational[] = {
    {Op::vmulf, "vmulf", BY_ELEMENT(game::vmulf), 16}, {Op::vmacf, "vmacf", BY_ELEMENT(game::vmacf), 16},
    {Op::vmudl, "vmudl", BY_ELEMENT(game::vmudl), 16}, {Op::vmudm, "vmudm", BY_ELEMENT(game::vmudm), 16},
    {Op::vmudn, "vmudn", BY_ELEMENT(game::vmudn), 16}, {Op::vmudh, "vmudh", BY_ELEMENT(game::vmudh), 16},
    {Op::vmadm, "vmadm", BY_ELEMENT(game::vmadm), 16}, {Op::vmadn, "vmadn", BY_ELEMENT(game::vmadn), 16},
    {Op::vmadh, "vmadh", BY_ELEMENT(game::vmadh), 16}, {Op::vadd, "vadd", BY_ELEMENT(game::vadd), 16},
    {Op::vsub, "vsub", BY_ELEMENT(game::vsub), 16},    {Op::vaddc, "vaddc", BY_ELEMENT(game::vaddc), 16},
    {Op::vand, "vand", BY_ELEMENT(game::vand), 16},    {Op::vor, "vor", BY_ELEMENT(game::vor), 16},
    {Op::vxor, "vxor", BY_ELEMENT(game::vxor), 16},    {Op::vge, "vge", BY_ELEMENT(game::vge), 16},
    {Op::vlt, "vlt", BY_ELEMENT(game::vlt), 16},       {Op::vmov, "vmov", BY_ELEMENT(game::vmov), 16},
    {Op::vsar, "vsar", BY_ELEMENT(vsar_form), 3},
};

// The counterpart for operations called as (vu, vt, base, offset).
struct Transfers {
    Op op;
    const char* name;
    std::array<Transfer*, 16> forms;
    // Bounds the element that may be drawn. For lqv, lrv, sqv and srv it is 1 because aggregate
    // initialisation leaves forms[1] to forms[15] null, and calling one of those would crash.
    int elements;
};

// mtc2 shares this table because of its wrapper's signature, yet the model implements it in move
// and not in transfer, so the random test has to branch on it.
const Transfers transfers[] = {
    {Op::lsv, "lsv", TRANSFER_BY_ELEMENT(lsv_form), 16},   {Op::llv, "llv", TRANSFER_BY_ELEMENT(llv_form), 16},
    {Op::ldv, "ldv", TRANSFER_BY_ELEMENT(ldv_form), 16},   {Op::ssv, "ssv", TRANSFER_BY_ELEMENT(ssv_form), 16},
    {Op::slv, "slv", TRANSFER_BY_ELEMENT(slv_form), 16},   {Op::sdv, "sdv", TRANSFER_BY_ELEMENT(sdv_form), 16},
    {Op::lqv, "lqv", {lqv_form}, 1},                       {Op::lrv, "lrv", {lrv_form}, 1},
    {Op::sqv, "sqv", {sqv_form}, 1},                       {Op::srv, "srv", {srv_form}, 1},
    {Op::mtc2, "mtc2", TRANSFER_BY_ELEMENT(mtc2_form), 16},
};

// ---------------------------------------------------------------------------
// The cases the definitions single out.

struct MultiplyCase {
    const char* name;
    Compute* op;
    // Written as signed values; an operation that reads an operand as unsigned sees the same bits,
    // so -1 becomes 65535 there.
    int16_t s, t;
    uint64_t acc_before; // 48 bits
    uint16_t result;
    // Compared in three 16-bit slices, high, middle and low, the way the SIMD state keeps the
    // accumulator.
    uint64_t acc_after;
};

// The result and the full accumulator are both checked, since saturation touches only the result.
// For -32768 * -32768, vmulf doubles 0x40000000 to 0x80000000 and adds 0x8000 for rounding: the
// accumulator keeps 0x80008000 while the lane is clamped to 0x7FFF. In the wrapping vmacf case
// 0x7FFFFFFFFFFF + 2 becomes 0x800000000001, now negative at 48 bits, so the lane saturates to
// 0x8000 and not to 0x7FFF.
TEST(VectorUnit, MultiplyAccumulateEdges) {
    const MultiplyCase cases[] = {
        {"vmulf -1.0 * -1.0 saturates", game::vmulf<0>, -32768, -32768, 0, 0x7FFF, 0x000080008000},
        {"vmulf 0.5 * 0.5", game::vmulf<0>, 0x4000, 0x4000, 0, 0x2000, 0x000020008000},
        {"vmulf rounds a negative product", game::vmulf<0>, -1, 1, 0, 0x0000, 0x000000007FFE},
        {"vmacf adds without rounding", game::vmacf<0>, 0x4000, 0x4000, 0x000000010000, 0x2001, 0x000020010000},
        {"vmacf wraps at 48 bits", game::vmacf<0>, 1, 1, 0x7FFFFFFFFFFF, 0x8000, 0x800000000001},
        {"vmadn above 2^31 - 1 gives 0xFFFF", game::vmadn<0>, 1, 1, 0x00007FFFFFFF, 0xFFFF, 0x000080000000},
        {"vmadn below -2^31 gives 0", game::vmadn<0>, 1, -1, 0xFFFF80000000, 0x0000, 0xFFFF7FFFFFFF},
        {"vmadn in range gives the low slice", game::vmadn<0>, 2, 3, 0x000000001234, 0x123A, 0x00000000123A},
        {"vmadh keeps the low slice", game::vmadh<0>, 2, 3, 0x00000000ABCD, 0x0006, 0x00000006ABCD},
        {"vmadh saturates low", game::vmadh<0>, -32768, 32767, 0xFFFF80000000, 0x8000, 0xC00000000000},
        {"vmudm is signed by unsigned", game::vmudm<0>, -1, -1, 0, 0xFFFF, 0xFFFFFFFF0001},
        {"vmudn is unsigned by signed", game::vmudn<0>, -1, -1, 0, 0x0001, 0xFFFFFFFF0001},
        {"vmudl keeps the high half only", game::vmudl<0>, -1, -1, 0x123456789ABC, 0xFFFE, 0x00000000FFFE},
    };
    for (const MultiplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        rsp_vector_state vu{};
        for (int k = 0; k < 8; k++) {
            vu_lane(vu.vpr[1], k) = (uint16_t)c.s;
            vu_lane(vu.vpr[2], k) = (uint16_t)c.t;
            // The cast keeps bits 32 to 47. With 0xFFFF80000000 the three slices are 0xFFFF,
            // 0x8000 and 0x0000.
            vu_lane(vu.acc_hi, k) = (uint16_t)(c.acc_before >> 32);
            vu_lane(vu.acc_mid, k) = (uint16_t)(c.acc_before >> 16);
            vu_lane(vu.acc_lo, k) = (uint16_t)c.acc_before;
        }
        // Destination 3 differs from sources 1 and 2, so these cases say nothing about overlapping
        // registers; the random test covers those.
        c.op(vu, 3, 1, 2);
        for (int k = 0; k < 8; k++) {
            EXPECT_EQ(vu_lane(vu.vpr[3], k), c.result) << "lane " << k;
            EXPECT_EQ(vu_lane(vu.acc_hi, k), (uint16_t)(c.acc_after >> 32)) << "lane " << k;
            EXPECT_EQ(vu_lane(vu.acc_mid, k), (uint16_t)(c.acc_after >> 16)) << "lane " << k;
            EXPECT_EQ(vu_lane(vu.acc_lo, k), (uint16_t)c.acc_after) << "lane " << k;
        }
    }
}

struct AddCase {
    const char* name;
    Compute* op;
    int16_t s, t;
    bool carry_in;
    // acc_lo is the unsaturated sum or difference cut to 16 bits, which is why it can differ from
    // result.
    uint16_t result, acc_lo;
    bool carry_out;
};

// The carry has to enter before saturation, not after it: -32768 + -32768 + 1 is -65535, which
// clamps to 0x8000 and leaves 0x0001 in the accumulator. Adding it to an already clamped sum would
// give 0x8001. For vsub the carry is subtracted too: -2 - 32767 - 1 is -32770, so the lane is
// 0x8000 and the low slice 0x7FFE.
TEST(VectorUnit, AddsAndCarries) {
    const AddCase cases[] = {
        {"vadd saturates", game::vadd<0>, 32767, 1, false, 0x7FFF, 0x8000, false},
        {"vadd takes the carry and clears it", game::vadd<0>, 5, 6, true, 12, 12, false},
        {"vadd carry into a saturated operand", game::vadd<0>, 32767, 32767, true, 0x7FFF, 0xFFFF, false},
        {"vadd carry lifts a negative overflow", game::vadd<0>, -32768, -32768, true, 0x8000, 0x0001, false},
        {"vsub saturates low", game::vsub<0>, -32768, 1, false, 0x8000, 0x7FFF, false},
        {"vsub carry past a saturated subtrahend", game::vsub<0>, -2, 32767, true, 0x8000, 0x7FFE, false},
        {"vsub carry with room", game::vsub<0>, 0, -32768, true, 0x7FFF, 0x7FFF, false},
        {"vaddc wraps and carries", game::vaddc<0>, -1, 1, false, 0x0000, 0x0000, true},
        {"vaddc ignores the carry in", game::vaddc<0>, 1, 1, true, 0x0002, 0x0002, false},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        rsp_vector_state vu{};
        for (int k = 0; k < 8; k++) {
            vu_lane(vu.vpr[1], k) = (uint16_t)c.s;
            vu_lane(vu.vpr[2], k) = (uint16_t)c.t;
            // Flags are held as lane masks, all ones for set and zero for clear.
            vu_lane(vu.vco_carry, k) = c.carry_in ? 0xFFFF : 0;
            // Set beforehand in every case so that the check for zero below proves the operation
            // cleared it, and did not merely find it clear.
            vu_lane(vu.vco_not_equal, k) = 0xFFFF;
        }
        c.op(vu, 3, 1, 2);
        for (int k = 0; k < 8; k++) {
            EXPECT_EQ(vu_lane(vu.vpr[3], k), c.result);
            EXPECT_EQ(vu_lane(vu.acc_lo, k), c.acc_lo);
            EXPECT_EQ(vu_lane(vu.vco_carry, k), c.carry_out ? 0xFFFF : 0);
            EXPECT_EQ(vu_lane(vu.vco_not_equal, k), 0);
        }
    }
}

// Lane 0 is the first big-endian halfword in DMEM and the last host halfword.
TEST(VectorUnit, RegisterLayoutFollowsDmemOrder) {
    // Bytes A0 to AF are loaded in order, so lane 0 reads 0xA0A1 and sits in h[7], with its first
    // byte in b[15]. Element 14 of mfc2 is a byte offset and names lane 7, whose 0xAEAF comes back
    // sign-extended. mtc2 at byte 2 writes lane 1 and keeps only the low half of the scalar,
    // 0x5678.
    rsp_vector_state vu{};
    for (uint32_t i = 0; i < 16; i++) {
        game::dmem_byte(0x100 + i) = (uint8_t)(0xA0 + i);
    }
    game::lqv(vu, 4, 0x100, 0);
    EXPECT_EQ(vu.vpr[4].h[7], 0xA0A1);
    EXPECT_EQ(vu.vpr[4].h[0], 0xAEAF);
    EXPECT_EQ(vu.vpr[4].b[15], 0xA0);
    EXPECT_EQ(game::mfc2<14>(vu, 4), 0xFFFFAEAFu);
    game::mtc2<2>(vu, 4, 0x12345678);
    EXPECT_EQ(vu_lane(vu.vpr[4], 1), 0x5678);
}

// Each address here is chosen so that the 16-byte line cuts the transfer short, and each check
// also looks at bytes that must stay as they were.
TEST(VectorUnit, QuadTransfersStopAtTheLine) {
    for (uint32_t i = 0; i < 64; i++) {
        game::dmem_byte(0x200 + i) = (uint8_t)i;
    }
    rsp_vector_state vu{};
    // The filler 0xEE lies outside the values 0 to 63 put into DMEM, so a register byte the load
    // should have left alone is recognisable.
    std::memset(&vu.vpr[5], 0xEE, 16);

    // (address & 15) == 12: four bytes from the end of the line into bytes 0-3.
    game::lqv(vu, 5, 0x20C, 0);
    for (int b = 0; b < 16; b++) {
        EXPECT_EQ(game::vu_byte(vu.vpr[5], b), b < 4 ? 12 + b : 0xEE) << "byte " << b;
    }

    // The line before the address goes to the register's last bytes.
    std::memset(&vu.vpr[6], 0xEE, 16);
    // 0x213 lies three bytes into its line, so 0x210 to 0x212 land in register bytes 13 to 15. An
    // aligned address would give no bytes at all.
    game::lrv(vu, 6, 0x213, 0);
    for (int b = 0; b < 16; b++) {
        EXPECT_EQ(game::vu_byte(vu.vpr[6], b), b >= 13 ? 0x10 + (b - 13) : 0xEE) << "byte " << b;
    }

    // An offset of -1 lines stores 16 bytes below the base.
    for (int b = 0; b < 16; b++) {
        game::vu_byte(vu.vpr[7], b) = (uint8_t)(0x80 + b);
    }
    game::sqv(vu, 7, 0x230, -1);
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(game::dmem_byte(0x220 + i), 0x80 + i);
    }
    // The byte just past the stored line still holds its index, 0x30, from the fill at the top.
    EXPECT_EQ(game::dmem_byte(0x230), 0x30);

    // An unaligned store writes only to the end of its line.
    game::dmem_byte(0x000) = 0x55;
    // One line past 0x1FEE is 0x1FFE, which wraps within the 4096 bytes to 0xFFE. Two bytes remain
    // in that line; the rest are dropped and do not continue at 0x000, where the 0x55 stands
    // guard.
    game::sqv(vu, 7, 0x1FEE, 1);
    EXPECT_EQ(game::dmem_byte(0xFFE), 0x80);
    EXPECT_EQ(game::dmem_byte(0xFFF), 0x81);
    EXPECT_EQ(game::dmem_byte(0x000), 0x55);
    // The mirror of lrv: register bytes 13 to 15 go to 0x200 to 0x202, and the addressed byte
    // itself is not written.
    game::srv(vu, 7, 0x203, 0);
    EXPECT_EQ(game::dmem_byte(0x200), 0x8D);
    EXPECT_EQ(game::dmem_byte(0x202), 0x8F);
    EXPECT_EQ(game::dmem_byte(0x203), 0x03);
}

// ---------------------------------------------------------------------------
// Every operation and element form against the plain model, on random states
// that lean towards the values where saturation and carries happen.

class Random {
public:
    // One draw in four takes an edge value; the others are the low 16 bits of the generator's
    // output.
    int16_t lane() {
        static constexpr int16_t edges[] = {-32768, -32767, -16384, -2, -1, 0, 1, 2, 0x4000, 32766, 32767};
        return pick(4) == 0 ? edges[pick(std::size(edges))] : (int16_t)rng_();
    }
    int64_t accumulator() {
        static constexpr int64_t edges[] = {0,           -1,          0x7FFFFFFF,   0x80000000,     -0x80000000LL,
                                            -0x80000001LL, 0x7FFF8000, 0x7FFFFFFFFFFFLL, -0x800000000000LL, 0xFFFF0000LL};
        if (pick(4) == 0) return edges[pick(std::size(edges))];
        const uint64_t raw = (uint64_t)rng_() << 32 | rng_();
        // Shifting left and then arithmetically right copies bit 47 into the top 16 bits, the
        // sign-extended form the model's acc requires. A raw value without it would differ from
        // the captured state even where the 48 bits agree.
        return (int64_t)(raw << 16) >> 16;
    }
    // Returns 0 to n - 1; n must not be zero.
    uint32_t pick(size_t n) { return (uint32_t)(rng_() % n); }
    uint32_t word() { return rng_(); }

private:
    // The seed is fixed so that a failing case number names the same case in the next run. Adding,
    // removing or reordering draws changes the cases that follow.
    std::mt19937 rng_{20261217};
};

// Without with_dmem the model's DMEM stays zero, which spares the computational cases a 4 KB copy
// into each state.
model::VectorUnit random_state(Random& random, bool with_dmem) {
    model::VectorUnit m{};
    for (auto& reg : m.vpr) {
        for (auto& lane : reg) lane = random.lane();
    }
    for (int k = 0; k < 8; k++) {
        m.acc[k] = random.accumulator();
        m.carry[k] = random.pick(2) != 0;
        m.not_equal[k] = random.pick(2) != 0;
        m.clip[k] = random.pick(2) != 0;
        m.compare[k] = random.pick(2) != 0;
    }
    if (with_dmem) {
        // A window of one random bank: cheap, and different in every case.
        static const auto bank = [] {
            std::array<uint8_t, 8192> bytes;
            std::mt19937 rng(7);
            for (auto& byte : bytes) byte = (uint8_t)rng();
            return bytes;
        }();
        // The start is at most 4095, so the window ends at byte 8190 of 8192 at the latest.
        std::memcpy(m.dmem, bank.data() + random.pick(4096), sizeof m.dmem);
    }
    return m;
}

// Lists only what disagrees, because a failed comparison of whole states would not say which lane
// or flag was wrong. DMEM is reported as a whole, without the address.
std::string differences(const model::VectorUnit& want, const model::VectorUnit& got) {
    std::string out;
    const auto note = [&](const std::string& what, int64_t w, int64_t g) {
        if (w != g) out += what + " want " + std::to_string(w) + " got " + std::to_string(g) + "; ";
    };
    for (int k = 0; k < 8; k++) {
        const std::string lane = " lane " + std::to_string(k);
        for (int r = 0; r < 32; r++) note("v" + std::to_string(r) + lane, want.vpr[r][k], got.vpr[r][k]);
        note("acc" + lane, want.acc[k], got.acc[k]);
        note("carry" + lane, want.carry[k], got.carry[k]);
        note("not_equal" + lane, want.not_equal[k], got.not_equal[k]);
        note("clip" + lane, want.clip[k], got.clip[k]);
        note("compare" + lane, want.compare[k], got.compare[k]);
    }
    if (std::memcmp(want.dmem, got.dmem, sizeof want.dmem) != 0) out += "dmem differs; ";
    return out;
}

TEST(VectorUnit, MatchesThePlainModelOnRandomCases) {
    Random random;
    constexpr size_t compute_kinds = std::size(computational);
    for (int i = 0; i < 100000; i++) {
        // The kinds run through the 19 computational rows, then the 11 transfer rows, then one
        // number for mfc2: 0 to 18, 19 to 29, and 30.
        const uint32_t kind = random.pick(compute_kinds + std::size(transfers) + 1);
        // True for mfc2 as well, so DMEM is also installed and compared there.
        const bool transfer = kind >= compute_kinds;
        model::VectorUnit want = random_state(random, transfer);
        alignas(16) rsp_vector_state vu;
        model::install(want, vu, transfer);
        // Drawn independently, so a destination often equals a source. That catches a SIMD form
        // that overwrites an input before it has finished reading it.
        const int a = (int)random.pick(32), b = (int)random.pick(32), c = (int)random.pick(32);
        std::string name;
        int e = 0;
        if (!transfer) {
            const Computational& op = computational[kind];
            e = (int)random.pick(op.elements);
            name = op.name;
            op.forms[e](vu, a, b, c);
            model::compute(want, op.op, op.op == Op::vsar ? 8 + e : e, a, b, c);
        } else if (kind < compute_kinds + std::size(transfers)) {
            const Transfers& op = transfers[kind - compute_kinds];
            e = (int)random.pick(op.elements);
            name = op.name;
            // Half the bases are arbitrary words, to exercise address wrapping; the rest lie below
            // 0x1010, inside DMEM or just past its end.
            const uint32_t base = random.pick(2) ? random.word() : random.pick(0x1010);
            // Offsets run from -64 to 63, counted in units of the transfer's size.
            const int32_t offset = (int32_t)random.pick(128) - 64;
            op.forms[e](vu, a, base, offset);
            if (op.op == Op::mtc2) {
                model::move(want, Op::mtc2, e, a, base);
            } else {
                model::transfer(want, op.op, e, a, base, offset);
            }
        } else {
            e = (int)random.pick(16);
            name = "mfc2";
            const game::rsp_vector_state before = vu;
            static const auto mfc2_forms = []<int... E>(std::integer_sequence<int, E...>) {
                return std::array<uint32_t (*)(const rsp_vector_state&, int), 16>{&game::mfc2<E>...};
            }(std::make_integer_sequence<int, 16>{});
            // Since vu itself is not handed to mfc2, the state comparison below then checks that
            // model::move changed nothing and that install and capture agree.
            ASSERT_EQ(mfc2_forms[e](before, a), model::move(want, Op::mfc2, e, a, 0)) << "case " << i << " mfc2 " << e;
        }
        const model::VectorUnit got = model::capture(vu, transfer);
        ASSERT_TRUE(want == got) << "case " << i << ": " << name << " e" << e << " vd/vt " << a << " vs " << b
                                  << " vt " << c << ": " << differences(want, got);
    }
}

// The result-only forms the sample commands use where the accumulator is
// overwritten before it is read: the same lanes as the full operations.
TEST(VectorUnit, ResultOnlyMultipliesMatchThePlainModel) {
    // The two operations share an accumulator: vmacf adds to what vmulf left, so the model must
    // run them in this order for v6 to correspond to mulf_macf_result.
    Random random;
    for (int i = 0; i < 20000; i++) {
        model::VectorUnit want{};
        for (int r = 1; r <= 4; r++) {
            for (auto& lane : want.vpr[r]) lane = random.lane();
        }
        const auto vector = [&](int r) {
            game::rsp_vreg v;
            for (int k = 0; k < 8; k++) vu_lane(v, k) = (uint16_t)want.vpr[r][k];
            return v.v;
        };
        game::rsp_vreg product, mixed;
        product.v = game::vu_math::mulf_result(vector(1), vector(2));
        mixed.v = game::vu_math::mulf_macf_result(vector(1), vector(2), vector(3), vector(4));
        model::compute(want, Op::vmulf, 0, 5, 1, 2);
        const model::VectorUnit after_mulf = want;
        model::compute(want, Op::vmacf, 0, 6, 3, 4);
        for (int k = 0; k < 8; k++) {
            ASSERT_EQ((int16_t)vu_lane(product, k), after_mulf.vpr[5][k]) << "case " << i << " lane " << k;
            ASSERT_EQ((int16_t)vu_lane(mixed, k), want.vpr[6][k]) << "case " << i << " lane " << k;
        }
    }
    // All four operands -32768: the one sum PMADDWD wraps.
    const __m128i min = _mm_set1_epi16(-0x8000);
    game::rsp_vreg mixed;
    mixed.v = game::vu_math::mulf_macf_result(min, min, min, min);
    EXPECT_EQ(vu_lane(mixed, 0), 0x7FFF);
}

} // namespace vector_unit_test

#undef BY_ELEMENT
#undef TRANSFER_BY_ELEMENT
