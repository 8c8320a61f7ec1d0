/*
 * Describes MIPS instructions as data: for each instruction id, which operation it performs, where
 * the operands come from, how they are converted first and where the result goes. Four builders
 * fill hash maps, one each for binary operations, unary operations, conditional branches and
 * stores. The public table functions own these maps as function-local statics, built on first use
 * and constant afterwards. An index of row pointers, arranged by instruction id, is then made from
 * the maps, and the find functions read that index, giving null when an id has no row of that
 * sort.
 */
#include <array>
#include "mipsrecomp/operations.h"

namespace mipsrecomp {

namespace {

using Id = InstructionId;
using O = OperandKind;
using U = UnaryOpKind;
using Bk = BinaryOpKind;

// One operand and the conversion applied to it before the operation. Writing {O::Rs} leaves the
// modifier at None, so the register is taken as it is.
struct In {
    O operand;
    U modifier = U::None;
};
// The console uses only the low five bits of a 32-bit variable shift count, and six for a 64-bit
// one. A count of 33 therefore shifts a 32-bit value by 1.
In mask5(O o) { return {o, U::Mask5}; }
In mask6(O o) { return {o, U::Mask6}; }
In u32(O o) { return {o, U::U32}; }
In u64(O o) { return {o, U::U64}; }
In sgn(O o) { return {o, U::Signed}; }

// Splits two operands into the parallel arrays of OperandPair: modifier i belongs to operand i,
// and a is the left side.
OperandPair pair(In a, In b) { return {{a.modifier, b.modifier}, {a.operand, b.operand}}; }

// The levels build on each other: FrNan asks for the FPU register check as well as the NaN check,
// so there is no way to ask for NaN alone.
enum Checks { NoChecks, Fr, FrNan };

BinaryOp bin(Bk kind, O output, In a, In b, Checks checks = NoChecks) {
    return {kind, output, pair(a, b), checks != NoChecks, checks == FrNan};
}

std::unordered_map<Id, BinaryOp> build_binary() {
    // Rows go in with emplace, which keeps the first row if an id is listed twice. A second row
    // for the same id would be ignored without a message.
    std::unordered_map<Id, BinaryOp> t;
    auto rd_rs_rt = [&](Bk kind, std::initializer_list<Id> ids) {
        for (Id id : ids) t.emplace(id, bin(kind, O::Rd, {O::Rs}, {O::Rt}));
    };
    // The trapping and non-trapping forms share a row, so an overflow in add is treated like one
    // in addu.
    rd_rs_rt(Bk::Add32, {Id::cpu_add, Id::cpu_addu});
    // negu is subu with the zero register as rs, so the ordinary row already computes 0 - rt.
    rd_rs_rt(Bk::Sub32, {Id::cpu_sub, Id::cpu_subu, Id::cpu_negu});
    rd_rs_rt(Bk::Add64, {Id::cpu_dadd, Id::cpu_daddu});
    rd_rs_rt(Bk::Sub64, {Id::cpu_dsub, Id::cpu_dsubu});
    rd_rs_rt(Bk::And, {Id::cpu_and});
    rd_rs_rt(Bk::Or, {Id::cpu_or});
    rd_rs_rt(Bk::Nor, {Id::cpu_nor});
    rd_rs_rt(Bk::Xor, {Id::cpu_xor});

    auto rt_rs_imm = [&](Bk kind, Id id, O imm) { t.emplace(id, bin(kind, O::Rt, {O::Rs}, {imm})); };
    // Arithmetic immediates are sign-extended while logical ones are zero-extended: the bits
    // 0xFFFF mean -1 for addiu but 65535 for ori.
    rt_rs_imm(Bk::Add32, Id::cpu_addi, O::ImmS16);
    rt_rs_imm(Bk::Add32, Id::cpu_addiu, O::ImmS16);
    rt_rs_imm(Bk::Add64, Id::cpu_daddi, O::ImmS16);
    rt_rs_imm(Bk::Add64, Id::cpu_daddiu, O::ImmS16);
    rt_rs_imm(Bk::And, Id::cpu_andi, O::ImmU16);
    rt_rs_imm(Bk::Or, Id::cpu_ori, O::ImmU16);
    rt_rs_imm(Bk::Xor, Id::cpu_xori, O::ImmU16);

    // In variable shifts the value is rt and the count is rs, the reverse of the operand order in
    // the arithmetic rows above.
    t.emplace(Id::cpu_sllv, bin(Bk::Sll32, O::Rd, {O::Rt}, mask5(O::Rs)));
    t.emplace(Id::cpu_dsllv, bin(Bk::Sll64, O::Rd, {O::Rt}, mask6(O::Rs)));
    // A right shift depends on what enters from the top, so the value is converted first: unsigned
    // for the logical shifts, signed for the arithmetic ones. The left shifts need no such
    // conversion.
    t.emplace(Id::cpu_srlv, bin(Bk::Srl32, O::Rd, u32(O::Rt), mask5(O::Rs)));
    t.emplace(Id::cpu_dsrlv, bin(Bk::Srl64, O::Rd, u64(O::Rt), mask6(O::Rs)));
    t.emplace(Id::cpu_srav, bin(Bk::Sra32, O::Rd, sgn(O::Rt), mask5(O::Rs)));
    t.emplace(Id::cpu_dsrav, bin(Bk::Sra64, O::Rd, sgn(O::Rt), mask6(O::Rs)));
    // Constant shift counts need no mask, since the instruction's field holds only 0 to 31.
    t.emplace(Id::cpu_sll, bin(Bk::Sll32, O::Rd, {O::Rt}, {O::Sa}));
    t.emplace(Id::cpu_dsll, bin(Bk::Sll64, O::Rd, {O::Rt}, {O::Sa}));
    // The "32" forms reach counts of 32 to 63: their five-bit field is offset by 32, so a field of
    // 4 shifts by 36.
    t.emplace(Id::cpu_dsll32, bin(Bk::Sll64, O::Rd, {O::Rt}, {O::Sa32}));
    t.emplace(Id::cpu_srl, bin(Bk::Srl32, O::Rd, u32(O::Rt), {O::Sa}));
    t.emplace(Id::cpu_dsrl, bin(Bk::Srl64, O::Rd, u64(O::Rt), {O::Sa}));
    t.emplace(Id::cpu_dsrl32, bin(Bk::Srl64, O::Rd, u64(O::Rt), {O::Sa32}));
    t.emplace(Id::cpu_sra, bin(Bk::Sra32, O::Rd, sgn(O::Rt), {O::Sa}));
    t.emplace(Id::cpu_dsra, bin(Bk::Sra64, O::Rd, sgn(O::Rt), {O::Sa}));
    t.emplace(Id::cpu_dsra32, bin(Bk::Sra64, O::Rd, sgn(O::Rt), {O::Sa32}));

    // One Less operation serves all four compares; the conversions of the operands decide whether
    // it is signed or unsigned.
    t.emplace(Id::cpu_slt, bin(Bk::Less, O::Rd, sgn(O::Rs), sgn(O::Rt)));
    t.emplace(Id::cpu_sltu, bin(Bk::Less, O::Rd, u64(O::Rs), u64(O::Rt)));
    t.emplace(Id::cpu_slti, bin(Bk::Less, O::Rt, sgn(O::Rs), {O::ImmS16}));
    // The immediate is still sign-extended, and only then compared as unsigned. An immediate of -1
    // thus stands for the largest 64-bit value, and every other rs is below it.
    t.emplace(Id::cpu_sltiu, bin(Bk::Less, O::Rt, u64(O::Rs), {O::ImmS16}));

    // Pairs the single and double forms of one operation, so that both rows get the same checks
    // and differ only in kind and operand width.
    struct FloatArith {
        Id single, dbl;
        Bk single_kind, double_kind;
    };
    for (const FloatArith& f : {FloatArith{Id::cpu_add_s, Id::cpu_add_d, Bk::AddS, Bk::AddD},
                                {Id::cpu_sub_s, Id::cpu_sub_d, Bk::SubS, Bk::SubD},
                                {Id::cpu_mul_s, Id::cpu_mul_d, Bk::MulS, Bk::MulD},
                                {Id::cpu_div_s, Id::cpu_div_d, Bk::DivS, Bk::DivD}}) {
        t.emplace(f.single, bin(f.single_kind, O::Fd, {O::Fs}, {O::Ft}, FrNan));
        t.emplace(f.dbl, bin(f.double_kind, O::FdD, {O::FsD}, {O::FtD}, FrNan));
    }

    // A compare condition's number says what it asks for: bit 0 unordered
    // (an operand is NaN), bit 1 equal, bit 2 less; the flag is set when the
    // operands stand in any relation asked for. Bit 3 makes the condition
    // signal invalid on NaN, which changes no result here (no FPU exceptions
    // are modelled), so conditions 8-15 compute what 0-7 do.
    constexpr Bk single_conditions[8] = {Bk::False, Bk::UnorderedS,     Bk::EqualS,     Bk::UnorderedEqualS,
                                         Bk::LessS, Bk::UnorderedLessS, Bk::LessEqualS, Bk::UnorderedLessEqualS};
    constexpr Bk double_conditions[8] = {Bk::False, Bk::UnorderedD,     Bk::EqualD,     Bk::UnorderedEqualD,
                                         Bk::LessD, Bk::UnorderedLessD, Bk::LessEqualD, Bk::UnorderedLessEqualD};
    // The loop below computes ids instead of naming them, so the enumerators must alternate single
    // and double in condition order. Sixteen conditions in two widths put the last one 2 * 15 + 1
    // = 31 after the first. The assertion tests that distance only, not the order in between.
    static_assert(uint32_t(Id::cpu_c_ngt_d) == uint32_t(Id::cpu_c_f_s) + 31, "compares in condition order");
    for (uint32_t condition = 0; condition < 16; condition++) {
        // Condition 12, for example, lies 24 ids after the first; 12 & 7 is 4, so it gets LessS
        // here and LessD in the row after.
        const uint32_t single = uint32_t(Id::cpu_c_f_s) + 2 * condition;
        t.emplace(Id(single), bin(single_conditions[condition & 7], O::FpuCondition, {O::Fs}, {O::Ft}, Fr));
        t.emplace(Id(single + 1), bin(double_conditions[condition & 7], O::FpuCondition, {O::FsD}, {O::FtD}, Fr));
    }

    struct Load {
        Id id;
        Bk kind;
    };
    // Loads fit the binary form because the inputs are the base register and the signed offset
    // that make up the address; the kind holds the width and the extension.
    for (const Load& l : {Load{Id::cpu_ld, Bk::Load64}, {Id::cpu_lw, Bk::Load32}, {Id::cpu_lwu, Bk::Load32U},
                          {Id::cpu_lh, Bk::Load16}, {Id::cpu_lhu, Bk::Load16U}, {Id::cpu_lb, Bk::Load8},
                          {Id::cpu_lbu, Bk::Load8U}, {Id::cpu_ldl, Bk::Load64Left}, {Id::cpu_ldr, Bk::Load64Right},
                          {Id::cpu_lwl, Bk::Load32Left}, {Id::cpu_lwr, Bk::Load32Right}}) {
        t.emplace(l.id, bin(l.kind, O::Rt, {O::Rs}, {O::ImmS16}));
    }
    // The loads into FPU registers use the same address inputs, but their output is the raw word
    // or doubleword view of ft, so the bits are not converted.
    t.emplace(Id::cpu_lwc1, bin(Bk::Load32, O::FtW, {O::Rs}, {O::ImmS16}));
    t.emplace(Id::cpu_ldc1, bin(Bk::Load64, O::FtL, {O::Rs}, {O::ImmS16}, Fr));
    return t;
}

std::unordered_map<Id, UnaryOp> build_unary() {
    constexpr bool fr = true, nan = true, no = false;
    // Each row gives the operation, the output and the input, then the register check and the NaN
    // check. Rows that stop after the input leave both checks at their defaults.
    return {
        {Id::cpu_lui, {U::LuiShift, O::Rt, O::ImmU16}},
        {Id::cpu_mthi, {U::None, O::Hi, O::Rs}},
        {Id::cpu_mtlo, {U::None, O::Lo, O::Rs}},
        {Id::cpu_mfhi, {U::None, O::Rd, O::Hi}},
        {Id::cpu_mflo, {U::None, O::Rd, O::Lo}},
        {Id::cpu_mtc1, {U::None, O::FsW, O::Rt}},
        {Id::cpu_mfc1, {U::Int32, O::Rt, O::FsW}},
        {Id::cpu_dmtc1, {U::None, O::FsL, O::Rt}},
        {Id::cpu_dmfc1, {U::None, O::Rt, O::FsL}},
        {Id::cpu_mov_s, {U::None, O::Fd, O::Fs, fr, no}},
        {Id::cpu_mov_d, {U::None, O::FdD, O::FsD, fr, no}},
        {Id::cpu_neg_s, {U::NegS, O::Fd, O::Fs, fr, nan}},
        {Id::cpu_neg_d, {U::NegD, O::FdD, O::FsD, fr, nan}},
        {Id::cpu_abs_s, {U::AbsS, O::Fd, O::Fs, fr, nan}},
        {Id::cpu_abs_d, {U::AbsD, O::FdD, O::FsD, fr, nan}},
        {Id::cpu_sqrt_s, {U::SqrtS, O::Fd, O::Fs, fr, nan}},
        {Id::cpu_sqrt_d, {U::SqrtD, O::FdD, O::FsD, fr, nan}},
        {Id::cpu_cvt_s_w, {U::CvtSW, O::Fd, O::FsW, fr, no}},
        {Id::cpu_cvt_w_s, {U::CvtWS, O::FdW, O::Fs, fr, no}},
        {Id::cpu_cvt_d_w, {U::CvtDW, O::FdD, O::FsW, fr, no}},
        {Id::cpu_cvt_w_d, {U::CvtWD, O::FdW, O::FsD, fr, no}},
        {Id::cpu_cvt_d_s, {U::CvtDS, O::FdD, O::Fs, fr, nan}},
        {Id::cpu_cvt_s_d, {U::CvtSD, O::Fd, O::FsD, fr, nan}},
        {Id::cpu_cvt_d_l, {U::CvtDL, O::FdD, O::FsL, fr, no}},
        {Id::cpu_cvt_l_d, {U::CvtLD, O::FdL, O::FsD, fr, nan}},
        {Id::cpu_cvt_s_l, {U::CvtSL, O::Fd, O::FsL, fr, no}},
        {Id::cpu_cvt_l_s, {U::CvtLS, O::FdL, O::Fs, fr, nan}},
        {Id::cpu_trunc_w_s, {U::TruncWS, O::FdW, O::Fs, fr, no}},
        {Id::cpu_trunc_w_d, {U::TruncWD, O::FdW, O::FsD, fr, no}},
        {Id::cpu_round_w_s, {U::RoundWS, O::FdW, O::Fs, fr, no}},
        {Id::cpu_round_w_d, {U::RoundWD, O::FdW, O::FsD, fr, no}},
        {Id::cpu_ceil_w_s, {U::CeilWS, O::FdW, O::Fs, fr, no}},
        {Id::cpu_ceil_w_d, {U::CeilWD, O::FdW, O::FsD, fr, no}},
        {Id::cpu_floor_w_s, {U::FloorWS, O::FdW, O::Fs, fr, no}},
        {Id::cpu_floor_w_d, {U::FloorWD, O::FdW, O::FsD, fr, no}},
    };
}

std::unordered_map<Id, BranchOp> build_branch() {
    std::unordered_map<Id, BranchOp> t;
    // Adds a branch and its likely twin together, so they cannot disagree on the condition. They
    // differ only in the last flag, which tells the translator that the delay slot is skipped when
    // the branch is not taken.
    auto add = [&](Id plain, Id likely, Bk comparison, In a, In b, bool link = false) {
        t.emplace(plain, BranchOp{comparison, pair(a, b), link, false});
        t.emplace(likely, BranchOp{comparison, pair(a, b), link, true});
    };
    add(Id::cpu_beq, Id::cpu_beql, Bk::Equal, {O::Rs}, {O::Rt});
    add(Id::cpu_bne, Id::cpu_bnel, Bk::NotEqual, {O::Rs}, {O::Rt});
    // Compares with zero need the signed view of rs: read as unsigned, a negative register would
    // look like a large positive number.
    add(Id::cpu_bgez, Id::cpu_bgezl, Bk::GreaterEqual, sgn(O::Rs), {O::Zero});
    add(Id::cpu_bgtz, Id::cpu_bgtzl, Bk::Greater, sgn(O::Rs), {O::Zero});
    add(Id::cpu_blez, Id::cpu_blezl, Bk::LessEqual, sgn(O::Rs), {O::Zero});
    add(Id::cpu_bltz, Id::cpu_bltzl, Bk::Less, sgn(O::Rs), {O::Zero});
    add(Id::cpu_bgezal, Id::cpu_bgezall, Bk::GreaterEqual, sgn(O::Rs), {O::Zero}, true);
    add(Id::cpu_bltzal, Id::cpu_bltzall, Bk::Less, sgn(O::Rs), {O::Zero}, true);
    // The FPU condition is tested against zero, so "branch if false" becomes Equal and "branch if
    // true" becomes NotEqual.
    add(Id::cpu_bc1f, Id::cpu_bc1fl, Bk::Equal, {O::FpuCondition}, {O::Zero});
    add(Id::cpu_bc1t, Id::cpu_bc1tl, Bk::NotEqual, {O::FpuCondition}, {O::Zero});
    return t;
}

// A row names only the width and the register stored. The address is not listed because it has the
// same form for each store, base register plus offset.
std::unordered_map<Id, StoreOp> build_store() {
    return {
        {Id::cpu_sd, {StoreOpKind::Store64, O::Rt}},    {Id::cpu_sdl, {StoreOpKind::Store64Left, O::Rt}},
        {Id::cpu_sdr, {StoreOpKind::Store64Right, O::Rt}}, {Id::cpu_sw, {StoreOpKind::Store32, O::Rt}},
        {Id::cpu_swl, {StoreOpKind::Store32Left, O::Rt}}, {Id::cpu_swr, {StoreOpKind::Store32Right, O::Rt}},
        {Id::cpu_sh, {StoreOpKind::Store16, O::Rt}},    {Id::cpu_sb, {StoreOpKind::Store8, O::Rt}},
        {Id::cpu_sdc1, {StoreOpKind::StoreFpr64, O::FtL}}, {Id::cpu_swc1, {StoreOpKind::StoreFpr32, O::FtW}},
    };
}

// Built during static initialisation (a first lookup from another
// initialiser builds them early, in order).
[[maybe_unused]] const auto& binary_table = binary_op_table();
[[maybe_unused]] const auto& unary_table = unary_op_table();
[[maybe_unused]] const auto& branch_table = branch_op_table();
[[maybe_unused]] const auto& store_table = store_op_table();

// The rows again, indexed by id: the translator looks every instruction up
// in up to four tables.
struct RowsById {
    std::array<const BinaryOp*, size_t(InstructionId::count)> binary{};
    std::array<const UnaryOp*, size_t(InstructionId::count)> unary{};
    std::array<const BranchOp*, size_t(InstructionId::count)> branch{};
    std::array<const StoreOp*, size_t(InstructionId::count)> store{};
};

// Keeps pointers into the map, so the map must outlive the rows and stay unchanged. That holds
// here, as the maps are constant statics.
template <typename Map, typename Rows>
void index_rows(const Map& map, Rows& rows) {
    for (const auto& [id, row] : map) rows[size_t(id)] = &row;
}

// Built once, on the first lookup, and the language makes that initialisation thread-safe. Ids
// without a row keep the null pointers from the arrays' empty initialisers.
const RowsById& rows_by_id() {
    static const RowsById rows = [] {
        RowsById r;
        index_rows(binary_op_table(), r.binary);
        index_rows(unary_op_table(), r.unary);
        index_rows(branch_op_table(), r.branch);
        index_rows(store_op_table(), r.store);
        return r;
    }();
    return rows;
}

template <typename Row>
const Row* find(const std::array<const Row*, size_t(InstructionId::count)>& rows, InstructionId id) {
    // The bound check gives null for an id at or past count instead of reading beyond the array.
    return size_t(id) < rows.size() ? rows[size_t(id)] : nullptr;
}

}  // namespace

const std::unordered_map<InstructionId, BinaryOp>& binary_op_table() {
    static const auto table = build_binary();
    return table;
}
const std::unordered_map<InstructionId, UnaryOp>& unary_op_table() {
    static const auto table = build_unary();
    return table;
}
const std::unordered_map<InstructionId, BranchOp>& branch_op_table() {
    static const auto table = build_branch();
    return table;
}
const std::unordered_map<InstructionId, StoreOp>& store_op_table() {
    static const auto table = build_store();
    return table;
}

const BinaryOp* find_binary_op(InstructionId id) { return find(rows_by_id().binary, id); }
const UnaryOp* find_unary_op(InstructionId id) { return find(rows_by_id().unary, id); }
const BranchOp* find_branch_op(InstructionId id) { return find(rows_by_id().branch, id); }
const StoreOp* find_store_op(InstructionId id) { return find(rows_by_id().store, id); }

}  // namespace mipsrecomp
