"""Prints the figures recorded during a scripts/bench run as one Markdown table.

    python3 bench/summary.py FIGURES_FILE
"""

import json
import sys


def cell(text):
    return str(text).replace("|", "\\|")


def main():
    with open(sys.argv[1], encoding="utf-8") as figures:
        rows = [json.loads(line) for line in figures if line.strip()]
    peers = []
    for row in rows:
        for name in row["peers"]:
            if name not in peers:
                peers.append(name)
    print("| figure | zelvan | " + " | ".join(peers) + (" | " if peers else "") + "target |")
    print("|---" * (3 + len(peers)) + "|")
    for row in rows:
        cells = [row["what"], row["zelvan"]] + [row["peers"].get(name, "") for name in peers]
        cells.append(row["target"])
        print("| " + " | ".join(cell(text) for text in cells) + " |")


if __name__ == "__main__":
    main()
