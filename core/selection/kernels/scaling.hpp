// Linear fitness scaling kernels.
//
// Plain C++, no Python.
#pragma once

#include <cstddef>

#include "common/matcore.hpp"

namespace mvx {

// destination[i] = source[i] * x for i below N (the buffers may be the same).
inline void m_mul_int(const double* source, double* destination, int N, double x) {
    for (size_t i = 0, n = N > 0 ? static_cast<size_t>(N) : 0; i < n; ++i) destination[i] = source[i] * x;
}

// True when every one of the N values equals the first (a NaN never does).
inline bool all_equal(const double* values, size_t N) {
    for (size_t i = 0; i < N; ++i)
        if (!(values[i] == values[0])) return false;
    return true;
}

// Raw fitness F = vmax - v, mapped to a * F + b so that the average stays and
// the best becomes at most Smul times the average (N >= 1).
inline void _scaling(const double* values, int N, double* fitness, double Smul) {
    const size_t n = N > 0 ? static_cast<size_t>(N) : 0;
    if (n == 0) return;
    double vmax;  // the largest value: the first one, a later one only when strictly greater
    m_max_axis(values, 1, N, 1, &vmax, 0);

    double f = vmax - values[0];
    fitness[0] = f;
    double Fmax = f, Fmin = f, sum = f;
    for (size_t i = 1; i < n; ++i) {
        f = vmax - values[i];
        fitness[i] = f;
        sum += f;
        if (f > Fmax) Fmax = f;
        if (f < Fmin) Fmin = f;
    }
    const double avg = sum / N;

    double a, b;
    if (Fmin >= (Smul * avg - Fmax) / (Smul + -1.0)) {
        a = (avg * (Smul - 1)) / (Fmax - avg);
        b = (avg * (Fmax - Smul * avg)) / (Fmax - avg);
    } else {
        a = avg / (avg - Fmin);
        b = -(Fmin * a);
    }
    for (size_t i = 0; i < n; ++i) fitness[i] = fitness[i] * a + b;
}

}  // namespace mvx
