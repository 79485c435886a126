"""make bench's harness against real callgrind output and real result files."""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))

import frontEndBench  # noqa: E402


class CallgrindDumps(unittest.TestCase):
    """A program run under callgrind with the harness's own options, dumped
    many times over: the dumps together hold what valgrind says it collected,
    and every dump names the functions it holds, also those an earlier dump
    named first."""

    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory()
        cls.tree = os.path.join(cls.out.name, "tree")
        for sub in ("a/b", "a/c", "d"):
            os.makedirs(os.path.join(cls.tree, sub))
        pattern = os.path.join(cls.out.name, "callgrind.%p")
        run = subprocess.run(frontEndBench.valgrind_callgrind(pattern, ["--instr-atstart=yes", "--dump-every-bb=20000"]) +
                             ["ls", "-R", cls.tree],
                             capture_output=True,
                             text=True,
                             timeout=300,
                             check=True)
        cls.collected = int(re.search(r"Collected : ([\d,]+)", run.stderr).group(1).replace(",", ""))
        cls.dumps = [
            frontEndBench.CallgrindDump(os.path.join(cls.out.name, name), counted_call="opendir")
            for name in sorted(os.listdir(cls.out.name)) if name.startswith("callgrind.")
        ]

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_dumps_add_up_to_what_was_collected(self):
        self.assertGreater(len(self.dumps), 2)
        self.assertEqual(sum(d.instructions for d in self.dumps), self.collected)

    def test_calls_are_counted_across_dumps(self):
        # ls -R opens each directory of the tree once.
        directories = sum(1 for _ in os.walk(self.tree))
        self.assertEqual(sum(d.calls for d in self.dumps), directories)

    def test_each_dump_names_its_functions(self):
        for dump in self.dumps:
            self.assertNotIn("", dump.functions, dump.path)
        # Names that a compressed dump spells out once only: malloc runs
        # throughout, and the program's entry is called "(below main)".
        self.assertGreater(sum(1 for d in self.dumps if "malloc" in d.functions), 1)
        self.assertTrue(any("(below main)" in d.functions for d in self.dumps))


class NewestRun(unittest.TestCase):
    """The baseline by default: the newest run by its header's time, never
    by the file's time, and never the file the run is writing."""

    def write(self, directory, name, made, mtime):
        path = os.path.join(directory, name)
        with open(path, "w") as run:
            json.dump({"header": ["Vantor front-end benchmark, %s" % made], "rows": {}}, run)
        os.utime(path, (mtime, mtime))
        return path

    def test_newest_by_header(self):
        with tempfile.TemporaryDirectory() as directory:
            older = self.write(directory, "older.json", "2026-12-16 21:43", 2_000_000_000)
            newer = self.write(directory, "newer.json", "2027-01-04 19:00", 1_000_000_000)
            with open(os.path.join(directory, "README.md"), "w") as readme:
                readme.write("not a run\n")
            self.assertEqual(frontEndBench.newest_run(directory=directory), newer)
            self.assertEqual(frontEndBench.newest_run(exclude=newer, directory=directory), older)

    def test_no_run(self):
        with tempfile.TemporaryDirectory() as directory:
            self.write(directory, "damaged.json", "not a time", 0)
            self.assertIsNone(frontEndBench.newest_run(directory=directory))


if __name__ == "__main__":
    unittest.main()
