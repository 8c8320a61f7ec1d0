#include <array>
#include <atomic>

#include "mipsrecomp/instruction.h"

namespace mipsrecomp {

namespace {

using Id = InstructionId;

// How an instruction's operands are laid out: decides the assembler text and
// which fields must be zero for the word to be valid.
enum Format : uint8_t {
    None, RdRtSa, RdRtRs, Rs, RdRs, RdRt, Rd, RsRt, RdRsRt, RsRtCode, Code, Sync, RsBranch, RsBranchRt0, RsRtBranch,
    Branch,
    RsImm, Jump, RtRsImm, RtRsImmU, RtImm, Memory, MemoryFt, Cache, Cop0Move, Cop0Op, Cop1Move, Cop1Control,
    Cop1Branch, FdFsFt, FdFs, FsFt,
};

enum Flag : uint8_t { B = 1, J = 2, L = 4, K = 8, D = 16, T = 32 };

struct Properties {
    std::string_view name;
    Format format;
    uint8_t flags;
};

constexpr Properties properties[] = {
#define X(id, mnemonic, format, flags) {mnemonic, format, flags},
#include "mipsrecomp/instruction_list.inc"
#undef X
};
static_assert(std::size(properties) == size_t(Id::count));

const Properties& props(Id id) { return properties[size_t(id)]; }

// Bits each format leaves unused; a word with any of them set is invalid.
constexpr uint32_t zero_bits(Format format) {
    constexpr uint32_t rs = 0x03E00000, rt = 0x001F0000, rd = 0x0000F800, sa = 0x000007C0;
    switch (format) {
        case RdRtSa: return rs;
        case RdRtRs: case RdRsRt: case FsFt: return sa;
        case Rs: return rt | rd | sa;
        case RdRs: return rt | sa;
        case Rd: return rs | rt | sa;
        case RsRt: return rd | sa;
        case Sync: return rs | rt | rd;
        case RtImm: return rs;
        case Cop0Move: case Cop1Move: case Cop1Control: return 0x7FF;
        case Cop0Op: return 0x01FFFFC0;
        case Cop1Branch: return 0x001C0000;  // condition-code field: MIPS III has one flag
        case FdFs: case RsBranchRt0: return rt;
        default: return 0;
    }
}

std::atomic<uint32_t> pseudo_mask{0xFF};

bool pseudo(Pseudo p) { return pseudo_instruction_enabled(p); }

constexpr Id I = Id::cpu_invalid;

constexpr std::array<Id, 64> special = {
    Id::cpu_sll,   I,              Id::cpu_srl,   Id::cpu_sra,    Id::cpu_sllv,  I,             Id::cpu_srlv,  Id::cpu_srav,
    Id::cpu_jr,    Id::cpu_jalr,   I,             I,              Id::cpu_syscall, Id::cpu_break, I,           Id::cpu_sync,
    Id::cpu_mfhi,  Id::cpu_mthi,   Id::cpu_mflo,  Id::cpu_mtlo,   Id::cpu_dsllv, I,             Id::cpu_dsrlv, Id::cpu_dsrav,
    Id::cpu_mult,  Id::cpu_multu,  Id::cpu_div,   Id::cpu_divu,   Id::cpu_dmult, Id::cpu_dmultu, Id::cpu_ddiv, Id::cpu_ddivu,
    Id::cpu_add,   Id::cpu_addu,   Id::cpu_sub,   Id::cpu_subu,   Id::cpu_and,   Id::cpu_or,    Id::cpu_xor,   Id::cpu_nor,
    I,             I,              Id::cpu_slt,   Id::cpu_sltu,   Id::cpu_dadd,  Id::cpu_daddu, Id::cpu_dsub,  Id::cpu_dsubu,
    Id::cpu_tge,   Id::cpu_tgeu,   Id::cpu_tlt,   Id::cpu_tltu,   Id::cpu_teq,   I,             Id::cpu_tne,   I,
    Id::cpu_dsll,  I,              Id::cpu_dsrl,  Id::cpu_dsra,   Id::cpu_dsll32, I,            Id::cpu_dsrl32, Id::cpu_dsra32,
};

constexpr std::array<Id, 32> regimm = {
    Id::cpu_bltz,   Id::cpu_bgez,   Id::cpu_bltzl,   Id::cpu_bgezl,   I,             I, I,             I,
    Id::cpu_tgei,   Id::cpu_tgeiu,  Id::cpu_tlti,    Id::cpu_tltiu,   Id::cpu_teqi,  I, Id::cpu_tnei,  I,
    Id::cpu_bltzal, Id::cpu_bgezal, Id::cpu_bltzall, Id::cpu_bgezall, I,             I, I,             I,
    I,              I,              I,               I,               I,             I, I,             I,
};

constexpr std::array<Id, 64> opcodes = {
    I,             I,             Id::cpu_j,     Id::cpu_jal,    Id::cpu_beq,   Id::cpu_bne,   Id::cpu_blez,  Id::cpu_bgtz,
    Id::cpu_addi,  Id::cpu_addiu, Id::cpu_slti,  Id::cpu_sltiu,  Id::cpu_andi,  Id::cpu_ori,   Id::cpu_xori,  Id::cpu_lui,
    I,             I,             I,             I,              Id::cpu_beql,  Id::cpu_bnel,  Id::cpu_blezl, Id::cpu_bgtzl,
    Id::cpu_daddi, Id::cpu_daddiu, Id::cpu_ldl,  Id::cpu_ldr,    I,             I,             I,             I,
    Id::cpu_lb,    Id::cpu_lh,    Id::cpu_lwl,   Id::cpu_lw,     Id::cpu_lbu,   Id::cpu_lhu,   Id::cpu_lwr,   Id::cpu_lwu,
    Id::cpu_sb,    Id::cpu_sh,    Id::cpu_swl,   Id::cpu_sw,     Id::cpu_sdl,   Id::cpu_sdr,   Id::cpu_swr,   Id::cpu_cache,
    Id::cpu_ll,    Id::cpu_lwc1,  I,             I,              Id::cpu_lld,   Id::cpu_ldc1,  I,             Id::cpu_ld,
    Id::cpu_sc,    Id::cpu_swc1,  I,             I,              Id::cpu_scd,   Id::cpu_sdc1,  I,             Id::cpu_sd,
};

// FPU arithmetic by function field: single (format 16) and double (17).
constexpr std::array<Id, 64> fpu_ops(bool dbl) {
    std::array<Id, 64> t{};
    t.fill(I);
    auto pick = [dbl](Id s, Id d) { return dbl ? d : s; };
    t[0] = pick(Id::cpu_add_s, Id::cpu_add_d);
    t[1] = pick(Id::cpu_sub_s, Id::cpu_sub_d);
    t[2] = pick(Id::cpu_mul_s, Id::cpu_mul_d);
    t[3] = pick(Id::cpu_div_s, Id::cpu_div_d);
    t[4] = pick(Id::cpu_sqrt_s, Id::cpu_sqrt_d);
    t[5] = pick(Id::cpu_abs_s, Id::cpu_abs_d);
    t[6] = pick(Id::cpu_mov_s, Id::cpu_mov_d);
    t[7] = pick(Id::cpu_neg_s, Id::cpu_neg_d);
    t[8] = pick(Id::cpu_round_l_s, Id::cpu_round_l_d);
    t[9] = pick(Id::cpu_trunc_l_s, Id::cpu_trunc_l_d);
    t[10] = pick(Id::cpu_ceil_l_s, Id::cpu_ceil_l_d);
    t[11] = pick(Id::cpu_floor_l_s, Id::cpu_floor_l_d);
    t[12] = pick(Id::cpu_round_w_s, Id::cpu_round_w_d);
    t[13] = pick(Id::cpu_trunc_w_s, Id::cpu_trunc_w_d);
    t[14] = pick(Id::cpu_ceil_w_s, Id::cpu_ceil_w_d);
    t[15] = pick(Id::cpu_floor_w_s, Id::cpu_floor_w_d);
    t[32] = dbl ? Id::cpu_cvt_s_d : I;
    t[33] = dbl ? I : Id::cpu_cvt_d_s;
    t[36] = pick(Id::cpu_cvt_w_s, Id::cpu_cvt_w_d);
    t[37] = pick(Id::cpu_cvt_l_s, Id::cpu_cvt_l_d);
    // Compares: the list holds each condition's single form right before its
    // double form, in condition order.
    for (uint32_t cond = 0; cond < 16; cond++) {
        t[48 + cond] = Id(uint32_t(Id::cpu_c_f_s) + 2 * cond + (dbl ? 1 : 0));
    }
    return t;
}
constexpr auto fpu_single = fpu_ops(false);
constexpr auto fpu_double = fpu_ops(true);

Id decode_cop0(uint32_t word) {
    uint32_t rs = (word >> 21) & 31;
    switch (rs) {
        case 0: return Id::cpu_mfc0;
        case 1: return Id::cpu_dmfc0;
        case 4: return Id::cpu_mtc0;
        case 5: return Id::cpu_dmtc0;
        default: break;
    }
    if (rs < 16) return I;
    switch (word & 63) {
        case 1: return Id::cpu_tlbr;
        case 2: return Id::cpu_tlbwi;
        case 6: return Id::cpu_tlbwr;
        case 8: return Id::cpu_tlbp;
        case 24: return Id::cpu_eret;
        default: return I;
    }
}

Id decode_cop1(uint32_t word) {
    uint32_t funct = word & 63;
    switch ((word >> 21) & 31) {
        case 0: return Id::cpu_mfc1;
        case 1: return Id::cpu_dmfc1;
        case 2: return Id::cpu_cfc1;
        case 4: return Id::cpu_mtc1;
        case 5: return Id::cpu_dmtc1;
        case 6: return Id::cpu_ctc1;
        case 8: {
            static constexpr Id branches[4] = {Id::cpu_bc1f, Id::cpu_bc1t, Id::cpu_bc1fl, Id::cpu_bc1tl};
            return branches[(word >> 16) & 3];
        }
        case 16: return fpu_single[funct];
        case 17: return fpu_double[funct];
        case 20: return funct == 32 ? Id::cpu_cvt_s_w : funct == 33 ? Id::cpu_cvt_d_w : I;
        case 21: return funct == 32 ? Id::cpu_cvt_s_l : funct == 33 ? Id::cpu_cvt_d_l : I;
        default: return I;
    }
}

Id decode(uint32_t word) {
    uint32_t op = word >> 26;
    switch (op) {
        case 0: return special[word & 63];
        case 1: return regimm[(word >> 16) & 31];
        case 16: return decode_cop0(word);
        case 17: return decode_cop1(word);
        default: return opcodes[op];
    }
}

// The pseudo-instruction name an encoding takes, when it is switched on.
Id rename(Id id, uint32_t word) {
    uint32_t rs = (word >> 21) & 31, rt = (word >> 16) & 31;
    switch (id) {
        case Id::cpu_sll:
            return word == 0 && pseudo(Pseudo::nop) ? Id::cpu_nop : id;
        case Id::cpu_beq:
            if (rs == 0 && rt == 0 && pseudo(Pseudo::b)) return Id::cpu_b;
            return rt == 0 && pseudo(Pseudo::beqz) ? Id::cpu_beqz : id;
        case Id::cpu_bne:
            return rt == 0 && pseudo(Pseudo::bnez) ? Id::cpu_bnez : id;
        case Id::cpu_bgezal:
            return rs == 0 && pseudo(Pseudo::bal) ? Id::cpu_bal : id;
        case Id::cpu_or:
            return rt == 0 && pseudo(Pseudo::move) ? Id::cpu_move : id;
        case Id::cpu_nor:
            return rt == 0 && pseudo(Pseudo::not_) ? Id::cpu_not : id;
        case Id::cpu_subu:
            return rs == 0 && pseudo(Pseudo::negu) ? Id::cpu_negu : id;
        default:
            return id;
    }
}

constexpr const char* gpr_names[32] = {
    "$zero", "$at", "$v0", "$v1", "$a0", "$a1", "$a2", "$a3", "$t0", "$t1", "$t2", "$t3", "$t4", "$t5", "$t6", "$t7",
    "$s0",   "$s1", "$s2", "$s3", "$s4", "$s5", "$s6", "$s7", "$t8", "$t9", "$k0", "$k1", "$gp", "$sp", "$fp", "$ra",
};

// Formatting by hand: assembler text is made for every instruction translated.
void append_decimal(std::string& out, uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) out += digits[--n];
}

void append_hex(std::string& out, uint32_t value) {
    out += "0x";
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out += "0123456789ABCDEF"[(value >> shift) & 15];
}

}  // namespace

void set_pseudo_instruction(Pseudo p, bool enabled) {
    uint32_t bit = 1u << unsigned(p);
    if (enabled) {
        pseudo_mask.fetch_or(bit);
    } else {
        pseudo_mask.fetch_and(~bit);
    }
}

bool pseudo_instruction_enabled(Pseudo p) { return (pseudo_mask.load(std::memory_order_relaxed) >> unsigned(p)) & 1; }

void disable_decoder_pseudo_instructions() {
    for (Pseudo p : {Pseudo::beqz, Pseudo::bnez, Pseudo::move, Pseudo::not_, Pseudo::bal}) {
        set_pseudo_instruction(p, false);
    }
}

std::string_view instruction_name(InstructionId id) {
    return size_t(id) < size_t(Id::count) ? props(id).name : props(Id::cpu_invalid).name;
}

Instruction::Instruction(uint32_t word, uint32_t vram) : word_(word), vram_(vram) {
    Id id = decode(word);
    if (id != I && (word & zero_bits(props(id).format)) != 0) id = I;
    id_ = id == I ? I : rename(id, word);
}

uint32_t Instruction::branch_target() const {
    if (id_ == Id::cpu_j || id_ == Id::cpu_jal) {
        uint32_t region = vram_ == 0 ? 0x80000000 : (vram_ + 4) & 0xF0000000;
        return region | ((word_ & 0x03FFFFFF) << 2);
    }
    return vram_ + 4 + uint32_t(int32_t(int16_t(immediate())) * 4);
}

bool Instruction::is_branch() const { return props(id_).flags & B; }
bool Instruction::is_jump() const { return props(id_).flags & J; }
bool Instruction::does_link() const { return props(id_).flags & K; }
bool Instruction::writes_rd() const { return props(id_).flags & D; }
bool Instruction::writes_rt() const { return props(id_).flags & T; }

std::string Instruction::assembly_text(std::optional<std::string_view> immediate_text) const {
    std::string text;
    append_assembly_text(text, immediate_text);
    return text;
}

void Instruction::append_assembly_text(std::string& out, std::optional<std::string_view> immediate_text) const {
    const Properties& p = props(id_);
    const size_t start = out.size();
    out += p.name;

    // Pads the name to its column before the first operand, then separates.
    bool first = true;
    auto next = [&] {
        if (first) {
            if (out.size() - start < 11) out.append(11 - (out.size() - start), ' ');
            out += ' ';
            first = false;
        } else {
            out += ", ";
        }
    };
    auto g = [&](uint32_t n) { next(); out += gpr_names[n]; };
    auto f = [&](uint32_t n) {
        next();
        out += "$f";
        append_decimal(out, n);
    };
    auto imm = [&](bool is_signed) {
        next();
        if (immediate_text) {
            out += *immediate_text;
        } else if (is_signed && int16_t(immediate()) < 0) {
            out += '-';
            append_decimal(out, uint32_t(-int32_t(int16_t(immediate()))));
        } else if (is_signed) {
            append_decimal(out, immediate());
        } else {
            append_hex(out, immediate());
        }
    };
    auto target = [&] {
        next();
        if (immediate_text) {
            out += *immediate_text;
        } else {
            append_hex(out, branch_target());
        }
    };

    switch (p.format) {
        case None: case Sync: case Cop0Op: break;
        case RdRtSa: g(rd()); g(rt()); next(); append_decimal(out, sa()); break;
        case RdRtRs: g(rd()); g(rt()); g(rs()); break;
        case RdRsRt: g(rd()); g(rs()); g(rt()); break;
        case Rs: g(rs()); break;
        case Rd: g(rd()); break;
        case RdRs:
            if (!(rd() == 31 && id_ == Id::cpu_jalr)) g(rd());
            g(rs());
            break;
        case RdRt: g(rd()); g(rt()); break;
        case RsRt: case RsRtCode: g(rs()); g(rt()); break;
        case Code: {
            uint32_t code = (word_ >> 6) & 0xFFFFF;
            if (code != 0) {
                next();
                append_hex(out, code);
            }
            break;
        }
        case RsBranch: case RsBranchRt0: g(rs()); target(); break;
        case RsRtBranch: g(rs()); g(rt()); target(); break;
        case Branch: case Jump: case Cop1Branch: target(); break;
        case RsImm: g(rs()); imm(true); break;
        case RtRsImm: g(rt()); g(rs()); imm(true); break;
        case RtRsImmU: g(rt()); g(rs()); imm(false); break;
        case RtImm: g(rt()); imm(false); break;
        case Memory: g(rt()); imm(true); out += '('; out += gpr_names[rs()]; out += ')'; break;
        case MemoryFt: f(ft()); imm(true); out += '('; out += gpr_names[rs()]; out += ')'; break;
        case Cache: next(); append_hex(out, rt()); imm(true); out += '('; out += gpr_names[rs()]; out += ')'; break;
        case Cop0Move: case Cop1Control: g(rt()); next(); out += '$'; append_decimal(out, rd()); break;
        case Cop1Move: g(rt()); f(fs()); break;
        case FdFsFt: f(fd()); f(fs()); f(ft()); break;
        case FdFs: f(fd()); f(fs()); break;
        case FsFt: f(fs()); f(ft()); break;
    }
}

}  // namespace mipsrecomp
