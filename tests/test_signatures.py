"""Signatures: what help() and inspect.signature show of every public function
is what its argument binding accepts, and __doc__ is the help text alone."""
import importlib
import inspect
import pkgutil
import pydoc
import types

import numpy as np
import pytest

import morvex.core
from models import libc

# Every public function of morvex.core with the parameters documented for it.
SIGNATURES = {
    "mkdesc.mkdesc": "(Encoding, varTypes, ranges, borders=None, precisions=None, codes=None, scales=None)",
    "mkbits.mkbits": "(Nind, Lind, params2=None)",
    "mkmixed.mkmixed": "(Nind, FieldDR, Parallel=False)",
    "mkwhole.mkwhole": "(Nind, FieldDR, Parallel=False)",
    "mkcont.mkcont": "(Nind, FieldDR, Parallel=False)",
    "mkperm.mkperm": "(Nind, FieldDR, Parallel=False)",
    "mkpop.mkpop": "(Encoding, Nind, Field, Parallel=False)",
    "decmix.decmix": "(Chrom, FieldD, Parallel=False)",
    "decfloat.decfloat": "(Chrom, FieldD, Parallel=False)",
    "decwhole.decwhole": "(Chrom, FieldD, Parallel=False)",
    "encmix.encmix": "(Phen, FieldD, Parallel=False)",
    "clampback.clampback": "(Encoding, OldChrom, FieldDR, FixType=1, Parallel=False)",
    "cxtwo.cxtwo": "(OldChrom, XOVR=0.7, Half_N=False, GeneID=None, Parallel=False)",
    "cxriffle.cxriffle": "(OldChrom, XOVR=0.7, Half_N=False, GeneID=None, Parallel=False)",
    "cxone.cxone": "(OldChrom, XOVR=0.7, Half_N=False, GeneID=None, Parallel=False)",
    "cxrun.cxrun": "(OldChrom, XOVR=0.7, Half_N=False, GeneID=None, Parallel=False)",
    "cxcoin.cxcoin": "(OldChrom, XOVR=0.7, Half_N=False, GeneID=None, Parallel=False)",
    "cxriffrun.cxriffrun": "(OldChrom, XOVR=0.7, Half_N=False, GeneID=None, Parallel=False)",
    "cxflat.cxflat": "(OldChrom, XOVR=0.5, Half_N=False, GeneID=None, Parallel=False)",
    "mixpick.mixpick": "(OldChrom, RecOpt=0.5, Half_N=False, GeneID=None, Parallel=False)",
    "mixray.mixray": "(OldChrom, RecOpt=0.7, Half_N=False, Alpha=None, Parallel=False)",
    "mixmid.mixmid": "(OldChrom, RecOpt=0.7, Half_N=False, Alpha=None, Parallel=False)",
    "mixgauss.mixgauss": "(OldChrom, XOVR=0.7, Half_N=False, A=1.4826, Parallel=None)",
    "mixsimbin.mixsimbin": "(OldChrom, XOVR=0.7, Half_N=False, n=20, Parallel=False)",
    "cxmatch.cxmatch": "(OldChrom, XOVR=0.7, Half_N=False, Method=1, Parallel=False)",
    "cxorder.cxorder": "(OldChrom, XOVR=0.7, Half_N=False, Parallel=False, params4=None)",
    "pertperm.pertperm": "(Encoding, OldChrom, FieldDR, Pm=None, MutN=1, Parallel=False, params6=None, params7=None)",
    "pertdiff.pertdiff": "(Encoding, OldChrom, FieldDR, XrList=None, F=0.5, FixType=1, Mask_N=None, Parallel=False)",
    "pertnormal.pertnormal": "(Encoding, OldChrom, FieldDR, Pm=None, Sigma3=False, Middle=False, FixType=1, "
                             "Parallel=False)",
    "pertbreed.pertbreed": "(Encoding, OldChrom, FieldDR, Pm=None, MutShrink=0.5, Gradient=20, FixType=1, "
                           "Parallel=False)",
    "pertflat.pertflat": "(Encoding, OldChrom, FieldDR, Pm=None, Alpha=False, Middle=False, FixType=1, Parallel=False)",
    "pertpower.pertpower": "(Encoding, OldChrom, FieldDR, Pm=None, DisI=20, FixType=1, Parallel=False, params7=None)",
    "pertshift.pertshift": "(Encoding, OldChrom, FieldDR, Pm=None, MoveLen=None, Pr=0, Parallel=False, params7=None)",
    "pertreverse.pertreverse": "(Encoding, OldChrom, FieldDR, Pm=None, InvertLen=None, Parallel=False, params6=None, "
                               "params7=None)",
    "pertexch.pertexch": "(Encoding, OldChrom, FieldDR, Pm=None, Parallel=False, params5=None, params6=None, "
                         "params7=None)",
    "pertbits.pertbits": "(Encoding, OldChrom, params2=None, Pm=None, Parallel=False, params5=None, params6=None, "
                         "params7=None)",
    "ranking.ranking": "(ObjV, CV=None, maxormins=None, RM=0, SP=2, Mask=None)",
    "scaling.scaling": "(ObjV, CV=None, maxormins=None, Smul=2.0)",
    "pickclone.pickclone": "(FitnV_N, Nsel, params2=None, params3=None)",
    "pickbest.pickbest": "(FitnV_N, Nsel, params2=None, params3=None)",
    "pickarena.pickarena": "(FitnV_N, Nsel, Tour=2, Parallel=False)",
    "pickpair.pickpair": "(FitnV_N, Nsel, params2=None, Parallel=False)",
    **{f"{s}.{s}": "(FitnV_N, Nsel, params2=None, params3=None)"
       for s in ("pickamber", "pickbirch", "pickcedar", "pickdune", "pickelm", "pickfern")},
    "pickgroups.pickgroups": "(SEL_F, FitnVs, NSel=None, MSel=None, Separate=True)",
    "migrate.migrate": "(PopSizes, MIGR=0.2, Structure=0, Select=0, Replacement=0, FitnVs=None, Separate=True)",
    "layertree.layertree": "(ObjV, needNum=None, needLevel=None, CV=None, maxormins=None)",
    "layerseq.layerseq": "(ObjV, needNum=None, needLevel=None, CV=None, maxormins=None)",
    "layerelim.layerelim": "(ObjV, needNum=None, needLevel=None, CV=None, maxormins=None)",
    "nichegap.nichegap": "(ObjV, levels, enhanceFlag=False, Parallel=False)",
    "mksimplex.mksimplex": "(Dim, NUM=None, Div=None)",
    "mksimplex.comb": "(n, m)",
    "mklattice.mklattice": "(Dim, NUM)",
    "pairmetric.pairmetric": "(A, B, metric='euclidean', Parallel=False)",
    "anchorniche.anchorniche": "(ObjV, levels, criLevel, needNum, refPoint, maxormins=None, Parallel=False)",
    "anchorniche.cos_simularity": "(A, B, Parallel)",
    "mkutopia.mkutopia": "(ObjV, CV=None, maxormins=None, old_idealPoint=None, reverse=False)",
    "weighmax.weighmax": "(ObjV, weights, idealPoint=None, CV=None, maxormins=None, Parallel=False)",
    "weighpen.weighpen": "(ObjV, weights, idealPoint=None, CV=None, maxormins=None, Theta=5, Parallel=False)",
    "weighauto.weighauto": "(ObjV, CV=None, maxormins=None)",
    "anchorguide.anchorguide": "(ObjV, refPoint, P_theta, CV=None, Gamma=None, maxormins=None, Parallel=False)",
    "anchorguide.cos_pairmetric": "(A, B, Parallel)",
    "anchorguide.cos_simularity_self_and_modify_the_eye_elements": "(A, Parallel)",
    "logchart.logchart": "(trace, labels, titles=None, save_path='', xlabels=None, ylabels=None, gridFlags=None)",
}

# The extra functions' help texts; every other public function's opens with
# "<name> : " and ends with the version line.
EXTRA_DOCS = {
    "anchorniche.cos_simularity": "cos_simularity: 计算两个矩阵各行向量之间的余弦相似度。",
    "anchorguide.cos_pairmetric": "cos_pairmetric: 计算余弦距离, 同时返回A的范数, 以免后续重复计算。",
    "anchorguide.cos_simularity_self_and_modify_the_eye_elements": None,
    "mksimplex.comb": None,
}


def public_functions():
    found = {}
    for info in pkgutil.iter_modules(morvex.core.__path__):
        if info.name.startswith("_"):
            continue
        mod = importlib.import_module("morvex.core." + info.name)
        for name, f in vars(mod).items():
            if not name.startswith("_") and isinstance(f, types.BuiltinFunctionType) and f.__module__ == mod.__name__:
                found[f"{info.name}.{name}"] = f
    return found


FUNCTIONS = public_functions()


def test_every_public_function_is_listed():
    assert sorted(FUNCTIONS) == sorted(SIGNATURES)


@pytest.mark.parametrize("key", sorted(SIGNATURES))
def test_signature_is_the_documented_one(key):
    f, name = FUNCTIONS[key], key.split(".")[1]
    sig = inspect.signature(f)
    assert str(sig) == SIGNATURES[key]
    assert f.__text_signature__ == SIGNATURES[key]
    assert {p.kind for p in sig.parameters.values()} == {inspect.Parameter.POSITIONAL_OR_KEYWORD}
    # help() may spread a long signature over several lines
    shown = "".join(pydoc.plain(pydoc.render_doc(f)).split())
    assert name + "".join(SIGNATURES[key].split()) in shown


def _error(f, *args, **kwargs):
    with pytest.raises(TypeError) as e:
        f(*args, **kwargs)
    return str(e.value)


def _takes(name, how, n, given):
    return f"{name}() takes {how} {n} positional argument{'' if n == 1 else 's'} ({given} given)"


@pytest.mark.parametrize("key", sorted(SIGNATURES))
def test_binding_accepts_what_the_signature_shows(key):
    # None for every argument: the binding checks no value, so each call ends
    # in the binding's own TypeError and runs nothing of the operator.
    f, name = FUNCTIONS[key], key.split(".")[1]
    params = list(inspect.signature(f).parameters.values())
    names = [p.name for p in params]
    n, nreq = len(params), sum(p.default is inspect.Parameter.empty for p in params)
    assert _error(f) == _takes(name, "exactly" if nreq == n else "at least", nreq, 0)
    assert _error(f, *[None] * (n + 1)) == _takes(name, "exactly" if nreq == n else "at most", n, n + 1)
    # k by position, the rest by keyword: the binding puts each name at its place
    for k in range(n + 1):
        assert (_error(f, *[None] * k, **dict.fromkeys(names[k:]), unknown=None)
                == f"{name}() got an unexpected keyword argument 'unknown'")
    for k in range(n):
        assert (_error(f, *[None] * n, **{names[k]: None})
                == f"{name}() got multiple values for keyword argument '{names[k]}'")


@pytest.mark.parametrize("key", sorted(SIGNATURES))
def test_doc_is_the_help_text_alone(key):
    f, name = FUNCTIONS[key], key.split(".")[1]
    if key in EXTRA_DOCS:
        assert f.__doc__ == EXTRA_DOCS[key]
    else:
        assert f.__doc__.startswith(name + " : ")
        assert f.__doc__.endswith("\nCore version: 2.7")


POP = np.array([[0.5, 1.5, 2.5, 3.5], [4.0, 5.0, 6.0, 7.0], [8.5, 9.5, 1.0, 2.0], [3.0, 4.5, 5.5, 6.5]])
FIELD_RI = np.array([[0.0, 0.0, 1.0, 2.0], [10.0, 10.0, 9.0, 8.0], [0.0, 1.0, 0.0, 1.0]])
OBJ_V = np.array([[1.0, 4.0], [2.0, 2.5], [3.5, 1.0], [0.5, 5.0]])
WEIGHTS = np.array([[0.2, 0.8], [0.5, 0.5], [0.9, 0.1], [1.0, 0.0]])


@pytest.mark.parametrize("key,args", [
    ("mixsimbin.mixsimbin", (POP,)),
    ("mixgauss.mixgauss", (POP,)),
    ("cxflat.cxflat", (POP,)),
    ("mixpick.mixpick", (POP,)),
    ("pertbreed.pertbreed", ("RI", POP, FIELD_RI)),
    ("pertpower.pertpower", ("RI", POP, FIELD_RI)),
    ("pickarena.pickarena", (OBJ_V[:, :1], 3)),
    ("scaling.scaling", (OBJ_V[:, :1],)),
    ("ranking.ranking", (OBJ_V[:, :1],)),
    ("weighpen.weighpen", (OBJ_V, WEIGHTS)),
    ("pairmetric.pairmetric", (OBJ_V, WEIGHTS)),
    ("migrate.migrate", ([5, 3, 4],)),
])
def test_shown_defaults_are_the_defaults(key, args):
    f = FUNCTIONS[key]
    defaults = {p.name: p.default for p in inspect.signature(f).parameters.values()
                if p.default is not inspect.Parameter.empty}
    results = []
    for kwargs in ({}, defaults):
        np.random.seed(5)
        libc.srand(9)
        results.append(f(*args, **kwargs))
    np.testing.assert_equal(results[1], results[0])


@pytest.mark.parametrize("key,args", [
    ("anchorniche.cos_simularity", (np.array([[3, 4]]), np.array([[1, 0], [0, 2], [-3, -4]]), False)),
    ("anchorguide.cos_pairmetric", (np.array([[3, 4], [1, 1]]), np.array([[1, 0], [0, 2]]), True)),
    ("anchorguide.cos_simularity_self_and_modify_the_eye_elements", (np.array([[1, 0], [1, 1], [0, 2]]), 0)),
])
def test_cosine_functions_take_keywords(key, args):
    f = FUNCTIONS[key]
    names = list(inspect.signature(f).parameters)
    want = f(*args)
    np.testing.assert_equal(f(**dict(zip(names, args))), want)
    np.testing.assert_equal(f(*args[:1], **dict(zip(names[1:], args[1:]))), want)
    assert _error(f, *args[:-1]) == _takes(key.split(".")[1], "exactly", len(args), len(args) - 1)
