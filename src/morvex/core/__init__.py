"""Compiled operator modules; import each one by name, e.g. ``morvex.core.cxtwo``."""
