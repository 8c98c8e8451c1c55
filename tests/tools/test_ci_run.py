""".ci/run, with stand-ins for ./scripts/test, fresh-debian, debootstrap and
id: it runs ./scripts/test here and, beside it, ./scripts/test in a fresh
Debian 13 system (fresh-debian's prepare, then run of this checkout with
FRESH_SUITE=trixie), says how that went from the trial's log, and fails when
either failed; where debootstrap is missing, prepare installs it before the
host's tests begin; where fresh-debian or root is missing, or debootstrap
cannot be had, it says in one line that the Debian 13 run was skipped and
why, and the host's status stands."""
import os
import shutil
import subprocess
import tempfile
import unittest

from sketch_kit import SOURCE_DIR

# Waits (10 s at most) for the stand-in trial to have begun: only a trial
# that runs beside the host's tests lets this pass.
FAKE_TEST = r"""#!/bin/bash
echo "host test" >>"$FAKE_LOG"
if [ "${FAKE_WAIT_FOR_TRIAL:-0}" = 1 ]; then
  for i in $(seq 1 200); do [ -e "$FAKE_LOG.trial" ] && break; sleep 0.05; done
  [ -e "$FAKE_LOG.trial" ] || { echo "the trial had not begun" >&2; exit 7; }
fi
echo "easel: 10 passed, 0 failed"
exit "${FAKE_HOST_STATUS:-0}"
"""
# Logs each call with FRESH_SUITE; run writes a log as the real one does and
# names it on standard error.
FAKE_FRESH = r"""#!/bin/bash
echo "${FRESH_SUITE:-bookworm} $*" >>"$FAKE_LOG"
[ "$1" = prepare ] && exit "${FAKE_PREPARE_STATUS:-0}"
touch "$FAKE_LOG.trial"
log="$FAKE_LOG.trial.log"
{
  echo "easel: installing cmake"
  echo "easel: all tiers (display :0): 544 passed, ${FAKE_TRIAL_FAILED:-0} failed, 1 skipped (76 s); log: build/ctest-all.log"
  echo "easel: some talk that is not a stage line"
  if [ "${FAKE_TRIAL_FAILED:-0}" != 0 ]; then
    echo "easel: failed:"
    echo "  gl.Some.Test (SEGFAULT) (all tiers (display :0))"
  fi
  echo "easel: 544 passed, ${FAKE_TRIAL_FAILED:-0} failed, 1 skipped"
} >"$log"
echo "[fresh] log: $log" >&2
status=$([ "${FAKE_TRIAL_FAILED:-0}" = 0 ] && echo 0 || echo 1)
echo "[fresh] exit status $status after 300.0 s (set-up 0.6 s, command 299.4 s); log: $log" >&2
exit "$status"
"""


class CiRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="easel-ci-")
        self.tree = os.path.join(self.dir, "tree")
        os.makedirs(os.path.join(self.tree, "scripts"))
        shutil.copytree(os.path.join(SOURCE_DIR, ".ci"), os.path.join(self.tree, ".ci"))
        self.bin = os.path.join(self.dir, "bin")
        os.makedirs(self.bin)
        self.log = os.path.join(self.dir, "calls")
        self.fresh = os.path.join(self.dir, "tools", "fresh-debian")
        os.makedirs(os.path.dirname(self.fresh))
        self.write(os.path.join(self.tree, "scripts", "test"), FAKE_TEST)
        self.write(self.fresh, FAKE_FRESH)
        self.write(os.path.join(self.bin, "debootstrap"), "#!/bin/sh\nexit 0\n")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    @staticmethod
    def write(path, text):
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def ci(self, path_dirs=None, system_dirs=None, **env):
        system = system_dirs if system_dirs is not None else ["/usr/bin", "/bin"]
        path = os.pathsep.join((path_dirs if path_dirs is not None else [self.bin]) + system)
        full = {"PATH": path, "HOME": self.dir, "FAKE_LOG": self.log, "EASEL_FRESH_DEBIAN": self.fresh}
        full.update(env)
        full = {k: v for k, v in full.items() if v is not None}
        return subprocess.run([os.path.join(self.tree, ".ci", "run")], env=full, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def test_debian_13_runs_beside_the_host_and_says_how_it_went(self):
        result = self.ci(FAKE_WAIT_FOR_TRIAL="1", EASEL_JOBS="3")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(self.calls()), sorted(["host test", "trixie prepare",
                                                       f"trixie run -q {self.tree} env EASEL_JOBS=3 ./scripts/test"]))
        lines = result.stderr.splitlines()
        self.assertIn("  easel: all tiers (display :0): 544 passed, 0 failed, 1 skipped (76 s); "
                      "log: build/ctest-all.log", lines)
        self.assertIn("  easel: 544 passed, 0 failed, 1 skipped", lines)
        self.assertNotIn("  easel: some talk that is not a stage line", lines)
        self.assertIn("easel: Debian 13: passed", lines)
        self.assertRegex(lines[-1], r"^easel: CI took \d+ s$")

    def test_a_failure_on_either_side_fails_the_run_and_the_trials_failures_are_named(self):
        trial_failed = self.ci(FAKE_TRIAL_FAILED="1")
        self.assertNotEqual(trial_failed.returncode, 0)
        self.assertIn("    gl.Some.Test (SEGFAULT) (all tiers (display :0))", trial_failed.stderr.splitlines())
        self.assertIn("easel: Debian 13: failed (status 1)", trial_failed.stderr.splitlines())
        host_failed = self.ci(FAKE_HOST_STATUS="1")
        self.assertNotEqual(host_failed.returncode, 0)
        self.assertIn("easel: Debian 13: passed", host_failed.stderr.splitlines())

    def test_without_the_tool_debootstrap_or_root_it_says_why_it_skipped_and_the_host_decides(self):
        not_root = os.path.join(self.dir, "not-root")
        os.makedirs(not_root)
        self.write(os.path.join(not_root, "id"), "#!/bin/sh\necho 1000\n")
        missing = os.path.join(self.dir, "nowhere", "fresh-debian")
        no_apt = os.path.join(self.dir, "no-apt")
        os.makedirs(no_apt)
        for tool in ("bash", "sh", "env", "id", "mktemp", "rm", "sed", "grep", "awk", "head", "sort", "dirname",
                     "touch", "cat", "seq", "sleep"):
            found = shutil.which(tool, path="/usr/bin:/bin")
            if found:
                os.symlink(found, os.path.join(no_apt, tool))
        rows = [("no fresh-debian", {"EASEL_FRESH_DEBIAN": missing}, [self.bin], None, f"no fresh-debian at {missing}"),
                ("no debootstrap, no apt-get", {}, [no_apt], [no_apt],
                 f"debootstrap is not installed (apt-get install debootstrap, then {self.fresh} prepare)"),
                ("not root", {}, [not_root, self.bin], None, "fresh-debian needs root")]
        for what, env, path_dirs, system_dirs, why in rows:
            for host_status in (0, 1):
                with self.subTest(what=what, host_status=host_status):
                    if os.path.exists(self.log):
                        os.remove(self.log)
                    result = self.ci(path_dirs, system_dirs, FAKE_HOST_STATUS=str(host_status), **env)
                    self.assertEqual(result.returncode, host_status, result.stderr)
                    self.assertEqual(self.calls(), ["host test"])
                    skipped = [l for l in result.stderr.splitlines() if "Debian 13" in l]
                    self.assertEqual(skipped, [f"easel: the Debian 13 run was skipped: {why}"])

    def test_without_debootstrap_prepare_installs_it_before_the_host_run(self):
        # apt-get is on PATH (the system's); the stand-in prepare stands for the
        # real one, which installs debootstrap with it.
        result = self.ci([], FAKE_WAIT_FOR_TRIAL="1")
        self.assertEqual(result.returncode, 0, result.stderr)
        calls = self.calls()
        self.assertEqual(calls[0], "trixie prepare", calls)
        self.assertLess(calls.index("trixie prepare"), calls.index("host test"))
        self.assertIn("easel: Debian 13: passed", result.stderr.splitlines())
        failed = self.ci([], FAKE_PREPARE_STATUS="1")
        self.assertEqual(failed.returncode, 0, failed.stderr)
        self.assertIn(f"easel: the Debian 13 run was skipped: {self.fresh} prepare failed, see above",
                      failed.stderr.splitlines())

    def test_the_tool_is_found_beside_the_checkout(self):
        # A checkout at WORK/main finds WORK/shared/tools/fresh-debian.
        work = os.path.join(self.dir, "work")
        os.makedirs(os.path.join(work, "shared", "tools"))
        shutil.move(self.tree, os.path.join(work, "main"))
        self.tree = os.path.join(work, "main")
        shutil.copy(self.fresh, os.path.join(work, "shared", "tools", "fresh-debian"))
        result = self.ci(EASEL_FRESH_DEBIAN=None)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"trixie run -q {self.tree} env ./scripts/test", self.calls())
        beside = os.path.join(self.tree, "..", "shared", "tools", "fresh-debian")
        self.assertIn(f"easel: Debian 13 run started beside this one, in a fresh system made by {beside}",
                      result.stderr.splitlines())


if __name__ == "__main__":
    unittest.main(verbosity=2)
