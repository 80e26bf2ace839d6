"""decmix, decfloat, decwhole: binary/Gray chromosomes decoded by FieldD."""
import math

import numpy as np
import pytest

from morvex.core.decfloat import decfloat
from morvex.core.decmix import decmix
from morvex.core.decwhole import decwhole
from models import with_shape

DECODERS = {"decmix": decmix, "decfloat": decfloat, "decwhole": decwhole}


def msgs(name):
    return {
        "parallel": f"error in {name}: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
        "rows": f"error in {name}: FieldD must have 8 rows. (FieldD必须有8行。)",
        "sum": f"error in {name}: Data in FieldD must agree with chromosome length. (区域描述器的第一行的数之和必须等于染色体长度。)",
        "len31": f"error in {name}: The elements of the first row of FieldD should not be bigger than 31. (FieldD的第一行的元素不能超过31。)",
        "neg": f"error in {name}: The elements of the first row of FieldD should not be smaller than 0. (FieldD的第一行的元素不能小于0。)",
    }


WHOLE_RANGE_ERR = "error in decwhole: The decoded value is out of the range of int32. (解码得到的整数值超出了int32的取值范围。)"


def field(lens, lb, ub, codes=0, lbin=1, ubin=1, vt=0, scales=0):
    n = len(lens)
    rows = [lens, lb, ub, codes, scales, lbin, ubin, vt]
    return np.array([np.broadcast_to(np.asarray(r, dtype=float), (n,)) for r in rows])


# ------------------------------------------------------ reference model --

def ref_code(genes, gray):
    """The code the genes spell, in exact Python integers."""
    n, c, t = len(genes), 0, 0
    for m, g in enumerate(int(x) for x in genes):
        w = 2 ** (n - 1 - m)
        if gray:
            t += g
            c += w * (t % 2 if t >= 0 else -((-t) % 2))
        else:
            c += w * g
    return c


def ref_decode(chrom, fd, mode):
    chrom = np.asarray(chrom).astype(np.int32)
    lens, codes, lbin, ubin, vt = (fd[r].astype(np.int32) for r in (0, 3, 5, 6, 7))
    lb, ub = (fd[1], fd[2]) if mode != "decwhole" else (fd[1].astype(np.int32), fd[2].astype(np.int32))
    out = []
    for row in chrom:
        p, vals = 0, []
        for k in range(fd.shape[1]):
            n = int(lens[k])
            c = ref_code(row[p:p + n], codes[k] != 0)
            p += n
            full = 2 ** n - 1
            if mode == "decwhole":
                rng = abs(int(ub[k]) - int(lb[k]))
                if full == 0:
                    vals.append(int(lb[k]))
                    continue
                q = c * rng
                vals.append((abs(q) // full) * (1 if q >= 0 else -1) + int(lb[k]))
            elif mode == "decmix" and vt[k] != 0:
                rng = abs(float(ub[k]) - float(lb[k]))
                vals.append(float(lb[k]) if full == 0 else float(lb[k]) + math.trunc(float(c) * rng / float(full) + 0.5))
            else:
                rng = abs(float(ub[k]) - float(lb[k]))
                div = 2 ** n + 1 - int(lbin[k]) - int(ubin[k])
                excl = 1 if lbin[k] == 0 else 0
                vals.append(float(lb[k]) if div == 0 else float(lb[k]) + float(c + excl) * rng / float(div))
        out.append(vals)
    return out


def random_case(seed, genes=(0, 1)):
    r = np.random.RandomState(seed)
    nvar = r.randint(1, 7)
    lens = r.randint(1, 32, nvar)
    lb = np.round(r.uniform(-1000, 1000, nvar), 3)
    ub = lb + np.round(r.uniform(0, 5000, nvar), 3)
    fd = field(lens, lb, ub, codes=r.randint(0, 2, nvar), lbin=r.randint(0, 2, nvar),
               ubin=r.randint(0, 2, nvar), vt=r.randint(0, 2, nvar))
    chrom = r.randint(genes[0], genes[1] + 1, (r.randint(1, 9), int(lens.sum())))
    return chrom, fd


# ------------------------------------------------------------- decoding --

@pytest.mark.parametrize("seed", range(40))
@pytest.mark.parametrize("name", ["decmix", "decfloat"])
def test_real_decoders_match_reference(name, seed):
    chrom, fd = random_case(seed)
    got = DECODERS[name](chrom, fd)
    want = ref_decode(chrom, fd, name)
    if name == "decmix" and np.all(fd[7] != 0):
        assert got.dtype == np.int32
        want = np.array(want).astype(np.int32)
    else:
        assert got.dtype == np.float64
    np.testing.assert_array_equal(got, np.array(want))


@pytest.mark.parametrize("seed", range(40))
def test_decwhole_matches_reference(seed):
    chrom, fd = random_case(seed)
    fd[0] = np.minimum(fd[0], 12)  # keep the int32 results in range
    fd[1] = np.floor(fd[1])
    fd[2] = fd[1] + np.arange(fd.shape[1]) * 3 + 1
    chrom = np.random.RandomState(seed).randint(0, 2, (4, int(fd[0].sum())))
    got = decwhole(chrom, fd)
    assert got.dtype == np.int32
    np.testing.assert_array_equal(got, np.array(ref_decode(chrom, fd, "decwhole")))


@pytest.mark.parametrize("seed", range(10))
@pytest.mark.parametrize("name", ["decmix", "decfloat", "decwhole"])
def test_gene_values_other_than_bits_decode_by_the_formula(name, seed):
    chrom, fd = random_case(seed, genes=(-3, 3))
    if name == "decwhole":
        fd[1], fd[2] = np.trunc(fd[1]) % 100, np.trunc(fd[1]) % 100 + 50
    got = DECODERS[name](chrom, fd)
    want = np.array(ref_decode(chrom, fd, name))
    if got.dtype == np.int32:
        want = want.astype(np.int32)
    np.testing.assert_array_equal(got, want)


@pytest.mark.parametrize("name", DECODERS)
def test_rows_of_bits_and_rows_with_other_genes_side_by_side(name):
    # rows holding only 0 and 1 next to rows with one other gene value, placed
    # early, in the middle and in the last genes of a row
    r = np.random.RandomState(9)
    lens = np.array([13, 31, 5, 20, 1, 9])
    fd = field(lens, [0, -50, 3, 0, 1, -9], [40, 50, 11, 99, 2, 9], codes=[0, 1, 1, 0, 1, 0])
    lind = int(lens.sum())
    chrom = r.randint(0, 2, (12, lind))
    for i, (pos, val) in enumerate([(0, 2), (15, -1), (40, 3), (lind - 1, -2), (lind - 3, 7)]):
        chrom[2 * i + 1, pos] = val
    got = DECODERS[name](chrom, fd)
    np.testing.assert_array_equal(got, np.array(ref_decode(chrom, fd, name)).astype(got.dtype))


@pytest.mark.parametrize("name", DECODERS)
def test_a_long_row_decodes_as_its_parts_do_as_rows(name):
    # one row of 1.58 million genes, decoded in pieces between its variables,
    # each piece packed from its first gene, or read gene by gene where one
    # is neither 0 nor 1 (here in the first and the last parts only, so that
    # the pieces between are packed): the values of its 20000 parts decoded
    # as rows of their own
    r = np.random.RandomState(4)
    lens = np.array([13, 31, 5, 20, 1, 9])
    fd = field(lens, [0, -50, 3, 0, 1, -9], [40, 50, 11, 99, 2, 9], codes=[0, 1, 1, 0, 1, 0], vt=[0, 1, 0, 1, 1, 0])
    parts = r.randint(0, 2, (20000, int(lens.sum())))
    parts[r.randint(-50, 50, 100), r.randint(0, int(lens.sum()), 100)] = 2
    got = DECODERS[name](parts.reshape(1, -1), np.tile(fd, 20000))
    np.testing.assert_array_equal(got, DECODERS[name](parts, fd).reshape(1, -1))


def test_decwhole_value_outside_int32_early_in_a_long_row_raises():
    # the first of 400000 variables overflows; the pieces after it decode fine
    fd = np.tile(field([1], [0], [1]), 400000)
    fd[1, 0], fd[2, 0] = 2147483647, 2147483646
    with pytest.raises(RuntimeError) as e:
        decwhole(np.ones((1, 400000), np.int32), fd)
    assert str(e.value) == WHOLE_RANGE_ERR


@pytest.mark.parametrize("name", DECODERS)
def test_int64_genes_count_as_their_int32_conversion(name):
    # read in place: each gene is its lowest 32 bits, as numpy's astype gives
    r = np.random.RandomState(6)
    fd = field([20, 31, 12], [0, -3, 1], [9, 3, 2], codes=[1, 0, 1])
    bits = r.randint(0, 2, (8, 63))
    chrom = bits + (r.randint(-2, 3, bits.shape).astype(np.int64) << 32)
    chrom[3, 5], chrom[5, 40] = 2 + (1 << 32), -1 + (5 << 32)
    conv = chrom.astype(np.int32)
    assert conv[3, 5] == 2 and conv[5, 40] == -1 and np.array_equal(np.delete(conv, [3, 5], 0), np.delete(bits, [3, 5], 0))
    got = DECODERS[name](chrom, fd)
    np.testing.assert_array_equal(got, np.array(ref_decode(conv, fd, name)).astype(got.dtype))
    np.testing.assert_array_equal(got, DECODERS[name](conv, fd))


def test_binary_and_gray_codes():
    chrom = np.array([[1, 1, 0]])
    # code 6 in binary, 4 in Gray (bits 1, 0, 0); decwhole with range = full shows the code itself
    for codes, code in [(0, 6), (0.5, 6), (1, 4), (2, 4), (-1, 4)]:
        assert decwhole(chrom, field([3], 0, 7, codes=codes))[0, 0] == code


def test_discrete_variable_rounds_in_decmix_and_truncates_in_decwhole():
    chrom = np.array([[int(b) for b in format(c, "03b")] for c in range(8)])
    fd = field([3], 0, 5, vt=1)
    got = decmix(chrom, fd)
    assert got.dtype == np.int32
    assert got.ravel().tolist() == [0, 1, 1, 2, 3, 4, 4, 5]
    assert decwhole(chrom, fd).ravel().tolist() == [0, 0, 1, 2, 2, 3, 4, 5]


@pytest.mark.parametrize("lbin,ubin,lo,hi", [
    (1, 1, 0.0, 5.0), (0, 1, 0.625, 5.0), (1, 0, 0.0, 4.375), (0, 0, 5 / 9, 40 / 9),
])
@pytest.mark.parametrize("vt", [0, 0.5])
def test_continuous_grid_by_bound_flags(lbin, ubin, lo, hi, vt):
    chrom = np.array([[0, 0, 0], [1, 1, 1]])
    fd = field([3], 0, 5, lbin=lbin, ubin=ubin, vt=vt)
    np.testing.assert_array_equal(decmix(chrom, fd).ravel(), [lo, hi])
    fd[7] = 1  # decfloat ignores varTypes
    np.testing.assert_array_equal(decfloat(chrom, fd).ravel(), [lo, hi])


@pytest.mark.parametrize("vt,dtype", [([1, 1], np.int32), ([-1, 1.7], np.int32), ([0.5, 1], np.float64), ([0, 1], np.float64)])
def test_decmix_result_type_rule(vt, dtype):
    chrom = np.array([[1, 0, 1, 1, 0, 1]])
    got = decmix(chrom, field([3, 3], [0, 10], [5, 17], vt=vt))
    assert got.dtype == dtype
    if dtype == np.float64 and vt[1] == 1:
        assert got[0, 1] == 15.0  # discrete column: whole offset from lb


def test_upper_bound_below_lower_counts_up_from_lb():
    chrom = np.array([[0, 0, 0], [1, 1, 1]])
    np.testing.assert_array_equal(decfloat(chrom, field([3], 5, 0)).ravel(), [5.0, 10.0])


def test_decwhole_truncates_bounds_first():
    chrom = np.array([[0, 0, 0], [1, 1, 1]])
    assert decwhole(chrom, field([3], -2.5, 4.7)).ravel().tolist() == [-2, 4]


def test_length_31_and_truncated_lengths():
    fd = field([31], 1.5, 3.5, lbin=0, ubin=1)
    assert decfloat(np.ones((1, 31), dtype=int), fd)[0, 0] == 3.5
    fd = field([7.9, 3.2], [0, 0], [127, 7], vt=1)
    chrom = np.array([[1, 0, 0, 0, 0, 0, 1, 1, 1, 0]])
    assert decwhole(chrom, fd).tolist() == [[65, 6]]


@pytest.mark.parametrize("name,dtype", [("decmix", np.int32), ("decfloat", np.float64), ("decwhole", np.int32)])
def test_empty_shapes(name, dtype):
    f = DECODERS[name]
    got = f(np.zeros((3, 0), dtype=int), np.zeros((8, 0)))
    assert got.shape == (3, 0) and got.dtype == dtype
    got = f(np.zeros((0, 4), dtype=int), field([4], 0, 1))
    assert got.shape == (0, 1)


@pytest.mark.parametrize("name", DECODERS)
def test_parallel_and_conversions_change_nothing(name):
    f = DECODERS[name]
    chrom, fd = random_case(3)
    fd[1], fd[2] = np.trunc(fd[1]) % 100, np.trunc(fd[1]) % 100 + 50
    ref = f(chrom.astype(np.int32), fd)
    np.testing.assert_array_equal(f(chrom, fd, True), ref)
    np.testing.assert_array_equal(f(chrom, fd, None), ref)
    np.testing.assert_array_equal(f(Chrom=np.asfortranarray(chrom), FieldD=np.asfortranarray(fd), Parallel=False), ref)
    np.testing.assert_array_equal(f(chrom.astype(bool), fd), f(chrom.astype(bool).astype(np.int32), fd))


@pytest.mark.filterwarnings("ignore::PendingDeprecationWarning")  # numpy.matrix
@pytest.mark.parametrize("form", [
    lambda F: F.astype(np.float32), lambda F: F.astype(np.int64), lambda F: F.astype(">f8"),
    lambda F: np.asmatrix(F), lambda F: np.repeat(F, 2, axis=1)[:, ::2],
])
@pytest.mark.parametrize("name", DECODERS)
def test_descriptor_forms_read_alike(name, form):
    fd = field([3, 5, 2], [0, -8, 1], [7, 24, 4], codes=[0, 1, 1], lbin=[1, 0, 1], ubin=[0, 1, 1], vt=[1, 0, 1])
    chrom = np.random.RandomState(4).randint(0, 2, (6, 10))
    np.testing.assert_array_equal(DECODERS[name](chrom, form(fd)), DECODERS[name](chrom, fd))


@pytest.mark.parametrize("name", DECODERS)
def test_rows_numpy_cannot_cast_exactly_follow_numpy(name):
    # codes NaN and 3e9: numpy's cast (and warning) gives nonzero entries, so Gray
    chrom = np.array([[1, 1, 0, 1, 1, 0]])
    fd = field([3, 3], 0, 7, codes=[np.nan, 3e9])
    with np.errstate(invalid="ignore"):
        assert np.all(fd[3].astype(np.int32) != 0)
    with pytest.warns(RuntimeWarning):
        got = DECODERS[name](chrom, fd)
    assert got.tolist() == [[4, 4]]


@pytest.mark.parametrize("name", DECODERS)
def test_caller_arrays_untouched(name):
    chrom, fd = random_case(5)
    chrom = chrom.astype(np.int32)
    c0, f0 = chrom.copy(), fd.copy()
    chrom.flags.writeable = False
    fd.flags.writeable = False
    DECODERS[name](chrom, fd)
    DECODERS[name](chrom.astype(np.int64), fd[:, ::1])
    np.testing.assert_array_equal(chrom, c0)
    np.testing.assert_array_equal(fd, f0)


# ----------------------------------------------------- faults mended here --

@pytest.mark.parametrize("vt", [0, 1])
@pytest.mark.parametrize("name", DECODERS)
def test_zero_length_variable_decodes_to_lb(name, vt):
    # the middle variable occupies no genes; its divisor (full, or div with
    # both bounds included) is 0
    fd = field([2, 0, 2], [0, 7, 0], [3, 9, 3], vt=vt)
    got = DECODERS[name](np.array([[1, 1, 1, 0]]), fd)
    assert got.tolist() == [[3, 7, 2]]


def test_zero_length_variable_with_a_nonzero_divisor_follows_the_formula():
    # lb excluded: div = 1, exclLb = 1, so the value is lb + range
    fd = field([0], 7, 9, lbin=0)
    assert decmix(np.zeros((2, 0), dtype=int), fd).tolist() == [[9.0], [9.0]]


@pytest.mark.parametrize("name", DECODERS)
def test_negative_length_is_rejected_after_the_31_check(name):
    m = msgs(name)
    chrom = np.zeros((2, 4), dtype=int)
    with pytest.raises(RuntimeError) as e:
        DECODERS[name](chrom, field([5, -1], 0, 1))
    assert str(e.value) == m["neg"]
    with pytest.raises(RuntimeError) as e:
        DECODERS[name](np.zeros((2, 31), dtype=int), field([32, -1], 0, 1))
    assert str(e.value) == m["len31"]
    # -0.5 truncates to 0 and passes
    assert DECODERS[name](chrom, field([4, -0.5], 0, 1)).shape == (2, 2)


def test_decwhole_products_beyond_32_bits():
    # 65535 x 100000 overflows 32 bits but the value fits
    fd = field([16, 16], [0, -50000], [100000, 50000])
    chrom = np.array([[1] * 16 + [0] + [1] * 15, [0] * 15 + [1] + [1] + [0] * 15])
    want = [[100000, -50000 + (32767 * 100000) // 65535], [100000 // 65535, -50000 + (32768 * 100000) // 65535]]
    assert decwhole(chrom, fd).tolist() == want
    # full int32 range
    fd = field([31], -2147483648, 2147483647)
    assert decwhole(np.ones((1, 31), dtype=int), fd).tolist() == [[2147483647]]


@pytest.mark.parametrize("seed", range(6))
def test_decwhole_quotients_near_and_beyond_2_to_53(seed):
    # products C x range on both sides of 2^53, with binary and Gray codes
    r = np.random.RandomState(seed)
    lens = np.array([21, 22, 23, 31, 16])
    lb = np.array([-2**31, -2**31 + 7, -12345, -2**31, 3])
    ub = np.array([2**31 - 1, 2**31 - 5, 2**31 - 99, 2**31 - 1, 2**31 - 1])
    fd = field(lens, lb, ub, codes=r.randint(0, 2, 5))
    chrom = r.randint(0, 2, (64, int(lens.sum())))
    chrom[0] = 1
    got = decwhole(chrom, fd)
    np.testing.assert_array_equal(got, np.array(ref_decode(chrom, fd, "decwhole")))


@pytest.mark.parametrize("chrom,lb,ub", [
    ([[2]], 0, 2147483647),                              # 2 x (2^31 - 1) + 0
    ([[1]], 2147483000, 2147483647 + 0.0),               # within range: checked below
    ([[-2]], 0, 2147483647),                             # negative side
    ([[2147483647] * 31], -2147483648, 2147483647),      # product beyond 64 bits
    ([[-2147483648] * 31], -2147483648, 2147483647),
])
def test_decwhole_value_outside_int32_raises(chrom, lb, ub):
    chrom = np.array(chrom)
    fd = field([chrom.shape[1]], lb, ub)
    want = ref_decode(chrom, fd, "decwhole")[0][0]
    if -2**31 <= want < 2**31:
        assert decwhole(chrom, fd)[0, 0] == want
    else:
        with pytest.raises(RuntimeError) as e:
            decwhole(chrom, fd)
        assert str(e.value) == WHOLE_RANGE_ERR


def test_decmix_code_accumulates_beyond_32_bits():
    # genes 2^30, 2^30 with weights 2, 1 spell 3 x 2^30 > 2^31 - 1
    chrom = np.array([[2**30, 2**30, 2**30, 2**30]])
    got = decmix(chrom, field([2, 2], 0, 3, vt=[0, 1]))
    assert got.tolist() == [[3 * 2**30, 3 * 2**30]]


# ------------------------------------------------- messages and their order --

@pytest.mark.parametrize("name", DECODERS)
@pytest.mark.parametrize("par", [1, 0, np.bool_(True), "True"])
def test_parallel_checked_first(name, par):
    with pytest.raises(RuntimeError) as e:
        DECODERS[name](np.zeros((1, 3)), np.zeros((7, 1)), par)
    assert str(e.value) == msgs(name)["parallel"]


@pytest.mark.parametrize("name", DECODERS)
@pytest.mark.parametrize("chrom,fd,key", [
    (np.zeros((2, 5)), np.zeros((7, 2)), "rows"),           # row count before the sum
    (np.zeros((2, 5)), np.full((9, 2), 40.0), "rows"),
    (np.zeros((2, 5)), field([2, 2], 0, 1), "sum"),
    (np.zeros((2, 64)), field([32, 32], 0, 1), "len31"),     # sum passes, then the limit
    (np.zeros((2, 10)), field([7.9, 3.2], 0, 1), None),      # truncated: 7 + 3 = 10
    (np.zeros((2, 11)), field([7.9, 3.2], 0, 1), "sum"),
    (np.zeros((2, 3)), field([5, -2], 0, 1), "neg"),
])
def test_check_order(name, chrom, fd, key):
    if key is None:
        assert DECODERS[name](chrom, fd).shape == (2, 2)
        return
    with pytest.raises(RuntimeError) as e:
        DECODERS[name](chrom, fd)
    assert str(e.value) == msgs(name)[key]


@pytest.mark.parametrize("name", DECODERS)
@pytest.mark.parametrize("chrom,fd,msg", [
    (np.zeros(3), np.zeros((7, 1)), "need more than 1 value to unpack"),
    (np.zeros((1, 3, 1)), np.zeros((7, 1)), "too many values to unpack (expected 2)"),
    (np.zeros((1, 3)), np.zeros(8), "need more than 1 value to unpack"),
    (np.zeros((1, 3)), np.zeros((8, 1, 1)), "too many values to unpack (expected 2)"),
    (np.zeros((1, 3)), np.float64(3.0), "need more than 0 values to unpack"),
])
def test_not_two_dimensional(name, chrom, fd, msg):
    with pytest.raises(ValueError) as e:
        DECODERS[name](chrom, fd)
    assert str(e.value) == msg


@pytest.mark.parametrize("name", DECODERS)
def test_binding_and_missing_shape(name):
    f = DECODERS[name]
    with pytest.raises(TypeError) as e:
        f(np.zeros((1, 1)))
    assert str(e.value) == f"{name}() takes at least 2 positional arguments (1 given)"
    with pytest.raises(TypeError) as e:
        f(np.zeros((1, 1)), np.zeros((8, 1)), False, 1)
    assert str(e.value) == f"{name}() takes at most 3 positional arguments (4 given)"
    with pytest.raises(AttributeError):
        f([[0, 1]], field([2], 0, 1))


@pytest.mark.parametrize("name,title", [
    ("decmix", "decmix : function - 二进制/格雷编码的矩阵到实整数值矩阵（包含实数和整数）的转换(Binary strings to reals & integers)"),
    ("decfloat", "decfloat : function - 二进制/格雷编码矩阵到实数值矩阵的转换(Binary strings to reals)"),
    ("decwhole", "decwhole : function - 二进制/格雷编码矩阵到整数值矩阵的转换(Binary strings to integers)"),
])
def test_help_text(name, title):
    doc = DECODERS[name].__doc__
    assert doc.splitlines()[0] == title
    assert doc.rstrip().splitlines()[-1] == "Core version: 2.7"


def test_descriptor_with_a_variable_of_neither_type():
    mkdesc = pytest.importorskip("morvex.core.mkdesc").mkdesc
    fd = mkdesc("BG", [0, 2, 1], np.array([[0, 3, -2], [1, 9, 5]]), None, [3, 3, 3])
    assert fd[0].tolist() == [10, 0, 3]
    chrom = np.random.RandomState(2).randint(0, 2, (6, 13))
    for f in (decmix, decfloat, decwhole):
        got = f(chrom, fd)
        np.testing.assert_array_equal(got, np.array(ref_decode(chrom, fd, f.__name__)).astype(got.dtype))
        assert np.all(got[:, 1] == 3)


def test_discrete_offset_of_zero_adds_a_positive_zero():
    # genes 0, -1 spell -1: the offset -1 x 3 / 3 + 0.5 truncates to the whole
    # number 0, so lb -0.0 comes back as 0.0 in the float64 result
    got = decmix(np.array([[0, -1, 0, 0]]), field([2, 2], [-0.0, 0], [3, 1], vt=[1, 0]))
    assert got.dtype == np.float64 and got[0, 0] == 0 and not np.signbit(got[0, 0])


@pytest.mark.parametrize("name", DECODERS)
@pytest.mark.parametrize("which", ["list", "subclass", "field"])
def test_shape_attribute_that_does_not_describe_the_data(name, which):
    # refused before any buffer is read past its end
    fd = field([10], 0, 1)
    chrom = np.zeros((1, 10), dtype=np.int32)
    if which == "list":
        chrom, fd = with_shape([[0, 1]], (100000, 2)), field([2], 0, 1)
    elif which == "subclass":
        chrom = with_shape(chrom, (100000, 10))
    else:
        fd = with_shape(fd.tolist(), (8, 50000))
    with pytest.raises(ValueError, match="do not match their shape"):
        DECODERS[name](chrom, fd)
