"""Prints the figures of one scripts/bench run as one Markdown table.

    python3 bench/summary.py FIGURES [--core GBENCH.json] [--cold COLD.txt]
                             [--wine-core CORE-TIMING.txt]

FIGURES holds what the desktop benchmarks recorded (bench/figures.py); the other files are
the core benchmarks' own output, of which the chief figures are taken.
"""

import argparse
import json
import re

# Google Benchmark names and what they time.
CORE = [
    ("BM_BuildSuggestionRows_Prefix/1000000", "core: rows for a 3-letter prefix, 1M entries"),
    ("BM_RecordCommand/1000000", "core: record a command at 1M entries (write, flush, read back)"),
    ("BM_LoadHistory/1000000", "core: load 1M entries"),
    ("BM_BuildSuggestionRows_Folder/Read/100000",
     "core: a letter in a folder of 100,000 entries, the folder read"),
    ("BM_BuildSuggestionRows_Folder/Kept/100000",
     "core: a letter in a folder of 100,000 entries, its kept names filtered"),
]


def core_rows(path):
    with open(path, encoding="utf-8") as results:
        benchmarks = {b["name"]: b for b in json.load(results)["benchmarks"]
                      if b.get("run_type", "iteration") == "iteration"}
    rows = []
    for name, what in CORE:
        found = benchmarks.get(name)
        if found:
            rows.append({"what": what, "zelvan": f"{found['real_time']:.2f} {found['time_unit']}"})
    return rows


def cold_rows(path):
    rows = []
    with open(path, encoding="utf-8") as output:
        for line in output:
            match = re.match(r"LoadHistory/(\d+)\s+median\s+([\d.]+) ms", line)
            if match and match[1] == "1000000":
                rows.append({"what": "core: load 1M entries in a fresh process (median)",
                             "zelvan": f"{float(match[2]):.0f} ms", "target": "150 ms"})
    return rows


def wine_core_rows(path):
    wanted = {"RecordCommand_AfterLoad/1000000": ("Wine: core, first record after a load, 1M "
                                                  "entries", "1 s"),
              "RecordCommand/1000000": ("Wine: core, later records, 1M entries", "1 s"),
              "LoadHistory/1000000": ("Wine: core, load 1M entries", "")}
    rows = []
    with open(path, encoding="utf-8", errors="replace") as output:
        for line in output:
            match = re.match(r"(\S+)\s+([\d.]+) ms\s*$", line.strip())
            if match and match[1] in wanted:
                what, target = wanted[match[1]]
                rows.append({"what": what, "zelvan": f"{float(match[2]):.0f} ms",
                             "target": target})
    return rows


def cell(text):
    return str(text).replace("|", "\\|")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("figures")
    parser.add_argument("--core")
    parser.add_argument("--cold")
    parser.add_argument("--wine-core")
    arguments = parser.parse_args()
    rows = []
    for path, read in ((arguments.core, core_rows), (arguments.cold, cold_rows)):
        if path:
            rows += read(path)
    try:
        with open(arguments.figures, encoding="utf-8") as figures:
            rows += [json.loads(line) for line in figures if line.strip()]
    except FileNotFoundError:
        pass
    if arguments.wine_core:
        rows += wine_core_rows(arguments.wine_core)
    peers = []
    for row in rows:
        for name in row.get("peers", {}):
            if name not in peers:
                peers.append(name)
    print("| figure | zelvan | " + "".join(f"{cell(name)} | " for name in peers) + "target |")
    print("|---" * (3 + len(peers)) + "|")
    for row in rows:
        cells = [row["what"], row["zelvan"]]
        cells += [row.get("peers", {}).get(name, "") for name in peers]
        cells.append(row.get("target", ""))
        print("| " + " | ".join(cell(text) for text in cells) + " |")


if __name__ == "__main__":
    main()
