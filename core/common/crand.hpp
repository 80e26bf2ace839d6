// The C library random generator, as the operators use it.
//
// Every random kernel seeds the process-wide C generator with srand() and
// draws with rand().  glibc's rand() takes a lock on every call, so kernels
// draw from CRand instead: an exact, inlinable replica of glibc's additive
// feedback generator (the TYPE_3 state that srand()/rand() use by default).
// When a kernel is done, CRand hands its final state back to the C library
// through setstate(), so that rand() afterwards continues exactly as if the
// kernel had called srand() and rand() itself.
//
// Off glibc the class simply forwards to srand()/rand().
//
// Plain C++, no Python.
#pragma once

#include <cstdint>
#include <cstdlib>

// MORVEX_CRAND_REPLICA=0 forces the plain srand()/rand() path (the benchmark
// builds one module that way to show what the replica saves).
#ifndef MORVEX_CRAND_REPLICA
#if defined(__GLIBC__)
#define MORVEX_CRAND_REPLICA 1
#else
#define MORVEX_CRAND_REPLICA 0
#endif
#endif

namespace mvx {

class CRand {
public:
    static constexpr size_t kDeg = 31;   // glibc TYPE_3 degree
    static constexpr size_t kSep = 3;    // glibc TYPE_3 separation
    static constexpr double kScale = 4.656612873077392578125e-10;  // 2^-31

    // The state srand(seed) would give.
    explicit CRand(uint32_t seed) { seed_(seed); }

    // Continue from the C library generator's current state, without seeding.
    static CRand resume() { return CRand(ResumeTag{}); }

    CRand(const CRand&) = delete;
    CRand& operator=(const CRand&) = delete;
    CRand(CRand&& o) noexcept { *this = static_cast<CRand&&>(o); }
    CRand& operator=(CRand&& o) noexcept {
        for (size_t i = 0; i < kDeg; ++i) s_[i] = o.s_[i];
        f_ = o.f_;
        r_ = o.r_;
        replica_ = o.replica_;
        owned_ = o.owned_;
        o.owned_ = false;
        return *this;
    }

    // Hand the state back to the C library when the kernel ends.
    ~CRand() { handback(); }

    // srand(seed)
    void seed(uint32_t seed) { seed_(seed); }

    // Whether next() draws from the replica (every seeded generator on
    // glibc) rather than from rand().
    bool replica() const { return MORVEX_CRAND_REPLICA != 0 && replica_; }

    // rand(): 0 .. 2^31 - 1
    inline int next() {
#if MORVEX_CRAND_REPLICA
        if (replica_) {
            uint32_t v = static_cast<uint32_t>(s_[f_]) + static_cast<uint32_t>(s_[r_]);
            s_[f_] = static_cast<int32_t>(v);
            f_ = (f_ + 1 == kDeg) ? 0 : f_ + 1;
            r_ = (r_ + 1 == kDeg) ? 0 : r_ + 1;
            return static_cast<int>(v >> 1);
        }
#endif
        return std::rand();
    }

    // A uniform number in [0, 1): rand() times 2^-31.
    inline double uniform() { return static_cast<double>(next()) * kScale; }

    // An index below n: rand() mod n (n > 0).
    inline int below(int n) { return next() % n; }

    // A number of draws to pass over, prepared once: skip(Skip(n)) leaves the
    // generator exactly where n calls of next() would.  glibc's sequence obeys
    // r[i] = r[i - 31] + r[i - 3] (mod 2^32), so a word n places ahead is a
    // fixed combination of the 31 words held now, with the coefficients of
    // x^n mod x^31 - x^28 - 1 (found by repeated squaring).  Applying it
    // costs about a thousand multiplications whatever n is; a short run is
    // simply drawn.
    class Skip {
    public:
        explicit Skip(uint64_t n) : n_(n) {
            if (n_ < kDrawnBelow) return;
            // x^n by its bits from the top: square, then times x for a 1 bit.
            int bit = 63;
            while (!((n_ >> bit) & 1u)) --bit;
            uint32_t p[kDeg] = {};
            p[1] = 1;  // x, the top bit
            for (--bit; bit >= 0; --bit) {
                square(p);
                if ((n_ >> bit) & 1u) times_x(p);
            }
            for (size_t k = 0; k < kDeg; ++k) c_[k] = p[k];
        }
        uint64_t count() const { return n_; }

    private:
        friend class CRand;
        static constexpr uint64_t kDrawnBelow = 256;

        // p = p * p mod x^31 - x^28 - 1, where x^31 = x^28 + 1.
        static void square(uint32_t* p) {
            uint32_t w[2 * kDeg - 1] = {};
            for (size_t a = 0; a < kDeg; ++a) {
                if (!p[a]) continue;
                for (size_t b = 0; b < kDeg; ++b) w[a + b] += p[a] * p[b];
            }
            for (size_t d = 2 * kDeg - 2; d >= kDeg; --d) {
                w[d - kSep] += w[d];
                w[d - kDeg] += w[d];
            }
            for (size_t k = 0; k < kDeg; ++k) p[k] = w[k];
        }
        // p = p * x mod x^31 - x^28 - 1.
        static void times_x(uint32_t* p) {
            const uint32_t top = p[kDeg - 1];
            for (size_t k = kDeg - 1; k > 0; --k) p[k] = p[k - 1];
            p[0] = top;
            p[kDeg - kSep] += top;
        }

        uint64_t n_;
        uint32_t c_[kDeg] = {};
    };

    void skip(const Skip& s) {
#if MORVEX_CRAND_REPLICA
        if (replica_ && s.n_ >= Skip::kDrawnBelow) {
            // e[k] = r[t - 31 + k]: the 31 words held, oldest first, then the
            // 30 that follow them.  Word j after the skip is r[t - 31 + n + j]
            // = sum over k of c[k] e[k + j].
            uint32_t e[2 * kDeg - 1];
            for (size_t k = 0; k < kDeg; ++k) e[k] = static_cast<uint32_t>(s_[(f_ + k) % kDeg]);
            for (size_t k = kDeg; k < 2 * kDeg - 1; ++k) e[k] = e[k - kDeg] + e[k - kSep];
            for (size_t j = 0; j < kDeg; ++j) {
                uint32_t w = 0;
                for (size_t k = 0; k < kDeg; ++k) w += s.c_[k] * e[k + j];
                s_[j] = static_cast<int32_t>(w);
            }
            f_ = 0;
            r_ = kDeg - kSep;
            return;
        }
#endif
        for (uint64_t i = 0; i < s.n_; ++i) (void)next();
    }

    // Give the current state to the C library (done by the destructor too).
    void handback() {
#if MORVEX_CRAND_REPLICA
        if (!owned_ || !replica_) return;
        owned_ = false;
        Buffers& b = buffers();
        int32_t* buf = b.data[b.spare()];
        buf[0] = static_cast<int32_t>(5 * r_ + 3);  // MAX_TYPES * rear + TYPE_3
        for (size_t i = 0; i < kDeg; ++i) buf[1 + i] = s_[i];
        setstate(reinterpret_cast<char*>(buf));
        b.installed = b.spare();
#endif
    }

private:
    struct ResumeTag {};

    // Two static state buffers per module: setstate() keeps using the one it
    // is given, and writes the old state's position into the old buffer, so a
    // hand-off always goes to the buffer that is not installed.
    struct Buffers {
        int32_t data[2][kDeg + 1];
        int installed = -1;
        int spare() const { return installed == 0 ? 1 : 0; }
    };
    static Buffers& buffers() {
        static Buffers b;
        return b;
    }

    explicit CRand(ResumeTag) {
#if MORVEX_CRAND_REPLICA
        // setstate() returns the old state, whose first word it has just
        // updated with the position of the rear pointer.
        Buffers& b = buffers();
        int spare = b.spare();
        int32_t* tmp = b.data[spare];
        {
            CRand fresh(1u);
            fresh.owned_ = false;
            tmp[0] = static_cast<int32_t>(5 * fresh.r_ + 3);
            for (size_t i = 0; i < kDeg; ++i) tmp[1 + i] = fresh.s_[i];
        }
        char* prev = setstate(reinterpret_cast<char*>(tmp));
        b.installed = spare;
        if (prev != nullptr) {
            const int32_t* old = reinterpret_cast<const int32_t*>(prev);
            if (old[0] % 5 == 3 && old[0] / 5 >= 0 && old[0] / 5 < static_cast<int32_t>(kDeg)) {
                const size_t rear = static_cast<size_t>(old[0] / 5);
                for (size_t i = 0; i < kDeg; ++i) s_[i] = old[1 + i];
                r_ = rear;
                f_ = (rear + kSep) % kDeg;
                replica_ = true;
                owned_ = true;
                return;
            }
            // Not the default generator type: put it back and use rand().
            setstate(prev);
            b.installed = -1;
        }
        replica_ = false;
        owned_ = false;
#else
        replica_ = false;
        owned_ = false;
#endif
    }

    void seed_(uint32_t seed) {
#if MORVEX_CRAND_REPLICA
        replica_ = true;
        owned_ = true;
        if (seed == 0) seed = 1;
        // glibc fills the 31 state words from the seed, then discards 310
        // draws.  Written out as the sequence r[i] = r[i - 31] + r[i - 3]
        // (i >= 34, with r[31..33] = r[0..2]), the discards are one
        // straight-line pass: after them (310 = 10 * 31 draws) the positions
        // are back at 3 and 0, and state word j holds the last r[i] with
        // i = j (mod 31), i <= 343.
        constexpr int32_t kModulus = 2147483647;  // 2^31 - 1, glibc's seeding modulus
        uint32_t r[344];
        int32_t word = static_cast<int32_t>(seed);
        r[0] = static_cast<uint32_t>(word);
        for (size_t i = 1; i < kDeg; ++i) {
            // state[i] = 16807 * state[i - 1] % kModulus, as glibc computes it
            long hi = word / 127773;
            long lo = word % 127773;
            long w = 16807 * lo - 2836 * hi;
            word = static_cast<int32_t>(w);
            if (word < 0) word += kModulus;
            r[i] = static_cast<uint32_t>(word);
        }
        r[31] = r[0];
        r[32] = r[1];
        r[33] = r[2];
        for (size_t i = 34; i < 344; ++i) r[i] = r[i - 31] + r[i - 3];
        for (size_t j = 0; j < kDeg; ++j) s_[j] = static_cast<int32_t>(r[j < kSep ? 341 + j : 310 + j]);
        f_ = kSep;
        r_ = 0;
#else
        replica_ = false;
        owned_ = false;
        std::srand(seed);
#endif
    }

    // The positions are size_t, not int: a store into the int32_t state may
    // alias an int member, which would make the compiler reload them after
    // every draw.
    int32_t s_[kDeg] = {};
    size_t f_ = kSep;
    size_t r_ = 0;
    bool replica_ = false;
    bool owned_ = false;
};

}  // namespace mvx
