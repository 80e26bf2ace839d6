// The Python-facing parts of the gene-wise mutations of real-and-integer
// populations (pertnormal, pertbreed, pertflat, pertpower).
//
// The per-gene mutation probability `Pm` (pertbits reads it the same way):
// None is 1/Lind for every gene, a Python float or int in [0, 1] is every
// gene's, a 1-D array of Lind values in [0, 1] is one per gene; NaN passes
// every range test.
//
//   static const mvx::VecRule<double> kPm = MVX_PM_RULE("pertflat");
//   mvx::array_t<double> pm = mvx::per_gene(Pm, Lind, kPm);
//
// The rule's messages are the module's own, its name spliced into the texts;
// None with Lind 0 raises ZeroDivisionError "float division" (one_per_gene
// of host/vecarg.hpp).
//
// gene::call(OldChrom, FieldDR, shape, name): the steps between the checks
// and the kernel, in their order: the float64 population, the result
// allocated, the seed drawn, the private copies of FieldDR's rows; the
// Call hands the kernel its buffers and makes the result.
//
// gene::around_opening(args, texts, pm_rule): the first checks of pertflat and
// pertnormal, in their order, with the texts MVX_AROUND_TEXTS makes.
//
// Help-text passages: MVX_PM_DOC (Pm) and MVX_PARALLEL_ROWS_DOC (Parallel
// reseeding per row).
#pragma once

#include <vector>

#include "host/host.hpp"
#include "host/realpop.hpp"
#include "host/riargs.hpp"
#include "host/vecarg.hpp"
#include "mutation/kernels/fixvalue.hpp"

namespace mvx {
namespace gene {

struct Call {
    mvx::array_t<double> chrom;     // OldChrom as C-contiguous float64
    mvx::array_t<double> NewChrom;  // Nind x Lind, uninitialised
    int randDelta = 0;
    FieldCopy f;                   // lbs, ubs, varTypes

    const double* x() const { return chrom.data(); }
    double* out() { return data(NewChrom); }
    double* lbs() { return f.lbs.data(); }
    double* ubs() { return f.ubs.data(); }
    const int32_t* varTypes() const { return f.varTypes.data(); }
    // NewChrom under the result type rule.
    py::object result(const char* name) { return ri_result(std::move(NewChrom), f.varTypes, name); }
};

Call call(py::handle OldChrom, py::handle FieldDR, const PopShape& shape, const char* name);

// The first checks of the mutations that step around a centre (pertflat,
// pertnormal), in their order: Encoding "RI", Parallel, FixType, FieldDR a
// numpy array, the shape of OldChrom, the shape of FieldDR, Pm.  `a` holds
// the bound arguments (Encoding, OldChrom, FieldDR, Pm, the step's size,
// Middle, FixType, Parallel); the texts are the module's own.
struct AroundTexts {
    const char* encoding;
    const char* parallel;
    const char* fix_type;
    const char* field_type;  // FieldDR not a numpy array
    const char* field_rows;  // FieldDR without 3 rows
    const char* field_cols;  // FieldDR's columns other than Lind
};

struct AroundOpening {
    bool Parallel;
    int FixType;
    PopShape shape;
    mvx::array_t<double> pm;
};

AroundOpening around_opening(const std::vector<py::object>& a, const AroundTexts& t, const VecRule<double>& pm_rule);

}  // namespace gene
}  // namespace mvx

// clang-format off
// The texts of around_opening for the module `name`, whose FieldDR messages
// call the descriptor `field` (译码矩阵 or 区域描述器).
#define MVX_AROUND_TEXTS(name, field)                                                                              \
    mvx::gene::AroundTexts {                                                                                       \
        "error in " name ": Encoding must be RI. (染色体编码必须是实整数值编码。)",                                \
            "error in " name ": Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)", \
            "error in " name ": FixType must be an integer that is 1, 2, 3 or 4. (传入参数FixType必须是1,2,3或4。)",  \
            "error in " name ": FieldDR must be an array. (区域描述器FieldDR必须是Numpy ndarray类型矩阵。)",          \
            "error in " name ": FieldDR must be a matrix with 3 rows. (" field "FieldDR必须有3行。)",                 \
            "error in " name ": FieldDR and OldChrom disagree. (" field "FieldDR的列数必须等于旧种群的列数。)"         \
    }

#define MVX_PM_RULE(name)                                                                                         \
    mvx::VecRule<double> {                                                                                        \
        "error in " name ": Pm must be in [0, 1]. (变异概率Pm必须在[0, 1]之间。)",                              \
            "error in " name                                                                                      \
            ": Pm must be a vector if Pm is an Numpy ndarray. (当Pm是Numpy ndarray类型时，Pm必须是一个一维数组。)", \
            "error in " name                                                                                      \
            ": Pm must be a vector which length is equal the length of chromosome. "                              \
            "(当Pm是Numpy ndarray一维数组时，长度必须等于染色体长度。)",                                          \
            "error in " name ": Every element in Pm must be in [0, 1] if Pm is an array. (各变异概率Pm必须在[0, 1]之间。)", \
            "error in " name                                                                                      \
            ": The type of Pm must be int, float or Numpy ndarray. (变异概率Pm必须是float, int或者Numpy ndarray类型。)", \
            mvx::scalar_outside_unit, mvx::pert::_checkP, mvx::one_per_gene                                       \
    }

#define MVX_PM_DOC                                                                          \
    "    Pm       - 每个基因的变异概率, 缺省或为None时为1 / 染色体长度。可以是float或int\n"     \
    "               (所有基因共用), 也可以是长度等于染色体长度的一维array(每个基因一个概率),\n" \
    "               取值都必须在[0, 1]之间。\n"
#define MVX_PARALLEL_ROWS_DOC                                                                \
    "    Parallel - bool, 随机数方案, 缺省或为None时为False; 为True时每个个体的随机数只取决于\n" \
    "               随机种子和它的行号。\n"
// clang-format on
