// Linear fitness scaling kernels.
//
// Plain C++, no Python.
#pragma once

#include <cstddef>

#include "common/matcore.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// destination[i] = source[i] * x for i below N (the buffers may be the same).
inline void m_mul_int(const double* source, double* destination, int N, double x, const StopCheck& stop = StopCheck()) {
    for (const auto [lo, hi] : blocks(N > 0 ? static_cast<size_t>(N) : 0, stop)) {
        for (size_t i = lo; i < hi; ++i) destination[i] = source[i] * x;
    }
}

// True when every one of the N values equals the first (a NaN never does).
inline bool all_equal(const double* values, size_t N, const StopCheck& stop = StopCheck()) {
    for (const auto [lo, hi] : blocks(N, stop)) {
        for (size_t i = lo; i < hi; ++i)
            if (!(values[i] == values[0])) return false;
    }
    return true;
}

// Raw fitness F = vmax - v, mapped to a * F + b so that the average stays and
// the best becomes at most Smul times the average (N >= 1).
inline void _scaling(const double* values, int N, double* fitness, double Smul, const StopCheck& stop = StopCheck()) {
    const size_t n = N > 0 ? static_cast<size_t>(N) : 0;
    if (n == 0) return;
    double vmax;  // the largest value: the first one, a later one only when strictly greater
    m_max_axis(values, 1, N, 1, &vmax, 0);

    double f = vmax - values[0];
    fitness[0] = f;
    double Fmax = f, Fmin = f, sum = f;
    // The running values are the block's own locals (a float64 that lived
    // across a poll would stay in memory), handed on in the same order.
    for (const auto [lo, hi] : blocks(n, stop)) {
        double s = sum, top = Fmax, low = Fmin;
        for (size_t i = lo == 0 ? 1 : lo; i < hi; ++i) {
            const double v = vmax - values[i];
            fitness[i] = v;
            s += v;
            if (v > top) top = v;
            if (v < low) low = v;
        }
        sum = s;
        Fmax = top;
        Fmin = low;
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
    for (const auto [lo, hi] : blocks(n, stop)) {
        for (size_t i = lo; i < hi; ++i) fitness[i] = fitness[i] * a + b;
    }
}

}  // namespace mvx
