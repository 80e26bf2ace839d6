"""Benchmarks of morvex's operators against peer libraries (``python -m bench``)."""
