#!/usr/bin/python3
"""The programs' messages in Korean through gettext, on a machine with no Korean locale: the
catalogue's template current with the sources and every message of it translated; --help and
errors in Hangul under LANGUAGE=ko, no help line past 79 terminal columns with a Hangul letter
taking two; English for a language with no catalogue.

usage: translation_test.py TAVIRO TAVIRO_RECORD SOURCE_DIR [unittest options]"""

import os
import re
import subprocess
import sys
import tempfile
import unicodedata
import unittest
from pathlib import Path

TAVIRO, RECORD, SOURCE = sys.argv[1:4]
PROGRAMS = {"taviro": TAVIRO, "taviro-record": RECORD}
LIMIT = 60  # seconds for any one program run here
HANGUL = re.compile("[\uac00-\ud7a3]")


def run(program, *args, language=None, lang="C.UTF-8"):
    """The program with the messages' language given by LANGUAGE alone."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANGUAGE"}
    env["LANG"] = lang
    if language is not None:
        env["LANGUAGE"] = language
    return subprocess.run([PROGRAMS[program], *args], capture_output=True, text=True, env=env,
                          timeout=LIMIT)


def columns(line):
    """As a terminal shows it: two columns for a wide or full-width letter."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


class CatalogueTest(unittest.TestCase):
    def test_the_template_is_current_and_every_message_is_translated(self):
        po = Path(SOURCE) / "po"
        with tempfile.TemporaryDirectory(prefix="taviro-pot-") as folder:
            pot = Path(folder) / "taviro.pot"
            subprocess.run([po / "make_pot.sh", SOURCE, pot], check=True, timeout=LIMIT)
            undated = lambda text: re.sub(r'"POT-Creation-Date: [^"]*"\n', "", text)
            self.assertEqual(undated(pot.read_text()), undated((po / "taviro.pot").read_text()),
                             "po/taviro.pot is not what the sources give: "
                             "cmake --build build --target pot")
            for catalogue in po.glob("*.po"):
                # Every message of the template translated, none of them fuzzy.
                r = subprocess.run(["msgcmp", catalogue, pot], capture_output=True, text=True,
                                   timeout=LIMIT)
                self.assertEqual(r.returncode, 0, r.stderr)
                r = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull,
                                    catalogue], capture_output=True, text=True, timeout=LIMIT)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertRegex(r.stderr, r"^\d+ translated messages\.\n$")


class KoreanTest(unittest.TestCase):
    def test_help_is_in_hangul_and_fits_80_columns(self):
        for program in PROGRAMS:
            for language in "ko", None:
                with self.subTest(program=program, language=language):
                    r = run(program, "--help", language=language)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    lines = r.stdout.splitlines()
                    self.assertTrue(lines[0].startswith(
                        ("사용법: " if language else "usage: ") + program + " [--"), lines[0])
                    self.assertEqual(bool(HANGUL.search(r.stdout)), bool(language))
                    for line in lines:
                        self.assertLessEqual(columns(line), 79, line)
                    # The synopses stand under one another.
                    self.assertEqual(columns(lines[2][:lines[2].index(program)]),
                                     columns(lines[0][:lines[0].index(program)]))
                    if language:
                        self.assertGreater(max(map(columns, lines)), 70)

    def test_errors_are_in_hangul(self):
        with tempfile.TemporaryDirectory(prefix="taviro-translation-") as folder:
            missing = str(Path(folder) / "missing")
            cases = [
                ("taviro", ["--bogus"], 2, "알 수 없는 옵션입니다: '--bogus'"),
                ("taviro", ["--window", "1x1"], 2, "--window: 1x1: 320x240에서"),
                ("taviro-record", ["--hold"], 2, "'--hold' 옵션에는 값이 필요합니다"),
                ("taviro-record", ["--hold", "x"], 2, "--hold: x: 0에서 400000까지의"),
                ("taviro-record", ["--data", missing, "--out", folder], 1,
                 f"데이터 폴더 {missing}에 들어갈 수 없습니다: "),
            ]
            for program, args, status, said in cases:
                with self.subTest(args=args):
                    r = run(program, *args, language="ko")
                    self.assertEqual(r.returncode, status, r.stderr)
                    self.assertEqual(r.stdout, "")
                    self.assertTrue(r.stderr.startswith(program + ": "), r.stderr)
                    self.assertIn(said, r.stderr)
                    if status == 2:
                        self.assertTrue(r.stderr.endswith(
                            f"자세한 내용은 '{program} --help'를 실행해 보세요.\n"), r.stderr)

    def test_a_language_without_a_catalogue_is_english(self):
        english = run("taviro-record", "--help")
        self.assertTrue(english.stdout.startswith("usage: taviro-record [--"), english.stdout)
        # LANGUAGE has no say in the C locale, as gettext has it.
        for language, lang in ("xx", "C.UTF-8"), ("xx:yy", "C.UTF-8"), ("ko", "C"):
            with self.subTest(language=language, lang=lang):
                self.assertEqual(run("taviro-record", "--help", language=language,
                                     lang=lang).stdout, english.stdout)
                r = run("taviro", "--bogus", language=language, lang=lang)
                self.assertEqual(r.stderr,
                                 "taviro: unknown option '--bogus'\nTry 'taviro --help'.\n")
        # The first language with a catalogue is taken.
        self.assertIn("사용법:", run("taviro", "--help", language="xx:ko").stdout)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]], verbosity=2)
