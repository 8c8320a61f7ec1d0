/*
 * Pins the tables that describe what an instruction computes, from which operands and with which
 * checks. The tests look rows up by instruction id through the four find functions, which return
 * null for an id without a row. Counts and a scan over the ids guard the tables as a whole, and
 * chosen rows are compared field by field. A change to a table therefore usually needs a matching
 * change here.
 */
#include <gtest/gtest.h>

#include "mipsrecomp/operations.h"

using namespace mipsrecomp;
using Id = InstructionId;
using O = OperandKind;
using U = UnaryOpKind;
using Bk = BinaryOpKind;

TEST(OperationTables, RowCounts) {
    // The counts notice a row added or lost among the instructions that the tests below do not
    // look at one by one.
    EXPECT_EQ(binary_op_table().size(), 92u);
    EXPECT_EQ(unary_op_table().size(), 35u);
    EXPECT_EQ(branch_op_table().size(), 20u);
    EXPECT_EQ(store_op_table().size(), 10u);
}

TEST(OperationTables, NoIdIsInTwoTables) {
    for (uint32_t i = 0; i < uint32_t(Id::count); i++) {
        Id id = Id(i);
        // Each comparison gives 0 or 1, so the sum is the number of tables that hold the id. Zero
        // is allowed, as some instructions have no row at all.
        int found = (find_binary_op(id) != nullptr) + (find_unary_op(id) != nullptr) +
                    (find_branch_op(id) != nullptr) + (find_store_op(id) != nullptr);
        EXPECT_LE(found, 1) << instruction_name(id);
    }
}

TEST(OperationTables, InstructionsWithBehaviourOfTheirOwnMissEveryTable) {
    for (Id id : {Id::cpu_j, Id::cpu_jal, Id::cpu_jr, Id::cpu_jalr, Id::cpu_b, Id::cpu_nop, Id::cpu_mult,
                  Id::cpu_ddivu, Id::cpu_mfc0, Id::cpu_mtc0, Id::cpu_cfc1, Id::cpu_ctc1, Id::cpu_syscall,
                  Id::cpu_break, Id::cpu_beqz, Id::cpu_move, Id::cpu_trunc_l_s, Id::cpu_trunc_l_d,
                  Id::cpu_round_l_s, Id::cpu_ceil_l_d, Id::cpu_floor_l_s, Id::cpu_invalid, Id::cpu_cache,
                  Id::cpu_ll, Id::cpu_teq}) {
        // A row for one of these would describe it as a plain operation. cpu_mult, for example,
        // writes both Hi and Lo, which does not fit a row with a single output.
        EXPECT_FALSE(find_binary_op(id) || find_unary_op(id) || find_branch_op(id) || find_store_op(id))
            << instruction_name(id);
    }
}

namespace {
void expect_binary(Id id, Bk kind, O out, U m0, O in0, U m1, O in1, bool fr, bool nan) {
    SCOPED_TRACE(instruction_name(id));
    const BinaryOp* op = find_binary_op(id);
    // Leaves this helper when the row is missing, before op is used. The calling test goes on with
    // its next row.
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->kind, kind);
    EXPECT_EQ(op->output, out);
    EXPECT_EQ(op->inputs.modifiers[0], m0);
    EXPECT_EQ(op->inputs.operands[0], in0);
    EXPECT_EQ(op->inputs.modifiers[1], m1);
    EXPECT_EQ(op->inputs.operands[1], in1);
    EXPECT_EQ(op->check_fr, fr);
    EXPECT_EQ(op->check_nan, nan);
}
}  // namespace

TEST(OperationTables, BinaryRows) {
    expect_binary(Id::cpu_add, Bk::Add32, O::Rd, U::None, O::Rs, U::None, O::Rt, false, false);
    // Forms with an immediate write Rt, while forms with three registers write Rd.
    expect_binary(Id::cpu_addi, Bk::Add32, O::Rt, U::None, O::Rs, U::None, O::ImmS16, false, false);
    // negu is a subtraction whose Rs field is register zero, so it needs no kind of its own.
    expect_binary(Id::cpu_negu, Bk::Sub32, O::Rd, U::None, O::Rs, U::None, O::Rt, false, false);
    // The immediate is sign-extended and then compared as unsigned: 0xFFFF becomes 2^64 - 1, and
    // every smaller Rs counts as less.
    expect_binary(Id::cpu_sltiu, Bk::Less, O::Rt, U::U64, O::Rs, U::None, O::ImmS16, false, false);
    expect_binary(Id::cpu_slt, Bk::Less, O::Rd, U::Signed, O::Rs, U::Signed, O::Rt, false, false);
    expect_binary(Id::cpu_andi, Bk::And, O::Rt, U::None, O::Rs, U::None, O::ImmU16, false, false);
    // The value to shift is in Rt and the amount in Rs, the reverse of the usual order. Mask5
    // keeps the low five bits, so an amount of 33 shifts by 1; the 64-bit shift below keeps six.
    expect_binary(Id::cpu_sllv, Bk::Sll32, O::Rd, U::None, O::Rt, U::Mask5, O::Rs, false, false);
    expect_binary(Id::cpu_dsrav, Bk::Sra64, O::Rd, U::Signed, O::Rt, U::Mask6, O::Rs, false, false);
    // Rt is first cut to 32 bits, or bits of the upper half would be shifted down into the result.
    expect_binary(Id::cpu_srl, Bk::Srl32, O::Rd, U::U32, O::Rt, U::None, O::Sa, false, false);
    // Sa32 is the shift field plus 32: a field of 4 shifts by 36.
    expect_binary(Id::cpu_dsll32, Bk::Sll64, O::Rd, U::None, O::Rt, U::None, O::Sa32, false, false);
    expect_binary(Id::cpu_div_d, Bk::DivD, O::FdD, U::None, O::FsD, U::None, O::FtD, true, true);
    expect_binary(Id::cpu_mul_s, Bk::MulS, O::Fd, U::None, O::Fs, U::None, O::Ft, true, true);
    expect_binary(Id::cpu_lwr, Bk::Load32Right, O::Rt, U::None, O::Rs, U::None, O::ImmS16, false, false);
    // The 32-bit load goes without the FR check that the 64-bit load in the next row has.
    expect_binary(Id::cpu_lwc1, Bk::Load32, O::FtW, U::None, O::Rs, U::None, O::ImmS16, false, false);
    expect_binary(Id::cpu_ldc1, Bk::Load64, O::FtL, U::None, O::Rs, U::None, O::ImmS16, true, false);
}

// Every condition computes what its number asks for (bit 0 unordered, bit 1
// equal, bit 2 less); the signalling eight compute what the quiet eight do.
// None checks its inputs for NaN.
TEST(OperationTables, CompareRowsFollowTheConditionBits) {
    // A row's position is its condition number. c.ult is row 5, binary 101, so less or unordered;
    // c.nge is row 13, which is 5 + 8, and expects the same kind.
    const struct {
        Id single, dbl;
        Bk single_kind, double_kind;
    } rows[] = {
        {Id::cpu_c_f_s, Id::cpu_c_f_d, Bk::False, Bk::False},
        {Id::cpu_c_un_s, Id::cpu_c_un_d, Bk::UnorderedS, Bk::UnorderedD},
        {Id::cpu_c_eq_s, Id::cpu_c_eq_d, Bk::EqualS, Bk::EqualD},
        {Id::cpu_c_ueq_s, Id::cpu_c_ueq_d, Bk::UnorderedEqualS, Bk::UnorderedEqualD},
        {Id::cpu_c_olt_s, Id::cpu_c_olt_d, Bk::LessS, Bk::LessD},
        {Id::cpu_c_ult_s, Id::cpu_c_ult_d, Bk::UnorderedLessS, Bk::UnorderedLessD},
        {Id::cpu_c_ole_s, Id::cpu_c_ole_d, Bk::LessEqualS, Bk::LessEqualD},
        {Id::cpu_c_ule_s, Id::cpu_c_ule_d, Bk::UnorderedLessEqualS, Bk::UnorderedLessEqualD},
        {Id::cpu_c_sf_s, Id::cpu_c_sf_d, Bk::False, Bk::False},
        {Id::cpu_c_ngle_s, Id::cpu_c_ngle_d, Bk::UnorderedS, Bk::UnorderedD},
        {Id::cpu_c_seq_s, Id::cpu_c_seq_d, Bk::EqualS, Bk::EqualD},
        {Id::cpu_c_ngl_s, Id::cpu_c_ngl_d, Bk::UnorderedEqualS, Bk::UnorderedEqualD},
        {Id::cpu_c_lt_s, Id::cpu_c_lt_d, Bk::LessS, Bk::LessD},
        {Id::cpu_c_nge_s, Id::cpu_c_nge_d, Bk::UnorderedLessS, Bk::UnorderedLessD},
        {Id::cpu_c_le_s, Id::cpu_c_le_d, Bk::LessEqualS, Bk::LessEqualD},
        {Id::cpu_c_ngt_s, Id::cpu_c_ngt_d, Bk::UnorderedLessEqualS, Bk::UnorderedLessEqualD},
    };
    for (const auto& row : rows) {
        // The result goes to the condition flag and not to a register. A NaN input is a proper
        // case here, as it is what makes two values unordered.
        expect_binary(row.single, row.single_kind, O::FpuCondition, U::None, O::Fs, U::None, O::Ft, true, false);
        expect_binary(row.dbl, row.double_kind, O::FpuCondition, U::None, O::FsD, U::None, O::FtD, true, false);
    }
}

TEST(OperationTables, UnaryBranchAndStoreRows) {
    struct UnaryCase {
        Id id;
        U kind;
        O out, in;
        bool fr, nan;
    };
    // The first entry names its type so that the list's type can be deduced; the others can then
    // be bare braces.
    for (const UnaryCase& c : {UnaryCase{Id::cpu_lui, U::LuiShift, O::Rt, O::ImmU16, false, false},
                               {Id::cpu_mfc1, U::Int32, O::Rt, O::FsW, false, false},
                               {Id::cpu_mtc1, U::None, O::FsW, O::Rt, false, false},
                               {Id::cpu_mflo, U::None, O::Rd, O::Lo, false, false},
                               {Id::cpu_cvt_w_s, U::CvtWS, O::FdW, O::Fs, true, false},
                               {Id::cpu_cvt_l_d, U::CvtLD, O::FdL, O::FsD, true, true},
                               {Id::cpu_cvt_s_l, U::CvtSL, O::Fd, O::FsL, true, false},
                               {Id::cpu_floor_w_d, U::FloorWD, O::FdW, O::FsD, true, false},
                               {Id::cpu_sqrt_s, U::SqrtS, O::Fd, O::Fs, true, true}}) {
        SCOPED_TRACE(instruction_name(c.id));
        const UnaryOp* op = find_unary_op(c.id);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->kind, c.kind);
        EXPECT_EQ(op->output, c.out);
        EXPECT_EQ(op->input, c.in);
        EXPECT_EQ(op->check_fr, c.fr);
        // cvt.l.d and sqrt.s ask for the NaN check. cvt.s.l does not, since its input is an
        // integer and can't be a NaN.
        EXPECT_EQ(op->check_nan, c.nan);
    }

    struct BranchCase {
        Id id;
        Bk comparison;
        U m0;
        O in0, in1;
        bool link, likely;
    };
    // Each branch is a comparison of two operands, with Zero filling the second place where the
    // instruction names one register or the condition flag. So bc1f is taken when the flag equals
    // zero and bc1tl when it does not. The tests against zero read Rs as signed, as an unsigned
    // value is never below it.
    for (const BranchCase& c : {BranchCase{Id::cpu_beq, Bk::Equal, U::None, O::Rs, O::Rt, false, false},
                                {Id::cpu_bnel, Bk::NotEqual, U::None, O::Rs, O::Rt, false, true},
                                {Id::cpu_bltz, Bk::Less, U::Signed, O::Rs, O::Zero, false, false},
                                {Id::cpu_bgezall, Bk::GreaterEqual, U::Signed, O::Rs, O::Zero, true, true},
                                {Id::cpu_blezl, Bk::LessEqual, U::Signed, O::Rs, O::Zero, false, true},
                                {Id::cpu_bc1f, Bk::Equal, U::None, O::FpuCondition, O::Zero, false, false},
                                {Id::cpu_bc1tl, Bk::NotEqual, U::None, O::FpuCondition, O::Zero, false, true}}) {
        SCOPED_TRACE(instruction_name(c.id));
        const BranchOp* op = find_branch_op(c.id);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->comparison, c.comparison);
        EXPECT_EQ(op->inputs.modifiers[0], c.m0);
        EXPECT_EQ(op->inputs.operands[0], c.in0);
        // Not a field of BranchCase, because none of these rows changes its second operand.
        EXPECT_EQ(op->inputs.modifiers[1], U::None);
        EXPECT_EQ(op->inputs.operands[1], c.in1);
        EXPECT_EQ(op->link, c.link);
        EXPECT_EQ(op->likely, c.likely);
    }

    EXPECT_EQ(find_store_op(Id::cpu_sdl)->kind, StoreOpKind::Store64Left);
    EXPECT_EQ(find_store_op(Id::cpu_sb)->value, O::Rt);
    EXPECT_EQ(find_store_op(Id::cpu_sdc1)->kind, StoreOpKind::StoreFpr64);
    // The 64-bit store takes its value from FtL and the 32-bit store below from FtW; integer
    // stores such as sb use Rt.
    EXPECT_EQ(find_store_op(Id::cpu_sdc1)->value, O::FtL);
    EXPECT_EQ(find_store_op(Id::cpu_swc1)->value, O::FtW);
}

// An enumerator inserted or moved ahead of one of these shifts its number and fails here. The
// values checked lie well into their enumerations, so that most such shifts are noticed.
TEST(OperationTables, EnumerationValuesAreTheRecordNumbers) {
    EXPECT_EQ(uint32_t(O::FpuCondition), 22u);
    EXPECT_EQ(uint32_t(O::Zero), 25u);
    EXPECT_EQ(uint32_t(U::FloorLD), 40u);
    EXPECT_EQ(uint32_t(Bk::LessEqualD), 33u);
    EXPECT_EQ(uint32_t(Bk::False), 46u);
    EXPECT_EQ(uint32_t(StoreOpKind::StoreFpr32), 9u);
}
