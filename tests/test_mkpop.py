"""mkpop: the creation dispatcher over mkbits, mkmixed and mkperm."""
import textwrap

import numpy as np
import pytest

import morvex.core.mkpop as mkpop_module
from models import run_python
from morvex.core.mkbits import mkbits
from morvex.core.mkmixed import mkmixed
from morvex.core.mkperm import mkperm
from morvex.core.mkpop import mkpop

PARALLEL_ERR = "error in mkpop: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
NIND_ERR = "error in mkpop: Nind must be an integer > 0. (种群规模Nind必须为一个大于0的整数。)"
ENC_ERR = "error in mkpop: Encoding must be BG,RIorP. (种群染色体编码方式必须为BG,RI或P。)"
MKBITS_LIND_ERR = "error in mkbits: Lind must be a int number > 0. (染色体长度Lind必须是大于0的int类型数。)"

FIELD_D = np.array([[3, 4]] + [[0, 1]] * 7, dtype=float)
FIELD_RI = np.array([[0, -2.5, 3], [1, 2.5, 9], [1, 0, 1]])
FIELD_P = np.array([[1.0] * 4, [9.0] * 4, [1.0] * 4])


def same_state(call_a, call_b, seed=31):
    np.random.seed(seed)
    a = call_a()
    np.random.seed(seed)
    b = call_b()
    return a, b


@pytest.mark.parametrize("parallel", [False, True, None])
def test_bg_is_mkbits_with_summed_lens(parallel):
    a, b = same_state(lambda: mkpop("BG", 5, FIELD_D, parallel), lambda: mkbits(5, 7))
    assert a.shape == (5, 7) and a.dtype == b.dtype
    np.testing.assert_array_equal(a, b)
    fractional = FIELD_D.copy()
    fractional[0] = [3.8, 3.8]
    assert mkpop("BG", 2, fractional).shape == (2, 7)


@pytest.mark.parametrize("encoding,field,creator", [("RI", FIELD_RI, mkmixed), ("P", FIELD_P, mkperm)])
@pytest.mark.parametrize("parallel", [False, True])
def test_ri_and_p_are_their_creators(encoding, field, creator, parallel):
    a, b = same_state(lambda: mkpop(encoding, 6, field, parallel), lambda: creator(6, field, parallel))
    assert a.dtype == b.dtype
    np.testing.assert_array_equal(a, b)
    a, b = same_state(lambda: mkpop(encoding, 6, field, None), lambda: creator(6, field, False))
    np.testing.assert_array_equal(a, b)


@pytest.mark.parametrize("args,exc,text", [
    (("BG", 0, FIELD_D, 1), RuntimeError, PARALLEL_ERR),
    (("XX", 3, FIELD_D, np.bool_(True)), RuntimeError, PARALLEL_ERR),
    (("XX", 0, FIELD_D), RuntimeError, NIND_ERR),
    (("RI", np.int64(3), FIELD_RI), RuntimeError, NIND_ERR),
    (("P", 3.0, FIELD_P), RuntimeError, NIND_ERR),
    (("BG", False, FIELD_D), RuntimeError, NIND_ERR),
    (("bg", 3, FIELD_D), RuntimeError, ENC_ERR),
    ((b"BG", 3, FIELD_D), RuntimeError, ENC_ERR),
    ((None, 3, FIELD_D), RuntimeError, ENC_ERR),
    # errors of the called function pass through with its own name
    (("BG", 3, np.zeros((8, 2))), RuntimeError, MKBITS_LIND_ERR),
    (("RI", 3, np.zeros((4, 2))), RuntimeError,
     "error in mkmixed: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须是3行的Numpy ndarray类型矩阵。)"),
    (("P", 3, np.array([[0, 1.0], [5, 5], [1, 1]])), RuntimeError,
     "error in mkperm: Invalid syntax of FieldDR. (FieldDR的格式错误。)"),
    (("BG", 3, np.full((8, 2), np.nan)), ValueError, None),
    (("BG", 3, np.full((8, 2), np.inf)), OverflowError, None),
    (("BG", 3, np.zeros(8)), IndexError, None),
])
def test_errors_in_order_draw_nothing(args, exc, text):
    np.random.seed(12)
    with pytest.raises(exc) as e:
        mkpop(*args)
    if text is not None:
        assert str(e.value) == text
    after = np.random.randint(1000)
    np.random.seed(12)
    assert np.random.randint(1000) == after


def test_creators_bound_at_import_and_looked_up_at_call(monkeypatch):
    assert mkpop_module.mkbits is mkbits
    assert mkpop_module.mkmixed is mkmixed
    assert mkpop_module.mkperm is mkperm
    seen = []
    for name in ("mkbits", "mkmixed", "mkperm"):
        monkeypatch.setattr(mkpop_module, name, lambda *a, _n=name, **k: seen.append((_n, a, k)) or _n)
    assert mkpop("BG", True, FIELD_D) == "mkbits"
    assert mkpop("RI", 2, FIELD_RI, None) == "mkmixed"
    assert mkpop(Field=FIELD_P, Nind=4, Encoding="P", Parallel=True) == "mkperm"
    assert seen[0][0] == "mkbits" and seen[0][1][0] is True and seen[0][1][2] is False
    assert type(seen[0][1][1]) is int and seen[0][1][1] == 7
    assert seen[1] == ("mkmixed", (2, FIELD_RI, False), {})
    assert seen[2] == ("mkperm", (4, FIELD_P, True), {})


def test_import_fails_without_a_creator():
    code = textwrap.dedent("""
        import sys

        class Block:
            def find_spec(self, name, path=None, target=None):
                if name == "morvex.core.mkperm":
                    raise ImportError("blocked")

        sys.meta_path.insert(0, Block())
        try:
            import morvex.core.mkpop
        except ImportError as e:
            print(type(e).__name__, type(e.__cause__).__name__, e.__cause__)
        print("mkpop" in sys.modules.get("morvex.core", object()).__dict__)
    """)
    out = run_python("-c", code)
    assert out.returncode == 0, out.stderr
    # the binding's ImportError carries the one raised by the sibling's import
    assert out.stdout.split("\n")[:2] == ["ImportError ImportError blocked", "False"]


def test_binding_and_help():
    with pytest.raises(TypeError, match=r"^mkpop\(\) takes at least 3 positional arguments \(1 given\)$"):
        mkpop("BG")
    with pytest.raises(TypeError, match=r"^mkpop\(\) takes at most 4 positional arguments \(5 given\)$"):
        mkpop("BG", 1, FIELD_D, False, None)
    lines = mkpop.__doc__.splitlines()
    assert lines[0] == "mkpop : function - (Create Population's Chromosomes)创建一个种群染色体矩阵（高级函数）"
    assert lines[-1] == "Core version: 2.7"
