#!/usr/bin/env python3
"""Checks the include rules between the source folders: each rule names a
folder and the folders its files must not include, or (core/ and util/) the
only folders it may include. Every include that breaks a rule is printed as
"file:line: includes header (...)" and the exit status is 1. Known
violations, listed in the known file as "file header" lines
(tools/include_rules_known.txt by default), are reported as such and do not
fail the check; an entry that no longer matches is reported as gone. The
front end, launcher, netplay, mods and lobbies reach core/, devices/, gpu/
and media/ through machine/; the includes past it that remain are listed the
same way in the machine allow-list (tools/include_rules_machine.txt), which
only shrinks.

Inside core/, the modules (a header and its source share a name) stand in
layers: a file of a listed layer includes core headers of its own layer and
the layers below only, and core modules in no listed layer sit above them
all. --circles prints each circle of includes left among core's modules
instead of checking.

A module keeps its mutable state in one record of its own, read through its
functions or that record: a header declaring an exported mutable g_ variable
not in its folder's list (tools/exported_globals/<folder>.txt by default, one
name a line; no file means none) is reported, and so is a listed name no
header of the folder declares any more (drop it: the lists only shrink).

Failing C functions hand their reason back in a PsxError (core/psx_error.h):
a parameter pair of a writable text buffer and its size named for an error
("char *err, size_t cap") outside tests/ is reported as a violation too.

Messages to the user go through psx_log (util/psx_log.h): an fprintf,
vfprintf, fputs or fputc to stderr outside util/psx_log.cpp and tests/ is
reported, but for the files of the stderr list (tools/stderr_prints_known.txt
by default, "file count" lines) up to their listed count; a listed count
above what the file still prints is reported too (lower it: the list only
shrinks).

--report prints, instead of checking, the exported mutable g_ variables per
folder and the include arrows between folders (how many includes each folder
makes into each other), with the pairs of folders that include each other.

usage: check_includes.py [--root DIR] [--known FILE] [--machine-known FILE] [--exported DIR]
                         [--stderr-known FILE] [--circles | --report]
"""
import argparse
import os
import re
import sys

RUNTIME_FORBIDS = ("frontend/", "tools/")
# The machine's insides: the folders above it reach them through machine/'s
# faces (start, run and states; reads). The includes left are listed in the
# machine allow-list, which only shrinks; debug/ and overlays/ look inside
# by design and have no such rule.
MACHINE_INSIDE = ("core/", "devices/", "gpu/", "media/")
# The machine side's layers include only downward: machine/ assembles the
# devices, the GPU and the CD-ROM over the execution core.
DEVICE_FORBIDS = RUNTIME_FORBIDS + ("machine/",)

# folder -> include prefixes its files must not use
RULES = {
    "gpu": DEVICE_FORBIDS,
    # The CD-ROM sits above the devices: the DMA reaches it through a table.
    "devices": DEVICE_FORBIDS + ("media/",),
    "media": DEVICE_FORBIDS,
    "machine": RUNTIME_FORBIDS,
    # The launcher and the front end share input/; the launcher reaches
    # nothing of the front end.
    "input": RUNTIME_FORBIDS + ("launcher/",),
    "launcher": ("frontend/",) + MACHINE_INSIDE,
    "frontend": MACHINE_INSIDE,
    "mods": MACHINE_INSIDE,
    # Configuration sits below the GPU and netplay, which read its records.
    "config": RUNTIME_FORBIDS + ("gpu/", "netplay/"),
    "snapshots": RUNTIME_FORBIDS,
    "netplay": RUNTIME_FORBIDS + MACHINE_INSIDE,
    # The two lobbies sit below the front end and the launcher that drive them.
    "lobby": ("frontend/", "launcher/", "tools/") + MACHINE_INSIDE,
    "debug": RUNTIME_FORBIDS,
    "tools/runner": ("frontend/",),
}

# folder -> the only folders of ours its files may include: util/ is the
# bottom, the execution core stands on it alone.
ALLOWS = {
    "util": ("util/",),
    "core": ("core/", "util/"),
}

# Folders whose sources are not part of the program.
NOT_SOURCE = ("build", "tests")

# core/'s layers from the bottom, by module name.
CORE_LAYERS = (
    ("base", (
        "cpu_state", "device_services", "dma_context", "frame_counter", "gte_entry", "guest_tty", "interrupts_diag",
        "memory_diag", "psx_cyc_inline", "psx_debug_hooks", "psx_device_hooks", "psx_hook_call", "psx_mod_hooks",
        "psx_netplay_hooks", "psx_overlay_hooks", "psx_snapshot_hooks", "psx_unit_tables", "psx_zero",
        "psx_error", "run_options", "state",
        "dirty_ram_state", "memory_state",
    )),
    ("clock and interrupts", (
        "device_events", "interrupts", "psx_cyc_run", "psx_cycles", "psx_icache", "psx_pipeline", "psx_video_timing",
        "timers",
    )),
    ("bus and memory", (
        "dirty_ram", "memory", "psx_bios_image", "psx_exit_port", "psx_kernel_bless", "psx_ram_arenas",
        "psx_store_filter",
    )),
    ("CPU record, interpreter and generated-code contract", (
        "callret", "cpu_exception", "dirty_ram_dispatch_diag", "dirty_ram_engine", "dispatch_tails", "fntrace",
        "insn_log", "interp_cache", "interp_decode", "interp_entry_map", "interp_follow", "interp_op", "interp_ws",
        "interpreter", "psx_bail_ledger", "psx_bios_backend", "psx_bios_dispatch_impl", "psx_game_tables",
        "psx_generated", "psx_idle_skip", "psx_idle_skip_diag", "psx_irq_check_diag", "psx_lockstep",
        "psx_lockstep_trace", "psx_pgxp_hooks", "psx_poll_skip", "psx_tcb", "psx_ws_hooks",
    )),
    ("dispatch", (
        "crash_report_out", "crash_trace", "dirty_ram_dispatch", "dirty_ram_xprobe", "freeze_heartbeat", "psx_fiber",
        "psx_game_dispatch", "psx_idle_exact", "psx_irq_check", "psx_irq_ctx", "psx_precise_slice", "psx_run_digest",
        "psx_sched_escape", "psx_state_request", "psx_tcb_context", "psx_vsync_query", "report_file",
    )),
    ("run loop and scheduler", (
        "data_shard_set", "data_shards", "psx_game_image", "psx_scheduler", "safe_point", "state_cpu", "traps",
    )),
)

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")

# A writable buffer and its capacity named for an error, in any parameter list.
ERROR_PAIR = re.compile(
    r"(?<!const )\bchar\s*\*\s*(\w*(?:err|error|why|reason|msg|message)\w*)\s*,\s*"
    r"(?:size_t|u32|uint32_t|int|unsigned|long)\s+\w+")
# The launcher's C callback table fills a caller's message buffer of its own.
ERROR_PAIR_KNOWN = (
    "launcher/launcher_records.h",
    "frontend/psx_launcher_adapter.h",
    "frontend/psx_launcher_adapter.cpp",
    "frontend/launcher_codegen_setup.cpp",
)
# A print straight to stderr (fprintf's parts possibly on separate lines).
STDERR_PRINT = re.compile(r"\bv?fprintf\s*\(\s*stderr\b|\bfput[sc]\s*\([^;\n]*,\s*stderr\s*\)")
# The log function's own print.
STDERR_PRINT_OWNER = "util/psx_log.cpp"
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
# A variable declaration of a header: extern, or extern "C" on the line itself.
EXTERN_DECL = re.compile(r'^\s*extern\s+(?:"C"\s+)?(?!"C")(.*)$')


def sources(root, folder):
    top = os.path.join(root, folder)
    for base, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def read_entries(path):
    """The file's lines without comments and blanks."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield line


def read_names(path):
    return set(read_entries(path))


def read_known(path):
    known = set()
    for line in read_entries(path):
        rel, header = line.split()
        known.add((rel, header))
    return known


def module_of(name):
    return os.path.splitext(os.path.basename(name))[0]


def core_layer_index():
    index = {}
    for number, (_, modules) in enumerate(CORE_LAYERS):
        for m in modules:
            index[m] = number
    return index


def core_includes(root):
    """(file, line number, included core header) for every core/ file."""
    for path in sources(root, "core"):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m and m.group(1).startswith("core/"):
                    yield rel, number, m.group(1)


def check_core_layers(root):
    index = core_layer_index()
    above = len(CORE_LAYERS)
    broken = []
    for rel, number, header in core_includes(root):
        own = index.get(module_of(rel))
        if own is None or module_of(rel) == module_of(header):
            continue
        if index.get(module_of(header), above) > own:
            broken.append(f"{rel}:{number}: includes {header} (core layer {CORE_LAYERS[own][0]} must not include a higher layer)")
    return broken


def core_circles(root):
    """The strongly connected components of core's module graph with more than one module."""
    edges = {}
    for rel, _, header in core_includes(root):
        a, b = module_of(rel), module_of(header)
        edges.setdefault(a, set())
        edges.setdefault(b, set())
        if a != b:
            edges[a].add(b)
    order, low, stack, on_stack, circles = {}, {}, [], set(), []

    def visit(v):
        order[v] = low[v] = len(order)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges[v]):
            if w not in order:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], order[w])
        if low[v] == order[v]:
            part = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                circles.append(sorted(part))

    sys.setrecursionlimit(max(1000, 4 * len(edges)))
    for v in sorted(edges):
        if v not in order:
            visit(v)
    return circles


def print_circles(root):
    names = [n for n in os.listdir(os.path.join(root, "core")) if n.endswith(SOURCE_SUFFIXES)]
    for part in core_circles(root):
        members = [n for n in names if module_of(n) in part]
        variables = set()
        for n in members:
            if n.endswith(".h"):
                variables.update(name for _, name in exported_globals(os.path.join(root, "core", n)))
        print(f"circle of {len(part)} modules, {len(members)} files, {len(variables)} exported g_ variables: {' '.join(part)}")
    return 0


def exported_globals(path):
    """(line number, name) of every mutable g_ variable the header declares extern."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = EXTERN_DECL.match(line)
            if not m:
                continue
            body = m.group(1).split("//", 1)[0].split("/*", 1)[0]
            if body.strip() in ("", "{"):
                continue
            pattern = r"\(\s*\*\s*(g_\w+)\s*\)" if "(" in body else r"\bg_\w+"
            for name in re.findall(pattern, body):
                if not constant(body, name):
                    yield number, name


def constant(body, name):
    """Whether the declared variable itself is const (a const object, or a
    const pointer), not only what it points at."""
    before = body.split(name, 1)[0]
    if re.search(r"\*\s*const\s*$", before):
        return True
    return re.match(r"\s*(?:static\s+)?const\b", before) is not None and "*" not in before


def folders(root):
    """The top-level source folders of the tree."""
    return [n for n in sorted(os.listdir(root))
            if os.path.isdir(os.path.join(root, n)) and not n.startswith(".") and n not in NOT_SOURCE]


def folder_globals(root, folder):
    """(file, line number, name) of the mutable g_ variables the folder's headers export."""
    for path in sources(root, folder):
        if path.endswith((".h", ".hpp")):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            for number, name in exported_globals(path):
                yield rel, number, name


def check_exports(root, exported_dir):
    broken = []
    for folder in folders(root):
        listed = os.path.join(exported_dir, folder + ".txt")
        allowed = read_names(listed) if os.path.exists(listed) else set()
        seen = set()
        for rel, number, name in folder_globals(root, folder):
            seen.add(name)
            if name not in allowed:
                broken.append(f"{rel}:{number}: exports {name} (keep the module's state in one record, "
                              f"read through its functions or that record)")
        for name in sorted(allowed - seen):
            broken.append(f"{name} is no longer exported by {folder}/ (drop it from {listed})")
    return broken


def project_folder(header, names):
    """The folder of ours an include names, or None (system and same-folder headers)."""
    top = header.split("/", 1)[0]
    return top if "/" in header and top in names else None


def folder_arrows(root):
    """{(from, to): include count} between distinct top-level folders."""
    names = set(folders(root))
    arrows = {}
    for folder in sorted(names):
        for path in sources(root, folder):
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    to = project_folder(m.group(1), names)
                    if to and to != folder:
                        arrows[(folder, to)] = arrows.get((folder, to), 0) + 1
    return arrows


def print_report(root):
    for folder in folders(root):
        count = len({name for _, _, name in folder_globals(root, folder)})
        if count:
            print(f"globals {folder}: {count}")
    arrows = folder_arrows(root)
    for (a, b), n in sorted(arrows.items()):
        print(f"arrow {a} -> {b}: {n}")
    for (a, b), n in sorted(arrows.items()):
        if a < b and (b, a) in arrows:
            print(f"both ways {a} <-> {b}: {n} and {arrows[(b, a)]}")
    return 0


def check_error_pairs(root):
    broken = []
    for folder in sorted(os.listdir(root)):
        if folder in ("tests", "build") or folder.startswith(".") or not os.path.isdir(os.path.join(root, folder)):
            continue
        for path in sources(root, folder):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if rel in ERROR_PAIR_KNOWN:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in ERROR_PAIR.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                broken.append(f"{rel}:{line}: takes {' '.join(m.group(0).split())} (report failures in a PsxError)")
    return broken


def read_counts(path):
    counts = {}
    for line in read_entries(path):
        rel, count = line.split()
        counts[rel] = int(count)
    return counts


def check_stderr_prints(root, known_path):
    known = read_counts(known_path) if os.path.exists(known_path) else {}
    broken = []
    seen = set()
    for folder in folders(root):
        for path in sources(root, folder):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if rel == STDERR_PRINT_OWNER:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            lines = [text.count("\n", 0, m.start()) + 1 for m in STDERR_PRINT.finditer(text)]
            if not lines:
                continue
            seen.add(rel)
            allowed = known.get(rel, 0)
            if len(lines) > allowed:
                where = ", ".join(str(n) for n in lines)
                broken.append(f"{rel}:{lines[0]}: prints to stderr {len(lines)} time(s) at lines {where} "
                              f"({allowed} known): write through psx_log (util/psx_log.h)")
            elif len(lines) < allowed:
                broken.append(f"{rel} prints to stderr {len(lines)} time(s), {allowed} listed "
                              f"(lower it in {known_path})")
    for rel in sorted(set(known) - seen):
        broken.append(f"{rel} no longer prints to stderr (drop it from {known_path})")
    return broken


def rule_breaks(root, folder, header):
    """Why the folder's files must not include the header, or None."""
    allowed = ALLOWS.get(folder)
    if allowed is not None:
        if project_folder(header, set(folders(root))) and not header.startswith(allowed):
            return f"{folder}/ may include only {' and '.join(allowed)}"
        return None
    for prefix in RULES.get(folder, ()):
        if header.startswith(prefix):
            if prefix in MACHINE_INSIDE:
                return f"{folder}/ reaches {prefix} through machine/"
            return f"{folder}/ must not include {prefix}"
    return None


def check(root, known, exported_dir, stderr_known):
    broken = (check_core_layers(root) + check_exports(root, exported_dir) + check_error_pairs(root) +
              check_stderr_prints(root, stderr_known))
    known_seen = set()
    for folder in list(ALLOWS) + list(RULES):
        for path in sources(root, folder):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    why = rule_breaks(root, folder, header)
                    if not why:
                        continue
                    if (rel, header) in known:
                        known_seen.add((rel, header))
                    else:
                        broken.append(f"{rel}:{number}: includes {header} ({why})")
    return broken, known_seen


def main():
    parser = argparse.ArgumentParser(description="Checks the include rules between the source folders.")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.join(here, ".."))
    parser.add_argument("--known", default=os.path.join(here, "include_rules_known.txt"))
    parser.add_argument("--machine-known", default=os.path.join(here, "include_rules_machine.txt"),
                        help="the includes into the machine's insides (core, devices, gpu, media) still made past machine/")
    parser.add_argument("--exported", default=os.path.join(here, "exported_globals"),
                        help="the folder of lists (<folder>.txt) of the g_ variables each folder's headers may still export")
    parser.add_argument("--stderr-known", default=os.path.join(here, "stderr_prints_known.txt"),
                        help="the files (\"file count\" lines) that may still print to stderr past psx_log")
    parser.add_argument("--circles", action="store_true", help="print the circles of includes among core's modules")
    parser.add_argument("--report", action="store_true",
                        help="print the exported globals per folder and the include arrows between folders")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.circles:
        return print_circles(root)
    if args.report:
        return print_report(root)
    known = read_known(args.known)
    machine_known = read_known(args.machine_known) if os.path.exists(args.machine_known) else set()
    broken, known_seen = check(root, known | machine_known, args.exported, args.stderr_known)
    for rel, header in sorted(known_seen & known):
        print(f"known: {rel} includes {header}")
    for rel, header in sorted(known - known_seen):
        print(f"gone: {rel} no longer includes {header} (drop it from {args.known})")
    if machine_known:
        print(f"machine allow-list: {len(known_seen & machine_known)} left")
    for rel, header in sorted(machine_known - known_seen):
        print(f"gone: {rel} no longer includes {header} (drop it from {args.machine_known})")
    for line in broken:
        print(line)
    if broken:
        print(f"include rules: {len(broken)} violation(s)")
        return 1
    print("include rules: no new violations")
    return 0


if __name__ == "__main__":
    sys.exit(main())
