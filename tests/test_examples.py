"""The whole-loop examples run to the end and reach a sound result."""
import re
from pathlib import Path

import pytest

from models import run_python

EXAMPLES = Path(__file__).resolve().parents[1] / "examples"


def run_example(name):
    r = run_python(str(EXAMPLES / name))
    assert r.returncode == 0, r.stderr[-2000:]
    return r.stdout


def number(text, label):
    """The first number after `label` in the example's output."""
    m = re.search(re.escape(label) + r"\s*([-+0-9.eE]+)", text)
    assert m, f"{label!r} missing from the output:\n{text}"
    return float(m.group(1))


def test_first_population():
    out = run_example("first_population.py")
    assert "real-and-integer population:" in out and "decoded:" in out


def test_ga_improves_on_rastrigin():
    out = run_example("ga_rastrigin.py")
    first = number(out, "best objective, first generation:")
    last = number(out, "best objective, last generation:")
    assert 0 <= last < 1e-3 < first  # the global minimum is 0


def test_nsga2_front_lies_on_zdt1():
    out = run_example("nsga2_zdt1.py")
    assert 50 <= number(out, "front size:") <= 100
    assert number(out, "largest distance to the true front:") < 0.05
    ends = re.search(r"f1 from ([0-9.]+) to ([0-9.]+)", out)
    assert ends and float(ends.group(1)) < 0.01 and float(ends.group(2)) > 0.99, out
    assert 0.86 < number(out, "hypervolume (reference point 1.1, 1.1):") <= 1.21 - 1 / 3


def test_nsga3_covers_dtlz2():
    out = run_example("nsga3_dtlz2.py")
    assert number(out, "population:") == 92
    assert number(out, "IGD to the true front:") < 0.01
    assert number(out, "(1 on the true front):") >= 1.0 - 1e-9


@pytest.mark.parametrize("name", ["ga_rastrigin.py", "nsga2_zdt1.py", "nsga3_dtlz2.py"])
def test_same_seed_same_output(name):
    assert run_example(name) == run_example(name)
