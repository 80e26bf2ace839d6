"""Test session setup shared by every test module."""
import matplotlib

# Charts are drawn headless: no window opens and `show` returns at once.
matplotlib.use("Agg")

# Property tests must not depend on the machine's speed: a loaded two-core CI
# runner is far slower than a workstation, so no per-example deadline and no
# too-slow health check.
from hypothesis import HealthCheck, settings  # noqa: E402

settings.register_profile("morvex", deadline=None, suppress_health_check=[HealthCheck.too_slow])
settings.load_profile("morvex")
