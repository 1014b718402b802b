#!/usr/bin/env python3
"""Checks every #include line in src/, apps/ and tools/ against the layer table
of docs/architecture.md, so that the map and the code cannot drift apart.

The table (between the include-rules markers) gives each layer its files, the
layers it may include and the outside libraries it may include. A layer may
include its own files, the layers it names and, through them, whatever those may
include; an outside library only where it is named. The most specific files
entry claims a file. Every source file must belong to a layer, every quoted
include must name a file of the project, and every files entry must match one.

Usage: check-layers.py [ROOT]   (exit 0: clean; 1: violations; 2: bad table)
"""
import fnmatch
import os
import re
import sys

SOURCE_FOLDERS = ("src", "apps", "tools")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")
# Where a quoted include is looked for, after the including file's own folder.
INCLUDE_ROOTS = ("src", "tools", "apps")
# An outside library, as the table names it, and the include lines that use it.
LIBRARIES = {
    "SDL": re.compile(r"^SDL[^/]*\.h$|^SDL2/"),
    "ImGui": re.compile(r"^imgui"),
    "Cairo": re.compile(r"^cairo|^fontconfig/"),
    "oneTBB": re.compile(r"^(tbb|oneapi)/"),
    "nlohmann-json": re.compile(r"^nlohmann/"),
    "CLI11": re.compile(r"^CLI/"),
    "libpng": re.compile(r"^png\.h$|^pngconf\.h$"),
    "NLopt": re.compile(r"^nlopt"),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class TableError(Exception):
    pass


def read_table(doc_path):
    with open(doc_path, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"<!-- include-rules -->(.*?)<!-- /include-rules -->", text, re.S)
    if not m:
        raise TableError(f"{doc_path}: no include-rules table")
    layers = {}
    for line in m.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 4 or not cells[0] or cells[0].startswith("-") or cells[0] == "layer":
            continue
        name = cells[0].strip("`")
        files = re.findall(r"`([^`]+)`", cells[1])
        may = []
        for token in re.split(r"[,\s]+", cells[2]):
            token = token.strip("`")
            if token and token not in ("-", "—"):
                may.append(token)
        libs = [t for t in re.split(r"[,\s]+", cells[3]) if t and t not in ("-", "—")]
        for lib in libs:
            if lib not in LIBRARIES:
                raise TableError(f"{doc_path}: layer {name}: unknown library {lib}")
        if name in layers:
            raise TableError(f"{doc_path}: layer {name} given twice")
        if not files:
            raise TableError(f"{doc_path}: layer {name} has no files")
        layers[name] = {"files": files, "may": may, "libs": set(libs)}
    for name, layer in layers.items():
        for target in layer["may"]:
            if target not in layers and "/" not in target:
                raise TableError(f"{doc_path}: layer {name} may include unknown layer {target}")
    return layers


def matches(pattern, path):
    if pattern.endswith("/"):
        return path.startswith(pattern)
    return fnmatch.fnmatchcase(path, pattern)


def layer_of(layers, path):
    best, best_len = None, -1
    for name, layer in layers.items():
        for pattern in layer["files"]:
            if matches(pattern, path) and len(pattern) > best_len:
                best, best_len = name, len(pattern)
    return best


def closure(layers, name):
    """The layers and single headers a layer may include, directly or through others."""
    seen, headers, todo = {name}, set(), [name]
    while todo:
        for target in layers[todo.pop()]["may"]:
            if target in layers:
                if target not in seen:
                    seen.add(target)
                    todo.append(target)
            else:
                headers.add(target)
    return seen, headers


def source_files(root):
    for folder in SOURCE_FOLDERS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            dirnames.sort()
            for f in sorted(filenames):
                if f.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/")


def resolve(root, including, name):
    here = os.path.dirname(including)
    for base in (here,) + INCLUDE_ROOTS:
        candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check(root):
    try:
        layers = read_table(os.path.join(root, "docs", "architecture.md"))
    except TableError as e:
        print(e, file=sys.stderr)
        return 2
    problems = []
    files = list(source_files(root))
    used_patterns = set()
    for path in files:
        for name, layer in layers.items():
            for pattern in layer["files"]:
                if matches(pattern, path):
                    used_patterns.add((name, pattern))
    for name, layer in layers.items():
        for pattern in layer["files"]:
            if (name, pattern) not in used_patterns:
                problems.append(f"docs/architecture.md: layer {name}: {pattern} matches no file")
    for path in files:
        layer = layer_of(layers, path)
        if layer is None:
            problems.append(f"{path}: belongs to no layer")
            continue
        allowed, headers = closure(layers, layer)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                where = f"{path}:{number}"
                if kind == "<":
                    for lib, pattern in LIBRARIES.items():
                        if pattern.search(name) and lib not in layers[layer]["libs"]:
                            problems.append(f"{where}: {layer} may not include {lib} (<{name}>)")
                    continue
                target = resolve(root, path, name)
                if target is None:
                    problems.append(f'{where}: "{name}" is no file of the project')
                    continue
                target_layer = layer_of(layers, target)
                if target_layer in allowed:
                    continue
                short = target.split("/", 1)[1] if target.startswith("src/") else target
                if short in headers or target in headers:
                    continue
                problems.append(f'{where}: {layer} may not include {target_layer} ("{name}")')
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layer rules of docs/architecture.md",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    sys.exit(check(os.path.abspath(root)))
