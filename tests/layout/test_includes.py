"""Each folder of src/ includes only the folders ARCHITECTURE.md allows it, the
files of one folder include each other without a circle, only the top of a
run writes to the standard streams, and only the settings read the environment."""
import fnmatch
import os
import re
import unittest

SRC = os.path.join(os.environ.get("VPN_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..")), "src")

ALLOWED = {
    "base": set(),
    "i18n": {"base"},
    "trace": {"base"},
    "terminal": {"base", "trace"},
    "answer": {"base", "i18n", "terminal"},
    "runtime": {"base", "terminal", "trace"},
    "hostkit": {"base", "terminal", "trace", "runtime"},
    "http": {"base", "trace"},
    "cli": {"base", "i18n", "terminal", "trace"},
    "vpn": {"base", "i18n", "trace", "terminal", "answer", "runtime", "hostkit", "http", "cli"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)

# The only files that may write to the standard streams, path below src/ (a glob).
STREAM_WRITERS = {
    "main.cc": "the top of the run: the final flush and the exit status",
    "terminal/std_streams.cc": "owns the streams",
    "terminal/ui.cc": "the console UI that every message goes through",
    "trace/trace.cc": "the trace log writes to standard error or its file by design",
    "runtime/cf_tool.cc": "hands cf's output through",
}

STREAM_WRITES = [re.compile(p) for p in (
    r"\bStd(?:out|err)\s*\(",
    r"(?<![\w.>:])(?:std::)?w?(?:cout|cerr|clog)\b",
    r"(?<![\w.])v?printf\s*\(",
    r"\bv?fprintf\s*\(\s*(?:stdout|stderr)\b",
    r"\b(?:fputs|fputc|putc|fwrite)\s*\([^;]*?\b(?:stdout|stderr)\b",
    r"(?<![\w.])(?:puts|putchar)\s*\(",
    r"(?<![\w.>])write\s*\(\s*(?:1|2|STDOUT_FILENO|STDERR_FILENO)\s*,",
)]

# The only files that may look at the environment, path below src/.
ENVIRONMENT_READERS = {
    "vpn/settings.cc": "the one reading of a run's settings",
    "base/strings.h": "declares base::Env, which the settings read through",
    "base/strings.cc": "base::Env",
    "runtime/cf_tool.cc": "hands cf a copy of the environment without the plug-in's switches",
}

ENVIRONMENT_READS = re.compile(r"\b(?:secure_)?getenv\s*\(|\bEnv\s*\(|\benviron\b")

# "std::ostream& Stdout()" before a match names the function instead of calling it.
DECLARED = re.compile(r"[\w>]\s*[&*]\s*(?:\w+::)*$")

# Comments and the insides of string and character literals, which never write.
NOT_CODE = re.compile(r"""//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|(?<!\w)'(?:\\.|[^'\\\n])*'""", re.S)


def sources(folder):
    path = os.path.join(SRC, folder)
    for name in sorted(os.listdir(path)):
        if name.endswith((".cc", ".h")):
            with open(os.path.join(path, name), encoding="utf-8") as f:
                yield name, f.read()


def tree(folder):
    """Every source file below src/folder, as (path below the folder, text)."""
    top = os.path.join(SRC, folder)
    for root, dirs, names in os.walk(top):
        dirs.sort()
        for name in sorted(names):
            if name.endswith((".cc", ".h")):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    yield os.path.relpath(path, top).replace(os.sep, "/"), f.read()


def code_only(text):
    """The text with comments and literals blanked, lines kept in place."""
    def blank(match):
        token = match.group()
        if token[0] in "\"'":
            return token[0] + " " * (len(token) - 2) + token[-1]
        return re.sub(r"[^\n]", " ", token)
    return NOT_CODE.sub(blank, text)


def stream_writes(text):
    """The (line number, line) pairs of text that write to a standard stream."""
    code, lines = code_only(text), text.splitlines()
    found = set()
    for pattern in STREAM_WRITES:
        for match in pattern.finditer(code):
            line_start = code.rfind("\n", 0, match.start()) + 1
            if pattern is STREAM_WRITES[0] and DECLARED.search(code[line_start:match.start()]):
                continue
            number = code.count("\n", 0, match.start()) + 1
            found.add((number, lines[number - 1].strip()))
    return sorted(found)


def unit_graph(folder):
    """The includes between units of one folder (foo.h and foo.cc are unit "foo"):
    {unit: {included unit: [the files that include it]}}."""
    graph = {}
    for path, text in tree(folder):
        unit = os.path.splitext(path)[0]
        edges = graph.setdefault(unit, {})
        for target in INCLUDE.findall(text):
            if not target.startswith(folder + "/"):
                continue
            other = os.path.splitext(target[len(folder) + 1:])[0]
            if other != unit:
                edges.setdefault(other, []).append(path)
    return graph


def strong_components(graph):
    """Tarjan's strongly connected components of a {node: successors} graph."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph.get(node, ())):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            components.append(component)

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return components


def cycles(graph):
    """Every elementary cycle of two or more nodes, each once, from its least node."""
    found = []
    for component in strong_components(graph):
        if len(component) < 2:
            continue
        for start in sorted(component):
            # Only nodes after start, so a cycle is found from its least node alone.
            allowed = {node for node in component if node > start}

            def walk(path):
                for other in sorted(graph.get(path[-1], ())):
                    if other == start:
                        found.append(path + [start])
                    elif other in allowed and other not in path:
                        walk(path + [other])

            walk([start])
    return found


class IncludeRules(unittest.TestCase):
    def test_every_folder_is_listed(self):
        folders = {d for d in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, d))}
        self.assertEqual(folders, set(ALLOWED))

    def test_folders_include_only_what_they_may(self):
        for folder, allowed in ALLOWED.items():
            for name, text in sources(folder):
                for target in INCLUDE.findall(text):
                    top = target.split("/")[0]
                    if "/" not in target or top not in ALLOWED:
                        continue  # a system or library header
                    with self.subTest(file=f"{folder}/{name}", include=target):
                        self.assertIn(top, allowed | {folder})

    def test_only_http_knows_libcurl(self):
        for folder in ALLOWED:
            if folder == "http":
                continue
            for name, text in sources(folder):
                with self.subTest(file=f"{folder}/{name}"):
                    self.assertNotRegex(text.lower(), r"curl")

    def test_no_circle_between_files_of_a_folder(self):
        for folder in sorted(d for d in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, d))):
            graph = unit_graph(folder)
            for cycle in cycles(graph):
                name = f"{folder}: " + " -> ".join(cycle)
                with self.subTest(cycle=name):
                    steps = [f"  {path} includes {folder}/{b}.h"
                             for a, b in zip(cycle, cycle[1:]) for path in graph[a][b]]
                    self.fail("\n".join([name] + steps))

    def test_no_standard_stream_writes_below_the_top(self):
        for pattern in STREAM_WRITERS:
            folder = os.path.dirname(pattern)
            if "*" in pattern or not os.path.isdir(os.path.join(SRC, folder)):
                continue
            with self.subTest(allowed=pattern):
                self.assertTrue(os.path.isfile(os.path.join(SRC, pattern)),
                                f"{pattern} is allowed to write but no longer exists")
        for path, text in tree(""):
            if any(fnmatch.fnmatch(path, pattern) for pattern in STREAM_WRITERS):
                continue
            with self.subTest(file=path):
                writes = stream_writes(text)
                if writes:
                    self.fail("\n".join([f"{path} writes to a standard stream:"]
                                         + [f"  {n}: {line}" for n, line in writes]))

    def test_only_the_settings_read_the_environment(self):
        for pattern in ENVIRONMENT_READERS:
            with self.subTest(allowed=pattern):
                self.assertTrue(os.path.isfile(os.path.join(SRC, pattern)),
                                f"{pattern} is allowed to read the environment but no longer exists")
        for path, text in tree(""):
            if path in ENVIRONMENT_READERS:
                continue
            with self.subTest(file=path):
                code, lines = code_only(text), text.splitlines()
                reads = sorted({code.count("\n", 0, m.start()) + 1 for m in ENVIRONMENT_READS.finditer(code)})
                if reads:
                    self.fail("\n".join([f"{path} reads the environment:"]
                                         + [f"  {n}: {lines[n - 1].strip()}" for n in reads]))


if __name__ == "__main__":
    unittest.main()
