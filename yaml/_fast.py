"""The switch between the native fast path and the Python pipeline, and
the check that decides when the fast path may be taken.

`yaml._speedups` loads and dumps plain data without the Python pipeline's
nodes, resolver calls and constructor dispatch. The functions of the
package take it only for the stock loader and dumper classes, and only
while each is exactly as the package defined it: a subclass, a registration,
a method or attribute set on the class or any class of its MRO, a change
made in place to a registry (`yaml_constructors`, `yaml_representers`,
`yaml_implicit_resolvers`, ... and the lists in them) sends every call
through the Python pipeline from then on. The check compares the live class
dictionaries with copies taken at import, object by object.

`enabled` starts false when the environment variable YAML_PURE_PYTHON is
set to anything but "" or "0" at import, and may be changed at any time
(the tests run every loading and dumping test both ways through it).
"""

import importlib
import os

enabled = os.environ.get("YAML_PURE_PYTHON", "") in ("", "0")

# The native module, imported at the first call that may take the fast path
# (a process that never does, never loads it).
_speedups = None

_HEAP_TYPE = 1 << 9   # Py_TPFLAGS_HEAPTYPE: a class written in Python

# id(class) -> (class, mode, its MRO, ((class of the MRO, dict copy), ...))
_loaders = {}
_dumpers = {}


def _frozen(value):
    kind = type(value)
    if kind is dict:
        return {key: _frozen(item) for key, item in value.items()}
    if kind is list:
        return [_frozen(item) for item in value]
    return value


def _snapshot(cls, mode):
    dicts = tuple((klass, _frozen(dict(vars(klass))))
                  for klass in cls.__mro__ if klass.__flags__ & _HEAP_TYPE)
    return (cls, mode, cls.__mro__, dicts)


def register_loader(cls, mode):
    """Lets `cls` load natively in `mode` ("safe" or "base") while it stays
    as it is now."""
    _loaders[id(cls)] = _snapshot(cls, mode)


def register_dumper(cls, mode):
    """Lets `cls` dump natively in `mode` ("base", "safe" or "full") while
    it stays as it is now."""
    _dumpers[id(cls)] = _snapshot(cls, mode)


def native():
    """yaml._speedups, imported on first use."""
    global _speedups
    if _speedups is None:
        _speedups = importlib.import_module("yaml._speedups")
    return _speedups


def _mode(table, cls):
    if not enabled:
        return None
    entry = table.get(id(cls))
    if entry is None or entry[0] is not cls:
        return None
    if not native()._unchanged(cls, entry[2], entry[3]):
        return None
    return entry[1]


def loader_mode(cls):
    """"safe" or "base" when `cls` may load natively now, else None."""
    return _mode(_loaders, cls)


def dumper_mode(cls):
    """The native dump mode of `cls` now, or None."""
    return _mode(_dumpers, cls)


def _nothing():
    pass


def rewind_point(stream):
    """A function that puts `stream` back where it is now, for the Python
    pipeline to start over after the native path declined; None when that
    cannot be done (a file object that cannot seek: the pipeline must read
    it from the start)."""
    kind = type(stream)
    if kind is str or kind is bytes:
        return _nothing
    try:
        if not stream.seekable():
            return None
        position = stream.tell()
    except Exception:
        return None
    seek = stream.seek
    return lambda: seek(position)
