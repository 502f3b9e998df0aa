"""Prints what a screen reader hears of one application over AT-SPI, as JSON: each list item's
name and whether it is selected, and the text of each text box; with --labels also the name of
each label. Run with the session bus whose accessibility bus the application uses; exit status 1
while the application is not on it.

usage: atspi_tree.py APPLICATION-NAME [--labels]"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_application(name):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_name() == name:
            return application
    return None


def walk(node, found):
    role = node.get_role()
    if role == Atspi.Role.LIST_ITEM:
        found["items"].append({
            "name": node.get_name(),
            "selected": node.get_state_set().contains(Atspi.StateType.SELECTED)})
        return
    if role == Atspi.Role.LABEL and "labels" in found:
        found["labels"].append(node.get_name())
    if role in (Atspi.Role.TEXT, Atspi.Role.ENTRY):
        text = node.get_text_iface()
        if text is not None:
            found["texts"].append(text.get_text(0, text.get_character_count()))
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            walk(child, found)


def main():
    application = find_application(sys.argv[1])
    if application is None:
        return 1
    found = {"items": [], "texts": []}
    if "--labels" in sys.argv[2:]:
        found["labels"] = []
    walk(application, found)
    print(json.dumps(found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
