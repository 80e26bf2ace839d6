// gaussrand: standard normal deviates by the Box-Muller transform, for every
// kernel that draws Gaussian numbers (mixgauss, pertnormal).
//
// A fresh pair of uniforms U = rand() * 2^-31 and V = rand() * 2^-31 (two
// draws, U first) gives two deviates: the first call returns
// sqrt(ln(U) * -2) * sin(V * 6.28318531), the next call the cosine value
// sqrt(ln(U) * -2) * cos(V * 6.28318531) of the same pair without a draw,
// the call after that starts the next pair, and so on.  The constant is
// 6.28318531, a little more than 2 pi, as the operators are defined by.
//
// The caller owns the state (GaussState), one per kernel call, and starts a
// fresh pair whenever it likes with reset() (mixgauss does at every crossing
// pair or result row).  Nothing is kept between calls of a kernel.
//
// U = 0 (rand() returned 0) would make ln(U) infinite and both deviates of
// the pair infinite or NaN; U = 2^-32 is taken instead, without another
// draw, so every deviate is finite.  Every other U gives the same bits as
// the plain formula: the radius sqrt(ln(U) * -2) is formed once per pair and
// multiplied by sin and cos separately.
//
// Plain C++, no Python.
#pragma once

#include <cmath>

#include "common/crand.hpp"

namespace mvx {

struct GaussState {
    int phase = 0;        // 0: the next call draws a fresh pair; 1: it returns the stored pair's cosine value
    double radius = 0.0;  // sqrt(ln(U) * -2) of the stored pair
    double angle = 0.0;   // V * 6.28318531 of the stored pair

    // The next call starts a fresh pair.
    void reset() { phase = 0; }
};

// The next standard normal deviate of `s`, drawing from g when a fresh pair
// is due.
inline double gaussrand(CRand& g, GaussState& s) {
    if (s.phase == 0) {
        const int ru = g.next();
        const double U = ru != 0 ? static_cast<double>(ru) * CRand::kScale : 0x1p-32;
        const double V = g.uniform();
        s.radius = std::sqrt(std::log(U) * -2.0);
        s.angle = V * 6.28318531;
        s.phase = 1;
        return s.radius * std::sin(s.angle);
    }
    s.phase = 0;
    return s.radius * std::cos(s.angle);
}

}  // namespace mvx
