// Draw without replacement from a pool of the values 0 .. N - 1.
//
// The pool table has one int32 slot per value.  A slot holding -1 stands for
// its own index, any other entry is the value the slot holds, so a pool is
// made ready by filling its table with 0xFF bytes instead of writing N
// indices.  The restNum values still in the pool occupy positions
// 0 .. restNum - 1; the entries beyond are stale.
//
// A draw is randomChoice followed by update_restNum:
//
//     int32_t v = randomChoice(pool, restNum, g);
//     restNum = update_restNum(pool, N * sizeof(int32_t), N, restNum);
//
// so that the values drawn since the pool was last filled are distinct, and
// a pool that runs dry is refilled with all N values.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/crand.hpp"

namespace mvx {

// The value at position k of the pool.
inline int32_t pool_value(const int32_t* pool, int32_t k) {
    const int32_t e = pool[static_cast<size_t>(k)];
    return e == -1 ? k : e;
}

// The pool move of one draw at position r (0 <= r < restNum): returns the
// value at position r, which then receives the value at position
// restNum - 1 (itself when r is the last position).
inline int32_t pool_take(int32_t* pool, int32_t restNum, int32_t r) {
    const int32_t v = pool_value(pool, r);
    pool[static_cast<size_t>(r)] = pool_value(pool, restNum - 1);
    return v;
}

// One draw among the restNum (>= 1) values of the pool: r = rand() mod
// restNum, the only draw, then the pool move at r.
inline int32_t randomChoice(int32_t* pool, int32_t restNum, CRand& g) {
    return pool_take(pool, restNum, g.below(restNum));
}

// The count after a draw from restNum values: restNum - 1, or, when that
// draw emptied the pool, N after filling the table's `bytes` bytes with 0xFF.
inline int32_t update_restNum(int32_t* pool, size_t bytes, int32_t N, int32_t restNum) {
    if (restNum != 1) return restNum - 1;
    std::memset(pool, 0xFF, bytes);
    return N;
}

}  // namespace mvx
