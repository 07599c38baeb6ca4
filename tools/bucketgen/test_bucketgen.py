#!/usr/bin/env python3
"""Tests of the sample bucket's texts: each clip is labelled in its own language, and a
language the tool cannot label stops it, naming the file, before any clip is written.

    python3 tools/bucketgen/test_bucketgen.py
"""

import io
import json
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stderr
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import make_bucket  # noqa: E402

RESOURCES = os.path.join(ROOT, "resources")


class ClipTexts(unittest.TestCase):
    def test_every_language_labels_its_clips_in_its_own_words(self):
        names = {english: labels for english, _native, labels, _models in make_bucket.catalogue(RESOURCES)}
        self.assertEqual(names["English"], ("Short Video", "Description Video"))
        self.assertEqual(names["German"], ("Kurzvideo", "Erklärvideo"))
        self.assertEqual(names["Turkish"], ("Kısa Video", "Açıklama Videosu"))


class Refusals(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.resources = os.path.join(self.dir, "resources")
        shutil.copytree(RESOURCES, self.resources, ignore=shutil.ignore_patterns("Objects", "Icons", "UI"))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def damage_language(self, language):
        path = os.path.join(self.resources, "Languages", "German.language.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(language, f)

    def write_locales(self, text):
        with open(os.path.join(self.resources, "German_Locales.xml"), "w", encoding="utf-8") as f:
            f.write(text)

    def test_a_language_it_cannot_label_stops_it_before_any_clip(self):
        cases = [
            ("unknown code", lambda: self.damage_language({"languageCode": "xx", "englishName": "German"}),
             ["German.language.json", "'xx'", "SHORT_VIDEO"]),
            ("no key", lambda: self.write_locales("<Language><LocaleResource Name=\"Other\"><Value>x</Value>"
                                                  "</LocaleResource></Language>"),
             ["German_Locales.xml", "no key TabDescriptionVideo"]),
            ("empty value", lambda: self.write_locales("<Language><LocaleResource Name=\"TabDescriptionVideo\">"
                                                       "<Value> </Value></LocaleResource></Language>"),
             ["German_Locales.xml", "TabDescriptionVideo has no value"]),
            ("not XML", lambda: self.write_locales("<Language><LocaleResource"),
             ["German_Locales.xml", "cannot read the locale table"]),
        ]
        for name, damage, words in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                damage()
                out = os.path.join(self.dir, "bucket")
                err = io.StringIO()
                with redirect_stderr(err), mock.patch.object(make_bucket, "make_clip") as make_clip, \
                        mock.patch.object(sys, "argv", ["make_bucket.py", "--resources", self.resources, "--out", out]):
                    self.assertEqual(make_bucket.main(), 1)
                make_clip.assert_not_called()
                self.assertFalse(os.path.exists(out))
                for word in words:
                    self.assertIn(word, err.getvalue())


if __name__ == "__main__":
    unittest.main()
