import numpy as np
import pytest

from morvex.core.mkbits import mkbits

NIND_ERR = "error in mkbits: Nind must be a int number > 0. (种群个体数Nind必须是大于0的int类型数。)"
LIND_ERR = "error in mkbits: Lind must be a int number > 0. (染色体长度Lind必须是大于0的int类型数。)"


def test_values_shape_and_type():
    c = mkbits(3, 4)
    assert c.shape == (3, 4) and c.dtype == np.dtype(int)
    assert set(np.unique(c)) <= {0, 1}
    assert mkbits(True, 2).shape == (1, 2)


def test_matches_numpy_draw_whatever_params2():
    outs = []
    for p in (None, True, "x"):
        np.random.seed(7)
        outs.append(mkbits(5, 6, p))
    np.random.seed(7)
    ref = np.random.randint(2, size=(5, 6))
    for o in outs:
        np.testing.assert_array_equal(o, ref)


@pytest.mark.parametrize("nind,lind,msg", [
    (0, 3, NIND_ERR), (2.0, 3, NIND_ERR), (np.int64(2), 3, NIND_ERR), (None, 3, NIND_ERR),
    (0, 0, NIND_ERR), (2, 0, LIND_ERR), (2, -1, LIND_ERR), (2, "3", LIND_ERR),
])
def test_errors_leave_numpy_untouched(nind, lind, msg):
    np.random.seed(3)
    with pytest.raises(RuntimeError) as e:
        mkbits(nind, lind)
    assert str(e.value) == msg
    after = np.random.randint(1000)
    np.random.seed(3)
    assert np.random.randint(1000) == after


def test_help_text():
    doc = mkbits.__doc__
    assert doc.splitlines()[0] == "mkbits : function - (Create Binary Points)创建一个二进制种群染色体矩阵"
    assert doc.rstrip().endswith("Core version: 2.7")
