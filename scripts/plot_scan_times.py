"""Draws the search's time against the number of squares placed, from
scan_benchmark's JSON output (medians of its repetitions).

    plot_scan_times.py RESULTS.json PICTURE.png
"""
import json
import re
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt

SERIES = [  # benchmark name, label, style
    ("BM_Scan", "the program's search", "o-"),
    ("BM_Scan_portable", "the search, portable kernels", "s--"),
    ("BM_ScanCallPerRead", "the same steps, every read a call", "^-"),
    ("BM_OpenCVErode", "OpenCV: 10 x 10 erosion + findNonZero", "d-"),
]
FLOOR = "BM_FirstReadOfEachProbe"


def medians(path):
    """{benchmark name: {argument: median in microseconds}}"""
    with open(path) as f:
        results = json.load(f)["benchmarks"]
    table = {}
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    for r in results:
        if r.get("aggregate_name") != "median":
            continue
        match = re.fullmatch(r"(\w+?)(?:/(\d+))?_median", r["name"])
        if not match:
            continue
        name, arg = match.group(1), int(match.group(2) or 0)
        table.setdefault(name, {})[arg] = r["real_time"] * scale[r["time_unit"]]
    return table


def main(source, picture):
    table = medians(source)
    counts = sorted(table.get("BM_Scan", {}))
    positions = range(len(counts))
    fig, ax = plt.subplots(figsize=(8, 5), dpi=100)
    for name, label, style in SERIES:
        if name in table:
            ax.plot(positions, [table[name].get(c) for c in counts], style, label=label)
    if FLOOR in table:
        ax.axhline(table[FLOOR][0], color="grey", linestyle=":", label="floor: one read per probe position")
    ax.set_xticks(list(positions), [f"{c:,}" for c in counts])
    ax.set_xlabel("squares placed on the built-in picture")
    ax.set_yscale("log")
    ax.set_ylabel("time of one search (µs, median, log scale)")
    ax.set_title("Searching the 1041 × 610 picture")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(picture)


if __name__ == "__main__":
    main(*sys.argv[1:3])
