"""The native dump of plain data (`yaml._speedups.represent`): for every
stock dumper class and every option it writes the very bytes the Python
pipeline writes, it declines (writing nothing) whatever it would write
otherwise, and every way a program changes a dumper's behaviour sends the
call through the pipeline."""

import collections
import datetime
import io
import math
import random
import sys
import unittest
from unittest import mock

from tests.support.pipelines import pipeline
from tests.support.project import OwnPackageTest, inside_repo
from tests.support.tables import keep_table
from tests.test_representer import TRICKY_STRINGS, random_data

import yaml
import yaml._fast as fast
import yaml._speedups as speedups
from yaml.serializer import SerializerError

STOCK = ((yaml.SafeDumper, "safe"), (yaml.CSafeDumper, "safe"), (yaml.Dumper, "full"),
         (yaml.CDumper, "full"), (yaml.BaseDumper, "base"), (yaml.CBaseDumper, "base"))
SAFE_AND_FULL = STOCK[:4]

UTC = datetime.timezone.utc
EAST = datetime.timezone(datetime.timedelta(hours=5, minutes=30))
WEST = datetime.timezone(datetime.timedelta(hours=-5))

# Every type and the forms each one's text can take.
SCALARS = [
    None, True, False, 0, 1, -1, 7, 2 ** 63 - 1, 2 ** 63, -2 ** 63 - 1, 10 ** 40, -10 ** 40,
    0.0, -0.0, 1.0, -1.5, 0.1, 1e16, 1e-05, 1e+20, 1.5e300, -2.5e-300, 5e-324, 123456.789,
    1e22, 1.7976931348623157e308, math.inf, -math.inf, math.nan,
    b"", b"x", b"ab", b"abc", b"\x00\xff" * 50, bytes(range(256)) * 3,
    datetime.date(2001, 1, 2), datetime.date(1, 1, 1), datetime.date(9999, 12, 31),
    datetime.datetime(2001, 1, 2, 3, 4, 5), datetime.datetime(2001, 1, 2, 3, 4, 5, 6),
    datetime.datetime(2001, 1, 2, 3, 4, 5, tzinfo=UTC),
    datetime.datetime(2001, 1, 2, 3, 4, 5, 600000, tzinfo=EAST),
    datetime.datetime(1, 1, 1, 0, 0, 0, tzinfo=WEST),
] + TRICKY_STRINGS + [
    "1", "yes", "null", "~", "", "1e3", "0o17", "<<", "=", "2001-01-01", "1.0", "-.5",
    "190:20:30", "0b1010", "0x_", "._", "2001-1-1", "2001-01-01 1:02:03", "y", "NO",
    "\ud7ff\ue000", "tab\there", "a" * 100 + " " + "b" * 100, "line\u2029sep",
]

SHARED_LIST = [1, "two"]
SHARED_DICT = {"k": SHARED_LIST}
SHARED_DATE = datetime.date(2020, 2, 29)
RECURSIVE_LIST = []
RECURSIVE_LIST.append(RECURSIVE_LIST)
RECURSIVE_DICT = {"list": [], "n": 1}
RECURSIVE_DICT["list"].append(RECURSIVE_DICT)
RECURSIVE_DICT["self"] = RECURSIVE_DICT

# Collections, sharing, key orders, sets (tuples are in TUPLES: the full
# dumpers write them as python/tuple, which the native path leaves alone).
COLLECTIONS = [
    [], {}, set(), [[]], [{}], {"a": []}, {"a": {}},
    [1, 2, 3], ["a", "b"], [1, "yes", None, 2.5, b"\x01"],
    {"b": 1, "a": 2, "c": [1, 2]},
    {"z": {"y": {"x": [1, [2, [3, {"w": None}]]]}}},
    {3: "three", 1: "one", 2: "two"},
    {"é": 1, "e": 2, "\U0001F600": 3, "z": 4, "É": 5, "": 6},
    {None: 1, True: 2, 2.5: 3, b"k": 4, datetime.date(2001, 1, 1): 5},
    {1: "int", "s": "str", None: "none", 2.5: "float"},   # unsortable: partly sorted
    {"b": 1, 2: "x", "a": 3, 1: "y"},
    {3, 1, 2}, {"b", "a", "c"}, {1, "a", None, 2.5},
    {"set": {1, 2}, "date": SHARED_DATE, "again": SHARED_DATE},
    [SHARED_LIST, SHARED_LIST, {"in": SHARED_LIST}],
    {"b": SHARED_DICT, "a": SHARED_DICT, "c": SHARED_LIST},
    [SHARED_DATE, SHARED_DATE, [SHARED_DATE]],
    RECURSIVE_LIST, RECURSIVE_DICT, [RECURSIVE_LIST, RECURSIVE_DICT],
    {"long": "x" * 500, "multi": "a\nb\n\nc\n", "uni": "日本語 and ünïcödé"},
    [[1, 2], [3, [4, 5]], {"a": [6]}],
    {"mixed": [1, "a", [2]], "plain": [1, "a"], "quoted": ["yes", "no"]},
]

HOLDER = []
HOLDER.append((HOLDER,))
SHARED_TUPLE = (1, 2)
TUPLES = [(), (1, 2), [(), ()], [SHARED_TUPLE, SHARED_TUPLE], {(1, 2): "pair", (): "empty"},
          HOLDER, ((1, (2, (3,))),)]

# Data for the base dumpers: str, list, tuple and dict only; every object
# reached twice is anchored there, strings too.
WORD = "shared"
BASE_DATA = [
    "text", "", "1", "yes", ["a", "b"], {"b": "1", "a": ["x", "y"]}, ("t", "u"), (),
    [WORD, WORD, {WORD: WORD}], {"k": WORD, "j": [WORD]}, [(), ()], [SHARED_TUPLE[:0]] * 2,
    RECURSIVE_LIST, {"k": {"a": "b"}, "j": ["c"]}, {("a", "b"): "pair"},
]

OPTIONS = [
    {}, {"canonical": True}, {"indent": 4}, {"indent": 1}, {"width": 20}, {"width": 200},
    {"allow_unicode": True}, {"line_break": "\r\n"}, {"line_break": "\r"},
    {"explicit_start": True}, {"explicit_end": True}, {"version": (1, 1)},
    {"tags": {"!e!": "tag:example.com,2000:"}}, {"version": (1, 1), "explicit_end": True},
    {"default_style": '"'}, {"default_style": "'"}, {"default_style": "|"},
    {"default_style": ">"}, {"default_style": ""}, {"default_style": "x"},
    {"default_flow_style": True}, {"default_flow_style": None}, {"default_flow_style": 0},
    {"sort_keys": False}, {"sort_keys": 0},
    {"canonical": True, "default_flow_style": None, "allow_unicode": True},
]

ENCODINGS = [None, "utf-8", "utf-16-le", "utf-16-be", "UTF8", "utf-16", "latin-1"]


def dump_both(data, Dumper, documents=None, **options):
    """yaml.dump_all's output on the native path and on the pipeline, and
    what `represent` returned on the native one (one entry per document)."""
    returned = []
    real = speedups.represent

    def recording(dumper, data, mode):
        result = real(dumper, data, mode)
        returned.append(result)
        return result
    documents = [data] if documents is None else documents
    with mock.patch.object(speedups, "represent", recording), pipeline(True):
        native = yaml.dump_all(documents, Dumper=Dumper, **options)
    with pipeline(False):
        python = yaml.dump_all(documents, Dumper=Dumper, **options)
    return native, python, returned


def outcome(call):
    """What a call gives: ("ok", result) or ("raised", type, message)."""
    try:
        return ("ok", call())
    except Exception as exc:
        return ("raised", type(exc), str(exc))


def opened(Dumper, **options):
    stream = io.StringIO()
    dumper = Dumper(stream, **options)
    dumper.open()
    return dumper, stream


class OwnModules(OwnPackageTest):

    def test_native_module_is_the_projects(self):
        self.assertTrue(inside_repo(speedups.__file__), speedups.__file__)
        self.assertTrue(inside_repo(fast.__file__), fast.__file__)


class SameBytes(OwnPackageTest):
    """Native and pipeline output compared byte for byte; every case must be
    written natively (represent returned True)."""

    def check(self, data, Dumper, **options):
        native, python, returned = dump_both(data, Dumper, **options)
        self.assertEqual(returned, [True])
        self.assertEqual(native, python)
        return native

    def test_scalars(self):
        for Dumper, _ in SAFE_AND_FULL:
            for value in SCALARS:
                with self.subTest(Dumper=Dumper.__name__, value=value):
                    self.check(value, Dumper)
                    self.check([value], Dumper)
                    if not isinstance(value, float) or not math.isnan(value):
                        self.check({value: value}, Dumper)

    def test_strings_under_every_scalar_style(self):
        for style in (None, '"', "'", "|", ">"):
            for text in TRICKY_STRINGS:
                with self.subTest(style=style, text=text):
                    self.check({text: [text, 1, None]}, yaml.CSafeDumper, default_style=style)

    def test_collections(self):
        for Dumper, _ in SAFE_AND_FULL:
            for data in COLLECTIONS:
                for flow in (False, True, None):
                    with self.subTest(Dumper=Dumper.__name__, data=data, flow=flow):
                        self.check(data, Dumper, default_flow_style=flow)

    def test_flow_rule_under_every_default_style(self):
        # With default_flow_style None a collection is flow exactly when
        # every child is a plain scalar: a default style that is not empty
        # makes none of them plain, whatever libyaml then writes.
        for style in (None, "", "x", '"', "|"):
            for data in COLLECTIONS + [[SHARED_DATE, "a", 1], {"k": b"x"}, [[1], 2]]:
                with self.subTest(style=style, data=data):
                    self.check(data, yaml.CSafeDumper, default_flow_style=None, default_style=style)

    def test_tuples_on_the_safe_dumpers(self):
        for Dumper in (yaml.SafeDumper, yaml.CSafeDumper):
            for data in TUPLES:
                with self.subTest(Dumper=Dumper.__name__, data=data):
                    self.check(data, Dumper)

    def test_base_dumpers(self):
        for Dumper in (yaml.BaseDumper, yaml.CBaseDumper):
            for data in BASE_DATA:
                for flow in (False, None):
                    with self.subTest(Dumper=Dumper.__name__, data=data, flow=flow):
                        self.check(data, Dumper, default_flow_style=flow)

    def test_every_emitter_option(self):
        sample = {"text": "a b\nc", "list": [1, 2.5, None, "yes"], "nested": {"k": [[]]},
                  "shared": [SHARED_LIST, SHARED_LIST], "bytes": b"\x00" * 70,
                  "unicode": "日本\u2028", "when": datetime.datetime(2001, 1, 1, tzinfo=EAST)}
        base_sample = {"text": "a b\nc", "list": ["1", WORD, WORD], "nested": {"k": [[]]}}
        for Dumper, mode in STOCK:
            for options in OPTIONS:
                with self.subTest(Dumper=Dumper.__name__, options=options):
                    self.check(base_sample if mode == "base" else sample, Dumper, **options)

    def test_encodings(self):
        for Dumper, _ in SAFE_AND_FULL:
            for encoding in ENCODINGS:
                with self.subTest(Dumper=Dumper.__name__, encoding=encoding):
                    out = self.check({"é": ["ü", 1]}, Dumper, encoding=encoding,
                                     allow_unicode=True)
                    self.assertIsInstance(out, str if encoding is None else bytes)

    def test_file_streams(self):
        # Output to a stream the caller gives, text and binary.
        for make in (io.StringIO, io.BytesIO):
            for Dumper, _ in SAFE_AND_FULL:
                with self.subTest(stream=make.__name__, Dumper=Dumper.__name__):
                    streams = []
                    for native in (True, False):
                        stream = make()
                        with pipeline(native):
                            yaml.dump(COLLECTIONS[11], stream, Dumper=Dumper,
                                      encoding=None if make is io.StringIO else "utf-8")
                        streams.append(stream.getvalue())
                    self.assertEqual(streams[0], streams[1])

    def test_several_documents(self):
        # Anchors are numbered from id001 again in each document.
        documents = [[SHARED_LIST, SHARED_LIST], {"a": SHARED_LIST, "b": SHARED_LIST}, "x", None]
        for Dumper, _ in SAFE_AND_FULL:
            for options in ({}, {"explicit_start": True, "explicit_end": True}):
                with self.subTest(Dumper=Dumper.__name__, options=options):
                    native, python, returned = dump_both(None, Dumper, documents, **options)
                    self.assertEqual(returned, [True] * 4)
                    self.assertEqual(native, python)
                    self.assertEqual(native.count("&id001"), 2)

    def test_anchors_are_numbered_in_the_order_the_sorted_pairs_are_written(self):
        first, second = [1], [2]
        data = {"b": [first, second], "a": [second, first], "c": first}
        for sort_keys in (True, False):
            with self.subTest(sort_keys=sort_keys):
                out = self.check(data, yaml.SafeDumper, sort_keys=sort_keys,
                                 default_flow_style=True)
                # Numbered when met the second time, in the order written.
                expect = ("{a: [&id002 [2], &id001 [1]], b: [*id001, *id002], c: *id001}\n"
                          if sort_keys else
                          "{b: [&id002 [1], &id001 [2]], a: [*id001, *id002], c: *id002}\n")
                self.assertEqual(out, expect)

    def test_unsortable_keys_keep_the_order_of_the_failed_sort(self):
        rng = random.Random(7)
        keys = [1, "a", None, 2.5, b"x", True, "b", 3, datetime.date(2001, 1, 1), (1, 2)]
        for i in range(60):
            rng.shuffle(keys)
            data = {key: i for i, key in enumerate(keys[:rng.randint(2, len(keys))])}
            for Dumper in (yaml.SafeDumper, yaml.CSafeDumper):
                with self.subTest(i=i, keys=list(data), Dumper=Dumper.__name__):
                    self.check(data, Dumper)
                    self.check(set(data), Dumper)

    def test_deep_nesting_within_the_serializer_limit(self):
        data = []
        for i in range(3000):
            data = [data, {"k": ({i}, (i,))}]
        self.check(data, yaml.CSafeDumper)
        deep = {}
        for _ in range(5000):
            deep = {"d": deep}
        self.check(deep, yaml.SafeDumper, default_flow_style=None)


class Declining(OwnPackageTest):
    """Data and states the native path leaves to the pipeline: it returns
    DECLINED with nothing written, and the pipeline then does what it does,
    output or error."""

    class Int(int):
        pass

    class Str(str):
        pass

    class Zone(datetime.tzinfo):
        def utcoffset(self, dt):
            return datetime.timedelta(hours=1)

        def dst(self, dt):
            return None

    def declined_data(self):
        return [
            (self.Int(3), "safe"), ([self.Str("s")], "safe"), ({"k": collections.OrderedDict()}, "safe"),
            ([object()], "safe"), (complex(1, 2), "safe"), (frozenset([1]), "safe"),
            ([1, (2, 3)], "full"), ({(1,): 2}, "full"), ((), "full"),
            ([None], "base"), ([1], "base"), ({"k": b"x"}, "base"),
            (datetime.datetime(2001, 1, 1, tzinfo=datetime.timezone(
                datetime.timedelta(seconds=30))), "safe"),
            (datetime.datetime(2001, 1, 1, tzinfo=self.Zone()), "safe"),
            (10 ** 5000, "safe"), (["ok", "\ud800"], "safe"), ({"\udfff": 1, "a": 2}, "safe"),
            ({self.Int(1): 1, 2: 2}, "safe"), ({(1, self.Str("a")): 0}, "safe"),
            ([[1], [2], collections.UserList()], "safe"),
        ]

    def test_declined_data_writes_nothing_and_the_pipeline_decides(self):
        dumpers = {"safe": (yaml.SafeDumper, yaml.CSafeDumper), "full": (yaml.Dumper, yaml.CDumper),
                   "base": (yaml.BaseDumper, yaml.CBaseDumper)}
        for data, mode in self.declined_data():
            for Dumper in dumpers[mode]:
                with self.subTest(data=data, Dumper=Dumper.__name__):
                    dumper, stream = opened(Dumper)
                    self.assertIs(speedups.represent(dumper, data, mode), speedups.DECLINED)
                    dumper.close()
                    self.assertEqual(stream.getvalue(), "")   # not even a document start
                    results = []
                    for native in (True, False):
                        with pipeline(native):
                            results.append(outcome(lambda: yaml.dump(data, Dumper=Dumper)))
                    self.assertEqual(results[0], results[1])

    def test_nesting_beyond_the_serializer_limit(self):
        data = []
        for _ in range(10050):
            data = [data]
        dumper, stream = opened(yaml.CSafeDumper)
        self.assertIs(speedups.represent(dumper, data, "safe"), speedups.DECLINED)
        for native in (True, False):
            with self.subTest(native=native), pipeline(native):
                with self.assertRaises(RecursionError):
                    yaml.safe_dump(data)

    def test_options_it_does_not_reproduce(self):
        class Truthy:
            def __bool__(self):
                return True
        for options in ({"default_style": 1}, {"default_flow_style": "yes"},
                        {"default_flow_style": Truthy()}, {"sort_keys": []},
                        {"sort_keys": Truthy()}):
            with self.subTest(options=options):
                dumper, _ = opened(yaml.SafeDumper, **options)
                self.assertIs(speedups.represent(dumper, {"b": [1], "a": "x"}, "safe"),
                              speedups.DECLINED)
                native, python, returned = dump_both({"b": [1], "a": "x"}, yaml.SafeDumper,
                                                     **options)
                self.assertEqual(returned, [speedups.DECLINED])
                self.assertEqual(native, python)

    def test_serializer_states(self):
        stream = io.StringIO()
        dumper = yaml.CSafeDumper(stream)
        # Not opened: declined, and the pipeline raises.
        self.assertIs(speedups.represent(dumper, [1], "safe"), speedups.DECLINED)
        with self.assertRaisesRegex(SerializerError, "serializer is not opened"):
            dumper.represent([1])
        dumper.open()
        self.assertIs(speedups.represent(dumper, [1], "safe"), True)
        dumper.close()
        self.assertIs(speedups.represent(dumper, [1], "safe"), speedups.DECLINED)
        with self.assertRaisesRegex(SerializerError, "serializer is closed"):
            dumper.represent([1])
        self.assertEqual(stream.getvalue(), "- 1\n")

    def test_leftovers_of_a_direct_represent_data_call(self):
        dumper, stream = opened(yaml.SafeDumper)
        shared = [1]
        dumper.represent_data(shared)
        self.assertIs(speedups.represent(dumper, [shared], "safe"), speedups.DECLINED)
        self.assertEqual(stream.getvalue(), "")

    def test_an_uninitialised_dumper(self):
        dumper = yaml.CSafeDumper.__new__(yaml.CSafeDumper)
        self.assertIs(speedups.represent(dumper, [1], "safe"), speedups.DECLINED)

    def test_reentry_from_the_stream_is_refused(self):
        seen = []

        class Stream(io.StringIO):
            def write(self, text):
                seen.append(speedups.represent(dumper, [1], "safe"))
                try:
                    dumper.represent([2])
                except RuntimeError as exc:
                    seen.append(str(exc))
                return super().write(text)
        stream = Stream()
        dumper = yaml.CSafeDumper(stream)
        dumper.open()
        self.assertIs(speedups.represent(dumper, {"k": list(range(3000))}, "safe"), True)
        dumper.close()
        self.assertGreater(len(seen), 2)
        self.assertIs(seen[0], speedups.DECLINED)
        self.assertIn("already running", seen[1])
        with pipeline(False):
            self.assertEqual(stream.getvalue(), yaml.safe_dump({"k": list(range(3000))}))

    def test_write_errors_reach_the_caller(self):
        class Failing:
            def write(self, text):
                raise OSError("disk full")
        for native in (True, False):
            with self.subTest(native=native), pipeline(native):
                with self.assertRaisesRegex(OSError, "disk full"):
                    yaml.safe_dump({"k": "v" * 100000}, Failing())

    def test_data_changed_by_the_stream_is_written_as_it_was(self):
        data = {"k": [str(i) for i in range(5000)], "z": "end"}
        expect = yaml.safe_dump(data)

        class Mutating(io.StringIO):
            def write(self, text):
                data.get("k", []).clear()
                data.clear()
                return super().write(text)
        stream = Mutating()
        with pipeline(True):
            yaml.safe_dump(data, stream)
        self.assertEqual(stream.getvalue(), expect)

    def test_arguments(self):
        dumper, _ = opened(yaml.CSafeDumper)
        for args, error, message in (
                ((object(), [1], "safe"), TypeError, "must be a CEmitter"),
                ((dumper, [1], "unsafe"), ValueError, "mode must be"),
                ((dumper, [1], None), ValueError, "mode must be"),
                ((dumper, [1]), TypeError, "takes exactly 3 positional arguments"),
        ):
            with self.subTest(args=args[1:]):
                with self.assertRaisesRegex(error, message):
                    speedups.represent(*args)
        self.assertIs(speedups.represent(dumper=dumper, data=[1], mode="safe"), True)


class Routing(OwnPackageTest):
    """Which calls take the native path: the stock classes with nothing
    changed, and no other."""

    def test_every_dump_function_takes_it(self):
        calls = (
            lambda: yaml.safe_dump([1]), lambda: yaml.safe_dump_all([[1], {"a": 2}]),
            lambda: yaml.dump({"a": 1}), lambda: yaml.dump_all([1, 2], Dumper=yaml.CDumper),
            lambda: yaml.dump(["a"], Dumper=yaml.BaseDumper),
            lambda: yaml.dump(["a"], Dumper=yaml.CBaseDumper),
            lambda: yaml.dump([1], Dumper=yaml.CSafeDumper),
        )
        for i, call in enumerate(calls):
            with self.subTest(call=i), pipeline(True):
                with mock.patch.object(speedups, "represent", wraps=speedups.represent) as spy:
                    call()
                self.assertGreater(spy.call_count, 0)

    def changes(self):
        """(name, how to change SafeDumper's behaviour in this test, data,
        what the changed output holds)."""
        def representer(dumper, data):
            return dumper.represent_scalar("!int", str(data))

        def subclass():
            class Own(yaml.SafeDumper):
                pass
            Own.add_representer(int, representer)
            return Own

        def registration():
            keep_table(self, yaml.SafeDumper, "yaml_representers")
            yaml.add_representer(int, representer, Dumper=yaml.SafeDumper)

        def multi_registration():
            keep_table(self, yaml.SafeDumper, "yaml_multi_representers")
            yaml.add_multi_representer(int, representer, Dumper=yaml.SafeDumper)

        def direct_table_edit():
            keep_table(self, yaml.SafeDumper, "yaml_representers")
            yaml.SafeDumper.yaml_representers = dict(yaml.SafeDumper.yaml_representers)
            yaml.SafeDumper.yaml_representers[int] = representer

        def implicit_resolver():
            keep_table(self, yaml.SafeDumper, "yaml_implicit_resolvers")
            # On the class itself: the module function also changes the loaders.
            yaml.SafeDumper.add_implicit_resolver("!word", r"^word$", ["w"])

        def path_resolver():
            keep_table(self, yaml.SafeDumper, "yaml_path_resolvers")
            yaml.SafeDumper.add_path_resolver("!root", [], list)

        def method_override():
            def quoted(dumper, tag, value, style=None):
                return yaml.representer.SafeRepresenter.represent_scalar(dumper, tag, value, "'")
            saved = yaml.SafeDumper.__dict__.get("represent_scalar")
            yaml.SafeDumper.represent_scalar = quoted
            self.addCleanup(self.restore, yaml.SafeDumper, "represent_scalar", saved)

        def base_method_override():
            saved = yaml.representer.SafeRepresenter.__dict__["ignore_aliases"]
            yaml.representer.SafeRepresenter.ignore_aliases = lambda self, data: data is None
            self.addCleanup(setattr, yaml.representer.SafeRepresenter, "ignore_aliases", saved)

        def attribute():
            saved = yaml.SafeDumper.__dict__.get("DEFAULT_SEQUENCE_TAG")
            yaml.SafeDumper.DEFAULT_SEQUENCE_TAG = "!list"
            self.addCleanup(self.restore, yaml.SafeDumper, "DEFAULT_SEQUENCE_TAG", saved)

        def switched_off():
            self.addCleanup(setattr, fast, "enabled", fast.enabled)
            fast.enabled = False
            keep_table(self, yaml.SafeDumper, "yaml_representers")
            yaml.add_representer(int, representer, Dumper=yaml.SafeDumper)

        return [
            ("subclass", subclass, [1], "!int"),
            ("registration", registration, [1], "!int"),
            # An exact representer wins over it for every plain type: the
            # output stays as it was, but the call still goes the pipeline's way.
            ("multi registration", multi_registration, [True], None),
            ("direct table edit", direct_table_edit, [1], "!int"),
            ("implicit resolver", implicit_resolver, ["word"], "'word'"),
            # The root's tag is no longer the one resolved: written out.
            ("path resolver", path_resolver, ["x"], "!!seq"),
            ("method override", method_override, [1], "'1'"),
            ("override in a base class", base_method_override, ["s", "s"], "&id001"),
            # Sequences no longer resolve to their own tag: written out.
            ("class attribute", attribute, [1], "!!seq"),
            ("fast path switched off", switched_off, [1], "!int"),
        ]

    @staticmethod
    def restore(cls, name, saved):
        if saved is None:
            delattr(cls, name)
        else:
            setattr(cls, name, saved)

    def test_every_change_of_behaviour_goes_through_the_pipeline(self):
        for name, change, data, mark in self.changes():
            with self.subTest(change=name):
                try:
                    with pipeline(True):
                        self.assertIsNotNone(fast.dumper_mode(yaml.SafeDumper))
                        Dumper = change() or yaml.SafeDumper
                        with mock.patch.object(speedups, "represent",
                                               wraps=speedups.represent) as spy:
                            out = yaml.dump(data, Dumper=Dumper)
                        self.assertEqual(spy.call_count, 0)
                        if mark is not None:
                            self.assertIn(mark, out)
                        self.assertIsNone(fast.dumper_mode(Dumper))
                finally:
                    self.doCleanups()
                # Undone, the stock class is native again.
                with pipeline(True), mock.patch.object(speedups, "represent",
                                                       wraps=speedups.represent) as spy:
                    out = yaml.dump(data, Dumper=yaml.SafeDumper)
                if mark is not None:
                    self.assertNotIn(mark, out)
                self.assertEqual(spy.call_count, 1)


class Generated(OwnPackageTest):
    """Random nested data over every safe type, shared objects spliced in,
    under random options: the same bytes both ways."""

    def test_generated_data(self):
        rng = random.Random(20261211)
        dumpers = [d for d, _ in SAFE_AND_FULL]
        for i in range(400):
            data = random_data(rng)
            pool = [random_data(rng, 2) for _ in range(3)]
            if isinstance(data, list):
                data.extend(rng.choice(pool) for _ in range(rng.randint(0, 4)))
            elif isinstance(data, dict):
                for j in range(rng.randint(0, 3)):
                    data["shared%d" % j] = rng.choice(pool)
            options = dict(rng.choice(OPTIONS))
            options.update(rng.choice([{}, {"encoding": "utf-8"}, {"sort_keys": False}]))
            Dumper = rng.choice(dumpers)
            with self.subTest(i=i, Dumper=Dumper.__name__, options=options):
                native, python, returned = dump_both(data, Dumper, **options)
                self.assertEqual(returned, [True])
                self.assertEqual(native, python)


if __name__ == "__main__":
    unittest.main()
