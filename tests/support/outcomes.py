"""What a load or dump gave, in a form two runs can be compared by: the
data with its types, values and sharing, or the error with its class and
text."""

import math


def outcome(call, *args, **kwargs):
    """("ok", result) or ("error", exception class, str(exception))."""
    try:
        return ("ok", call(*args, **kwargs))
    except Exception as exc:   # every error is part of the outcome
        return ("error", type(exc), str(exc))


def data_problem(left, right):
    """None when the two objects are the same data: equal types and values
    all the way down (NaN equal to NaN), the same order of dict keys, and
    the same sharing of lists, dicts and sets (an object met twice on one
    side is met twice, at the same places, on the other); else a description
    of the first mismatch."""
    forward, backward = {}, {}
    stack = [(left, right, "root")]
    while stack:
        a, b, path = stack.pop()
        if type(a) is not type(b):
            return "%s: %s became %s" % (path, type(a).__name__, type(b).__name__)
        if isinstance(a, (list, dict, set, tuple)):
            if id(a) in forward or id(b) in backward:
                if forward.get(id(a)) is not b or backward.get(id(b)) is not a:
                    return "%s: sharing differs" % path
                continue
            forward[id(a)], backward[id(b)] = b, a
        if isinstance(a, float):
            if not (a == b or (math.isnan(a) and math.isnan(b))):
                return "%s: %r became %r" % (path, a, b)
        elif isinstance(a, (list, tuple)):
            if len(a) != len(b):
                return "%s: %d items became %d" % (path, len(a), len(b))
            stack.extend((x, y, "%s[%d]" % (path, i)) for i, (x, y) in enumerate(zip(a, b)))
        elif isinstance(a, dict):
            if len(a) != len(b):
                return "%s: %d keys became %d" % (path, len(a), len(b))
            for i, ((ka, va), (kb, vb)) in enumerate(zip(a.items(), b.items())):
                stack.append((ka, kb, "%s.key%d" % (path, i)))
                stack.append((va, vb, "%s[%r]" % (path, ka)))
        elif isinstance(a, set):
            if a != b:
                return "%s: %r became %r" % (path, a, b)
        elif a != b or (hasattr(a, "tzinfo") and a.tzinfo != b.tzinfo):
            return "%s: %.200r became %.200r" % (path, a, b)
    return None


def outcome_problem(left, right):
    """None when two outcomes match: the same data, or the same error."""
    if left[0] != right[0] or left[0] == "error":
        return None if left == right else "%r became %r" % (left, right)
    return data_problem(left[1], right[1])
