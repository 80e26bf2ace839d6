"""morvex: compiled operators for evolutionary algorithms.

The operators live in ``morvex.core``, one extension module each, imported by
name: ``from morvex.core.mkbits import mkbits``.
"""

__version__ = "0.1.0"
