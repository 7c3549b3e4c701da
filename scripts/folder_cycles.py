#!/usr/bin/env python3
"""Include loops between the folders one level below gui/, api/, client/ and framework/.

A folder's own files (and those of its subfolders) may include each other freely; between
folders the includes must run one way. Every group of folders that reach each other through
includes is printed as one loop, with a path around it and, for each step, one include that
makes it; the last step is the include that closes the loop. The last line reads
"N folders, M cycles"; the exit status is 1 when M > 0.
"""

import os
import re
import sys

ROOTS = ("gui", "api", "client", "framework")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def folder_of(path):
    """The layer folder a source-root-relative path belongs to, or None outside the roots.

    Files directly in a root (framework/Foundation.h) form the root's own folder."""
    parts = path.split("/")
    if parts[0] not in ROOTS or len(parts) < 2:
        return None
    if len(parts) == 2:
        return parts[0]
    return parts[0] + "/" + parts[1]


def scan(top):
    folders = set()
    edges = {}  # (from folder, to folder) -> first include seen, as "file:line -> header"
    for root in ROOTS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(top, root)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), top).replace(os.sep, "/")
                src = folder_of(rel)
                if src is None:
                    continue
                folders.add(src)
                with open(os.path.join(top, rel), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        dst = folder_of(m.group(1))
                        if dst is None or dst == src:
                            continue
                        edges.setdefault((src, dst), f"{rel}:{number} includes {m.group(1)}")
    return folders, edges


def strongly_connected(nodes, succ):
    """Tarjan's algorithm, iterative; components in a stable order."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(succ.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(succ.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    component.append(top)
                    if top == node:
                        break
                result.append(sorted(component))
    return sorted(result)


def shortest_cycle(start, component, succ):
    """Breadth-first from start back to start, staying inside the component."""
    inside = set(component)
    previous = {}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for nxt in sorted(succ.get(node, ())):
            if nxt not in inside:
                continue
            if nxt == start:
                path = [node]
                while path[-1] != start:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if nxt not in previous:
                previous[nxt] = node
                queue.append(nxt)
    return [start]


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), ".."))
    folders, edges = scan(top)
    succ = {}
    for src, dst in edges:
        succ.setdefault(src, set()).add(dst)
    loops = [c for c in strongly_connected(folders, succ) if len(c) > 1]
    for number, component in enumerate(loops, 1):
        print(f"cycle {number}: {' '.join(component)}")
        path = shortest_cycle(component[0], component, succ)
        for i, (src, dst) in enumerate(zip(path, path[1:])):
            mark = "closes it" if i == len(path) - 2 else "         "
            print(f"  {mark}  {src} -> {dst}: {edges[(src, dst)]}")
        # The other includes between its folders, so the whole knot can be seen.
        in_path = set(zip(path, path[1:]))
        others = sorted(e for e in edges if e[0] in component and e[1] in component
                        and e not in in_path)
        for src, dst in others:
            print(f"             {src} -> {dst}: {edges[(src, dst)]}")
    print(f"{len(folders)} folders, {len(loops)} cycles")
    return 1 if loops else 0


if __name__ == "__main__":
    sys.exit(main())
