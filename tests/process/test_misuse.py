"""Using the kit wrongly says so: one line of the kit's own on standard error
(prefix "easel:"), the exit sequence as usual, and a status that tells."""
import unittest

import harness


class Misuse(harness.XvfbTestCase):
    def run_misuse(self, *mode):
        p = self.start("misuse", *mode)
        code = p.wait_exit()
        return code, p.stderr(), p.stdout_bytes()

    def test_starting_without_a_window(self):
        code, err, out = self.run_misuse("--no-window")
        self.assertEqual(code, 1)
        self.assertEqual(err, ["easel: ofStartApp found no open window: call ofOpenWindow first",
                               "exit", "exitEvent", "~app"])
        self.assertEqual(out, b"")

    def test_a_second_start_deletes_the_new_application_and_the_first_goes_on(self):
        code, err, out = self.run_misuse("--second-start")
        self.assertEqual(code, 0, err)
        self.assertEqual(err, ["setup",
                               "easel: ofStartApp was called again while an application runs; "
                               "the new application is deleted unused",
                               "~second", "exit", "exitEvent", "~app"])
        self.assertEqual(out, b"")

    def test_settings_before_the_window_are_named_once_each(self):
        code, err, out = self.run_misuse("--before-window")
        self.assertEqual(code, 0, err)
        self.assertEqual(err[:2], [
            "easel: ofSetBackground was called before the window opened; opening the window applies the "
            "drawing defaults (background, colour, blending, smoothing, line width), so such settings belong "
            "in setup",
            "easel: ofSetCaption was called before ofOpenWindow and does nothing; window settings "
            "(caption, target rate, size, full screen, cursor) belong in setup"])
        self.assertEqual(err[2:], ["setup", "exit", "exitEvent", "~app"])
        self.assertEqual(out, b"")

    def test_drawing_the_next_frame_clears_is_named_once(self):
        note = ("easel: ofDrawRect was called outside draw (in setup, update or an input handler), so what it "
                "drew is never shown: the next frame clears the window before showing it (with auto-clear off, the "
                "first three frames and the three after a resize do); drawing belongs in draw or a drawEvent "
                "listener")
        # Drawing in exit is not lost to a frame: none comes after it.
        rows = [("setup", False, True), ("update", False, True), ("exit", False, False), ("draw", False, False),
                # Auto-clear off: the first frames are cleared, later ones keep what update draws.
                ("setup", True, True), ("update", True, False)]
        for where, auto_clear_off, noted in rows:
            with self.subTest(where=where, auto_clear_off=auto_clear_off):
                code, err, out = self.run_misuse("--draw-in", where, *(["--auto-clear-off"] if auto_clear_off else []))
                self.assertEqual(code, 0, err)
                self.assertEqual(err, ([note] if noted else []) + ["exit", "exitEvent", "~app"])
                self.assertEqual(out, b"")

    def test_a_window_opened_directly_names_no_setting(self):
        # open applies the drawing defaults through the setters themselves.
        p = self.start("direct_open")
        code = p.wait_exit()
        self.assertEqual(code, 0, p.stderr())
        self.assertEqual(p.stderr(), ["opened"])
        self.assertEqual(p.stdout_bytes(), b"")


if __name__ == "__main__":
    unittest.main()
