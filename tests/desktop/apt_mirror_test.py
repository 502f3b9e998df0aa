"""apt_mirror.sh finds the Debian mirror in apt's sources, in either of their forms."""

import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def mirror(files):
    """What apt_mirror says of an apt folder holding `files` (path: text): (status, output)."""
    with tempfile.TemporaryDirectory() as apt:
        os.makedirs(os.path.join(apt, "sources.list.d"))
        for name, text in files.items():
            with open(os.path.join(apt, name), "w", encoding="utf-8") as out:
                out.write(text)
        run = subprocess.run(
            ["bash", "-c", 'source "$0/apt_mirror.sh" && apt_mirror bookworm "$1"', HERE, apt],
            capture_output=True, text=True, check=False)
        return run.returncode, run.stdout.strip() or run.stderr.strip()


class AptMirrorTest(unittest.TestCase):
    def test_finds_the_suites_own_uri_in_every_form(self):
        cases = [
            ("deb822, security first",
             {"sources.list.d/debian.sources":
              "Types: deb\n# a comment\nURIs: http://security.example/debian-security\n"
              "Suites: bookworm-security\nComponents: main\n\n"
              "Types: deb deb-src\nURIs: http://mirror.example/debian/\n"
              "Suites: bookworm bookworm-updates\nComponents: main\n"},
             "http://mirror.example/debian"),
            ("deb822, a disabled stanza",
             {"sources.list.d/a.sources":
              "Enabled: no\nTypes: deb\nURIs: http://off.example/debian\nSuites: bookworm\n\n"
              "Types: deb\nURIs: http://on.example/debian\nSuites: bookworm\n"},
             "http://on.example/debian"),
            ("deb822, sources only",
             {"sources.list.d/a.sources":
              "Types: deb-src\nURIs: http://src.example/debian\nSuites: bookworm\n"},
             None),
            ("one line, with options and comments",
             {"sources.list":
              "# deb http://commented.example/debian bookworm main\n"
              "deb-src http://src.example/debian bookworm main\n"
              "deb [arch=amd64 signed-by=/k.gpg] http://opts.example/debian bookworm main\n"},
             "http://opts.example/debian"),
            ("sources.list before sources.list.d",
             {"sources.list": "deb http://first.example/debian bookworm main\n",
              "sources.list.d/b.sources":
              "Types: deb\nURIs: http://second.example/debian\nSuites: bookworm\n"},
             "http://first.example/debian"),
            ("another suite only",
             {"sources.list": "deb http://trixie.example/debian trixie main\n"},
             None),
            ("nothing at all", {}, None),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                status, output = mirror(files)
                if expected is None:
                    self.assertNotEqual(status, 0, output)
                    self.assertIn("bookworm", output)
                else:
                    self.assertEqual((status, output), (0, expected))


if __name__ == "__main__":
    unittest.main()
