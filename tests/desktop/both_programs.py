"""The desktop cases that read the same on both programs: written once against the Launcher
both harnesses implement, run by each program's test class."""

import os

from desktop import (check_window_pixels, drag_strip_to, geometry, key, park_pointer, scaled,
                     type_text, wait_until)


class BothPrograms:
    """Mixed into a DesktopCase whose launch(history) starts a copy of its `launcher_type`."""

    def test_dragged_partly_off_it_shows_where_dropped_and_with_the_box_off_it_centres(self):
        app = self.launch([b"a"])
        window = app.show()
        centred = geometry(window)[:2]

        def drag_to(pointer_x, pointer_y):
            dropped = drag_strip_to(window, pointer_x, pointer_y)
            self.assertTrue(wait_until(lambda: geometry(window)[:2] == dropped),
                            f"{geometry(window)}\n{app.describe()}")
            return dropped

        def hide_and_show():
            key("Escape")
            self.assertTrue(app.wait_hidden(), app.describe())
            park_pointer()
            return app.show()
        # Off the right and bottom edges, the top 10 rows of the command box still on the screen.
        dropped = drag_to(1279, 800 - 10 - scaled(210) + scaled(6))
        self.assertEqual(hide_and_show(), window)
        self.assertEqual(geometry(window)[:2], dropped)
        # Only the strip above the list on the screen: the box would be off it, so it centres.
        drag_to(600, 799)
        self.assertEqual(hide_and_show(), window)
        self.assertEqual(geometry(window)[:2], centred)

    def test_tab_moves_between_box_and_list_and_focus_returns(self):
        app = self.launch([b"zelvan_probe a", b"zelvan_probe b"])
        app.show()
        key("Tab", "Up", "Up", "Down", "Return")  # in the list: the last row
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        self.assertEqual(app.probe_arguments(0), "b", app.describe())
        app.show()  # the focus comes back to the list, where it was
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(2), app.describe())
        self.assertEqual(app.probe_arguments(1), "b", app.describe())
        app.show()
        key("shift+Tab")  # from the list, where the focus came back to, into the box
        type_text("zelvan_probe typed")
        key("Return")
        self.assertTrue(app.wait_probe_lines(3), app.describe())
        self.assertEqual(app.probe_arguments(2), "typed", app.describe())

    def test_screenshot_shows_blue_margins_list_over_box_and_white_text(self):
        app = self.launch([self.launcher_type.typical_command, b"zelvan_probe hello"])
        window = app.show()
        shot = os.path.join(os.environ.get("ZELVAN_SHOTS", app.folder),
                            f"zelvan-{app.system}.png")
        check_window_pixels(self, shot, window)
