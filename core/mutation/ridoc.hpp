// Help-text passages of the real-valued mutations (pertdiff, pertnormal,
// pertbreed, pertflat, pertpower): MVX_RI_DOC_INPUTS (Encoding, OldChrom,
// FieldDR), MVX_RI_DOC_FIXTYPE (the four rules) and MVX_RI_DOC_OUTPUT
// (NewChrom and its element type).
#pragma once

// clang-format off
#define MVX_RI_DOC_INPUTS                                                                     \
    "    Encoding - str, 染色体编码方式, 只能为'RI'(实整数值编码)。\n"                            \
    "    OldChrom - array, 种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因。\n"           \
    "    FieldDR  - array, 译码矩阵, 3行Lind列: 第1行为各变量的下界, 第2行为上界,\n"             \
    "               第3行为变量类型(0表示连续变量, 1表示离散变量)。\n"
#define MVX_RI_DOC_FIXTYPE                                                                    \
    "    FixType  - int, 边界修复方法, 缺省或为None时为1:\n"                                     \
    "               1: 截断修复, 超出边界的值取被越过的那个边界;\n"                             \
    "               2: 循环修复, 越过上界的部分从下界开始循环计入, 越过下界的部分从上界开始循环计入;\n" \
    "               3: 往复修复, 越过边界的部分按取值范围取余后从该边界反射回来;\n"             \
    "               4: 随机修复, 超出边界的值在边界内重新随机取值。\n"
#define MVX_RI_DOC_OUTPUT                                                                     \
    "输出参数:\n"                                                                             \
    "    NewChrom - array, 变异后的种群染色体矩阵。所有变量都是离散变量时为int32类型,\n"       \
    "               否则为float64类型。\n"
// clang-format on
