"""Test session setup shared by every test module."""
import matplotlib

# Charts are drawn headless: no window opens and `show` returns at once.
matplotlib.use("Agg")
