// Tournament selection kernels: the plain tournament (pickelm) and the
// elitist tournament (_pickarena), which makes sure that the best row is
// among the picks.
//
// A pick with Tour >= 2 draws its first entrant w = rand() mod Nind, then
// Tour - 1 challengers c the same way, each replacing w when strictly
// fitter (F[c] > F[w]; ties and NaN keep the earlier entrant); with Tour < 2
// a pick is one draw rand() mod Nind.  Entrants are drawn with replacement.
// Without Parallel the generator is seeded once with the seed; with Parallel
// it is reseeded with seed + j (32-bit wrap) before pick j.  The loops go
// through the polled loop (common/polled.hpp); the comments say what a unit costs in
// steps (a draw is about 4).
//
// A null fitness pointer stands for a population of equally fit rows (an
// int FitnV_N): every tournament then keeps its first entrant, with the same
// draws, and the best row is row 0.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "common/polled.hpp"
#include "common/seeding.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// The fitness of a population of equally fit rows.
struct EqualFitness {
    double operator[](size_t) const { return 1.0; }
};

// Nsel tournaments of Tour entrants over F[0..Nind) into out (Nind >= 1),
// seeded by the Seeder rule.  A pick is a row of the polled loop: its first
// entrant (a draw and a remainder), the row's state, then its challengers
// (each a draw, a remainder and a comparison of fitness values read at
// random places), so that a pick of many entrants is polled inside.
template <typename Fit>
inline void tournaments(Fit F, int32_t* out, size_t Nind, size_t Nsel, int Tour, int seed, bool parallel,
                        const StopCheck& stop) {
    Seeder<> seeder(seed, parallel);
    const Divisor rows(static_cast<uint32_t>(Nind));
    const size_t challengers = Tour > 1 ? static_cast<size_t>(Tour) - 1 : 0;
    polled_seeded_rows_started(
        seeder, Rows{Nsel, challengers, 24, 8}, stop,
        [rows](CRand& g, size_t) { return rows.mod(static_cast<uint32_t>(g.next())); },
        [F, out, rows](CRand& g, uint32_t& w, size_t j, size_t from, size_t to) {
            for (size_t t = from; t < to; ++t) {
                const uint32_t c = rows.mod(static_cast<uint32_t>(g.next()));
                if (F[c] > F[w]) w = c;
            }
            out[j] = static_cast<int32_t>(w);
        });
}

// The best row: the first maximum by strict comparison (a NaN in row 0 wins,
// a later NaN never does).  A row is a comparison.
inline size_t first_best(const double* F, size_t Nind, const StopCheck& stop) {
    size_t b = 0;
    polled_units(Nind, 1, stop, [F, &b](size_t i) {
        if (F[i] > F[b]) b = i;
    });
    return b;
}
inline size_t first_best(EqualFitness, size_t, const StopCheck&) { return 0; }

// The elitist step: with one pick, it becomes the best row; otherwise, when
// the best row is not among the picks, the first of the fittest picks is
// replaced by it.  A pick is a comparison with the best row and one of
// fitness values read at random places.
template <typename Fit>
inline void keep_best(Fit F, int32_t* out, size_t Nind, size_t Nsel, const StopCheck& stop) {
    const int32_t b = static_cast<int32_t>(first_best(F, Nind, stop));
    if (Nsel == 1) {
        out[0] = b;
        return;
    }
    size_t p = 0;
    const bool missing = polled_while(Nsel, 16, stop, [F, out, b, &p](size_t i) {
        if (out[i] == b) return false;
        if (F[out[i]] > F[out[p]]) p = i;
        return true;
    });
    if (missing) out[p] = b;
}

template <typename Fit>
inline void elitist_tournaments(Fit F, int32_t* out, size_t Nind, size_t Nsel, int Tour, int seed, bool parallel,
                                const StopCheck& stop) {
    tournaments(F, out, Nind, Nsel, Tour, seed, parallel, stop);
    keep_best(F, out, Nind, Nsel, stop);
}

// _pickarena: Nsel elitist tournaments; Parallel 0 or 1; F null: equally fit rows.
inline void _pickarena(const double* F, int32_t* out, int Nind, int Nsel, int Tour, int seed, int Parallel,
                       const StopCheck& stop) {
    const size_t n = static_cast<size_t>(Nind), m = static_cast<size_t>(Nsel);
    if (F == nullptr) elitist_tournaments(EqualFitness(), out, n, m, Tour, seed, Parallel != 0, stop);
    else elitist_tournaments(F, out, n, m, Tour, seed, Parallel != 0, stop);
}

}  // namespace mvx
