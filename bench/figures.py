"""Figures for the summary table that scripts/bench prints at its end.

Each benchmark script prints its figures as it goes, with their details, and also records
the chief ones here: one line of JSON per figure in the file named by ZELVAN_FIGURES. Without
that variable nothing is recorded.
"""

import json
import os


def record(what, zelvan, peers=None, target=None):
    """One row of the summary: what is measured, Zelvan's figure, the peers' figures measured
    in the same run ({name: figure}), and the target when there is one; all texts."""
    path = os.environ.get("ZELVAN_FIGURES")
    if not path:
        return
    row = {"what": what, "zelvan": zelvan, "peers": peers or {}, "target": target or ""}
    with open(path, "a", encoding="utf-8") as figures:
        figures.write(json.dumps(row, ensure_ascii=False) + "\n")
