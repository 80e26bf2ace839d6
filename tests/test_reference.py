"""The English reference (docs/reference/) against the modules themselves.

Every public function of every module in the CMake list has a section
`### name` on its family's page whose signature line is exactly what
`inspect.signature` prints, and the index links to each module's section.
"""
import ast
import importlib
import inspect
import pathlib
import re

import pytest

from models import built_module_paths

ROOT = pathlib.Path(__file__).resolve().parent.parent
REFERENCE = ROOT / "docs" / "reference"
MODULES = built_module_paths()
FAMILIES = sorted({family for family, _ in MODULES})


def _public_functions(name):
    module = importlib.import_module("morvex.core." + name)
    return [(attr, obj) for attr, obj in sorted(vars(module).items())
            if not attr.startswith("_") and inspect.isroutine(obj)
            and getattr(obj, "__module__", None) == module.__name__]


FUNCTIONS = [(family, name, attr, obj) for family, name in MODULES for attr, obj in _public_functions(name)]


def _sections(family):
    """{heading: body} of the `### ` sections of a family's page."""
    text = (REFERENCE / (family + ".md")).read_text(encoding="utf-8")
    parts = re.split(r"^### +(\S+) *$", text, flags=re.M)
    sections = {}
    for heading, body in zip(parts[1::2], parts[2::2]):
        assert heading not in sections, f"{family}.md: two sections '{heading}'"
        sections[heading] = body
    return sections


def _signature_line(family, name):
    """The one line of the first ```python block of a function's section."""
    sections = _sections(family)
    assert name in sections, f"{family}.md has no section '### {name}'"
    block = re.search(r"^```python\n(.*?)^```$", sections[name], re.S | re.M)
    assert block, f"{family}.md: section '{name}' has no ```python block"
    lines = block.group(1).splitlines()
    assert len(lines) == 1, f"{family}.md: the signature block of '{name}' holds {len(lines)} lines"
    return lines[0]


def test_module_list_is_whole():
    assert FAMILIES == sorted(["create", "coding", "repair", "crossover", "mutation", "selection", "sorting",
                               "refpoints", "decomposition", "plot"])
    assert all((ROOT / "core" / family / (name + ".cpp")).is_file() for family, name in MODULES)
    # every module's own function counts among the public functions
    assert {(name, name) for _, name in MODULES} <= {(name, attr) for _, name, attr, _ in FUNCTIONS}


@pytest.mark.parametrize("family,name,attr,func", FUNCTIONS, ids=[f[2] for f in FUNCTIONS])
def test_signature_line_is_well_formed(family, name, attr, func):
    line = _signature_line(family, attr)
    tree = ast.parse(f"def {line}: pass")
    definition = tree.body[0]
    assert definition.name == attr
    assert not definition.args.vararg and not definition.args.kwarg


@pytest.mark.parametrize("family,name,attr,func", FUNCTIONS, ids=[f[2] for f in FUNCTIONS])
def test_signature_line_matches_the_function(family, name, attr, func):
    line = _signature_line(family, attr)
    try:
        signature = inspect.signature(func)
    except ValueError:
        pytest.skip(f"{attr} has no inspect.signature in this build")
    assert line == attr + str(signature)


@pytest.mark.parametrize("family", FAMILIES)
def test_every_section_is_a_public_function(family):
    documented = set(_sections(family))
    public = {attr for fam, _, attr, _ in FUNCTIONS if fam == family}
    assert documented == public


def test_index_links_every_module_to_its_section():
    index = (REFERENCE / "README.md").read_text(encoding="utf-8")
    links = re.findall(r"\]\((\w+)\.md#(\w+)\)", index)
    for family, name in MODULES:
        assert (family, name) in links, f"index has no link to {family}.md#{name}"
    for family, anchor in links:
        assert anchor in _sections(family), f"index links to a missing section {family}.md#{anchor}"


def test_readme_module_table_links_the_index():
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    table = readme[readme.index("## Modules"):]
    assert "(docs/reference/README.md)" in table.split("| module |")[0]
