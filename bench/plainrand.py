"""Build one operator against the C library's own rand(), to time the replica's gain.

The kernels normally draw from an inlined replica of the C library generator;
compiled with MORVEX_CRAND_REPLICA=0 the same source calls srand()/rand()
directly (a locked call per draw).  Both variants give the same numbers.
"""
import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import sysconfig
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(name="mkcont", family="create", host=("host/host", "host/ndarray", "host/pycall")):
    """Compile core/<family>/<name>.cpp with plain rand() and load it; None when that fails.

    `host` names the shared host sources (core/<path>.cpp) the module calls,
    which the package build links from its static library.
    """
    try:
        import pybind11
    except ImportError:
        return None
    cxx = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
    if cxx is None:
        return None
    out = tempfile.mkdtemp(prefix="morvex-bench-")
    suffix = importlib.machinery.EXTENSION_SUFFIXES[0]
    target = os.path.join(out, name + suffix)
    cmd = [cxx, "-O2", "-std=c++17", "-shared", "-fPIC", "-fvisibility=hidden", "-ffp-contract=off",
           "-DMORVEX_CRAND_REPLICA=0", "-I", os.path.join(ROOT, "core"), "-I", pybind11.get_include(),
           "-I", sysconfig.get_paths()["include"], os.path.join(ROOT, "core", family, name + ".cpp"),
           *(os.path.join(ROOT, "core", path + ".cpp") for path in host), "-o", target]
    try:
        subprocess.run(cmd, check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"plain rand() build of {name} failed: {e}", file=sys.stderr)
        return None
    modspec = importlib.util.spec_from_file_location(name, target)
    mod = importlib.util.module_from_spec(modspec)
    modspec.loader.exec_module(mod)
    return getattr(mod, name)
