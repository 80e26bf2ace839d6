// Uniform crossover kernels (cxflat).
//
// Pairwise mode: one draw per position (per gene group, at its first open
// position) decides for both children: on rate > u the pair swaps the gene
// (group), otherwise each child keeps its own parent's; the children are
// complementary.  The first-child kernels are mixpick's, which make the same
// draws, so Half_N True gives the first Nind/2 rows of Half_N False.
// Global mode: every gene (gene group) of a result row comes from source row
// rand() % Nind; the generator is seeded once under Parallel 0 (unlike
// mixpick's plain global kernels, which restart it at every row).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstdint>

#include "crossover/kernels/mixpick.hpp"

namespace mvx {

constexpr auto _cxflat_double = &mixpick::pair_kernel<mixpick::Kids::Complementary, double>;
constexpr auto _cxflat_half_double = _mixpick_half_double;
constexpr auto _cxflat_geneId_double = &mixpick::group_pair_kernel<mixpick::Kids::Complementary, double>;
constexpr auto _cxflat_geneId_half_double = _mixpick_geneId_half_double;
constexpr auto _cxflat_int = &mixpick::pair_kernel<mixpick::Kids::Complementary, int32_t>;
constexpr auto _cxflat_half_int = _mixpick_half_int;
constexpr auto _cxflat_geneId_int = &mixpick::group_pair_kernel<mixpick::Kids::Complementary, int32_t>;
constexpr auto _cxflat_geneId_half_int = _mixpick_geneId_half_int;
constexpr auto _cxflat_double_gb = &mixpick::row_kernel<false, double>;
constexpr auto _cxflat_geneId_double_gb = _mixpick_geneId_double_gb;
constexpr auto _cxflat_int_gb = &mixpick::row_kernel<false, int32_t>;
constexpr auto _cxflat_geneId_int_gb = _mixpick_geneId_int_gb;

}  // namespace mvx
