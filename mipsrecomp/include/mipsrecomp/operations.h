#pragma once
// What the table-driven instructions compute: per instruction id, an
// operation kind, where the result goes, where the inputs come from, how each
// input is adjusted, and which floating-point checks come first. Both code
// generators turn the same record into code.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "mipsrecomp/instruction.h"

namespace mipsrecomp {

// The decoded fields of one instruction, with its relocation.
struct InstructionOperands {
    uint32_t rd = 0;
    uint32_t rs = 0;
    uint32_t rt = 0;
    uint32_t sa = 0;
    uint32_t fd = 0;
    uint32_t fs = 0;
    uint32_t ft = 0;
    uint32_t cop1_control = 0;
    uint16_t imm16 = 0;
    bool reloc_references_symbol = false;
    uint8_t reloc_type = 0;  // 0 none, 5 HI16, 6 LO16
    uint32_t reloc_section_index = 0;
    uint32_t reloc_section_offset = 0;
};

enum class OperandKind : uint32_t {
    Rd, Rs, Rt,
    Fd, Fs, Ft,           // float
    FdD, FsD, FtD,        // double
    FdW, FsW, FtW,        // raw low word (odd registers through the odd view)
    FdWHi, FsWHi, FtWHi,  // raw high word
    FdL, FsL, FtL,        // raw 64 bits
    ImmU16, ImmS16, Sa, Sa32,
    FpuCondition, Hi, Lo, Zero,
};

constexpr bool is_fpr_operand(OperandKind kind) {
    return kind >= OperandKind::Fd && kind <= OperandKind::FtL;
}
constexpr bool is_float_operand(OperandKind kind) {
    return kind >= OperandKind::Fd && kind <= OperandKind::FtD;
}
constexpr bool is_gpr_operand(OperandKind kind) {
    return kind == OperandKind::Rd || kind == OperandKind::Rs || kind == OperandKind::Rt;
}

// The register an operand of a GPR kind names.
constexpr uint32_t gpr_of(OperandKind kind, const InstructionOperands& ops) {
    return kind == OperandKind::Rd ? ops.rd : kind == OperandKind::Rs ? ops.rs : ops.rt;
}
// The register an operand of an FPR kind names: the FPR kinds cycle through
// fd, fs, ft in each view.
constexpr uint32_t fpr_of(OperandKind kind, const InstructionOperands& ops) {
    switch ((uint32_t(kind) - uint32_t(OperandKind::Fd)) % 3) {
        case 0: return ops.fd;
        case 1: return ops.fs;
        default: return ops.ft;
    }
}
// A result written to r0, which stays zero.
constexpr bool writes_gpr0(OperandKind output, const InstructionOperands& ops) {
    return is_gpr_operand(output) && gpr_of(output, ops) == 0;
}

// The operation of a unary record, and the modifier of one input of a binary
// or branch record.
enum class UnaryOpKind : uint32_t {
    None, S32, U32, Signed, U64, LuiShift, Mask5, Mask6, Int32,
    NegS, NegD, AbsS, AbsD, SqrtS, SqrtD,
    CvtSW, CvtWS, CvtDW, CvtWD, CvtDS, CvtSD, CvtDL, CvtLD, CvtSL, CvtLS,
    TruncWS, TruncWD, TruncLS, TruncLD,
    RoundWS, RoundWD, RoundLS, RoundLD,
    CeilWS, CeilWD, CeilLS, CeilLD,
    FloorWS, FloorWD, FloorLS, FloorLD,
};

enum class BinaryOpKind : uint32_t {
    Add32, Sub32, Add64, Sub64,
    AddS, AddD, SubS, SubD, MulS, MulD, DivS, DivD,
    And, Or, Nor, Xor,
    Sll32, Sll64, Srl32, Srl64, Sra32, Sra64,
    Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
    EqualS, LessS, LessEqualS, EqualD, LessD, LessEqualD,
    Load64, Load32, Load32U, Load16, Load16U, Load8, Load8U,
    Load64Left, Load64Right, Load32Left, Load32Right,
    True, False,
    // Float compares that also hold when either operand is NaN (the
    // unordered MIPS conditions): unordered alone, or equal, less, less or
    // equal.
    UnorderedS, UnorderedEqualS, UnorderedLessS, UnorderedLessEqualS,
    UnorderedD, UnorderedEqualD, UnorderedLessD, UnorderedLessEqualD,
};
inline constexpr size_t binary_op_kind_count = size_t(BinaryOpKind::UnorderedLessEqualD) + 1;

enum class StoreOpKind : uint32_t {
    Store64, Store64Left, Store64Right, Store32, Store32Left, Store32Right, Store16, Store8, StoreFpr64, StoreFpr32,
};

struct OperandPair {
    UnaryOpKind modifiers[2] = {UnaryOpKind::None, UnaryOpKind::None};
    OperandKind operands[2] = {OperandKind::Zero, OperandKind::Zero};
};

struct UnaryOp {
    UnaryOpKind kind;
    OperandKind output;
    OperandKind input;
    bool check_fr = false;
    bool check_nan = false;
};

struct BinaryOp {
    BinaryOpKind kind;
    OperandKind output;
    OperandPair inputs;
    bool check_fr = false;
    bool check_nan = false;
};

struct BranchOp {
    BinaryOpKind comparison;
    OperandPair inputs;
    bool link = false;
    bool likely = false;
};

struct StoreOp {
    StoreOpKind kind;
    OperandKind value;
};

// The four tables, built once before main and only read afterwards.
const std::unordered_map<InstructionId, BinaryOp>& binary_op_table();
const std::unordered_map<InstructionId, UnaryOp>& unary_op_table();
const std::unordered_map<InstructionId, BranchOp>& branch_op_table();
const std::unordered_map<InstructionId, StoreOp>& store_op_table();

// Lookups: null when the table does not handle the instruction.
const BinaryOp* find_binary_op(InstructionId id);
const UnaryOp* find_unary_op(InstructionId id);
const BranchOp* find_branch_op(InstructionId id);
const StoreOp* find_store_op(InstructionId id);

}  // namespace mipsrecomp
