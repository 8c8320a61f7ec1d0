#include <asmjit/x86.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "mipsrecomp/jit.h"
#include "jit_unwind.h"

namespace mipsrecomp::jit {

namespace {

using namespace asmjit;
using x86::Gp;
using x86::Mem;
using x86::Xmm;

// R0-R3 are the first argument registers of the host convention, so call
// arguments need no moves; S0-S4 are the callee-saved registers.
const Gp& gp(Reg r) {
    static const Gp regs[] = {x86::rdi, x86::rsi, x86::rdx, x86::rcx, x86::rbx, x86::r12, x86::r13, x86::r14, x86::r15};
    return regs[size_t(r)];
}

// Registers of the emitter's own: never visible to its user.
const Gp& value = x86::rax;
const Gp& second = x86::r8;
const Gp& keep = x86::r9;
const Gp& address_b = x86::r10;
const Gp& address_a = x86::r11;
const Xmm& fa = x86::xmm14;
const Xmm& fb = x86::xmm15;

uint32_t width_of(Mov kind) {
    switch (kind) {
        case Mov::U64: return 8;
        case Mov::S32: case Mov::U32: return 4;
        case Mov::S16: case Mov::U16: return 2;
        default: return 1;
    }
}

bool is_memory(const Operand& op) {
    return op.kind == Operand::Kind::Mem || op.kind == Operand::Kind::MemIndex || op.kind == Operand::Kind::Abs;
}

// One allocator for all generated code. Dual mapping keeps the executable
// view read-only: patching goes through the second, writable view.
JitAllocator& allocator() {
    static JitAllocator* instance = [] {
        JitAllocator::CreateParams params;
        params.options = JitAllocatorOptions::kUseDualMapping;
        auto* dual = new JitAllocator(&params);
        void *rx, *rw;
        if (dual->alloc(&rx, &rw, 64) == kErrorOk) {
            dual->release(rx);
            return dual;
        }
        delete dual;
        return new JitAllocator();
    }();
    return *instance;
}

}  // namespace

struct Compiler::Impl {
    class FailFlag : public ErrorHandler {
    public:
        void handleError(Error, const char*, BaseEmitter*) override { failed = true; }
        bool failed = false;
    };

    CodeHolder code;
    x86::Assembler a;
    FailFlag errors;
    std::vector<Label> labels_used;
    bool generated = false;
    uint8_t* base = nullptr;

    // The register or 64-bit memory slot the value register still equals
    // after the last operation: the next operation's first read of it needs
    // no load. Every operation takes it at its start (begin), so a label, a
    // call or any other operation in between forgets it.
    std::optional<Operand> holds;
    std::optional<Operand> reusable;

    void begin() { reusable = std::exchange(holds, std::nullopt); }

    static bool same_place(const Operand& x, const Operand& y) {
        return x.kind == y.kind && x.base == y.base && x.index == y.index && x.shift == y.shift && x.value == y.value;
    }

    Impl() {
        code.init(Environment::host());
        code.setErrorHandler(&errors);
        code.attach(&a);
    }

    void fail() { errors.failed = true; }

    asmjit::Label label(jit::Label l) {
        labels_used.push_back(l);
        return asmjit::Label(l.id);
    }

    Mem memory(const Operand& op, const Gp& temp, uint32_t size) {
        Mem m;
        switch (op.kind) {
            case Operand::Kind::Mem: m = x86::ptr(gp(op.base), int32_t(op.value)); break;
            case Operand::Kind::MemIndex:
                m = x86::ptr(gp(op.base), gp(op.index), op.shift, int32_t(op.value));
                break;
            default:
                a.mov(temp, Imm(op.value));
                m = x86::ptr(temp);
                break;
        }
        m.setSize(size);
        return m;
    }

    // dst = src read at the width `kind` names, extended to 64 bits.
    void load(const Gp& dst, const Operand& src, Mov kind, const Gp& temp) {
        if (dst.id() == value.id()) {
            const bool reuse = reusable && same_place(*reusable, src);
            reusable.reset();
            if (reuse && (kind == Mov::U64 || kind == Mov::U32 || kind == Mov::S32)) {
                if (kind == Mov::U32) a.mov(value.r32(), value.r32());
                if (kind == Mov::S32) a.movsxd(value, value.r32());
                return;
            }
        }
        if (src.kind == Operand::Kind::Imm) {
            int64_t v = src.value;
            switch (kind) {
                case Mov::U64: break;
                case Mov::S32: v = int32_t(v); break;
                case Mov::U32: v = uint32_t(v); break;
                case Mov::S16: v = int16_t(v); break;
                case Mov::U16: v = uint16_t(v); break;
                case Mov::S8: v = int8_t(v); break;
                case Mov::U8: v = uint8_t(v); break;
            }
            a.mov(dst, Imm(v));
            return;
        }
        if (src.kind == Operand::Kind::Reg) {
            const Gp& s = gp(src.base);
            switch (kind) {
                case Mov::U64: a.mov(dst, s); break;
                case Mov::S32: a.movsxd(dst, s.r32()); break;
                case Mov::U32: a.mov(dst.r32(), s.r32()); break;
                case Mov::S16: a.movsx(dst, s.r16()); break;
                case Mov::U16: a.movzx(dst.r32(), s.r16()); break;
                case Mov::S8: a.movsx(dst, s.r8()); break;
                case Mov::U8: a.movzx(dst.r32(), s.r8()); break;
            }
            return;
        }
        if (!is_memory(src)) return fail();
        Mem m = memory(src, temp, width_of(kind));
        switch (kind) {
            case Mov::U64: a.mov(dst, m); break;
            case Mov::S32: a.movsxd(dst, m); break;
            case Mov::U32: a.mov(dst.r32(), m); break;
            case Mov::S16: case Mov::S8: a.movsx(dst, m); break;
            case Mov::U16: case Mov::U8: a.movzx(dst.r32(), m); break;
        }
    }

    // Writes src (a 64-bit value) to a register whole, or to memory at the
    // width of `kind`.
    void store(const Gp& src, const Operand& dst, Mov kind) {
        const bool whole = dst.kind == Operand::Kind::Reg || (dst.kind == Operand::Kind::Mem && width_of(kind) == 8);
        holds = src.id() == value.id() && whole ? std::optional<Operand>(dst) : std::nullopt;
        if (dst.kind == Operand::Kind::Reg) {
            a.mov(gp(dst.base), src);
            return;
        }
        if (!is_memory(dst)) return fail();
        uint32_t size = width_of(kind);
        Mem m = memory(dst, address_a, size);
        switch (size) {
            case 8: a.mov(m, src); break;
            case 4: a.mov(m, src.r32()); break;
            case 2: a.mov(m, src.r16()); break;
            default: a.mov(m, src.r8()); break;
        }
    }

    bool small_immediate(const Operand& op) const {
        return op.kind == Operand::Kind::Imm && op.value == int64_t(int32_t(op.value));
    }

    void fload(const Xmm& dst, const Operand& src, FType type) {
        if (src.kind == Operand::Kind::FReg) {
            a.movaps(dst, x86::xmm0);
        } else if (is_memory(src)) {
            Mem m = memory(src, address_b, type == FType::F32 ? 4 : 8);
            type == FType::F32 ? a.movss(dst, m) : a.movsd(dst, m);
        } else {
            fail();
        }
    }

    void fstore(const Xmm& src, const Operand& dst, FType type) {
        if (dst.kind == Operand::Kind::FReg) {
            a.movaps(x86::xmm0, src);
        } else if (is_memory(dst)) {
            Mem m = memory(dst, address_a, type == FType::F32 ? 4 : 8);
            type == FType::F32 ? a.movss(m, src) : a.movsd(m, src);
        } else {
            fail();
        }
    }

    void finish_call(const Signature& signature) {
        if (signature.result == Arg::Word) a.mov(gp(Reg::R0), x86::rax);
        if (signature.result == Arg::Int32) a.movsxd(gp(Reg::R0), x86::eax);
    }

    void epilogue() {
        a.lea(x86::rsp, x86::ptr(x86::rbp, -40));
        a.pop(x86::r15);
        a.pop(x86::r14);
        a.pop(x86::r13);
        a.pop(x86::r12);
        a.pop(x86::rbx);
        a.pop(x86::rbp);
    }
};

namespace {

// The x86 condition of an integer Cond.
x86::CondCode int_cond(Cond cond) {
    switch (cond) {
        case Cond::Equal: return x86::CondCode::kE;
        case Cond::NotEqual: return x86::CondCode::kNE;
        case Cond::Less: return x86::CondCode::kL;
        case Cond::GreaterEqual: return x86::CondCode::kGE;
        case Cond::Greater: return x86::CondCode::kG;
        case Cond::LessEqual: return x86::CondCode::kLE;
        case Cond::Below: return x86::CondCode::kB;
        case Cond::AboveEqual: return x86::CondCode::kAE;
        case Cond::Above: return x86::CondCode::kA;
        default: return x86::CondCode::kBE;
    }
}

// After ucomis a, b: unordered sets ZF, PF and CF. The ordered conditions
// that these flags cannot tell apart alone also need PF clear; the
// conditions that also hold on NaN read ZF and CF as they are.
struct FloatCond {
    x86::CondCode code;
    bool needs_ordered;   // and PF clear
    bool or_unordered;    // or PF set
};
FloatCond float_cond(Cond cond) {
    switch (cond) {
        case Cond::FEqual: return {x86::CondCode::kE, true, false};
        case Cond::FNotEqual: return {x86::CondCode::kNE, false, true};
        case Cond::FLess: return {x86::CondCode::kB, true, false};
        case Cond::FGreaterEqual: return {x86::CondCode::kAE, false, false};
        case Cond::FGreater: return {x86::CondCode::kA, false, false};
        case Cond::FLessEqual: return {x86::CondCode::kBE, true, false};
        case Cond::FUnordered: return {x86::CondCode::kP, false, false};
        case Cond::FOrdered: return {x86::CondCode::kNP, false, false};
        case Cond::FUnorderedOrEqual: return {x86::CondCode::kE, false, false};
        case Cond::FUnorderedOrLess: return {x86::CondCode::kB, false, false};
        default: return {x86::CondCode::kBE, false, false};  // FUnorderedOrLessEqual
    }
}

bool is_float_cond(Cond cond) { return cond >= Cond::FEqual; }

}  // namespace

Compiler::Compiler() : impl_(std::make_unique<Impl>()) {}
Compiler::~Compiler() = default;

bool Compiler::failed() const { return impl_->errors.failed; }

void Compiler::enter(ArgsIn args) {
    impl_->begin();
    auto& a = impl_->a;
    // The one frame shape the unwind information describes.
    a.push(x86::rbp);
    a.mov(x86::rbp, x86::rsp);
    a.push(x86::rbx);
    a.push(x86::r12);
    a.push(x86::r13);
    a.push(x86::r14);
    a.push(x86::r15);
    a.sub(x86::rsp, 8);
    if (args == ArgsIn::Saved) {
        a.mov(gp(Reg::S0), gp(Reg::R0));
        a.mov(gp(Reg::S1), gp(Reg::R1));
    }
}

void Compiler::return_void() {
    impl_->begin();
    impl_->epilogue();
    impl_->a.ret();
}

void Compiler::mov(Mov kind, Operand dst, Operand src) {
    impl_->begin();
    impl_->load(value, src, kind, address_a);
    impl_->store(value, dst, kind);
}

void Compiler::widen(Mov kind, Operand dst, Operand src) {
    impl_->begin();
    impl_->load(value, src, kind, address_a);
    impl_->store(value, dst, Mov::U64);
}

void Compiler::op2(Op2 op, Width width, Operand dst, Operand a_op, Operand b_op) {
    impl_->begin();
    Impl& m = *impl_;
    auto& a = m.a;
    bool w32 = width != Width::W64;
    Gp v = w32 ? value.r32() : value;
    m.load(value, a_op, w32 ? Mov::U32 : Mov::U64, address_a);

    bool shift = op == Op2::Shl || op == Op2::Lshr || op == Op2::Ashr || op == Op2::Rotl;
    if (shift) {
        auto emit = [&](const auto& count) {
            switch (op) {
                case Op2::Shl: a.shl(v, count); break;
                case Op2::Lshr: a.shr(v, count); break;
                case Op2::Ashr: a.sar(v, count); break;
                default: a.rol(v, count); break;
            }
        };
        if (b_op.kind == Operand::Kind::Imm) {
            emit(Imm(b_op.value & (w32 ? 31 : 63)));
        } else {
            m.load(second, b_op, Mov::U64, address_b);
            a.mov(keep, x86::rcx);
            a.mov(x86::ecx, second.r32());
            emit(x86::cl);
            a.mov(x86::rcx, keep);
        }
    } else {
        auto emit = [&](const auto& operand) {
            switch (op) {
                case Op2::Add: a.add(v, operand); break;
                case Op2::Sub: a.sub(v, operand); break;
                case Op2::And: a.and_(v, operand); break;
                case Op2::Or: a.or_(v, operand); break;
                default: a.xor_(v, operand); break;
            }
        };
        if (m.small_immediate(b_op) || (w32 && b_op.kind == Operand::Kind::Imm)) {
            emit(Imm(w32 ? int64_t(int32_t(b_op.value)) : b_op.value));
        } else {
            m.load(second, b_op, Mov::U64, address_b);
            emit(w32 ? second.r32() : second);
        }
    }
    if (width == Width::W32S) a.movsxd(value, value.r32());
    m.store(value, dst, width == Width::W32 ? Mov::U32 : Mov::U64);
}

void Compiler::muldiv(MulDiv op, Width width) {
    impl_->begin();
    auto& a = impl_->a;
    bool w32 = width != Width::W64;
    Gp divisor = w32 ? gp(Reg::R1).r32() : gp(Reg::R1);
    a.mov(value, gp(Reg::R0));
    a.mov(keep, x86::rdx);
    switch (op) {
        case MulDiv::MulSigned: a.imul(divisor); break;
        case MulDiv::MulUnsigned: a.mul(divisor); break;
        case MulDiv::DivModSigned:
            w32 ? a.cdq() : a.cqo();
            a.idiv(divisor);
            break;
        case MulDiv::DivModUnsigned:
            a.xor_(x86::edx, x86::edx);
            a.div(divisor);
            break;
    }
    if (w32) {
        a.mov(gp(Reg::R0).r32(), x86::eax);
        a.mov(gp(Reg::R1).r32(), x86::edx);
    } else {
        a.mov(gp(Reg::R0), x86::rax);
        a.mov(gp(Reg::R1), x86::rdx);
    }
    a.mov(x86::rdx, keep);
}

void Compiler::compare(Width width, Operand a_op, Operand b_op) {
    impl_->begin();
    Impl& m = *impl_;
    bool w32 = width != Width::W64;
    m.load(value, a_op, w32 ? Mov::U32 : Mov::U64, address_a);
    if (m.small_immediate(b_op)) {
        w32 ? m.a.cmp(value.r32(), Imm(b_op.value)) : m.a.cmp(value, Imm(b_op.value));
    } else {
        m.load(second, b_op, Mov::U64, address_b);
        w32 ? m.a.cmp(value.r32(), second.r32()) : m.a.cmp(value, second);
    }
}

void Compiler::fcompare(FType type, Operand a_op, Operand b_op) {
    impl_->begin();
    impl_->fload(fa, a_op, type);
    impl_->fload(fb, b_op, type);
    type == FType::F32 ? impl_->a.ucomiss(fa, fb) : impl_->a.ucomisd(fa, fb);
}

void Compiler::set_flag(Cond cond, Operand dst) {
    impl_->begin();
    auto& a = impl_->a;
    if (!is_float_cond(cond)) {
        a.set(int_cond(cond), x86::al);
    } else {
        FloatCond f = float_cond(cond);
        a.set(f.code, x86::al);
        if (f.needs_ordered) {
            a.setnp(second.r8());
            a.and_(x86::al, second.r8());
        } else if (f.or_unordered) {
            a.setp(second.r8());
            a.or_(x86::al, second.r8());
        }
    }
    a.movzx(x86::eax, x86::al);
    impl_->store(value, dst, Mov::U64);
}

void Compiler::select(Cond cond, Reg dst, Operand if_true, Reg if_false) {
    impl_->begin();
    Impl& m = *impl_;
    m.a.mov(value, gp(if_false));
    m.load(second, if_true, Mov::U64, address_b);  // moves keep the flags
    if (!is_float_cond(cond)) {
        m.a.cmov(int_cond(cond), value, second);
    } else {
        Label take = new_label(), done = new_label();
        jump_if(cond, take);
        jump(done);
        bind(take);
        m.a.mov(value, second);
        bind(done);
    }
    m.a.mov(gp(dst), value);
}

void Compiler::fop1(FOp1 op, FType type, Operand dst, Operand src) {
    impl_->begin();
    Impl& m = *impl_;
    auto& a = m.a;
    m.fload(fa, src, type);
    if (op != FOp1::Mov) {
        // Sign-bit arithmetic: exact for every value, NaN included.
        bool f32 = type == FType::F32;
        Gp bits = f32 ? value.r32() : value;
        f32 ? a.movd(bits, fa) : a.movq(bits, fa);
        if (op == FOp1::Neg) {
            a.btc(bits, Imm(f32 ? 31 : 63));
        } else {
            a.btr(bits, Imm(f32 ? 31 : 63));
        }
        f32 ? a.movd(fa, bits) : a.movq(fa, bits);
    }
    m.fstore(fa, dst, type);
}

void Compiler::fop2(FOp2 op, FType type, Operand dst, Operand a_op, Operand b_op) {
    impl_->begin();
    Impl& m = *impl_;
    auto& a = m.a;
    m.fload(fa, a_op, type);
    m.fload(fb, b_op, type);
    bool f32 = type == FType::F32;
    switch (op) {
        case FOp2::Add: f32 ? a.addss(fa, fb) : a.addsd(fa, fb); break;
        case FOp2::Sub: f32 ? a.subss(fa, fb) : a.subsd(fa, fb); break;
        case FOp2::Mul: f32 ? a.mulss(fa, fb) : a.mulsd(fa, fb); break;
        case FOp2::Div: f32 ? a.divss(fa, fb) : a.divsd(fa, fb); break;
    }
    m.fstore(fa, dst, type);
}

void Compiler::convert(Conv conv, FType type, Operand dst, Operand src) {
    impl_->begin();
    Impl& m = *impl_;
    auto& a = m.a;
    bool f32 = type == FType::F32;
    switch (conv) {
        case Conv::FromF32:
            m.fload(fa, src, FType::F32);
            if (!f32) a.cvtss2sd(fa, fa);
            return m.fstore(fa, dst, type);
        case Conv::FromF64:
            m.fload(fa, src, FType::F64);
            if (f32) a.cvtsd2ss(fa, fa);
            return m.fstore(fa, dst, type);
        case Conv::FromS32:
        case Conv::FromS64: {
            bool s32 = conv == Conv::FromS32;
            m.load(value, src, s32 ? Mov::S32 : Mov::U64, address_b);
            a.xorps(fa, fa);
            Gp v = s32 ? value.r32() : value;
            f32 ? a.cvtsi2ss(fa, v) : a.cvtsi2sd(fa, v);
            return m.fstore(fa, dst, type);
        }
        case Conv::TruncToS32:
            m.fload(fa, src, type);
            f32 ? a.cvttss2si(value.r32(), fa) : a.cvttsd2si(value.r32(), fa);
            a.movsxd(value, value.r32());
            return m.store(value, dst, Mov::S32);
        case Conv::TruncToS64:
            m.fload(fa, src, type);
            f32 ? a.cvttss2si(value, fa) : a.cvttsd2si(value, fa);
            return m.store(value, dst, Mov::U64);
    }
}

Label Compiler::new_label() { return Label{impl_->a.newLabel().id()}; }

void Compiler::bind(Label label) {
    impl_->begin();
    impl_->a.bind(asmjit::Label(label.id));
}

bool Compiler::is_bound(Label label) const {
    return label.valid() && impl_->code.isLabelValid(label.id) && impl_->code.isLabelBound(label.id);
}

void Compiler::jump(Label target) {
    impl_->begin();
    impl_->a.jmp(impl_->label(target));
}

void Compiler::jump_if(Cond cond, Label target) {
    impl_->begin();
    auto& a = impl_->a;
    asmjit::Label to = impl_->label(target);
    if (!is_float_cond(cond)) {
        a.j(int_cond(cond), to);
        return;
    }
    FloatCond f = float_cond(cond);
    if (f.needs_ordered) {
        asmjit::Label skip = a.newLabel();
        a.jp(skip);
        a.j(f.code, to);
        a.bind(skip);
    } else {
        if (f.or_unordered) a.jp(to);
        a.j(f.code, to);
    }
}

void Compiler::cmp_jump(Cond cond, Width width, Operand a, Operand b, Label target) {
    compare(width, a, b);
    jump_if(cond, target);
}

void Compiler::ijump(Operand target) {
    impl_->begin();
    impl_->load(address_a, target, Mov::U64, address_a);
    impl_->a.jmp(address_a);
}

void Compiler::call(Label target, Signature signature) {
    impl_->begin();
    impl_->a.call(impl_->label(target));
    impl_->finish_call(signature);
}

CallSlot Compiler::call_patchable(Signature signature, uint64_t placeholder) {
    impl_->begin();
    auto& a = impl_->a;
    // mov r11, imm64 spelled out, so the 64-bit target always has its slot.
    a.db(0x49);
    a.db(0xBB);
    Label slot = new_label();
    bind(slot);
    a.dq(placeholder);
    a.call(address_a);
    impl_->finish_call(signature);
    return CallSlot{slot};
}

void Compiler::icall(Operand target, Signature signature, bool tail) {
    impl_->begin();
    impl_->load(address_a, target, Mov::U64, address_a);
    if (tail) {
        impl_->epilogue();
        impl_->a.jmp(address_a);
        return;
    }
    impl_->a.call(address_a);
    impl_->finish_call(signature);
}

Code Compiler::generate() {
    Impl& m = *impl_;
    if (m.errors.failed || m.generated) return {};
    m.generated = true;
    for (Label l : m.labels_used) {
        if (!is_bound(l)) return {};
    }
    CodeHolder& code = m.code;
    if (code.flatten() != kErrorOk || code.resolveUnresolvedLinks() != kErrorOk) return {};
    size_t capacity = code.codeSize();
    if (capacity == 0) capacity = 1;

    void *rx = nullptr, *rw = nullptr;
    if (allocator().alloc(&rx, &rw, capacity) != kErrorOk) return {};
    if (code.relocateToBase(uint64_t(uintptr_t(rx))) != kErrorOk ||
        code.copyFlattenedData(rw, capacity, CopySectionFlags::kPadTargetBuffer) != kErrorOk) {
        allocator().release(rx);
        return {};
    }
    Code result;
    result.base_ = static_cast<uint8_t*>(rx);
    result.size_ = code.codeSize();
    result.executable_offset_ = intptr_t(rx) - intptr_t(rw);
    result.unwind_info_ = register_unwind_info(result.base_, capacity);
    m.base = result.base_;
    return result;
}

uintptr_t Compiler::label_address(Label label) const {
    if (!impl_->base || !is_bound(label)) return 0;
    return uintptr_t(impl_->base) + impl_->code.labelOffsetFromBase(label.id);
}

uintptr_t Compiler::slot_address(CallSlot slot) const { return label_address(slot.label); }

Code::Code(Code&& other) noexcept { *this = std::move(other); }

Code& Code::operator=(Code&& other) noexcept {
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
        executable_offset_ = std::exchange(other.executable_offset_, 0);
        unwind_info_ = std::move(other.unwind_info_);
    }
    return *this;
}

Code::~Code() { release(); }

void Code::release() {
    if (!base_) return;
    withdraw_unwind_info(std::move(unwind_info_));
    allocator().release(base_);
    base_ = nullptr;
    size_ = 0;
    executable_offset_ = 0;
}

void set_call_target(uintptr_t slot_address, uint64_t target, intptr_t executable_offset) {
    // The slot sits inside an instruction and need not be aligned.
    std::memcpy(reinterpret_cast<void*>(slot_address - executable_offset), &target, sizeof(target));
}

size_t executable_memory_in_use() { return allocator().statistics().usedSize(); }

}  // namespace mipsrecomp::jit
