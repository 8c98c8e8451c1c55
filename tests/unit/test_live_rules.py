"""easel-live's own rules, without a window or a build: which saves build
once (the burst rule), which file names are sources, the kernel's file
events as editors make them, and which line of a build's output is its
first error, shown first and named in the window's title."""
import importlib.machinery
import importlib.util
import os
import shutil
import tempfile
import time
import unittest

SOURCE_DIR = os.environ.get("EASEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
_loader = importlib.machinery.SourceFileLoader("easel_live", os.path.join(SOURCE_DIR, "scripts", "easel-live"))
_spec = importlib.util.spec_from_loader("easel_live", _loader)
live = importlib.util.module_from_spec(_spec)
_loader.exec_module(live)


def builds(saves, build_seconds, quiet=0.1, longest=1.0):
    """When builds start for saves at these times, as easel-live's loop
    starts them: once the burst is due and no build runs; a build takes
    build_seconds, and saves during it count for the next one."""
    burst = live.Burst(quiet, longest)
    started = []
    busy_until = None
    pending = sorted(saves)
    end = (pending[-1] if pending else 0) + longest + build_seconds * 4 + 1
    for tick in range(int(end * 1000)):
        now = tick / 1000  # whole milliseconds, so that no rounding piles up
        while pending and pending[0] <= now + 1e-9:
            burst.note(pending.pop(0))
        if busy_until is not None and now >= busy_until - 1e-9:
            busy_until = None
        if busy_until is None and burst.due(now + 1e-9):
            started.append(round(now, 3))
            burst.take()
            busy_until = now + build_seconds
    return started


class BurstRule(unittest.TestCase):
    def test_saves_that_come_together_build_once(self):
        rows = [
            # (what, save times, build seconds, build start times)
            ("one save: after the quiet time", [0.0], 0.5, [0.1]),
            ("an editor's save: three events within milliseconds", [0.0, 0.002, 0.004], 0.5, [0.104]),
            ("save all: five files within 60 ms", [0.0, 0.015, 0.03, 0.045, 0.06], 0.5, [0.16]),
            ("two saves apart: two builds", [0.0, 0.6], 0.3, [0.1, 0.7]),
            ("saves during a build: one more build after it", [0.0, 0.2, 0.3, 0.35], 0.5, [0.1, 0.6]),
            ("saves that never pause: a build a second at least", [i * 0.05 for i in range(50)], 0.2,
             [1.0, 2.05, 2.55]),
        ]
        for what, saves, seconds, expected in rows:
            with self.subTest(what):
                self.assertEqual(builds(saves, seconds), expected)

    def test_nothing_is_due_without_a_save(self):
        burst = live.Burst()
        self.assertIsNone(burst.due_at())
        self.assertFalse(burst.due(1e9))
        burst.note(5.0)
        burst.take()
        self.assertFalse(burst.pending())
        self.assertFalse(burst.due(1e9))


class SourceNames(unittest.TestCase):
    def test_sources_headers_and_cmake_files_count_and_editors_files_do_not(self):
        rows = [
            ("bouncer.h", True), ("bouncer.cpp", True), ("helper.hpp", True), ("shapes.cc", True),
            ("CMakeLists.txt", True), ("warnings.cmake", True), ("legacy.C", True),
            ("bouncer.h~", False),       # vim's and emacs's backup
            (".bouncer.h.swp", False),   # vim's swap file
            ("4913", False),             # vim's probe that it may write the folder
            ("#bouncer.h#", False),      # emacs's auto-save
            (".#bouncer.h", False),      # emacs's lock
            ("bouncer.h.tmp.1234", False),  # a temporary written before a rename
            ("notes.txt", False), ("README.md", False), ("", False),
        ]
        for name, counts in rows:
            with self.subTest(name=name):
                self.assertEqual(live.is_source(name), counts)


class EditorSaves(unittest.TestCase):
    """The kernel's events, as editors save: each way of saving is seen as
    a change of that source; what happens in build folders, hidden folders
    and to files that are not sources is not."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="easel-live-rules-")
        for folder in ("sub", "build", ".git", "other-build"):
            os.mkdir(os.path.join(self.dir, folder))
        with open(os.path.join(self.dir, "other-build", "CMakeCache.txt"), "w"):
            pass
        self.write("sketch.h", "old")
        self.watcher = live.Watcher(self.dir, [os.path.join(self.dir, "build")])

    def tearDown(self):
        os.close(self.watcher.fd)
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)

    def changed(self):
        # The events are there once the calls that made them have returned.
        return sorted(set(os.path.relpath(p, self.dir) for p in self.watcher.changes()))

    def test_each_way_of_saving_is_a_change_of_that_source(self):
        def in_place():
            self.write("sketch.h", "new")

        def temp_then_rename():  # many editors, sed -i
            self.write(".sketch.h.tmp", "new")
            os.rename(self.path(".sketch.h.tmp"), self.path("sketch.h"))

        def backup_then_new_file():  # vim's default: the old file becomes the backup
            os.rename(self.path("sketch.h"), self.path("sketch.h~"))
            self.write("sketch.h", "new")
            os.remove(self.path("sketch.h~"))

        def new_folder_then_file():
            os.mkdir(self.path("sub", "deeper"))
            self.write(os.path.join("sub", "deeper", "part.cpp"), "new")

        def removed():
            os.remove(self.path("sketch.h"))
            self.write("sketch.h", "back")

        rows = [("written in place", in_place, ["sketch.h"]),
                ("a temporary renamed over it", temp_then_rename, ["sketch.h"]),
                ("moved to a backup, then written anew", backup_then_new_file, ["sketch.h"]),
                ("a file in a folder made after the watch began", new_folder_then_file,
                 [os.path.join("sub", "deeper", "part.cpp")]),
                ("removed", removed, ["sketch.h"])]
        for what, save, expected in rows:
            with self.subTest(what):
                self.changed()
                save()
                self.assertEqual(self.changed(), expected)

    def test_build_and_hidden_folders_and_other_files_are_not_watched(self):
        self.write(os.path.join("build", "generated.cpp"), "x")
        self.write(os.path.join("other-build", "generated.cpp"), "x")
        self.write(os.path.join(".git", "index.h"), "x")
        self.write("notes.txt", "x")
        self.write("sketch.h~", "x")
        self.assertEqual(self.changed(), [])


GCC_OUTPUT = """\
[ 40%] Built target trail_live_runner
[ 60%] Building CXX object CMakeFiles/trail_live.dir/trail.cpp.o
In file included from /home/you/trail/trail.cpp:2:
/home/you/trail/trail.h: In member function 'virtual void trailApp::update()':
/home/you/trail/trail.h:23:10: warning: unused variable 'k' [-Wunused-variable]
   23 |     int k = 0;
      |         ^
/home/you/trail/trail.h:24:10: error: 'speed' was not declared in this scope
   24 |     x += speed * (static_cast<float>(mouseX) - x);
      |          ^~~~~
/home/you/trail/trail.h:24:10: note: suggested alternative: 'sped'
/home/you/trail/trail.h:31:5: error: expected ';' before '}' token
   31 |     }
      |     ^
gmake[3]: *** [CMakeFiles/trail_live.dir/build.make:76: CMakeFiles/trail_live.dir/trail.cpp.o] Error 1
gmake: *** [Makefile:173: trail_live] Error 2
"""

CLANG_OUTPUT = """\
[ 50%] Building CXX object CMakeFiles/trail_live.dir/trail.cpp.o
In file included from /home/you/trail/trail.cpp:2:
/home/you/trail/trail.h:12:5: error: use of undeclared identifier 'ofSetBackgrund'; did you mean 'ofSetBackground'?
    ofSetBackgrund(30, 30, 30);
    ^~~~~~~~~~~~~~
    ofSetBackground
/usr/include/easel/graphics/drawing_state.h:70:6: note: 'ofSetBackground' declared here
void ofSetBackground(int r, int g, int b);
     ^
1 error generated.
"""


class LoaderReasons(unittest.TestCase):
    def test_symbols_the_build_left_undefined_are_named_as_the_source_names_them(self):
        if shutil.which("c++filt") is None:
            self.skipTest("c++filt (binutils) is not installed")
        self.assertEqual(live.readable("undefined symbol: _Z8drawStarffi"), "undefined symbol: drawStar(float, float, int)")
        self.assertEqual(live.readable("cannot open shared object file"), "cannot open shared object file")


class FirstError(unittest.TestCase):
    def test_the_first_error_is_found_with_its_place(self):
        rows = [
            # (what, output, file, line, message start)
            ("GCC, after a warning", GCC_OUTPUT, "/home/you/trail/trail.h", 24, "'speed' was not declared"),
            ("Clang", CLANG_OUTPUT, "/home/you/trail/trail.h", 12, "use of undeclared identifier"),
            ("a missing header",
             "/home/you/trail/trail.cpp:3:10: fatal error: shapes.h: No such file or directory\n"
             "    3 | #include \"shapes.h\"\ncompilation terminated.\n",
             "/home/you/trail/trail.cpp", 3, "shapes.h: No such file"),
            ("a warning made an error",
             "trail.h:5:7: error: unused variable 'y' [-Werror=unused-variable]\n", "trail.h", 5, "unused variable"),
            ("the linker, with a line",
             "/usr/bin/ld: CMakeFiles/trail.dir/trail.cpp.o: in function `trailApp::draw()':\n"
             "/home/you/trail/trail.h:40: undefined reference to `drawStar(float, float)'\n"
             "collect2: error: ld returned 1 exit status\n",
             "/home/you/trail/trail.h", 40, "undefined reference to `drawStar"),
            ("the linker, without one",
             "/usr/bin/ld: CMakeFiles/trail.dir/trail.cpp.o:(.text+0x1d): undefined reference to `drawStar()'\n"
             "collect2: error: ld returned 1 exit status\n",
             None, None, "undefined reference to `drawStar()'"),
            ("CMake, reconfiguring",
             "CMake Error at CMakeLists.txt:12 (add_executable):\n  Cannot find source file:\n\n    trail2.cpp\n",
             "CMakeLists.txt", 12, "(add_executable):"),
            ("the compiler driver", "c++: error: shapes.cpp: No such file or directory\n", None, None,
             "shapes.cpp: No such file"),
        ]
        for what, output, file, line, message in rows:
            with self.subTest(what):
                error = live.first_error(output)
                self.assertIsNotNone(error)
                self.assertEqual((error.file, error.line), (file, line))
                self.assertTrue(error.message.startswith(message), error.message)

    def test_output_without_an_error_line_has_none(self):
        for output in ("", "gmake: *** [Makefile:173: trail_live] Error 2\n",
                       "trail.h:5:7: warning: unused variable 'y' [-Wunused-variable]\n"):
            with self.subTest(output=output):
                self.assertIsNone(live.first_error(output))

    def test_its_context_code_and_notes_come_first_and_the_whole_output_after(self):
        error = live.first_error(GCC_OUTPUT)
        self.assertEqual(error.lines, [
            "/home/you/trail/trail.h:24:10: error: 'speed' was not declared in this scope",
            "   24 |     x += speed * (static_cast<float>(mouseX) - x);",
            "      |          ^~~~~",
            "/home/you/trail/trail.h:24:10: note: suggested alternative: 'sped'",
        ])
        report = live.failure_report(GCC_OUTPUT, error).splitlines()
        self.assertEqual(report[0], "easel-live: the build failed; its first error:")
        self.assertEqual(report[1:1 + len(error.lines)], error.lines)
        self.assertEqual(report[1 + len(error.lines)], "easel-live: the whole output of the build:")
        self.assertEqual(report[2 + len(error.lines):], GCC_OUTPUT.splitlines())

    def test_the_title_names_the_place_within_the_sketch(self):
        rows = [
            ("/home/you/trail/trail.h", 24, "/home/you/trail", "build failed: trail.h:24"),
            ("/home/you/trail/parts/star.cpp", 3, "/home/you/trail", "build failed: parts/star.cpp:3"),
            ("/usr/include/easel/frame/events.h", 80, "/home/you/trail",
             "build failed: /usr/include/easel/frame/events.h:80"),
            ("CMakeLists.txt", 12, "/home/you/trail", "build failed: CMakeLists.txt:12"),
            (None, None, "/home/you/trail", "build failed"),
        ]
        for file, line, folder, title in rows:
            with self.subTest(file=file):
                error = live.BuildError(file, line, "m", [])
                self.assertEqual(live.failure_title(error, folder), title)
        self.assertEqual(live.failure_title(None, "/home/you/trail"), "build failed")


if __name__ == "__main__":
    unittest.main(verbosity=2)
