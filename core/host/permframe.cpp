// Out-of-line bodies of host/permframe.hpp.
#include "host/permframe.hpp"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host/stop.hpp"

namespace mvx {
namespace permhost {

std::string message(const char* name, const char* text) { return std::string("error in ") + name + ": " + text; }

static const char* const kChromosomeError = "Chromosome error. (染色体不满足排列编码规则。)";

// The layout the kernels index in place: C order, aligned.
constexpr int kRowsLayout = nd::c_contiguous | nd::aligned;

// Whether c is an ndarray the kernels can index in place: native int32, in that layout.
static bool indexable(py::handle c) {
    if (!mvx::is_ndarray(c)) return false;
    const mvx::array a = as_array(c, "an ndarray");
    return has_dtype<int32_t>(a) && (a.flags() & kRowsLayout) == kRowsLayout;
}

mvx::array_t<int32_t> int32_rows(const char* name, const py::object& converted, int Nind, int Lind) {
    py::object c = converted;
    if (!indexable(c)) c = mvx::array_t<int32_t, kRowsLayout | mvx::array::forcecast>(converted);
    const mvx::array a = as_array(c, "numpy's int32 conversion");
    if (a.ndim() != 2 || a.shape(0) != Nind || a.shape(1) != Lind)
        raise(PyExc_ValueError, message(name, "OldChrom must be a 2-D Numpy ndarray.").c_str());
    return py::reinterpret_borrow<mvx::array_t<int32_t>>(c);
}

// f(T()) for the element type T of `a` among those whose values are read in
// C here; false when it is none of them.
template <typename T, typename... Rest, typename F>
static bool with_type_of(const mvx::array& a, F&& f) {
    if (has_dtype<T>(a)) {
        f(T());
        return true;
    }
    if constexpr (sizeof...(Rest) != 0) return with_type_of<Rest...>(a, f);
    return false;
}
template <typename F>
static bool with_read_type(const mvx::array& a, F&& f) {
    return with_type_of<int32_t, int64_t, double, float, bool, int8_t, int16_t, uint8_t, uint16_t, uint32_t, uint64_t>(
        a, f);
}

mvx::array_t<int32_t> as_int32(const char* name, py::object chrom, int Nind, int Lind, const Extremes& extremes,
                               Made* made) {
    // the exact extremes' own view: what they were read from, whatever Python
    // code set on the caller's array during their polls
    const bool same = extremes.exact() && extremes.of(chrom);
    const mvx::array a = as_array(same ? py::handle(extremes.read()) : py::handle(chrom), "OldChrom");
    if (made != nullptr) *made = Made::shared;
    if (same && !readable_in_place(a) && !has_dtype<int32_t>(a)) {
        if (made != nullptr) *made = Made::here;
        auto out = empty<int32_t>(Nind, Lind);
        int32_t* to = data(out);
        with_read_type(a, [&](auto t) {
            perm::to_int32<decltype(t)>(static_cast<const char*>(a.data()), static_cast<size_t>(Nind),
                                        static_cast<size_t>(Lind), a.strides(0), a.strides(1), to, interpreter_stop());
        });
        return out;
    }
    py::object c = c_array(chrom);
    const mvx::array v = as_array(c, "numpy.ascontiguousarray's result");
    if (!has_dtype<int32_t>(v)) c = converted<int32_t>(chrom, v);
    mvx::array_t<int32_t> rows = int32_rows(name, c, Nind, Lind);
    c = py::object();
    if (made != nullptr && held_alone(rows)) *made = Made::alone;
    return rows;
}

mvx::array_t<int32_t> checked_copy(const char* name, const mvx::array_t<int32_t>& rows, int Nind, int Lind, int Lb,
                                   int Ub, bool parallel) {
    auto copy = empty<int32_t>(Nind, Lind);
    const int32_t* from = rows.data();
    int32_t* to = data(copy);
    // a value copied
    polled_blocks(static_cast<size_t>(Nind) * static_cast<size_t>(Lind), 1, interpreter_stop(),
                  [from, to](Block b) { std::memcpy(to + b.lo, from + b.lo, (b.hi - b.lo) * sizeof(int32_t)); });
    check(name, copy, Nind, Lind, Lb, Ub, parallel);
    return copy;
}

void check(const char* name, const mvx::array_t<int32_t>& chrom, int Nind, int Lind, int Lb, int Ub, bool parallel) {
    const size_t n = static_cast<size_t>(Nind) * static_cast<size_t>(Lind);
    const StopCheck stop = interpreter_stop();
    if (!perm::values_within(chrom.data(), n, Lb, Ub, stop) ||
        !_check_permutation(chrom.data(), Nind, Lind, Lb, Ub, parallel, stop))
        fail(message(name, kChromosomeError).c_str());
}

// The extremes of a in one polled pass, as scalars of a's type.
template <typename T>
static void extremes_of(const mvx::array& a, py::object& lo, py::object& hi) {
    const perm::Extremes<T> e = perm::extremes<T>(static_cast<const char*>(a.data()), static_cast<size_t>(a.shape(0)),
                                                  static_cast<size_t>(a.shape(1)), a.strides(0), a.strides(1),
                                                  interpreter_stop());
    auto scalar = [&a](T v) {
        py::object number;
        if constexpr (std::is_same_v<T, bool>) number = py::bool_(v);
        else if constexpr (std::is_floating_point_v<T>) number = py::float_(static_cast<double>(v));
        else if constexpr (std::is_signed_v<T>) number = owned(PyLong_FromLongLong(static_cast<long long>(v)));
        else number = owned(PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(v)));
        return mvx::call(a.dtype().attr("type"), number);
    };
    lo = scalar(e.lo);
    hi = scalar(e.hi);
}

Extremes::Extremes(const py::object& chrom) : given_(chrom), chrom_(plain_view(chrom)) {
    if (!is_plain_ndarray(chrom_)) return;
    const mvx::array a = as_array(chrom_, "OldChrom");
    if (a.ndim() != 2 || a.size() == 0) return;  // numpy's own error for no values
    exact_ = with_read_type(a, [&](auto t) { extremes_of<decltype(t)>(a, min_, max_); });
}

py::object Extremes::min() const { return min_ ? min_ : mvx::call(numpy().attr("min"), chrom_); }
py::object Extremes::max() const { return max_ ? max_ : mvx::call(numpy().attr("max"), chrom_); }
bool Extremes::of(py::handle chrom) const { return chrom.ptr() == given_.ptr(); }

Population population(const char* name, const py::object& OldChrom, bool parallel) {
    const auto [Nind, Lind] = pop_shape(OldChrom);
    const mvx::array view = population_argument(OldChrom, PopShape{Nind, Lind}, name);
    // as 32-bit ints (NaN: ValueError, infinities and values beyond int32: OverflowError)
    const Extremes extremes(OldChrom);
    const int Lb = to_c_int(exact_int(extremes.min()));
    const int Ub = to_c_int(exact_int(extremes.max()));
    Made made = Made::shared;
    mvx::array_t<int32_t> chrom = as_int32(name, view, Nind, Lind, extremes, &made);
    // Rows Python code could reach are copied first and checked in the copy:
    // the check reads a row twice, a poll apart, and the kernel reads them
    // across its polls.
    const bool shared = made == Made::shared;
    if (!shared) check(name, chrom, Nind, Lind, Lb, Ub, parallel);
    mvx::array_t<int32_t> rows = shared ? checked_copy(name, chrom, Nind, Lind, Lb, Ub, parallel) : chrom;
    py::object converted = chrom;
    if (shared && is_ndarray(OldChrom.ptr())) {
        const mvx::array given = py::reinterpret_borrow<mvx::array>(OldChrom);
        if (given.data() == chrom.data() && readable_in_place(given) && has_dtype<int32_t>(given)) converted = OldChrom;
    }
    return Population{std::move(chrom), std::move(rows), Nind, Lind, Lb, Ub, std::move(converted)};
}

bool too_small(const Population& pop, const cx::Pairing& p) {
    return pop.Nind < 2 || (pop.Lind < 2 && !p.global && !p.first_only);
}

mvx::array_t<int32_t> result(const Population& pop, const cx::Pairing& p) {
    return empty<int32_t>(cx::clamp_rows(p, pop.Nind), pop.Lind);
}

}  // namespace permhost
}  // namespace mvx
