#include "support/game_maths.h"

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "game/chardraw/decompose.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"
#include "game/hud/projection.h"
#include "game/hud/trig.h"
#include "game/hud/vectors.h"
#include "game/player/player_moves.h"

namespace test {

namespace {

constexpr double pi = std::numbers::pi;

// Solves the normal equations of a least-squares problem (Gauss-Jordan
// with partial pivoting).
template <size_t N>
std::array<double, N> solve(double (&a)[N][N + 1]) {
    for (size_t c = 0; c < N; c++) {
        size_t pivot = c;
        for (size_t r = c + 1; r < N; r++) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        }
        for (size_t k = 0; k <= N; k++) std::swap(a[c][k], a[pivot][k]);
        for (size_t r = 0; r < N; r++) {
            if (r == c) continue;
            const double m = a[r][c] / a[c][c];
            for (size_t k = c; k <= N; k++) a[r][k] -= m * a[c][k];
        }
    }
    std::array<double, N> out;
    for (size_t i = 0; i < N; i++) out[i] = a[i][N] / a[i][i];
    return out;
}

// A rational fit P(u) / S(u) of f over [0, hi] at Chebyshev nodes, close to
// the best uniform fit a maths library stores: P of degree NP - 1 and S =
// Q0 + Q1 u + ... + Q(NQ-1) u^(NQ-1) + u^monic (the other terms 0), fitted
// linearly as P - f S = f u^monic. NQ = 0 gives a plain polynomial. The fit
// runs in v = u / hi, which keeps the normal equations well conditioned.
template <size_t NP, size_t NQ>
std::pair<std::array<double, NP>, std::array<double, NQ>> fit(const std::function<double(double)>& f, double hi,
                                                              int monic) {
    constexpr size_t n = NP + NQ;
    constexpr int nodes = 256;
    double a[n][n + 1] = {};
    for (int k = 0; k < nodes; k++) {
        const double v = 0.5 + 0.5 * std::cos(pi * (k + 0.5) / nodes);
        const double y = f(v * hi);
        double basis[n];
        for (size_t i = 0; i < NP; i++) basis[i] = std::pow(v, static_cast<double>(i));
        for (size_t i = 0; i < NQ; i++) basis[NP + i] = -y * std::pow(v, static_cast<double>(i));
        const double rhs = monic < 0 ? y : y * std::pow(hi * v, monic);
        for (size_t i = 0; i < n; i++) {
            for (size_t j = 0; j < n; j++) a[i][j] += basis[i] * basis[j];
            a[i][n] += basis[i] * rhs;
        }
    }
    const std::array<double, n> x = solve<n>(a);
    std::pair<std::array<double, NP>, std::array<double, NQ>> out;
    for (size_t i = 0; i < NP; i++) out.first[i] = x[i] / std::pow(hi, static_cast<double>(i));
    for (size_t i = 0; i < NQ; i++) out.second[i] = x[NP + i] / std::pow(hi, static_cast<double>(i));
    return out;
}

// (asin(s) - s) / s^3 as a function of u = s^2.
double asin_tail(double u) {
    if (u < 1e-12) return 1.0 / 6;
    const double s = std::sqrt(u);
    return (std::asin(s) - s) / (u * s);
}

// (sin(r) - r) / r^3 as a function of z = r^2.
double sine_tail(double z) {
    if (z < 1e-12) return -1.0 / 6;
    const double r = std::sqrt(z);
    return (std::sin(r) - r) / (z * r);
}

void put(uint8_t* rdram, game::vaddr at, double v) { game::write_f32(rdram, at, static_cast<float>(v)); }

void put_all(uint8_t* rdram, std::initializer_list<game::vaddr> at, double v) {
    for (game::vaddr a : at) put(rdram, a, v);
}

void plant_trig(uint8_t* rdram) {
    using namespace game::trig_data;
    // sin r = r + r^3 (c1 + c2 r^2 + c3 r^4 + c4 r^6) on the reduced range.
    const auto sine = fit<4, 0>(sine_tail, (pi / 2) * (pi / 2), -1).first;
    for (game::vaddr table : {sinf_coefs, cosf_coefs}) {
        put(rdram, table, 0.0);
        for (uint32_t i = 0; i < 4; i++) put(rdram, table + 4 + 4 * i, sine[i]);
    }
    for (uint32_t i = 0; i < 4; i++) {
        put(rdram, game::fast_sinf_small_coefs + 4 * i, sine[3 - i]);
        put(rdram, game::fast_sinf_reduced_coefs + 4 * i, sine[3 - i]);
    }
    // pi in a short high part (n × high stays exact) and the rest.
    const double high = 3.140625;
    put_all(rdram, {sinf_inv_pi, cosf_inv_pi, game::fast_sinf_inv_pi}, 1 / pi);
    put_all(rdram, {sinf_pi_high, cosf_pi_high, game::fast_sinf_pi_high}, high);
    put_all(rdram, {sinf_pi_low, cosf_pi_low, game::fast_sinf_pi_low}, pi - high);
    put_all(rdram, {sinf_huge_result, cosf_huge_result}, 0.0);
    game::write_u32(rdram, nan_result, 0x7FC00000);
    put(rdram, game::fast_cosf_quarter_turn, pi / 2);
    // logf brings its argument into range by halvings and doublings, each
    // worth ln 2; at 0 every power through logf and expf would be 1.
    put_all(rdram, {game::control_data::logf_halving, game::control_data::logf_doubling}, std::numbers::ln2);

    // asin s = s + s u R(u) / S(u), S = Q0 + Q1 u + u^4, fitted over the
    // reach of the low and middle ranges (u below 0.4); the upper range's
    // S2 = Q0 + z^3 for z below 0.05.
    const double bound = 0.9;
    const auto [r, q] = fit<5, 2>(asin_tail, 0.4, 4);
    put(rdram, asinf_p, 0.0);
    for (uint32_t i = 0; i < 5; i++) put(rdram, asinf_p + 4 + 4 * i, r[i]);
    const double q_all[4] = {q[0], q[1], 0, 0};
    for (uint32_t i = 0; i < 4; i++) put(rdram, asinf_q + 4 * i, q_all[i]);
    const auto [r2, q2] = fit<3, 1>(asin_tail, (1 - bound) / 2, 3);
    put(rdram, asinf_p2, 0.0);
    for (uint32_t i = 0; i < 3; i++) put(rdram, asinf_p2 + 4 + 4 * i, r2[i]);
    const double q2_all[3] = {q2[0], 0, 0};
    for (uint32_t i = 0; i < 3; i++) put(rdram, asinf_q2 + 4 * i, q2_all[i]);
    put(rdram, asinf_one, 1.0);
    put(rdram, asinf_minus_one, -1.0);
    put(rdram, asinf_middle_positive, pi / 4);
    put(rdram, asinf_middle_negative, -pi / 4);
    put(rdram, asinf_at_one, pi / 2);
    put(rdram, asinf_at_minus_one, -pi / 2);
    put(rdram, asinf_upper_bound, bound);

    put(rdram, expf_ln2_divisor, std::numbers::ln2);
    put(rdram, expf_ln2, std::numbers::ln2);
    game::write_u32(rdram, expf_large_result, 0x7F800000);

    // Arccosine tables, 65535 a half turn; the arcsine table, 65535 a
    // quarter turn over 256 steps of the argument.
    for (uint32_t i = 0; i < 61; i++) game::write_u16(rdram, acos_table_coarse + 2 * i, planted::acos_entry(static_cast<int32_t>(512 * i)));
    for (uint32_t i = 0; i < 64; i++) game::write_u16(rdram, acos_table_fine + 2 * i, planted::acos_entry(static_cast<int32_t>(0x7800 + 32 * i)));
    for (uint32_t i = 0; i < 5; i++) game::write_u16(rdram, acos_table_finest + 2 * i, planted::acos_entry(static_cast<int32_t>(0x7FE0 + 8 * i)));
    for (uint32_t i = 0; i < 256; i++) game::write_u16(rdram, asin_table + 2 * i, planted::asin_entry(i));
    put_all(rdram, {acos_table_f_arg_scale, asinf_fixed_arg_scale}, 32767.0);
    put(rdram, acos_table_f_result_scale, pi / 65535);
    put(rdram, asinf_fixed_result_scale, (pi / 2) / 32767);
    put_all(rdram, {asinf_table_index_scale, asin_byte_angle_index_scale, asinf_table_lerp_index_scale}, 255.0);
    put_all(rdram, {asinf_table_result_scale, asinf_table_lerp_result_scale}, pi / 2);
    put(rdram, asinf_table_lerp_end_value, 65535.0);
}

void plant_angles_and_matrices(uint8_t* rdram) {
    for (uint32_t n = 0; n <= 64; n++) put(rdram, game::byte_cos_table + 4 * n, std::cos(2 * pi * n / 256));
    namespace atan2 = game::atan2_data;
    put_all(rdram, {atan2::pi, atan2::pi_b}, pi);
    put_all(rdram, {atan2::half_pi, atan2::half_pi_b}, pi / 2);
    put(rdram, atan2::three_half_pi, 3 * pi / 2);
    put_all(rdram, {atan2::two_pi, atan2::two_pi_b}, 2 * pi);
    const double to_radians = pi / 180, to_degrees = 180 / pi;
    put_all(rdram, {game::yaw_degrees_far, game::yaw_degrees_near, game::decompose_degrees}, to_degrees);
    put_all(rdram, {game::matrix_data::rotate_axis_factor, game::vtx2d_rotate_factor, game::mtx_from_angles_factor,
                    game::mtx_from_angles_fixed_factor, game::mtx_rotate_scale_factor},
            to_radians);
    // The projection takes full view angles; the cotangent is of the half.
    put_all(rdram, {game::matrix_data::perspective_factor_h, game::matrix_data::perspective_factor_v}, to_radians / 2);
    put_all(rdram, {game::probe_zero_width, game::decompose_zero_length, game::matrix_data::look_at_zero_forward,
                    game::matrix_data::look_at_zero_right, game::matrix_data::look_at_zero_up},
            1.0);
    using namespace game::matrix_data;
    put(rdram, quat_trace_threshold, 1e-4);
    for (uint32_t i = 0; i < 3; i++) game::write_u32(rdram, quat_next_axis + 4 * i, (i + 1) % 3);
    put(rdram, slerp_opposite_bound, -0.999);
    put(rdram, slerp_equal_bound, 0.999);
}

} // namespace

namespace planted {

uint16_t asin_entry(uint32_t i) {
    return static_cast<uint16_t>(std::lround(std::asin(i / 255.0) / (pi / 2) * 65535));
}

uint16_t acos_entry(int32_t v) {
    // The last entry of the finest table lies one step past 0x7FFF.
    const double x = v >= 32767 ? 1.0 : v / 32767.0;
    return static_cast<uint16_t>(std::lround(std::acos(x) / pi * 65535));
}

} // namespace planted

void plant_game_maths(uint8_t* rdram) {
    plant_trig(rdram);
    plant_angles_and_matrices(rdram);
}

} // namespace test
