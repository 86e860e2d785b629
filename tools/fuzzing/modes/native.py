"""The native loader against the Python pipeline: the same mutated input
must give both the same data (types, values, sharing) or the same error,
judged by the comparison the parity tests use."""

from tests.support.outcomes import outcome, outcome_problem

from ..host import Finding, yaml
from ..inputs import make_input

_fast = yaml._fast


def _load_all(data, loader, native):
    saved = _fast.enabled
    _fast.enabled = native
    try:
        return outcome(lambda: list(yaml.load_all(data, Loader=loader)))
    finally:
        _fast.enabled = saved


def mode_native_load(rng, ctx):
    data = make_input(rng, ctx.pool)
    loader = rng.choice((yaml.SafeLoader, yaml.BaseLoader, yaml.CSafeLoader, yaml.FullLoader))
    native = _load_all(data, loader, True)
    python = _load_all(data, loader, False)
    problem = outcome_problem(native, python)
    if problem is not None:
        raise Finding("native load with %s differs from the pipeline: %s" % (loader.__name__, problem))
