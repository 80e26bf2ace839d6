"""One list of modules: `MORVEX_MODULES` in CMakeLists.txt.  Every module
built there has its line in the README's module table, its row in the
robustness table `ROWS` and a case in `bench/cases.py`."""
import ast
import re
from pathlib import Path

from models import built_module_paths

ROOT = Path(__file__).resolve().parents[1]


def built_modules():
    """The public modules of MORVEX_MODULES, in its order."""
    return [name for _, name in built_module_paths()]


def readme_modules():
    text = (ROOT / "README.md").read_text(encoding="utf-8")
    section = text.split("\n## Modules\n", 1)[1].split("\n## ", 1)[0]
    return set(re.findall(r"^\| `(\w+)` \|", section, re.M))


def robustness_modules():
    """The names of the `Row(...)` entries of ROWS in tests/models.py."""
    tree = ast.parse((ROOT / "tests" / "models.py").read_text(encoding="utf-8"))
    rows = next(node.value for node in tree.body if isinstance(node, ast.Assign)
                and any(isinstance(t, ast.Name) and t.id == "ROWS" for t in node.targets))
    return {row.args[0].value for row in rows.elts if isinstance(row, ast.Call) and row.func.id == "Row"}


def bench_modules(monkeypatch):
    """The modules that bench/cases.py times: the first word of every case
    name whose morvex side is there (small size; the plain-rand() build of the
    replica case is skipped, it compiles)."""
    monkeypatch.syspath_prepend(str(ROOT))
    from bench import cases, plainrand

    monkeypatch.setattr(plainrand, "build", lambda *a, **k: None)
    return {case.name.split()[0] for case in cases.build("small") if case.morvex is not None}


def test_every_built_module_is_in_every_list(monkeypatch):
    built = built_modules()
    assert len(built) == len(set(built)) > 60
    places = {
        "the README module table": readme_modules(),
        "ROWS in tests/models.py": robustness_modules(),
        "bench/cases.py": bench_modules(monkeypatch),
    }
    missing = [f"{place} misses {', '.join(m for m in built if m not in names)}"
               for place, names in places.items() if not set(built) <= names]
    assert not missing, "; ".join(missing)
    for place in ("the README module table", "ROWS in tests/models.py"):
        unknown = places[place] - set(built)
        assert not unknown, f"{place} names modules that CMakeLists.txt does not build: {', '.join(sorted(unknown))}"
