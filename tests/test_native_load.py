"""The native loader of yaml._speedups against the Python pipeline it
stands in for: the same data (types, values, shared objects) or the same
error out of every document, for every stock loader; the cases it must
hand back to the pipeline; the stock-class check; file inputs, streams of
documents and hostile input."""

import io
import os
import random
import subprocess
import sys
import tempfile
import textwrap
import unittest

from tests.support.outcomes import outcome, outcome_problem
from tests.support.pipelines import both_pipelines, pipeline
from tests.support.project import OwnPackageTest, own_modules
from tests.support.streams import ChunkedStream
from tests.support.suite import iter_cases, require_suite

yaml, *_ = own_modules()
import yaml._speedups as speedups   # noqa: E402  (checked by own_modules)

STOCK_LOADERS = (yaml.SafeLoader, yaml.CSafeLoader, yaml.BaseLoader, yaml.CBaseLoader,
                 yaml.FullLoader, yaml.CFullLoader, yaml.Loader, yaml.CLoader,
                 yaml.UnsafeLoader, yaml.CUnsafeLoader)

# Documents the native path builds itself (for the safe loaders).
NATIVE = [
    "a: 1\nb: 2.5\nc: yes\nd: ~\ne: 2001-12-14t21:59:43.10-05:00\nf: 0x1F\n"
    "g: 0o17\nh: 1e3\ni: 1_000\nj: 190:20:30\nk: .inf\nl: -.inf\nm: .nan\n"
    "n: y\no: =\np: <<x\nq: 1.5e+3\nr: 1:30.5\ns: 2001-12-14 21:59:43.10 -5\n",
    "[!!str 1, !!int '2', !!float '3.5', !!bool 'yes', !!null '', !!binary 'aGVsbG8=',"
    " !!timestamp 2001-01-01, ! 12, ! '12', '12', \"~\", !!str, -0x_1f, 0b1010]",
    "123456789012345678901234567890: [-0, +12, 0.1, -.5, ._5, 1__0]",
    "a: &x [1, 2]\nb: *x\nc: &s str\nd: *s\ne: &n 5\nf: [*n, *x]",
    "&a [*a, 1]",
    "&m {self: *m, list: [*m]}",
    "base: &b {x: 1, y: 2}\nc: {<<: *b, y: 3}\nd: {y: 0, <<: *b}",
    "a: &a {x: 1, y: 1}\nb: &b {x: 2, z: 0}\nc: {<<: [*a, *b]}\nd: {<<: *a, <<: *b}",
    "{<<: {x: 1, y: [1]}, x: 2}",
    "a: &a {x: 1, y: 1}\nb: &b {x: 2, z: 0}\nc: {<<: *a, y: 5, x: 0, <<: *b, z: 9, <<: [*b, *a]}",
    "a: &a {x: 1}\nb: {&k <<: *a, v: *k}\nc: {*k : *a}",
    "!!set {a, b, 1, ~}",
    "[!!omap [a: 1, b: 2], !!pairs [a: 1, a: 2], !!omap [[1]: x], !!omap [<<: 1], !!omap []]",
    "{1: a, 1.0: b, true: c, ~: d, 2001-01-01: e, !!binary 'AA==': f}",
    "\"\\u00e9\\x41\\t\": ü\nkey with spaces: |\n  literal\n   text\n\nfolded: >\n  a\n  b\n",
    "- - - - deep\n- {a: {b: {c: [d]}}}\n- []\n- {}\n",
    "! {a: 1}\n",
    "!!map {a: !!seq [1]}",
    "? complex\n: value\n? !!binary 'AA==' \n: x\n",
    "", "---", "# only a comment\n", "--- |\n  x\n", "!!binary '!!'",
    "{a: b, a: c}",
]

# Documents the pipeline refuses or reads by rules of its own: the native
# path declines each of them and the pipeline's answer stands.
DECLINED = [
    "!foo bar", "!!python/tuple [1, 2]", "!!python/str x", "!!seq {a: 1}", "!!map [1]",
    "!!int x", "!!bool y", "!!null foo", "!!int 0o17", "!!float 1e3", "!!float 1_0",
    "!!timestamp 2001-02-30", "!!merge <<", "!!value =", "...\n",
    "? - a\n  - b\n: x\n",
    "? [1, 2]\n: x", "{? {a: 1} : x}", "!!set {? [1]}",
    "[&a 1, &a 2]", "*x", "[*x]",
    "&a {x: 1, b: {<<: *a}}", "s: &s [{x: 1}]\nm: {<<: *s}", "{<<: 1}", "{<<: [1]}",
    "{<<: !!set {a}}", "!!set {<<: {a: 1}}", "a: &a !!omap [b: 1]\nc: {<<: *a}",
    "!!omap [a: 1, b]", "!!omap [{a: 1, b: 2}]", "!!omap {a: 1}", "!!omap [&x {a: 1}]",
    "!!pairs [!!map {a: 1}]", "!!pairs [*x]",
    "a\n--- b", "a: b: c", "[1, 2", "{a: 1", "\t- x", "%YAML 2.0\n--- x",
    b"\xff\xfe\x00", b"a: \xc3\x28", "\ud800", 12, None,
]


def load_with(text, loader, native, every=False):
    with pipeline(native):
        if every:
            return outcome(lambda: list(yaml.load_all(text, Loader=loader)))
        return outcome(yaml.load, text, Loader=loader)


class Parity(OwnPackageTest):
    """The same outcome both ways, for every stock loader."""

    def assert_same(self, text, loaders=STOCK_LOADERS, every=False):
        for loader in loaders:
            with self.subTest(text=text, loader=loader.__name__, every=every):
                native = load_with(text, loader, True, every)
                python = load_with(text, loader, False, every)
                self.assertIsNone(outcome_problem(native, python))

    def test_documents_the_native_path_builds(self):
        for text in NATIVE:
            with self.subTest(text=text):
                self.assertIsNot(speedups.load(text, False), speedups.DECLINED)
            self.assert_same(text)

    def test_documents_it_hands_to_the_pipeline(self):
        for text in DECLINED:
            with self.subTest(text=text):
                self.assertIs(speedups.load(text, False), speedups.DECLINED)
            self.assert_same(text)

    def test_streams_of_documents(self):
        texts = ["a\n--- b\n--- [c]\n", "--- &a [1]\n--- *a\n", "x\n--- !!int y\n--- z\n",
                 "1\n--- [2\n", "--- 1\n...\n--- 2\n...\n", ""] + NATIVE[:4]
        for text in texts:
            self.assert_same(text, every=True)

    def test_a_stream_declined_midway_keeps_what_was_handed_out(self):
        # Two documents native, the third the pipeline's: nothing is read
        # twice from the caller's point of view and nothing is lost.
        text = "a: 1\n--- [2]\n--- !!python/tuple [3]\n--- 4\n"
        self.assertEqual(list(yaml.load_all(text, Loader=yaml.FullLoader)),
                         [{"a": 1}, [2], (3,), 4])
        documents = yaml.safe_load_all(text)
        self.assertEqual([next(documents), next(documents)], [{"a": 1}, [2]])
        with self.assertRaisesRegex(yaml.constructor.ConstructorError, "python/tuple"):
            next(documents)

    def test_yaml_test_suite(self):
        require_suite(self)
        for case, folder in iter_cases():
            text = (folder / "in.yaml").read_bytes()
            self.assert_same(text, (yaml.SafeLoader, yaml.BaseLoader), every=True)
            self.assert_same(text, (yaml.CSafeLoader,))

    def test_generated_documents(self):
        rng = random.Random(1213)
        scalars = ["1", "yes", "null", "~", "", "1e3", "1.0e+3", "0o17", "0x1F", "<<", "=",
                   "2001-01-01", "1:20", "-.inf", ".NaN", "True", "a b", "é", "\u2028x", " x",
                   "#", "- a", "a: b", "'", '"', "\\", 0, -7, 2 ** 70, 1.5, -0.0, 1e300,
                   float("inf"), True, None]
        import datetime
        scalars += [datetime.date(2020, 2, 29), datetime.datetime(2001, 1, 2, 3, 4, 5, 600),
                    datetime.datetime(2001, 1, 2, 3, 4, 5, tzinfo=datetime.timezone.utc), b"\x00\xff"]

        def value(depth):
            roll = rng.random()
            if depth > 4 or roll < 0.5:
                return rng.choice(scalars)
            if roll < 0.7:
                return [value(depth + 1) for _ in range(rng.randrange(4))]
            if roll < 0.75:
                return set(k for k in (rng.choice(scalars) for _ in range(3))
                           if not isinstance(k, (float,)))
            return {rng.choice(scalars): value(depth + 1) for _ in range(rng.randrange(4))}

        for i in range(300):
            shared = value(2)
            data = [value(0), shared, {"again": shared}]
            options = dict(default_flow_style=rng.choice([False, True, None]),
                           default_style=rng.choice([None, None, "'", '"']),
                           canonical=rng.random() < 0.1, width=rng.choice([None, 20]))
            with pipeline(False):
                text = yaml.dump(data, Dumper=yaml.SafeDumper, **options)
            self.assert_same(text, (yaml.SafeLoader, yaml.BaseLoader))
            # The same text damaged at one place: errors agree too.
            cut = rng.randrange(len(text))
            self.assert_same(text[:cut] + rng.choice(["[", "&a ", "*a", ": ", "!!int ", "\t", "<<: "])
                             + text[cut:], (yaml.SafeLoader,))


class Inputs(OwnPackageTest):
    def test_file_objects(self):
        text = "a: [1, 2]\nb: &x {c: d}\ne: *x\n"
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "doc.yaml")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            for mode in ("r", "rb"):
                with self.subTest(mode=mode):
                    with open(path, mode) as f:
                        self.assertEqual(yaml.safe_load(f), {"a": [1, 2], "b": {"c": "d"}, "e": {"c": "d"}})
        for stream in (io.StringIO(text), io.BytesIO(text.encode()), ChunkedStream(text, chunk=5)):
            with self.subTest(stream=type(stream).__name__):
                self.assertEqual(yaml.safe_load(stream)["e"], {"c": "d"})

    def test_a_declined_file_is_read_again_from_where_it_was(self):
        for stream in (io.StringIO("skip\n--- !!python/tuple [1]\n"),
                       io.BytesIO(b"skip\n--- !!python/tuple [1]\n")):
            with self.subTest(stream=type(stream).__name__):
                stream.readline()
                self.assertEqual(yaml.load(stream, Loader=yaml.FullLoader), (1,))
        # A stream that cannot seek is left to the pipeline from the start.
        stream = ChunkedStream("!!python/tuple [1]\n", chunk=4)
        self.assertEqual(yaml.load(stream, Loader=yaml.FullLoader), (1,))

    def test_read_errors_propagate_once(self):
        stream = ChunkedStream("a: " + "x" * 5000, chunk=100, fail_at=3, exc=OSError("disk"))
        stream.seekable = lambda: True
        stream.tell = lambda: 0
        stream.seek = lambda position: None
        with self.assertRaisesRegex(OSError, "disk"):
            yaml.safe_load(stream)
        self.assertEqual(len(stream.sizes), 4)

    def test_str_and_bytes_subclasses(self):
        class Text(str):
            pass

        class Raw(bytes):
            pass
        self.assertEqual(yaml.safe_load(Text("a: 1")), {"a": 1})
        self.assertEqual(yaml.safe_load(Raw(b"[1]")), [1])


def large_document(records=4000, tail=""):
    """A block sequence of records well over the size from which the native
    loader parses on a thread of its own, with `tail` at its end."""
    rows = ["- {id: %d, name: \"n %d \\u00e9\", tags: [a, 'b', %d.5], when: 2001-01-%02d,"
            " shared: *s, <<: *m}" % (i, i, i, i % 28 + 1) for i in range(records)]
    return "- &s [x, y]\n- &m {k: v}\n" + "\n".join(rows) + "\n" + tail


@both_pipelines
class LargeInputs(OwnPackageTest):
    """Inputs large enough to be parsed ahead on a second thread: the same
    outcomes, and a decline or error anywhere stops that thread cleanly."""

    def test_large_documents(self):
        cases = {
            "plain": large_document(),
            "error at the end": large_document(tail="- [unclosed\n"),
            "unhashable key first": "- {? [1] : x}\n" + large_document(),
            "unknown tag at the end": large_document(tail="- !nope x\n"),
            "second document": large_document(tail="--- x\n"),
            "deep": "[" * 40000 + "]" * 40000,
        }
        for name, text in cases.items():
            for data in (text, text.encode("utf-8")):
                with self.subTest(case=name, kind=type(data).__name__):
                    got = outcome(yaml.safe_load, data)
                    with pipeline(False):
                        expected = outcome(yaml.safe_load, data)
                    self.assertIsNone(outcome_problem(got, expected))
        data = yaml.safe_load(large_document())
        self.assertIs(data[5]["shared"], data[0])
        self.assertEqual(data[7]["k"], "v")


class Hostile(OwnPackageTest):
    def test_deep_nesting_gives_the_pipelines_recursion_error(self):
        for text in ("[" * 20000 + "]" * 20000, "a: " * 1 + "{a: " * 20000 + "}" * 20000):
            native = load_with(text, yaml.SafeLoader, True)
            self.assertEqual(native[:2], ("error", RecursionError))
            self.assertIsNone(outcome_problem(native, load_with(text, yaml.SafeLoader, False)))

    def test_a_small_thread_stack_ends_in_recursion_error(self):
        # The depth counter alone would let a thread with a small stack
        # overflow it: the builder also watches the stack, and declines.
        script = textwrap.dedent("""
            import threading, yaml
            from tests.support.project import own_modules
            own_modules()
            threading.stack_size(256 * 1024)
            out = []
            def run():
                try:
                    yaml.safe_load("[" * 9000 + "]" * 9000)
                except RecursionError as exc:
                    out.append("RecursionError")
            thread = threading.Thread(target=run)
            thread.start()
            thread.join()
            print(out)
        """)
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
        result = subprocess.run([sys.executable, "-P", "-c", script], capture_output=True,
                                text=True, env=env, cwd=root, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "['RecursionError']")

    def test_alias_bombs_share_their_objects(self):
        lines = ["a0: &a0 [x, x, x, x, x, x, x, x, x, x]"]
        for i in range(1, 12):
            lines.append("a%d: &a%d [%s]" % (i, i, ", ".join(["*a%d" % (i - 1)] * 10)))
        data = yaml.safe_load("\n".join(lines))
        self.assertIs(data["a11"][0], data["a10"])
        self.assertIs(data["a11"][9][3], data["a9"])

    def test_reentering_a_document_iterator_is_refused(self):
        class Sneaky:
            def __init__(self):
                self.documents = None
                self.calls = 0

            def read(self, size):
                self.calls += 1
                if self.calls == 1:
                    with self.outer.assertRaisesRegex(RuntimeError, "already running"):
                        next(self.documents)
                    return "a\n--- b\n"
                return ""
        stream = Sneaky()
        stream.outer = self
        stream.documents = speedups.Documents(stream, False)
        self.assertEqual(list(stream.documents), ["a", "b"])


class PathTaken(OwnPackageTest):
    """Which path a call takes, seen by a profiler: the native load runs no
    Python code of the pipeline, and with the pipeline forced the native
    functions are never called."""

    def calls(self, native, call):
        seen = set()

        def profile(frame, event, arg):
            if event == "call":
                seen.add(os.path.basename(frame.f_code.co_filename))
            elif event == "c_call" and getattr(arg, "__module__", None) == "yaml._speedups":
                seen.add("_speedups." + arg.__name__)
        with pipeline(native):
            sys.setprofile(profile)
            try:
                call()
            finally:
                sys.setprofile(None)
        return seen

    def test_native_and_python_paths(self):
        for call in (lambda: yaml.safe_load("a: [1, {b: c}]"),
                     lambda: list(yaml.load_all("a\n--- b", Loader=yaml.CSafeLoader)),
                     lambda: yaml.load("a", Loader=yaml.BaseLoader)):
            native, python = self.calls(True, call), self.calls(False, call)
            for module in ("constructor.py", "resolver.py"):
                with self.subTest(module=module):
                    self.assertNotIn(module, native)
                    self.assertIn(module, python)
            self.assertFalse({name for name in python if name.startswith("_speedups.")})
            self.assertTrue({name for name in native if name.startswith("_speedups.")} or
                            "Documents" in str(native), native)


# Each change a program can make, run in a fresh interpreter: the class is
# no longer stock, and native and pipeline loads then agree (the change
# counts either way).
CHANGES = {
    "add_constructor": "yaml.SafeLoader.add_constructor('tag:yaml.org,2002:int', lambda l, n: 'INT')",
    "registry item": "yaml.SafeLoader.yaml_constructors['tag:yaml.org,2002:bool'] = lambda l, n: 'B'",
    "registry pop": "yaml.SafeLoader.yaml_constructors.pop('tag:yaml.org,2002:int')",
    "registry replaced": "yaml.SafeLoader.yaml_constructors = dict(yaml.SafeLoader.yaml_constructors)",
    "multi constructor": "yaml.SafeLoader.add_multi_constructor('tag:yaml.org,2002:i', lambda l, s, n: s)",
    "implicit resolver": "yaml.add_implicit_resolver('!abc', re.compile('abc'), ['a'], Loader=yaml.SafeLoader)",
    "resolver row list": "yaml.resolver.Resolver.yaml_implicit_resolvers['y'] = []",
    "resolver rows in place": "yaml.resolver.Resolver.yaml_implicit_resolvers['o'][:] = []",
    "path resolver": "yaml.SafeLoader.add_path_resolver('tag:yaml.org,2002:str', ['n'], str)",
    "bool values": "yaml.constructor.SafeConstructor.bool_values['yes'] = 'YES'",
    "base method": "yaml.constructor.BaseConstructor.construct_mapping = "
                   "lambda self, node, deep=False: {'patched': True}",
    "flatten": "yaml.constructor.SafeConstructor.flatten_mapping = lambda self, node: None",
    "resolve": "yaml.resolver.BaseResolver.resolve = lambda self, kind, value, implicit: "
               "'tag:yaml.org,2002:str'",
    "default tag": "yaml.resolver.BaseResolver.DEFAULT_SCALAR_TAG = 'tag:yaml.org,2002:int'",
    "reader method": "yaml.reader.Reader.get_single_node = lambda self: None",
    "timestamp pattern": "yaml.constructor.SafeConstructor.timestamp_regexp = re.compile('x')",
    "bases": "yaml.loader.SafeLoader.__bases__ = (yaml.loader.Loader,)",
    "on an instance": "yaml.SafeLoader('').add_constructor('tag:yaml.org,2002:null', lambda l, n: 0)",
}

ONLY_SAFELOADER = {"add_constructor", "registry replaced", "multi constructor",
                   "implicit resolver", "path resolver", "on an instance"}

CHILD = """
import json, re, sys
from tests.support.project import own_modules
own_modules()
import yaml, yaml._fast as fast
from tests.support.outcomes import outcome, outcome_problem
text = "{a: 1, yes: on, n: ~, d: 2001-01-01, s: abc, m: {<<: {k: v}}}"
%s
modes = [fast.loader_mode(c) for c in (yaml.SafeLoader, yaml.CSafeLoader)]
native = outcome(yaml.safe_load, text)
fast.enabled = False
python = outcome(yaml.safe_load, text)
print(json.dumps([modes, outcome_problem(native, python), repr(python)]))
"""


class StockCheck(OwnPackageTest):
    def test_every_change_sends_the_class_to_its_pipeline(self):
        import json
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        env = dict(os.environ, PYTHONPATH=os.pathsep.join([os.path.dirname(os.path.dirname(yaml.__file__)), root]))
        for name, change in CHANGES.items():
            with self.subTest(change=name):
                result = subprocess.run([sys.executable, "-P", "-c", CHILD % change], env=env,
                                        capture_output=True, text=True, cwd=root)
                self.assertEqual(result.returncode, 0, result.stderr)
                modes, problem, python = json.loads(result.stdout)
                self.assertIsNone(modes[0], python)
                self.assertIsNone(problem)
                # A change on SafeLoader alone leaves its C-named twin stock.
                if name in ONLY_SAFELOADER:
                    self.assertEqual(modes[1], "safe")

    def test_subclasses_and_stock_twins(self):
        class Mine(yaml.SafeLoader):
            pass
        self.assertIsNone(yaml._fast.loader_mode(Mine))
        for cls in STOCK_LOADERS:
            with self.subTest(loader=cls.__name__):
                self.assertEqual(yaml._fast.loader_mode(cls),
                                 "base" if "Base" in cls.__name__ else "safe")
        with pipeline(False):
            self.assertIsNone(yaml._fast.loader_mode(yaml.SafeLoader))


if __name__ == "__main__":
    unittest.main()
