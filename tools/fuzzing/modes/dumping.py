"""The native dump against the Python pipeline: random plain data (shared
and recursive objects, keys that do not sort, subclasses and objects the
native path must leave alone, odd options and streams) dumped both ways
through a stock dumper must give the same text or the same error; and a
declined document leaves its stream untouched."""

import collections
import datetime
import io
import math
import random

import yaml._fast as fast
import yaml._speedups as speedups

from ..host import Finding, Injected, yaml

STOCK = ((yaml.SafeDumper, "safe"), (yaml.CSafeDumper, "safe"), (yaml.Dumper, "full"),
         (yaml.CDumper, "full"), (yaml.BaseDumper, "base"), (yaml.CBaseDumper, "base"))

TEXTS = ["", " ", "yes", "No", "~", "null", "1", "-1", "0o17", "0x_", "._", "1e3", "1.0e+3", "<<", "=",
         "2001-01-01", "2001-1-1 1:02:03", "a: b", "- x", "#", "'", '"', "|", "a\nb", "\t", "\0",
         "\x85", "\u2028", "é", "日本", "\U0001F600", "a" * 90, "x y " * 30, "\ud800"]


class IntSub(int):
    pass


class StrSub(str):
    pass


class Zone(datetime.tzinfo):
    def utcoffset(self, dt):
        return datetime.timedelta(hours=2)

    def dst(self, dt):
        return None


def leaf(rng, odd):
    choices = [
        lambda: None, lambda: rng.random() < 0.5, lambda: rng.randint(-1000, 1000),
        lambda: rng.choice([2 ** 63, -2 ** 64, 10 ** 30]),
        lambda: rng.choice([0.0, -0.0, 1e16, 1e-7, 1.5e300, 5e-324, math.inf, -math.inf, math.nan, 0.1]),
        lambda: rng.uniform(-1e9, 1e9),
        lambda: rng.choice(TEXTS[:-1]),
        lambda: "".join(chr(rng.choice([rng.randint(32, 126), rng.randint(0xA0, 0x2FFF),
                                        rng.randint(0x10000, 0x10FFFF)]))
                        for _ in range(rng.randint(0, 6))),
        lambda: bytes(rng.randrange(256) for _ in range(rng.randint(0, 70))),
        lambda: datetime.date(rng.randint(1, 9999), rng.randint(1, 12), rng.randint(1, 28)),
        lambda: datetime.datetime(rng.randint(1, 9999), rng.randint(1, 12), rng.randint(1, 28),
                                  rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59),
                                  rng.choice([0, rng.randint(0, 999999)]),
                                  tzinfo=rng.choice([None, datetime.timezone.utc, datetime.timezone(
                                      datetime.timedelta(minutes=rng.randint(-1380, 1380)))])),
        lambda: (),
    ]
    if odd:
        choices += [
            lambda: IntSub(3), lambda: StrSub("s"), lambda: "\ud800", lambda: 10 ** 5000,
            lambda: complex(1, 2), lambda: frozenset([1]), lambda: object(),
            lambda: collections.OrderedDict(a=1),
            lambda: datetime.datetime(2001, 1, 1, tzinfo=datetime.timezone(datetime.timedelta(seconds=7))),
            lambda: datetime.datetime(2001, 1, 1, tzinfo=Zone()),
        ]
    return rng.choice(choices)()


def build(rng, odd, base=False, depth=0, pool=None):
    """Nested data; `pool` holds objects spliced in more than once. `base`:
    mostly what the base dumpers write (str, list, tuple, dict)."""
    pool = [] if pool is None else pool
    if pool and rng.random() < 0.15:
        return rng.choice(pool)
    if depth > 4 or rng.random() < 0.35:
        if base and rng.random() < 0.95:
            return rng.choice(TEXTS[:-1])
        return leaf(rng, odd and rng.random() < 0.05)
    kind = rng.randrange(3 if base else 4)
    n = rng.randint(0, 5)
    if kind == 0:
        out = [build(rng, odd, base, depth + 1, pool) for _ in range(n)]
        if rng.random() < 0.1:
            out.append(out)
    elif kind == 1:
        out = {}
        for _ in range(n):
            out[leaf(rng, False) if rng.random() < 0.3 and not base else rng.choice(TEXTS[:-1])] = \
                build(rng, odd, base, depth + 1, pool)
        out = {k: v for k, v in out.items() if not isinstance(k, float) or not math.isnan(k)}
        if rng.random() < 0.1:
            out["self"] = out
    elif kind == 2:
        out = tuple(build(rng, odd, base, depth + 1, pool) for _ in range(n))
    else:
        out = {leaf(rng, False) for _ in range(n)}
        out = {x for x in out if not isinstance(x, float) or not math.isnan(x)}
    if rng.random() < 0.3:
        pool.append(out)
    return out


def options(rng):
    opts = {}
    for name, values in (("default_flow_style", [False, True, None, 0, "x"]),
                         ("default_style", [None, '"', "'", "|", ">", "", 1]),
                         ("sort_keys", [True, False, 0, []]), ("canonical", [None, True]),
                         ("indent", [None, 1, 4, 11]), ("width", [None, 5, 200]),
                         ("allow_unicode", [None, True]), ("line_break", [None, "\r\n"]),
                         ("explicit_start", [None, True]), ("explicit_end", [None, True]),
                         ("version", [None, (1, 1)]), ("tags", [None, {"!e!": "tag:e,2000:"}]),
                         ("encoding", [None, "utf-8", "utf-16-le", "latin-1"])):
        if rng.random() < 0.3:
            opts[name] = rng.choice(values)
    return opts


class Writer:
    """A stream that fails at its n-th write, or mutates the data it is
    given while being written to."""

    def __init__(self, fail_at, victim):
        self.chunks = []
        self.fail_at = fail_at
        self.victim = victim

    def write(self, chunk):
        self.chunks.append(chunk)
        if self.victim is not None:
            if isinstance(self.victim, list):
                self.victim.clear()
            elif isinstance(self.victim, dict):
                self.victim.clear()
        if self.fail_at is not None and len(self.chunks) >= self.fail_at:
            raise Injected("write fails")


def outcome(call):
    try:
        return ("text", call())
    except Exception as exc:   # the two pipelines must agree on anything
        message = exc.args[0] if exc.args and isinstance(exc.args[0], str) else str(exc)
        return ("raised", type(exc).__name__, message)


def mode_native_dump(rng, ctx):
    Dumper, mode = rng.choice(STOCK)
    odd = rng.random() < 0.3
    seed = rng.random()
    opts = options(rng)
    streamed = rng.random() < 0.3
    fail_at = rng.choice([None, None, 1, 2])
    mutate = rng.random() < 0.3
    results = []
    saved = fast.enabled
    try:
        for native in (True, False):
            # The same data afresh for each run: a mutating stream changes it.
            data = build(random.Random(seed), odd, mode == "base")
            fast.enabled = native
            if streamed:
                victim = data if mutate and isinstance(data, (list, dict)) else None
                writer = Writer(fail_at, victim)

                def call():
                    yaml.dump(data, writer, Dumper=Dumper, **opts)
                    return writer.chunks
            else:
                def call():
                    return yaml.dump(data, Dumper=Dumper, **opts)
            results.append(outcome(call))
    finally:
        fast.enabled = saved
    if results[0] != results[1]:
        raise Finding("native dump %r differs from the pipeline's %r (%s, options %r)"
                      % (results[0], results[1], Dumper.__name__, opts))
    # A declined document writes nothing, not even its start.
    data = build(random.Random(seed), odd, mode == "base")
    out = io.StringIO()
    dumper = Dumper(out, **{k: v for k, v in opts.items() if k != "encoding"})
    dumper.open()
    if speedups.represent(dumper, data, mode) is speedups.DECLINED and out.getvalue():
        raise Finding("a declined document wrote %r" % out.getvalue()[:200])
