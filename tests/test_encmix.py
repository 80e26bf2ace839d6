"""encmix: real and integer values encoded into binary/Gray chromosomes."""
import math

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from morvex.core.decmix import decmix
from morvex.core.encmix import encmix
from models import with_shape

PAR_ERR = "error in encmix: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
ROWS_ERR = "error in encmix: FieldD must have 8 rows. (FieldD必须有8行。)"
DISAGREE_ERR = "error in encmix: FieldD and Phen disagree. (译码矩阵FieldD的列数必须等于种群表现型矩阵Phen的列数。)"
LEN31_ERR = "error in encmix: The elements of the first row of FieldD should not be bigger than 31. (FieldD的第一行的元素不能超过31。)"
NEG_ERR = "error in encmix: The elements of the first row of FieldD should not be smaller than 0. (FieldD的第一行的元素不能小于0。)"


def field(lens, lb, ub, codes=0, lbin=1, ubin=1, vt=0, scales=0):
    n = len(lens)
    rows = [lens, lb, ub, codes, scales, lbin, ubin, vt]
    return np.array([np.broadcast_to(np.asarray(r, dtype=float), (n,)) for r in rows])


# ------------------------------------------------------ reference model --

def ref_genes(code, n, gray):
    """Genes of `code`, most significant first, with C's truncating division."""
    genes, prev = [], 0
    for m in range(n):
        w = 2 ** (n - 1 - m)
        q = abs(code) // w * (1 if code >= 0 else -1)
        bit = abs(q) % 2 * (1 if q >= 0 else -1)
        genes.append(bit ^ prev if gray else bit)
        prev = bit
    return genes


def ref_encode(phen, fd):
    phen = np.asarray(phen, dtype=float)
    lens, codes, lbin, ubin, vt = (fd[r].astype(np.int32) for r in (0, 3, 5, 6, 7))
    out = []
    for x in phen:
        row = []
        for k in range(fd.shape[1]):
            n = int(lens[k])
            d = np.float64(x[k]) - np.float64(fd[1, k])
            rng = np.float64(abs(fd[2, k] - fd[1, k]))
            with np.errstate(all="ignore"):
                if vt[k] != 0:
                    v = d * np.float64(2 ** n - 1) / rng + 0.5
                else:
                    v = d * np.float64(2 ** n + 1 - int(lbin[k]) - int(ubin[k])) / rng - (1 if lbin[k] == 0 else 0)
            code = math.trunc(v) if math.isfinite(v) else -2**31
            if not -2**31 <= code < 2**31:
                code = -2**31
            row += ref_genes(code, n, codes[k] != 0)
        out.append(row)
    return np.array(out, dtype=np.int32).reshape(len(phen), int(lens.sum()))


def genes_of(code, n, gray=False):
    return ref_genes(code, n, gray)


# ------------------------------------------------------------- encoding --

@pytest.mark.parametrize("seed", range(40))
def test_matches_reference_including_out_of_range_values(seed):
    r = np.random.RandomState(seed)
    nvar = r.randint(1, 6)
    lens = r.randint(0, 32, nvar)
    lb = np.round(r.uniform(-100, 100, nvar), 2)
    ub = lb + np.round(r.uniform(0, 300, nvar), 2) * r.randint(0, 2, nvar)  # some zero ranges
    fd = field(lens, lb, ub, codes=r.randint(0, 2, nvar), lbin=r.randint(0, 2, nvar),
               ubin=r.randint(0, 2, nvar), vt=r.randint(0, 2, nvar))
    phen = r.uniform(-400, 700, (6, nvar))
    specials = np.array([np.nan, np.inf, -np.inf, 1e300, -1e300, 3e9, -3e9])
    phen[r.rand(6, nvar) < 0.2] = r.choice(specials)
    got = encmix(phen, fd)
    assert got.dtype == np.int32 and got.shape == (6, int(lens.sum()))
    np.testing.assert_array_equal(got, ref_encode(phen, fd))


def test_a_long_row_encodes_as_its_parts_do_as_rows():
    # one row of 120000 variables (1.58 million genes), encoded in pieces
    # between its variables: the genes of its 20000 parts encoded as rows
    r = np.random.RandomState(5)
    lens = [13, 31, 5, 20, 1, 9]
    fd = field(lens, [0, -50, 3, 0, 1, -9], [40, 50, 11, 99, 2, 9], codes=[0, 1, 1, 0, 1, 0], vt=[0, 1, 0, 1, 1, 0])
    parts = r.uniform(fd[1] - 5, fd[2] + 5, (20000, 6))
    got = encmix(parts.reshape(1, -1), np.tile(fd, 20000))
    np.testing.assert_array_equal(got, encmix(parts, fd).reshape(1, -1))


@pytest.mark.parametrize("x,binary,gray", [
    (2, [0, 1, 1], [0, 1, 0]),     # code trunc(2 x 7 / 5 + 0.5) = 3
    (5.3, [1, 1, 1], [1, 0, 0]),
    (6, [0, 0, 0], [0, 0, 0]),     # code 8: its lowest 3 bits
    (-1, [0, 0, 0], [0, 0, 0]),
    (-2, [0, -1, 0], [0, -1, -1]),  # code -2
])
def test_discrete_examples(x, binary, gray):
    assert encmix(np.array([[x]]), field([3], 0, 5, vt=1)).tolist() == [binary]
    assert encmix(np.array([[x]]), field([3], 0, 5, vt=1, codes=1)).tolist() == [gray]


@pytest.mark.parametrize("lbin,ubin,x,genes", [
    (1, 1, 0.5, [0, 1, 1]),
    (0, 1, 0.5, [0, 1, 1]),
    (0, 1, 0.1, [0, 0, 0]),
    (0, 1, 0.0, [0, 0, -1]),        # code -1 at an excluded lb
    (1, 0, 1.0, [0, 0, 0]),         # code 8 at an excluded ub
])
def test_continuous_examples(lbin, ubin, x, genes):
    assert encmix(np.array([[x]]), field([3], 0, 1, lbin=lbin, ubin=ubin)).tolist() == [genes]


def test_length_31_example():
    got = encmix(np.array([[0.5]]), field([31], 0, 1, lbin=0, ubin=1))
    assert got.tolist() == [[0] + [1] * 30]


@pytest.mark.parametrize("codes,gray", [(0.5, False), (0, False), (-1, True), (1, True)])
@pytest.mark.parametrize("vt,code", [(0.5, 2), (0, 2), (2, 3), (1, 3)])
def test_truncated_codes_and_var_types(codes, gray, vt, code):
    # 2.0 on 0 .. 5 with 3 genes: continuous trunc(2 x 7 / 5) = 2, discrete trunc(2 x 7 / 5 + 0.5) = 3
    got = encmix(np.array([[2.0]]), field([3], 0, 5, codes=codes, vt=vt))
    assert got.tolist() == [genes_of(code, 3, gray)]


@pytest.mark.parametrize("x", [0.0, 3.0, -7.0, 1e20, np.nan, np.inf])
def test_zero_range_gives_zero_genes(x):
    assert encmix(np.array([[x]]), field([4], 3, 3)).tolist() == [[0, 0, 0, 0]]


@pytest.mark.parametrize("x,genes", [
    (np.nan, [0] * 31), (np.inf, [0] * 31), (-np.inf, [0] * 31),
    (1.0, [0] * 31),                         # scaled 2^31: no int32, code -2^31
    (1.0 - 2.0**-32, [1] * 31),              # scaled 2^31 - 0.5: code 2^31 - 1
    (-1.0, [0] * 31),                        # scaled -2^31: code -2^31
    (-1.0 - 2.0**-31, [0] * 31),             # scaled -2^31 - 1: no int32
    (-0.5, [-1] + [0] * 30),                 # code -2^30: the negated bits of 2^30
])
def test_values_beyond_int32_written_explicitly(x, genes):
    # continuous 0 .. 1, 31 genes, ub excluded: div = 2^31, so scaled = x * 2^31
    assert encmix(np.array([[x]]), field([31], 0, 1, ubin=0)).tolist() == [genes]


def test_zero_length_variable_writes_no_genes():
    fd = field([2, 0, 3], [0, 0, 0], [3, 5, 7], vt=1)
    assert encmix(np.array([[2, 4, 6]]), fd).tolist() == [[1, 0, 1, 1, 0]]


def test_input_forms():
    fd = field([3, 4], [0, -5], [7, 10], vt=1, codes=[0, 1])
    phen = np.array([[1, 2], [7, -5], [3, 10]], dtype=np.int32)
    ref = encmix(phen.astype(float), fd)
    np.testing.assert_array_equal(encmix(phen, fd), ref)
    np.testing.assert_array_equal(encmix(np.asfortranarray(phen), np.asfortranarray(fd), True), ref)
    np.testing.assert_array_equal(encmix(Phen=phen, FieldD=fd, Parallel=None), ref)
    np.testing.assert_array_equal(encmix(phen, field([3, 4], [0, -5], [7, 10], vt=1, codes=[0, 1], scales=1)), ref)


def test_empty_shapes():
    got = encmix(np.zeros((0, 2)), field([3, 4], 0, 1))
    assert got.shape == (0, 7) and got.dtype == np.int32
    got = encmix(np.zeros((3, 0)), np.zeros((8, 0)))
    assert got.shape == (3, 0) and got.dtype == np.int32


def test_caller_arrays_untouched():
    fd = field([3, 4], [0, -5], [7, 10], vt=[1, 0], lbin=[1, 0])
    phen = np.array([[1.5, 2.25], [7, -5]])
    p0, f0 = phen.copy(), fd.copy()
    phen.flags.writeable = False
    fd.flags.writeable = False
    encmix(phen, fd)
    encmix(phen.astype(np.float32), fd)
    np.testing.assert_array_equal(phen, p0)
    np.testing.assert_array_equal(fd, f0)


# ------------------------------------------------------------ round trips --

@st.composite
def continuous_case(draw):
    n = draw(st.integers(1, 31))
    lb = draw(st.floats(-1e4, 1e4))
    rng = draw(st.floats(1e-3, 1e4))
    lbin, ubin, gray = draw(st.integers(0, 1)), draw(st.integers(0, 1)), draw(st.integers(0, 1))
    fd = field([n], lb, lb + rng, codes=gray, lbin=lbin, ubin=ubin)
    lo_hi = decmix(np.array([[0] * n, ([1] + [0] * (n - 1)) if gray else [1] * n]), fd).ravel()
    t = draw(st.floats(0, 1))
    x = lo_hi[0] + t * (lo_hi[1] - lo_hi[0])
    return fd, min(max(x, lo_hi[0]), lo_hi[1])


@settings(max_examples=300, deadline=None)
@given(continuous_case())
def test_round_trip_continuous(case):
    fd, x = case
    back = decmix(encmix(np.array([[x]]), fd), fd)[0, 0]
    rng = fd[2, 0] - fd[1, 0]
    step = rng / (2 ** int(fd[0, 0]) + 1 - fd[5, 0] - fd[6, 0])
    tol = 1e-9 * (abs(x) + rng)
    assert back <= x + tol          # the largest grid value not above x
    assert x - back < step + tol    # within one step of the coding resolution


@settings(max_examples=200, deadline=None)
@given(st.integers(0, 20), st.integers(-10**6, 10**6), st.integers(1, 10**5), st.integers(0, 1), st.data())
def test_round_trip_discrete(extra, lb, rng, gray, data):
    n = min(31, max(1, math.ceil(math.log2(rng + 1))) + extra % 3)
    fd = field([n], lb, lb + rng, codes=gray, vt=1, lbin=data.draw(st.integers(0, 1)))
    xs = data.draw(st.lists(st.integers(lb, lb + rng), min_size=1, max_size=5))
    back = decmix(encmix(np.array(xs, dtype=float)[:, None], fd), fd)
    assert back.dtype == np.int32
    assert back.ravel().tolist() == xs


@settings(max_examples=200, deadline=None)
@given(st.integers(1, 31), st.integers(0, 1), st.integers(0, 1), st.integers(0, 1), st.data())
def test_decoded_values_encode_to_their_code(n, lbin, ubin, gray, data):
    code = data.draw(st.integers(0, 2**n - 1))
    fd = field([n], -3.25, 17.5, codes=gray, lbin=lbin, ubin=ubin)
    genes = np.array([genes_of(code, n, bool(gray))])
    again = encmix(decmix(genes, fd), fd)[0].tolist()
    assert again in (genes[0].tolist(), genes_of(code - 1, n, bool(gray)))


@pytest.mark.parametrize("gray", [0, 1])
def test_round_trip_mixed_population(gray):
    r = np.random.RandomState(11)
    fd = field([10, 4, 16, 3], [-1, 2, 0, -4], [1, 12, 100, 3], codes=gray, vt=[0, 1, 0, 1],
               lbin=[0, 1, 1, 1], ubin=[1, 1, 0, 1], scales=[0, 0, 1, 0])
    phen = decmix(r.randint(0, 2, (50, 33)), fd)
    back = decmix(encmix(phen, fd), fd)
    np.testing.assert_array_equal(back[:, [1, 3]], phen[:, [1, 3]])
    steps = np.array([2 / 2**10, 100 / 2**16])
    assert np.all(back[:, [0, 2]] <= phen[:, [0, 2]])
    assert np.all(phen[:, [0, 2]] - back[:, [0, 2]] <= steps * (1 + 1e-9))


# ------------------------------------------------- messages and their order --

@pytest.mark.parametrize("par", [1, 0, np.bool_(False), "x"])
def test_parallel_checked_first(par):
    with pytest.raises(RuntimeError) as e:
        encmix(np.zeros((1, 3)), np.zeros((7, 1)), par)
    assert str(e.value) == PAR_ERR


@pytest.mark.parametrize("phen,fd,msg", [
    (np.zeros((2, 5)), np.zeros((7, 4)), ROWS_ERR),              # rows before the column count
    (np.zeros((2, 5)), np.zeros((9, 4)), ROWS_ERR),
    (np.zeros((2, 5)), field([3] * 4, 0, 1), DISAGREE_ERR),
    (np.zeros((2, 5)), field([32] * 4, 0, 1), DISAGREE_ERR),     # length judged only after Phen passed
    (np.zeros((2, 2)), field([5, 32], 0, 1), LEN31_ERR),
    (np.zeros((2, 2)), field([32, -1], 0, 1), LEN31_ERR),        # the limit before the sign
    (np.zeros((2, 2)), field([5, -1], 0, 1), NEG_ERR),
])
def test_check_order(phen, fd, msg):
    with pytest.raises(RuntimeError) as e:
        encmix(phen, fd)
    assert str(e.value) == msg


def test_truncated_lengths_pass():
    assert encmix(np.zeros((2, 2)), field([31.9, -0.5], 0, 1)).shape == (2, 31)


@pytest.mark.parametrize("phen,fd,msg", [
    (np.zeros(3), np.zeros((8, 1)), "need more than 1 value to unpack"),
    (np.zeros((1, 3, 1)), field([1] * 3, 0, 1), "too many values to unpack (expected 2)"),
    (np.zeros((1, 3)), np.zeros(8), "need more than 1 value to unpack"),
    (np.zeros((1, 3)), np.zeros((8, 3, 1)), "too many values to unpack (expected 2)"),
])
def test_not_two_dimensional(phen, fd, msg):
    with pytest.raises(ValueError) as e:
        encmix(phen, fd)
    assert str(e.value) == msg


def test_binding_and_help_text():
    with pytest.raises(TypeError) as e:
        encmix(np.zeros((1, 1)), FieldD=np.zeros((8, 1)), Phen=1)
    assert str(e.value) == "encmix() got multiple values for keyword argument 'Phen'"
    with pytest.raises(AttributeError):
        encmix([[1.0]], field([2], 0, 1))
    doc = encmix.__doc__.splitlines()
    assert doc[0] == ("encmix : function - 实整数值矩阵（包含实数和整数）到二进制/格雷编码矩阵的转换"
                      "(Real-integer numbers to binary strings)")
    assert doc[-1] == "Core version: 2.7"


@pytest.mark.parametrize("gray", [0, 1])
def test_round_trip_through_a_built_descriptor(gray):
    mkdesc = pytest.importorskip("morvex.core.mkdesc").mkdesc
    ranges = np.array([[-1.5, 0, -20, 0], [2.5, 9, 30, 1]])
    fd = mkdesc("BG", [0, 1, 1, 0], ranges, np.array([[0, 1, 0, 1], [1, 1, 1, 0]]), [3, 0, 0, 5], [gray] * 4)
    r = np.random.RandomState(4)
    phen = np.column_stack([r.uniform(-1.5, 2.5, 40), r.randint(0, 10, 40), r.randint(-19, 31, 40), r.uniform(0, 1, 40)])
    phen[0, 3] = 0.0  # the included lower bound itself
    back = decmix(encmix(phen, fd), fd)
    np.testing.assert_array_equal(back[:, 1:3], phen[:, 1:3])
    steps = (fd[2] - fd[1]) / (2 ** fd[0] + 1 - fd[5] - fd[6])
    cont = [0, 3]
    assert np.all(back[:, cont] <= phen[:, cont] + 1e-12)
    assert np.all(phen[:, cont] - back[:, cont] < steps[cont] * (1 + 1e-9))


@pytest.mark.parametrize("phen,fd,exc,msg", [
    # Phen's first extent is read with FieldD's shape, its second only after the row count
    (np.zeros(3), np.zeros((7, 3)), RuntimeError, ROWS_ERR),
    (np.zeros((1, 3, 1)), np.zeros((9, 3)), RuntimeError, ROWS_ERR),
    (np.float64(2.0), np.zeros((7, 3)), ValueError, "need more than 0 values to unpack"),
    (np.float64(2.0), np.zeros(7), ValueError, "need more than 0 values to unpack"),
])
def test_phen_extents_read_where_they_are_used(phen, fd, exc, msg):
    with pytest.raises(exc) as e:
        encmix(phen, fd)
    assert str(e.value) == msg


@pytest.mark.parametrize("which", ["phen", "field"])
def test_shape_attribute_that_does_not_describe_the_data(which):
    phen, fd = np.zeros((1, 2)), field([3, 3], 0, 1)
    if which == "phen":
        phen = with_shape([[0.5, 0.5]], (100000, 2))
    else:
        fd = with_shape(field([3], 0, 1).tolist(), (8, 2))
    with pytest.raises(ValueError, match="do not match their shape"):
        encmix(phen, fd)
