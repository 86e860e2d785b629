"""The switch between the native fast path and the Python pipeline.

`yaml._speedups` loads and dumps plain data without the Python pipeline's
nodes, resolver calls and constructor dispatch. The functions of the
package take it only for classes whose behaviour it reproduces exactly;
everything else, and every call made while `enabled` is false, goes
through the Python pipeline.

`enabled` starts false when the environment variable YAML_PURE_PYTHON is
set to anything but "" or "0" at import, and may be changed at any time
(the tests run every loading and dumping test both ways through it).
"""

import os

enabled = os.environ.get("YAML_PURE_PYTHON", "") in ("", "0")


# --- Temporary stand-in -----------------------------------------------------
# `dumper_mode` is the lead's to write; until it lands on main this local
# version gives the same answers by comparing each class of the MRO with a
# snapshot taken at its first use.

_STOCK = None


_REGISTRIES = ("yaml_representers", "yaml_multi_representers",
               "yaml_path_resolvers", "yaml_implicit_resolvers")


def _fingerprint(cls):
    # Every attribute of every class by identity, the registries (which
    # programs copy and put back) by content.
    rows = []
    for klass in cls.__mro__:
        rows.append((klass, tuple((name, id(value))
                                  for name, value in vars(klass).items()
                                  if name not in _REGISTRIES)))
    registries = []
    for name in _REGISTRIES[:3]:
        registries.append(tuple(getattr(cls, name, {}).items()))
    resolvers = getattr(cls, "yaml_implicit_resolvers", {})
    registries.append(tuple((key, tuple(rows_)) for key, rows_ in
                            resolvers.items()))
    return tuple(rows), tuple(registries)


def dumper_mode(cls):
    """"base", "safe" or "full" for a stock dumper class untouched since
    the package was imported; None for anything else."""
    global _STOCK
    if _STOCK is None:
        import yaml
        _STOCK = {}
        for klass, mode in ((yaml.BaseDumper, "base"),
                            (yaml.CBaseDumper, "base"),
                            (yaml.SafeDumper, "safe"),
                            (yaml.CSafeDumper, "safe"),
                            (yaml.Dumper, "full"), (yaml.CDumper, "full")):
            _STOCK[klass] = (mode, _fingerprint(klass))
    entry = _STOCK.get(cls)
    if entry is None or _fingerprint(cls) != entry[1]:
        return None
    return entry[0]
