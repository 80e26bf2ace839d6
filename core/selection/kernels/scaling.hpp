// Linear fitness scaling kernels.  Their loops go through the polled loop
// (common/polled.hpp), a running float64 carried from block to block; a row
// of each is a step or two.
//
// Plain C++, no Python.
#pragma once

#include <cstddef>

#include "common/matcore.hpp"
#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// destination[i] = source[i] * x for i below N (the buffers may be the same).
inline void m_mul_int(const double* source, double* destination, int N, double x, const StopCheck& stop) {
    polled_units(N > 0 ? static_cast<size_t>(N) : 0, 1, stop,
                 [source, destination, x](size_t i) { destination[i] = source[i] * x; });
}

// True when every one of the N values equals the first (a NaN never does).
inline bool all_equal(const double* values, size_t N, const StopCheck& stop) {
    return polled_while(N, 1, stop, [values](size_t i) { return values[i] == values[0]; });
}

// Raw fitness F = vmax - v, mapped to a * F + b so that the average stays and
// the best becomes at most Smul times the average (N >= 1).
inline void _scaling(const double* values, int N, double* fitness, double Smul, const StopCheck& stop) {
    const size_t n = N > 0 ? static_cast<size_t>(N) : 0;
    if (n == 0) return;
    double vmax;  // the largest value: the first one, a later one only when strictly greater
    m_max_axis(values, 1, N, 1, &vmax, 0, stop);

    const double f = vmax - values[0];
    fitness[0] = f;
    struct Raw {
        double sum, Fmax, Fmin;
    } raw{f, f, f};
    raw = polled_fold(n - 1, 2, stop, std::move(raw), [values, fitness, vmax](Raw& r, size_t k) {
        const size_t i = k + 1;
        const double v = vmax - values[i];
        fitness[i] = v;
        r.sum += v;
        if (v > r.Fmax) r.Fmax = v;
        if (v < r.Fmin) r.Fmin = v;
    });
    const double sum = raw.sum, Fmax = raw.Fmax, Fmin = raw.Fmin;
    const double avg = sum / N;

    double a, b;
    if (Fmin >= (Smul * avg - Fmax) / (Smul + -1.0)) {
        a = (avg * (Smul - 1)) / (Fmax - avg);
        b = (avg * (Fmax - Smul * avg)) / (Fmax - avg);
    } else {
        a = avg / (avg - Fmin);
        b = -(Fmin * a);
    }
    polled_units(n, 1, stop, [fitness, a, b](size_t i) { fitness[i] = fitness[i] * a + b; });
}

}  // namespace mvx
