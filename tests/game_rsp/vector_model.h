#pragma once
// A plain model of the vector unit: lanes as integers, the accumulator as
// one signed 48-bit value per lane, DMEM as big-endian bytes. It follows the
// operations' definitions directly, so the SIMD forms can be checked against
// it case by case.
#include <cstdint>

#include "game/rsp/vector_unit.h"

namespace model {

enum class Op {
    vmulf, vmacf, vmudl, vmudm, vmudn, vmudh, vmadm, vmadn, vmadh,
    vadd, vsub, vaddc, vand, vor, vxor, vge, vlt, vmov, vsar,
    lsv, llv, ldv, lqv, lrv, ssv, slv, sdv, sqv, srv, mfc2, mtc2,
};

struct VectorUnit {
    int16_t vpr[32][8]; // [register][lane]
    int64_t acc[8];     // sign-extended 48-bit
    bool carry[8], not_equal[8], clip[8], compare[8];
    uint8_t dmem[4096]; // big-endian byte order

    bool operator==(const VectorUnit&) const = default;
};

// Conversions from and to the SIMD state, and rsp_dmem when asked.
VectorUnit capture(const game::rsp_vector_state& vu, bool with_dmem);
void install(const VectorUnit& m, game::rsp_vector_state& vu, bool with_dmem);

// vt[e] lane k: which lane of vt feeds lane k for element e.
int element_lane(int e, int k);

// Computational operations (vd, vs, vt registers; vmov takes vs as its
// destination lane, vsar only vd).
void compute(VectorUnit& m, Op op, int e, int vd, int vs, int vt);
// Loads and stores at base + offset * size.
void transfer(VectorUnit& m, Op op, int e, int vt, uint32_t base, int32_t offset);
// mfc2 returns the scalar; mtc2 writes `scalar`.
uint32_t move(VectorUnit& m, Op op, int e, int v, uint32_t scalar);

} // namespace model
