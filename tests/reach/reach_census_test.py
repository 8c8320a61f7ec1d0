#!/usr/bin/env python3
"""The reach census on a small fixture project built as the sanitizer build
is (the compiler and the flags it uses): a library in two objects, one of
them a batch of two sources as a unity build makes, linked into a program
and a tool. What the census counts as reached (from either program, through
a table a reached function uses), what it leaves out (templates, inline
functions, a file's own special members) and the file it gives each
function; a table kept only by the sanitizer's registration of globals does
not count; the list's faults and its rewrite.

Usage: reach_census_test.py CXX"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import reach_census  # noqa: E402

CXX = sys.argv.pop(1) if len(sys.argv) > 1 else "c++"

SOURCES = {
    "lib.h": """#pragma once
int reached_by_main();
int reached_by_tool();
int only_tests_call_this();
int uses_live_table(int i);
int uses_dead_table(int i);
template <typename T> T twice(T v) { return v + v; }
inline int inline_helper() { return 7; }
""",
    # A table of its own file, which only an unreached function uses: the
    # sanitizer registers it as a global all the same.
    "tables.cpp": """
#include "lib.h"
static int named_in_a_dead_table() { return 4; }
static int (*dead_table[])() = {named_in_a_dead_table};
int uses_dead_table(int i) { return dead_table[i](); }
""",
    "first.cpp": """
#include "lib.h"
namespace {
struct Local {
    Local() : v(1) {}
    ~Local() {}
    int v;
};
}
static int named_in_a_live_table() { return 5; }
static int (*live_table[])() = {named_in_a_live_table};
int reached_by_main() { Local l; return l.v + twice(1) + inline_helper(); }
int uses_live_table(int i) { return live_table[i](); }
""",
    "second.cpp": """
#include "lib.h"
int reached_by_tool() { return 2; }
int only_tests_call_this() { return twice(3L) > 0 ? 3 : 0; }
""",
    "batch.cpp": '#include "first.cpp"\n#include "second.cpp"\n',
    "main.cpp": '#include "lib.h"\nint main() { return reached_by_main() + uses_live_table(0) - 3; }\n',
    "tool.cpp": '#include "lib.h"\nint main() { return reached_by_tool() - 2; }\n',
}

BUILD = """
rule cxx
  command = {cxx} -g1 -O0 -fsanitize=address,undefined -ffunction-sections -c $in -o $out
rule archive
  command = rm -f $out && ar qc $out $in
rule link
  command = {cxx} -fuse-ld=mold -fsanitize=address,undefined $in -o $out
build lib/batch.o: cxx {src}/batch.cpp
build lib/tables.o: cxx {src}/tables.cpp
build lib/liblib.a: archive lib/batch.o lib/tables.o
build app/main.o: cxx {src}/main.cpp
build app/app: link app/main.o lib/liblib.a
build tool/tool.o: cxx {src}/tool.cpp
build tool/tool: link tool/tool.o lib/liblib.a
build tool: phony tool/tool
"""

UNREACHED = {
    ("second.cpp", "only_tests_call_this()"),
    ("tables.cpp", "uses_dead_table(int)"),
    ("tables.cpp", "named_in_a_dead_table()"),
}


class ReachCensus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp(prefix="reach_census_test.")
        cls.source = os.path.join(cls.top, "project")
        cls.build = os.path.join(cls.source, "build")
        os.makedirs(cls.build)
        for name, text in SOURCES.items():
            with open(os.path.join(cls.source, name), "w") as f:
                f.write(text)
        with open(os.path.join(cls.build, "build.ninja"), "w") as f:
            f.write(BUILD.format(cxx=CXX, src=cls.source))
        run = subprocess.run(["ninja", "-C", cls.build, "app/app", "tool/tool"], capture_output=True, text=True)
        if run.returncode != 0:
            raise RuntimeError(f"the fixture did not build:\n{run.stdout}{run.stderr}")
        cls.programs = [os.path.join(cls.build, "app", "app"), os.path.join(cls.build, "tool", "tool")]
        cls.found = reach_census.census(cls.build, cls.source, cls.programs, {"uses_live_table(int)"})

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top)

    def unreached(self):
        return reach_census.unreached(self.found)

    def test_objects_made_in_another_clone_name_this_clones_files(self):
        # A compiler cache serves one clone the objects it made for another,
        # whose line tables name the other clone's folders.
        other = os.path.join(self.top, "other")
        shutil.copytree(self.source, other, symlinks=True)
        programs = [os.path.join(other, "build", os.path.relpath(p, self.build)) for p in self.programs]
        found = reach_census.census(os.path.join(other, "build"), other, programs, {"uses_live_table(int)"})
        self.assertEqual(found, self.found)
        shutil.rmtree(other)

    def test_counts_a_function_reached_when_one_program_keeps_it(self):
        self.assertEqual(self.unreached(), UNREACHED)
        self.assertEqual(self.found[("first.cpp", "uses_live_table(int)")], ({"app", "tool"}, {"app"}))

    def test_a_table_only_the_sanitizer_registers_keeps_nothing(self):
        # The sanitizer's constructor names every global of tables.cpp; in a
        # plain link with garbage collection the dead table stays, and with
        # it the function it names.
        out = os.path.join(self.top, "plain")
        run = subprocess.run([CXX, "-fuse-ld=mold", "-fsanitize=address,undefined", "app/main.o", "lib/batch.o",
                              "lib/tables.o", "-o", out, "-Wl,--gc-sections", "-Wl,--print-gc-sections"],
                             cwd=self.build, capture_output=True, text=True, check=True)
        self.assertNotIn("_ZL21named_in_a_dead_tablev", run.stdout + run.stderr)
        self.assertIn(("tables.cpp", "named_in_a_dead_table()"), self.unreached())

    def list_file(self, text):
        path = os.path.join(self.top, "list.txt")
        with open(path, "w") as f:
            f.write(text)
        return path

    def faults(self, text):
        return reach_census.check(self.list_file(text), self.build, self.found)

    def test_a_list_of_every_unreached_function_with_its_reason_passes(self):
        self.assertEqual(self.faults(
            "# comment\n"
            "second.cpp | only_tests_call_this() | seam: the tests' own entry\n"
            "tables.cpp | uses_dead_table(int) | surface\n"
            "tables.cpp | named_in_a_dead_table() | program tool\n"), [])

    def test_faults_of_the_list(self):
        complete = ("second.cpp | only_tests_call_this() | seam\n"
                    "tables.cpp | uses_dead_table(int) | surface\n"
                    "tables.cpp | named_in_a_dead_table() | surface\n")
        cases = [
            ("a function not listed", complete.replace("tables.cpp | uses_dead_table(int) | surface\n", ""),
             ["tables.cpp | uses_dead_table(int) is reached by no shipped program (app, tool link it)"]),
            ("a reached function", complete + "first.cpp | uses_live_table(int) | surface\n",
             ["line 4 (first.cpp | uses_live_table(int)) is reached by app: take the line out "
              "(FENNIK_CENSUS_REGENERATE=1"]),
            ("a function gone", complete + "first.cpp | gone() | surface\n",
             ["line 4 (first.cpp | gone()) is no longer defined: take the line out"]),
            ("a function in another file", complete.replace("second.cpp |", "first.cpp |"),
             ["line 1 (first.cpp | only_tests_call_this()) is no longer defined",
              "second.cpp | only_tests_call_this() is reached by no shipped program"]),
            ("no reason", complete.replace("| seam", "| ?"),
             ["line 1 (second.cpp | only_tests_call_this()) has no reason"]),
            ("a reason of another kind", complete.replace("| seam", "| to wire"), ["has no reason"]),
            ("a program the build does not make", complete.replace("| seam", "| program nosuch"),
             ["names the program nosuch, which the build does not make"]),
            ("a line twice", complete + complete.splitlines(True)[0], ["line 4 repeats line 1"]),
            ("a line without three fields", complete + "second.cpp only_tests_call_this() seam\n",
             ["line 4 is not FILE | FUNCTION | REASON"]),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                faults = self.faults(text)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, part in zip(faults, expected):
                    self.assertIn(part, fault)

    def test_rewrite_keeps_comments_and_reasons_and_takes_stale_lines_out(self):
        path = self.list_file("# head\n\n"
                              "second.cpp | only_tests_call_this() | seam: kept\n"
                              "first.cpp | uses_live_table(int) | surface\n"
                              "lib.cpp | uses_dead_table(int) | surface: moved\n")
        reach_census.rewrite(path, self.found)
        with open(path) as f:
            self.assertEqual(f.read(), "# head\n\n"
                             "second.cpp | only_tests_call_this() | seam: kept\n"
                             "tables.cpp | named_in_a_dead_table() | ?\n"
                             "tables.cpp | uses_dead_table(int) | surface: moved\n")


if __name__ == "__main__":
    unittest.main()
