// The selection frame: what the selection operators (pickclone, pickbest,
// pickarena, pickpair and the six small schemes pickamber .. pickfern) share.
//
//   column(name, FitnV_N, Nsel)  FitnV_N, then Nsel, with the four shared
//                                messages; yields the working column: the
//                                caller's array itself (never copied, never
//                                written), or for an int FitnV_N a column of
//                                ones that holds no N values (`ones`).
//   require_rows(name, col)      the refusal of a column without rows, made by
//                                every random selector right after column().
//   fitness_order(col)           the rows from the fittest down (ties in row
//                                order, NaN last), as an int32 array.
//   float64_column(col)          the column as C-contiguous float64, converted
//                                only when it is not already.
//   small_scheme(...)            the whole body of the six small schemes.
//
// Help-text passages the selectors share are the MVX_SEL_DOC_* macros below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host/stop.hpp"
#include "host/version.hpp"
#include "selection/kernels/order.hpp"

// ------------------------------------------------------- help texts --

// clang-format off
// Syntax: NAME, A3 and A4 are string literals, e.g. ("pickarena", "Tour", "Parallel").
#define MVX_SEL_DOC_SYNTAX(NAME, A3, A4) \
    "语法:\n" \
    "    NewChrIx = " NAME "(FitnV_N, Nsel)\n" \
    "    NewChrIx = " NAME "(FitnV_N, Nsel, " A3 ")\n" \
    "    NewChrIx = " NAME "(FitnV_N, Nsel, " A3 ", " A4 ")\n"

// Inputs: FitnV_N and Nsel.
#define MVX_SEL_DOC_INPUTS \
    "输入参数:\n" \
    "    FitnV_N  : array | int - 种群个体的适应度列向量(Nind行1列的Numpy ndarray, 值越大越好);\n" \
    "               或者一个正整数Nind, 表示种群有Nind个个体, 此时适应度视为全为1的列向量。\n" \
    "    Nsel     : int - 要选择的个体数, 必须是不小于1的int, 可以大于父代个体数。\n"
#define MVX_SEL_DOC_PARAMS2 "    params2  : 无用参数, 只为使调用形式与其他选择算子保持一致, 缺省为None。\n"
#define MVX_SEL_DOC_PARAMS3 "    params3  : 无用参数, 只为使调用形式与其他选择算子保持一致, 缺省为None。\n"

// Outputs: TYPE is the element type of NewChrIx, e.g. "int32".
#define MVX_SEL_DOC_OUTPUT(TYPE) \
    "输出参数:\n" \
    "    NewChrIx : array - 被选中的个体在种群中的索引号组成的一维数组(" TYPE "), 长度为Nsel,\n" \
    "               可以有重复的索引号。\n"

// Usage notes of every selector.
#define MVX_SEL_DOC_NOTES \
    "\n" \
    "特别注意:\n" \
    "    被选中的个体为种群染色体矩阵中NewChrIx所指的行: NewChrom = Chrom[NewChrIx, :]。\n" \
    "    适应度FitnV可由ranking或scaling得到。本函数是低级选择函数, 一般由高级选择函数\n" \
    "    (如pickgroups)调用。\n"

// pickbest and pickclone: params2 and params3, TYPE the result's element type.
#define MVX_SEL_DOC_PLAIN_TAIL(TYPE) \
    MVX_SEL_DOC_INPUTS \
    MVX_SEL_DOC_PARAMS2 \
    MVX_SEL_DOC_PARAMS3 \
    "\n" \
    MVX_SEL_DOC_OUTPUT(TYPE) \
    MVX_SEL_DOC_NOTES \
    "\n" \
    MVX_DOC_VERSION

// The six small schemes: they need at least one individual.
#define MVX_SEL_DOC_SMALL_SYNTAX(NAME) MVX_SEL_DOC_SYNTAX(NAME, "params2", "params3")
#define MVX_SEL_DOC_SMALL_TAIL \
    MVX_SEL_DOC_INPUTS \
    "               FitnV_N为数组时至少要有1行。\n" \
    MVX_SEL_DOC_PARAMS2 \
    MVX_SEL_DOC_PARAMS3 \
    "\n" \
    MVX_SEL_DOC_OUTPUT("int32") \
    MVX_SEL_DOC_NOTES \
    "    每次调用从numpy的全局随机数生成器抽取一个种子(np.random.seed可使结果可复现),\n" \
    "    再用C库的随机数生成器抽取所需的随机数。\n" \
    "\n" \
    MVX_DOC_VERSION
// clang-format on

namespace mvx {
namespace sel {

// ------------------------------------------------------------ messages --

enum Msg { kNotPositive, kNotColumn, kNeither, kNsel, kEmpty, kBadWeights, kTooMany };

inline const char* sentence(Msg m) {
    switch (m) {
    case kNotPositive:
        return "When FitnV_N is not a Numpy ndarray, it must be an integer that bigger than 0. "
               "(当输入参数FitnV_N不为n行1列的Numpy ndarray类型矩阵时，它必须是一个正整数。)";
    case kNotColumn:
        return "FitnV_N must be a n*1 Numpy ndarray when it is not an integer. "
               "(当输入参数FitnV_N不为正整数时，它必须是n行1列的Numpy ndarray类型矩阵。)";
    case kNeither:
        return "FitnV_N must be a n*1 Numpy ndarray or an integer that bigger than 0. "
               "(输入参数FitnV_N必须是n行1列的Numpy ndarray类型矩阵或者是一个正整数。)";
    case kNsel:
        return "Nsel must be an integer and be or bigger than 1. (要选择的个体数Nsel必须是int类型而且要不小于1。)";
    case kEmpty: return "FitnV_N must hold at least one individual. (输入参数FitnV_N必须至少包含一个个体。)";
    case kBadWeights: return "FitnV must be finite and not negative. (适应度FitnV必须是非负的有限值。)";
    case kTooMany:
        return "FitnV_N must hold at most 2147483647 individuals. (输入参数FitnV_N最多包含2147483647个个体。)";
    }
    return "";
}

// "error in <name>: <sentence>"
[[noreturn]] void fail(const char* name, Msg m);

// --------------------------------------------------------------- frame --

struct Column {
    // The caller's array, read through a view of it with fields of the
    // call's own (own_view), whatever Python code sets on the caller's
    // object later; for an int FitnV_N a read-only float64 view of
    // N x 1 ones over a single element (stride 0), which the operators read
    // only where they have no path for `ones`.
    mvx::array FitnV;
    py::object given;   // the caller's FitnV_N, whose own methods run where they are asked
    Py_ssize_t N;       // its rows
    bool ones = false;  // FitnV_N an int: N equally fit individuals
};

// The validation of FitnV_N and then Nsel.  An int FitnV_N beyond 32 bits
// raises OverflowError where its column would be made: the column of ones
// holds at most 2^31 - 1 rows, like every count the kernels take.
Column column(const char* name, py::handle FitnV_N, py::handle Nsel);

// A call of the signature (FitnV_N, Nsel, params2=None, params3=None) bound
// and validated: its arguments and its column.
struct Call {
    std::vector<py::object> args;
    Column col;
};
Call call(const char* name, const py::args& args, const py::kwargs& kw);

void require_rows(const char* name, const Column& c);

// The rows of the column as the kernels' 32-bit int, read from its shape
// before anything is copied or converted: OverflowError (kTooMany) beyond.
int rows32(const char* name, const Column& c);

// Nsel's test made again in C on its own value (kNsel below 1): its value,
// saturated to long long.  nsel: then as the kernels' count of entries, a
// 32-bit int (OverflowError beyond).
long long nsel_value(const char* name, py::handle Nsel);
int nsel(const char* name, py::handle Nsel);

// ------------------------------------------------------------- columns --

// The rows of the column from the fittest down, ties in row order, NaN last;
// integer columns (unsigned ones too) by their values, in either byte order.
// A bool column raises numpy's TypeError for its negation; other element
// types (complex, float16, long double, objects) are ordered by numpy's
// stable argsort of the negated column.  A subclass is ordered as the plain
// ndarray of its buffer (its negation and argsort are not asked), and every
// position numpy's argsort gives is checked to be a row before it is used.
mvx::array_t<int32_t> fitness_order(const Column& c);

// The column as C-contiguous float64: made contiguous when it is not, then
// converted when its element type is not float64.
mvx::array_t<double> float64_column(const Column& c);

// ------------------------------------------------- the small schemes --

// What a small scheme's kernel reads, besides its result buffer.
struct Scheme {
    const char* name;
    enum Input { kNothing, kFitness, kWeights, kOrder } input;
    // A null F or order: equally fit rows (an int FitnV_N).
    void (*nothing)(int32_t* out, int Nind, int Nsel, int seed, const StopCheck& stop);
    void (*fitness)(const double* F, int32_t* out, int Nind, int Nsel, int seed,
                    const StopCheck& stop);  // kFitness, kWeights
    void (*order)(const int32_t* order, int32_t* out, int Nind, int Nsel, int seed, const StopCheck& stop);
};

// The body of pickamber .. pickfern: (FitnV_N, Nsel, params2, params3); the
// frame's validation; the refusal of an empty column; the scheme's input
// (float64 fitness, checked finite and not negative for kWeights, or the
// fitness order); the counts as 32-bit ints; the seed; the kernel.
py::object small_scheme(const Scheme& s, const py::args& args, const py::kwargs& kw);

}  // namespace sel
}  // namespace mvx

// The module of a small scheme: its Scheme (INPUT one of kNothing, kFitness,
// kWeights, kOrder, and the kernel _NAME in the matching slot), its function
// and its binding; kDoc is the module's help text.
#define MVX_SEL_SMALL_SCHEME_MODULE(NAME, INPUT, NOTHING, FITNESS, ORDER) \
    static const mvx::sel::Scheme kScheme{#NAME, mvx::sel::Scheme::INPUT, NOTHING, FITNESS, ORDER}; \
    static pybind11::object NAME(pybind11::args args, pybind11::kwargs kw) { \
        return mvx::sel::small_scheme(kScheme, args, kw); \
    } \
    MVX_MODULE(NAME, m) { \
        mvx::def(m, #NAME, &NAME, kDoc); \
    }
