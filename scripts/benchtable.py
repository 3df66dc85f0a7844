#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The "Whole-picture steps" table of docs/performance.md, from one run.

Each row is one step of a whole-picture edit at 64 MP with its goal; the
figure beside it comes from the files this run wrote, never from here:

  --bench FILE     velumbra_bench's results (--benchmark_out, JSON)
  --outside FILE   inputclock's medians (--json)
  --external FILE  Pillow's and ImageMagick's encodes, one per line:
                   "TOOL PICTURE/WxH SECONDS BYTES"
  --startup FILE   startupclock's output with --versus-decode, one or more
                   runs: "startupclock: W x H: painted P ms, bare Qt decode
                   process D ms ..."

A file left out, or a figure missing from one, gives "not measured" and
no verdict. Prints Markdown.
"""

import argparse
import json
import re
import sys

BIG, MID = "8192x8192", "4096x4096"
NOT_MEASURED = "not measured in this run"
# A figure "flat in picture size": at most this much more per 4x pixels.
FLAT = 1.5
# Linear in pixels from 16 to 64 MP, with this much slack.
LINEAR = 4 * 1.15


def bench_results(path):
    """By benchmark name, the median (or the only run): real seconds, CPU
    seconds and counters; and the machine's CPU count."""
    if not path:
        return {}, 0
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    units = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    suffix = re.compile(r"/(iterations:\d+|repeats:\d+|min_time:[^/]+|real_time|process_time|manual_time)")
    results, rank = {}, {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        aggregate = b.get("run_type") == "aggregate"
        if aggregate and b.get("aggregate_name") != "median":
            continue
        name = suffix.sub("", b.get("run_name", b["name"]))
        # A median replaces single repetitions.
        if rank.get(name, -1) > int(aggregate):
            continue
        unit = units.get(b.get("time_unit", "ns"), 1e-9)
        # A counter named "threads" comes after the field of that name and
        # replaces it, as the file's last key does.
        known = {"real_time", "cpu_time", "time_unit", "iterations", "repetitions", "repetition_index",
                 "family_index", "per_family_instance_index"}
        counters = {k: v for k, v in b.items() if isinstance(v, (int, float)) and k not in known}
        results[name] = {"s": b["real_time"] * unit, "cpu_s": b.get("cpu_time", 0) * unit, **counters}
        rank[name] = int(aggregate)
    return results, int(data.get("context", {}).get("num_cpus", 0))


def by_side(path):
    if not path:
        return {}
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    return {int(s["side"]): s for s in data.get("sizes", [])}


def startup_figures(path):
    """By side, the start to the first painted frame and the bare decode
    process, from startupclock's lines."""
    out = {}
    if not path:
        return out
    line = re.compile(r"^startupclock: (\d+) x (\d+): painted ([\d.]+) ms, bare Qt decode process ([\d.]+) ms")
    with open(path, encoding="utf-8") as f:
        for text in f:
            m = line.match(text)
            if m and m.group(1) == m.group(2):
                out[int(m.group(1))] = {"start_ms": float(m.group(3)), "bare_decode_ms": float(m.group(4))}
    return out


def external_figures(path):
    out = {}
    if not path:
        return out
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3:
                out[(parts[0], parts[1])] = float(parts[2])
    return out


def ms(seconds):
    if seconds < 0.01:
        return f"{seconds * 1e3:.2f} ms"
    if seconds < 1:
        return f"{seconds * 1e3:.1f} ms"
    return f"{seconds:.2f} s"


def got(value):
    """A figure the run measured: present and not negative."""
    return value is not None and value >= 0


class Table:
    def __init__(self):
        self.rows = []

    def row(self, step, figure, goal, met):
        verdict = "—" if met is None else ("yes" if met else "**no**")
        self.rows.append(f"| {step} | {figure} | {goal} | {verdict} |")

    def missing(self, step, goal):
        self.row(step, NOT_MEASURED, goal, None)


def build(bench, cpus, outside, external, startup):
    t = Table()
    steps = bench.get(f"WholeSteps/{BIG}", {})
    out64, out16 = outside.get(8192, {}), outside.get(4096, {})

    # Drop: from outside decides; the program's own time beside it.
    goal = "≤ 16 ms from outside"
    inside = steps.get("drop_s")
    if got(out64.get("drop_ms")):
        figure = f"{out64['drop_ms']:.1f} ms from outside"
        if got(inside):
            figure += f", {ms(inside)} in the program"
        t.row("drop", figure, goal, out64["drop_ms"] <= 16)
    elif got(inside):
        t.row("drop", f"{ms(inside)} in the program (not measured from outside)", goal, None)
    else:
        t.missing("drop", goal)

    goal = "≤ 3.5 pictures"
    after = [out64.get(k) for k in ("after_drop", "after_undo", "after_redo")]
    if all(got(a) for a in after):
        figure = f"{max(after):.2f} pictures (drop {after[0]:.2f}, undo {after[1]:.2f}, redo {after[2]:.2f}"
        figure += f"; peak {out64['peak_history']:.2f})" if got(out64.get("peak_history")) else ")"
        inside = bench.get(f"WholeDropMemory/{BIG}")
        if inside:
            figure += f"; in the program {max(inside.get(k, 0) for k in ('drop', 'undo', 'redo')):.2f}"
        t.row("resident memory after drop, undo, redo (from outside)", figure, goal, max(after) <= 3.5)
    else:
        t.missing("resident memory after drop, undo, redo (from outside)", goal)

    # The window blocks for the command, and for a client's request, which
    # is served on the interface thread: once the PNG is made in the
    # background where the program makes it so (ClipboardPngWhenMade),
    # else the whole request.
    goal = "the window never blocks more than 16 ms"
    copy = bench.get(f"ClipboardCopy/{BIG}")
    later, at_once = bench.get(f"ClipboardPngWhenMade/{BIG}"), bench.get(f"ClipboardPng/{BIG}")
    request = later or at_once
    if copy and request:
        figure = f"\"Kopieren\" {ms(copy['s'])}; a request for image/png blocks {ms(request['s'])}"
        made = bench.get(f"ClipboardPngMade/{BIG}")
        if later and made:
            figure += f" once the PNG is made in the background ({ms(made['s'])})"
        t.row("copy to the clipboard", figure, goal, max(copy["s"], request["s"]) <= 0.016)
    else:
        t.missing("copy to the clipboard", goal)

    goal = "≤ 0.5× ImageMagick's `convert` of the same pixels"
    ours = bench.get(f"PngEncode/ours/scene/{BIG}")
    convert = external.get(("convert", f"scene/{BIG}"))
    if ours and convert:
        ratio = ours["s"] / convert
        t.row("export transparent PNG", f"{ms(ours['s'])}, {ratio:.2f}× `convert` ({ms(convert)})", goal,
              ratio <= 0.5)
    elif ours:
        t.row("export transparent PNG", f"{ms(ours['s'])} (`convert` not installed)", goal, None)
    else:
        t.missing("export transparent PNG", goal)

    goal = "≤ 1.0× an open"
    parts, verdicts = [], []
    if got(steps.get("paste_s")) and steps.get("open_s", 0) > 0:
        ratio = steps["paste_s"] / steps["open_s"]
        parts.append(f"{ratio:.2f}× in the program ({ms(steps['paste_s'])} against {ms(steps['open_s'])})")
        verdicts.append(ratio <= 1.0)
    if got(out64.get("paste_ms")) and out64.get("open_ms", 0) > 0:
        ratio = out64["paste_ms"] / out64["open_ms"]
        parts.append(f"{ratio:.2f}× from outside ({out64['paste_ms']:.0f} ms against {out64['open_ms']:.0f} ms)")
        verdicts.append(ratio <= 1.0)
    if parts:
        t.row("paste a 64 MP PNG", "; ".join(parts), goal, all(verdicts))
    else:
        t.missing("paste a 64 MP PNG", goal)

    goal = f"≤ 16 ms worst, and flat in picture size (≤ {FLAT}× from 16 to 64 MP)"
    if all(got(out64.get(k)) for k in ("lift_ms", "move_worst_ms", "move_ms")):
        worst = max(out64["lift_ms"], out64["move_worst_ms"])
        figure = f"lift {out64['lift_ms']:.0f} ms, worst move {out64['move_worst_ms']:.1f} ms"
        flat = None
        if got(out16.get("move_ms")) and out16["move_ms"] > 0 and got(out16.get("lift_ms")):
            growth = out64["move_ms"] / out16["move_ms"]
            lift_growth = out64["lift_ms"] / max(out16["lift_ms"], 1e-9)
            figure += f"; 16 → 64 MP: moves {growth:.2f}×, lift {lift_growth:.2f}×"
            flat = growth <= FLAT and lift_growth <= FLAT
        t.row("lift, worst drag move from outside", figure, goal, worst <= 16 and flat is not False)
    else:
        t.missing("lift, worst drag move from outside", goal)

    goal = "≥ 0.9× memcpy on as many threads"
    worst = None
    # The kernels against memcpy on the same threads, one and all, where
    # they are measured so; else the whole-panel transfers against memcpy
    # on as many threads.
    for size in (MID, BIG):
        for threads in ("1t", "all"):
            mem = bench.get(f"Kernel/Memcpy/{size}/{threads}")
            if not mem or not mem.get("px/s"):
                continue
            for op in ("SRCAND", "SRCINVERT", "NOTSRCCOPY", "SRCCOPY+1px"):
                mine = bench.get(f"Kernel/{op}/{size}/{threads}")
                if mine and mine.get("px/s"):
                    ratio = mine["px/s"] / mem["px/s"]
                    if worst is None or ratio < worst[0]:
                        label = "one thread" if threads == "1t" else f"{mem.get('threads', 0):.0f} threads"
                        worst = (ratio, f"{op}, {size.replace('x', '×')}, {label}")
    for size in ("1920x1080", MID, "256x256") if worst is None else ():
        mem = bench.get(f"MemcpyPool/{size}")
        if not mem or not mem.get("px/s"):
            continue
        for op in ("SRCAND", "SRCINVERT", "NOTSRCCOPY", "SRCCOPY+1px"):
            mine = bench.get(f"BitBlt/{op}/{size}")
            if mine and mine.get("px/s"):
                ratio = mine["px/s"] / mem["px/s"]
                if worst is None or ratio < worst[0]:
                    worst = (ratio, f"{op}, {size.replace('x', '×')}")
    if worst:
        t.row("AND / XOR / NOT / shifted copy vs memcpy, same threads", f"worst {worst[0]:.2f}× ({worst[1]})",
              goal, worst[0] >= 0.9)
    else:
        t.missing("AND / XOR / NOT / shifted copy vs memcpy, same threads", goal)

    goal = "uses the machine's threads"
    pools = [b.get("threads", 0) for name, b in bench.items() if re.fullmatch(r"Kernel/[^/]+/[^/]+/all", name)]
    most = max(pools) if pools else bench.get(f"MemcpyPool/{MID}", {}).get("threads", 0)
    if most and cpus:
        t.row("thread pool", f"{most:.0f} threads of {cpus}", goal, most >= min(64, cpus))
    else:
        t.missing("thread pool", goal)

    # MakeMask against the memcpy it is measured beside (MakeMaskMemcpy, on
    # the same threads), else the pool's memcpy of the picture.
    goal = "≤ 2× memcpy, linear from 16 to 64 MP"
    parts, ok, times = [], True, {}
    for size, label in ((MID, "16 MP"), (BIG, "64 MP")):
        mask = bench.get(f"MakeMask/{size}")
        mem = bench.get(f"MakeMaskMemcpy/{size}") or bench.get(f"MemcpyPool/{size}")
        if not mask:
            continue
        times[size] = mask["s"]
        if mem and mem["s"] > 0:
            ratio = mask["s"] / mem["s"]
            parts.append(f"{ratio:.2f}× memcpy at {label} ({ms(mask['s'])})")
            ok = ok and ratio <= 2
        else:
            parts.append(f"{ms(mask['s'])} at {label}")
    if len(times) == 2:
        growth = times[BIG] / times[MID]
        parts.append(f"16 → 64 MP {growth:.2f}× (4× the pixels)")
        ok = ok and growth <= LINEAR
    if parts:
        t.row("mask building", "; ".join(parts), goal, ok)
    else:
        t.missing("mask building", goal)

    goal = "≤ 1.0× at 16 MP, ≤ 0.8× at 64 MP"
    parts, verdicts = [], []
    for side, label, limit in ((4096, "16 MP", 1.0), (8192, "64 MP", 0.8)):
        s = startup.get(side, {})
        if got(s.get("start_ms")) and s.get("bare_decode_ms", 0) > 0:
            ratio = s["start_ms"] / s["bare_decode_ms"]
            parts.append(f"{label} {ratio:.2f}× ({s['start_ms']:.0f} ms against {s['bare_decode_ms']:.0f} ms)")
            verdicts.append(ratio <= limit)
    step = "open from outside, start to first painted frame vs a bare Qt decode process"
    if parts:
        t.row(step, "; ".join(parts), goal, all(verdicts) if len(verdicts) == 2 else None)
    else:
        t.missing(step, goal)
    return t.rows


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("bench", "outside", "external", "startup"):
        parser.add_argument(f"--{name}")
    args = parser.parse_args(argv)
    bench, cpus = bench_results(args.bench)
    rows = build(bench, cpus, by_side(args.outside), external_figures(args.external), startup_figures(args.startup))
    print("\n#### Whole-picture steps\n")
    print("Each step of a whole-picture edit at 64 MP, with its goal, from this run: *from outside* is the "
          "program under Xvfb driven through XTest until the screen shows the effect; *in the program* is "
          "the shown window's own code on Qt's offscreen platform, until it has painted. The sections "
          "below give each figure at every size.\n")
    print("| Step, 64 MP | Now | Goal | Met |\n|---|---|---|---|")
    print("\n".join(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
