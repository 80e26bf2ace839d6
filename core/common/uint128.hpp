// The compiler's 128-bit unsigned integer (GCC, Clang), named once: a
// language extension, which __extension__ lets -Wpedantic pass.
//
// Plain C++, no Python.
#pragma once

namespace mvx {

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 uint128;
#endif

}  // namespace mvx
