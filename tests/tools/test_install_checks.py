"""What the set-up scripts install, and how they ask: each script run with
stand-ins for dpkg-query, apt-get, sudo and id at the front of PATH, which
record every call. The stand-in apt-get fails its install, so no script goes
on to build; what matters is what it was asked for, and how."""
import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

from sketch_kit import SOURCE_DIR

SCRIPTS = os.path.join(SOURCE_DIR, "scripts")

# dpkg-query -W -f='${Status}' NAME: installed only if NAME is in FAKE_INSTALLED.
FAKE_DPKG_QUERY = """#!/bin/bash
name=${@: -1}
for p in $FAKE_INSTALLED; do
  [ "$p" = "$name" ] && { printf 'install ok installed'; exit 0; }
done
exit 1
"""
# Records its arguments, one call a line; an install fails, after the update.
FAKE_APT_GET = """#!/bin/bash
printf '%s\\n' "DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >>"$FAKE_LOG.apt"
[ "$1" = update ] && exit 0
echo "E: stand-in apt-get installs nothing"
exit 100
"""
FAKE_ID = """#!/bin/bash
[ "$1" = -u ] && { echo "$FAKE_UID"; exit 0; }
exec /usr/bin/id "$@"
"""
# sudo -n: works when FAKE_SUDO=yes, asks for a password (and fails) otherwise.
# Like the real one it starts the command with a reset environment.
FAKE_SUDO = """#!/bin/bash
printf '%s\\n' "$*" >>"$FAKE_LOG.sudo"
[ "$1" = -n ] || { echo "sudo: stand-in needs -n" >&2; exit 1; }
shift
[ "$FAKE_SUDO" = yes ] || { echo "sudo: a password is required" >&2; exit 1; }
exec env -i PATH="$PATH:/usr/bin:/bin" FAKE_LOG="$FAKE_LOG" "$@"
"""

# What the scripts use before they install anything.
BASIC_TOOLS = ["bash", "env", "dirname", "basename", "cat", "grep", "sed", "tail", "head", "mktemp", "rm", "mkdir",
               "nproc", "tr", "seq", "sleep", "printf"]

# What the window tests drive on their X servers: window managers, wmctrl, xrandr, libfaketime.
DESKTOP_TOOLS = {"openbox", "icewm", "wmctrl", "x11-xserver-utils", "faketime"}
# The other compiler, which scripts/test builds the kit with too.
CLANG = {"clang"}
TEST_TOOLS = {"libgtest-dev", "libbenchmark-dev"} | DESKTOP_TOOLS | CLANG
# The other kits' loops the latency benchmark compares the kit's with: only the benchmarks need them.
OTHER_KITS = {"libglfw3-dev", "libsdl2-dev"}
XVFB_TOOLS = {"xvfb", "xdotool", "x11-utils", "x11-apps"}
BUILD_TOOLS = {"cmake", "g++", "libglut-dev", "libpoco-dev", "libgl1-mesa-dri"}


class Stand:
    """A folder of stand-in commands and the calls they saw."""

    def __init__(self, debian=True, sudo=True):
        self.dir = tempfile.mkdtemp(prefix="easel-install-")
        self.bin = os.path.join(self.dir, "bin")
        os.makedirs(self.bin)
        self.log = os.path.join(self.dir, "calls")
        # Only the listed tools, so that the machine's own apt-get, dpkg-query
        # and sudo are out of reach.
        for tool in BASIC_TOOLS:
            real = shutil.which(tool)
            if real:
                os.symlink(real, os.path.join(self.bin, tool))
        self.write("id", FAKE_ID)
        if debian:
            self.write("dpkg-query", FAKE_DPKG_QUERY)
            self.write("apt-get", FAKE_APT_GET)
        if sudo:
            self.write("sudo", FAKE_SUDO)

    def write(self, name, text):
        # A new file, never through a link to the machine's own command.
        path = os.path.join(self.bin, name)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o755)
        with os.fdopen(fd, "w") as f:
            f.write(text)

    def run(self, script, *args, uid=0, installed=(), sudo_works=False, display=None, cwd=None):
        env = {"PATH": self.bin, "HOME": self.dir, "FAKE_LOG": self.log, "FAKE_UID": str(uid),
               "FAKE_INSTALLED": " ".join(installed), "FAKE_SUDO": "yes" if sudo_works else "no",
               "EASEL_JOBS": "2"}
        if display:
            env["DISPLAY"] = display
        return subprocess.run([os.path.join(SCRIPTS, script), *args], env=env, cwd=cwd or self.dir,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)

    def calls(self, kind):
        path = f"{self.log}.{kind}"
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [shlex.split(line) for line in f.read().splitlines()]

    def installed_asked(self):
        """Packages named in apt-get install calls."""
        names = []
        for call in self.calls("apt"):
            words = [w for w in call if not w.startswith("DEBIAN_FRONTEND=")]
            if words and words[0] == "install":
                names += [w for w in words[1:] if not w.startswith("-")]
        return names

    def clean(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class WhatEachScriptInstalls(unittest.TestCase):
    def setUp(self):
        self.stand = Stand()

    def tearDown(self):
        self.stand.clean()

    def test_each_script_asks_for_its_own_packages(self):
        # (script and arguments, DISPLAY, must include, must leave out)
        rows = [
            (("run",), None, BUILD_TOOLS | XVFB_TOOLS | {"python3"}, TEST_TOOLS),
            (("run",), ":99", BUILD_TOOLS, TEST_TOOLS | XVFB_TOOLS),
            (("run", "--headless"), ":99", BUILD_TOOLS | XVFB_TOOLS, TEST_TOOLS),
            # A new sketch comes with a test: GoogleTest, and Xvfb to run it without a display.
            (("new-sketch", "doodle"), None, BUILD_TOOLS | {"libgtest-dev", "xvfb"},
             {"libbenchmark-dev", "xdotool", "x11-utils", "x11-apps"} | CLANG),
            (("test",), None, BUILD_TOOLS | XVFB_TOOLS | DESKTOP_TOOLS | CLANG | {"libgtest-dev", "python3"},
             {"libbenchmark-dev"} | OTHER_KITS),
            (("bench",), None, BUILD_TOOLS | XVFB_TOOLS | {"libbenchmark-dev"} | OTHER_KITS, {"libgtest-dev"} | CLANG),
            (("gallery",), None, BUILD_TOOLS | XVFB_TOOLS | {"python3"}, TEST_TOOLS),
        ]
        for args, display, wanted, unwanted in rows:
            with self.subTest(script=" ".join(args), display=display):
                for kind in ("apt", "sudo"):
                    if os.path.exists(f"{self.stand.log}.{kind}"):
                        os.remove(f"{self.stand.log}.{kind}")
                result = self.stand.run(*args, display=display)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("easel: apt-get could not install", result.stderr)
                calls = self.stand.calls("apt")
                self.assertEqual([c[1] for c in calls], ["update", "install"], calls)
                self.assertTrue(all(c[0] == "DEBIAN_FRONTEND=noninteractive" for c in calls), calls)
                self.assertIn("-y", calls[1])
                asked = set(self.stand.installed_asked())
                self.assertLessEqual(wanted, asked)
                self.assertEqual(asked & unwanted, set())
                self.assertFalse(os.path.exists(os.path.join(self.stand.dir, "doodle")),
                                 "new-sketch went on after a failed install")

    def test_only_missing_packages_are_asked_for_and_none_when_all_are_there(self):
        first = self.stand.run("new-sketch", "doodle")
        everything = self.stand.installed_asked()
        self.assertEqual(first.returncode, 1, first.stderr)
        os.remove(f"{self.stand.log}.apt")

        some = self.stand.run("new-sketch", "doodle", installed=everything[:3])
        self.assertEqual(some.returncode, 1, some.stderr)
        self.assertEqual(self.stand.installed_asked(), everything[3:])
        os.remove(f"{self.stand.log}.apt")

        # All there: apt-get is not touched, not even for an update.
        done = self.stand.run("new-sketch", "doodle", installed=everything)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.stand.calls("apt"), [])
        self.assertTrue(os.path.isfile(os.path.join(self.stand.dir, "doodle", "doodle.cpp")))


class HowScriptsAsk(unittest.TestCase):
    def setUp(self):
        self.stand = None

    def tearDown(self):
        if self.stand is not None:
            self.stand.clean()

    def assert_stops_with_command(self, result, expected_line_start):
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stderr.strip().splitlines()
        command = lines[-1].strip()
        self.assertTrue(command.startswith(expected_line_start), result.stderr)
        self.assertIn("libglut-dev", command)
        self.assertEqual(self.stand.calls("apt"), [])

    def test_not_root(self):
        # (sudo present, sudo -n works, how it ends)
        for has_sudo, works in [(False, False), (True, False), (True, True)]:
            with self.subTest(sudo=has_sudo, without_password=works):
                self.stand = Stand(sudo=has_sudo)
                result = self.stand.run("new-sketch", "doodle", uid=1000, sudo_works=works)
                if not has_sudo:
                    self.assert_stops_with_command(result, "apt-get update && apt-get install -y ")
                elif not works:
                    self.assert_stops_with_command(result, "sudo apt-get update && sudo apt-get install -y ")
                    # It tried sudo without a prompt, and nothing more.
                    self.assertEqual(self.stand.calls("sudo"), [["-n", "true"]])
                else:
                    self.assertIn("easel: apt-get could not install", result.stderr)
                    through_sudo = [c for c in self.stand.calls("sudo") if c[:2] != ["-n", "true"]]
                    self.assertEqual([c[:4] for c in through_sudo],
                                     [["-n", "env", "DEBIAN_FRONTEND=noninteractive", "apt-get"]] * 2)
                    self.assertEqual([c[1] for c in self.stand.calls("apt")], ["update", "install"])
                self.stand.clean()

    def test_without_apt_get_it_names_the_packages(self):
        self.stand = Stand(debian=False)
        result = self.stand.run("test")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("knows only Debian's apt-get", result.stderr)
        listed = result.stderr.strip().splitlines()[-1].split()
        self.assertLessEqual(BUILD_TOOLS | XVFB_TOOLS | {"libgtest-dev"}, set(listed))


if __name__ == "__main__":
    unittest.main(verbosity=2)
