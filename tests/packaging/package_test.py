#!/usr/bin/env python3
"""The Debian package: CPack makes a .deb from the build whose file list holds the binary, the
data, the desktop entry and the icon under /usr, the kiosk's user service, and nothing of the build or source trees, whose
declared dependencies name the packages of the shared libraries the binary links and the fonts
it reads, and whose unpacked copy runs headless.

    package_test.py BUILD_DIR [CPACK]
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv[1]
CPACK = sys.argv[2] if len(sys.argv) > 2 else "cpack"
del sys.argv[1:]


def run(*command, **kw):
    done = subprocess.run(command, capture_output=True, text=True, **kw)
    if done.returncode != 0:
        raise AssertionError(" ".join(command) + " failed:\n" + done.stdout + done.stderr)
    return done.stdout


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="vitrine-package-")
        run(CPACK, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.tmp)
        debs = glob.glob(os.path.join(cls.tmp, "*.deb"))
        if len(debs) != 1:
            raise AssertionError("expected one .deb in %s, found %s" % (cls.tmp, debs))
        cls.deb = debs[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "--field", self.deb, name).strip()

    def test_file_list(self):
        listing = run("dpkg-deb", "--contents", self.deb)
        paths = [line.split()[-1] for line in listing.splitlines() if line.strip()]
        paths = [p[1:] if p.startswith(".") else p for p in paths]
        for wanted in ("/usr/bin/vitrine", "/usr/share/vitrine/resources/Objects/globe.glb",
                       "/usr/share/vitrine/resources/English_Locales.xml", "/usr/share/vitrine/bucket/",
                       "/usr/share/applications/vitrine.desktop",
                       "/usr/share/icons/hicolor/256x256/apps/vitrine.png",
                       "/usr/lib/systemd/user/vitrine-kiosk.service"):
            with self.subTest(path=wanted):
                self.assertTrue(any(p == wanted or p.startswith(wanted.rstrip("/") + "/") for p in paths),
                                wanted + " is not in the package")
        strays = [p for p in paths if p not in ("/", "/usr/", "/usr/lib/", "/usr/lib/systemd/")
                  and not p.startswith(("/usr/bin/", "/usr/share/", "/usr/lib/systemd/user/"))]
        self.assertEqual(strays, [], "files outside /usr/bin, /usr/share and the user services' folder")
        self.assertFalse([p for p in paths if "CMakeFiles" in p or p.endswith((".o", ".a", ".cpp", ".h"))],
                         "build output or sources in the package")

    def test_declared_dependencies(self):
        depends = self.field("Depends")
        names = {re.split(r"[\s(]", part.strip())[0] for alt in depends.split(",") for part in alt.split("|")}
        # The libraries the window, the text and the XML reader link, those loaded at run time
        # (GL and EGL, the video player, the storage client's HTTP) and the font every
        # language falls back to.
        for wanted in ("libc6", "libstdc++6", "libsdl2-2.0-0", "libxml2", "libharfbuzz0b", "libfreetype6",
                       "libfontconfig1", "libepoxy0", "libegl1", "libgl1", "libmpv2", "libcurl4",
                       "fonts-dejavu-core"):
            with self.subTest(package=wanted):
                self.assertIn(wanted, names, "Depends: " + depends)
        self.assertEqual(self.field("Package"), "vitrine")
        self.assertRegex(self.field("Version"), r"^\d+\.\d+\.\d+")
        self.assertIn("fonts-wqy-microhei", self.field("Recommends"))

    def test_unpacked_binary_runs(self):
        root = os.path.join(self.tmp, "root")
        run("dpkg-deb", "--extract", self.deb, root)
        binary = os.path.join(root, "usr", "bin", "vitrine")
        done = subprocess.run([binary, "--headless", "--frames", "1", "--prefs", os.path.join(self.tmp, "p.json")],
                              cwd=self.tmp, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("info: resources: " + os.path.join(os.path.realpath(root), "usr/share/vitrine/resources"),
                      done.stderr.splitlines())
        with open(os.path.join(root, "usr/lib/systemd/user/vitrine-kiosk.service")) as f:
            unit = f.read().splitlines()
        for line in ("ExecStart=/usr/bin/vitrine --kiosk", "Restart=always"):
            self.assertIn(line, unit)
        version = subprocess.run([binary, "--version"], capture_output=True, text=True, timeout=60)
        self.assertEqual(version.stdout.strip(), "vitrine " + self.field("Version"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
