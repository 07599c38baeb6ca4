#!/usr/bin/env python3
"""The installed app: `cmake --install` into a temporary prefix puts the binary, its data, the
desktop entry, the icon and the kiosk's user service where they belong, and the installed binary runs headless from
another folder on the installed data, never opening a file of the source tree.

    install_test.py BUILD_DIR SOURCE_DIR [CMAKE]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD, SOURCE = sys.argv[1], os.path.realpath(sys.argv[2])
CMAKE = sys.argv[3] if len(sys.argv) > 3 else "cmake"
del sys.argv[1:]

EXPECTED = [
    "bin/vitrine",
    "share/vitrine/resources/English_Locales.xml",
    "share/vitrine/resources/Objects/globe.glb",
    "share/vitrine/resources/UI/close.png",
    "share/vitrine/bucket/English",
    "share/applications/vitrine.desktop",
    "share/icons/hicolor/256x256/apps/vitrine.png",
    "lib/systemd/user/vitrine-kiosk.service",
]


class InstalledApp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="vitrine-install-")
        cls.prefix = os.path.join(cls.tmp, "prefix")
        done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + done.stdout + done.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def run_installed(self, *args, trace=None):
        elsewhere = os.path.join(self.tmp, "elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        env = dict(os.environ, HOME=elsewhere)
        env.pop("VITRINE_BUCKET", None)
        command = [os.path.join(self.prefix, "bin", "vitrine"), *args]
        if trace:
            command = ["strace", "-f", "-qq", "-e", "trace=open,openat,stat,newfstatat,access,execve",
                       "-o", trace, *command]
            # A sanitizer build's leak check cannot run under ptrace; the other checks stay on.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        return subprocess.run(command, cwd=elsewhere, env=env, capture_output=True, text=True, timeout=120)

    def test_files_land_under_the_prefix(self):
        for path in EXPECTED:
            with self.subTest(path=path):
                self.assertTrue(os.path.exists(os.path.join(self.prefix, path)), path + " was not installed")
        self.assertTrue(os.access(os.path.join(self.prefix, "bin", "vitrine"), os.X_OK))
        with open(os.path.join(self.prefix, "share/applications/vitrine.desktop")) as f:
            entry = f.read()
        for line in ("Type=Application", "Exec=vitrine", "Icon=vitrine"):
            self.assertIn(line, entry.splitlines())

    def test_kiosk_service_starts_the_binary_under_the_prefix(self):
        with open(os.path.join(self.prefix, "lib/systemd/user/vitrine-kiosk.service")) as f:
            unit = f.read().splitlines()
        binary = os.path.join(self.prefix, "bin", "vitrine")
        for line in ("ExecStart=" + binary + " --kiosk", "Restart=always", "RestartPreventExitStatus=4",
                     "WantedBy=graphical-session.target"):
            self.assertIn(line, unit)
        # The unit's own command line is one the binary takes.
        done = self.run_installed("--kiosk", "--help")
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_installed_binary_runs_on_installed_data_from_another_folder(self):
        shot = os.path.join(self.tmp, "start.png")
        trace = os.path.join(self.tmp, "trace.txt") if shutil.which("strace") else None
        done = self.run_installed("--headless", "--frames", "2", "--prefs", os.path.join(self.tmp, "prefs.json"),
                                  "--size", "270x480", "--screenshot", shot, trace=trace)
        self.assertEqual(done.returncode, 0, done.stderr)
        resources = os.path.join(os.path.realpath(self.prefix), "share", "vitrine", "resources")
        self.assertIn("info: resources: " + resources, done.stderr.splitlines())
        with open(shot, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        if trace:
            with open(trace) as f:
                touched = [line for line in f if '"' + SOURCE + "/" in line or '"' + SOURCE + '"' in line]
            self.assertEqual(touched, [], "the installed binary looked into the source tree")

    def test_missing_installed_data_is_named_not_taken_from_the_source_tree(self):
        # A prefix with the binary alone: the start names the installed folder it lacks.
        lone = os.path.join(self.tmp, "lone", "bin")
        os.makedirs(lone, exist_ok=True)
        shutil.copy2(os.path.join(self.prefix, "bin", "vitrine"), lone)
        done = subprocess.run([os.path.join(lone, "vitrine"), "--headless", "--frames", "1",
                               "--prefs", os.path.join(self.tmp, "lone-prefs.json")],
                              cwd=self.tmp, capture_output=True, text=True, timeout=120)
        missing = os.path.join(os.path.realpath(os.path.dirname(lone)), "share", "vitrine", "resources")
        self.assertIn("info: resources: " + missing, done.stderr.splitlines())
        self.assertNotEqual(done.returncode, 0, "a start without its data was reported as success")
        self.assertNotIn(SOURCE + "/resources", done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
