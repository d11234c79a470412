#!/usr/bin/python3
"""The Windows zip under Wine, in a Wine prefix of the test's own made afresh: unpacked into an
empty folder, its recorder writes the Linux recorder's pages and GIF, takes folders whose
names hold Hangul, ends as the Linux one does on a missing data file, says in one line what it
cannot write (a full folder, a read-only one) or record (a video), and leaves nothing begun
when Ctrl+C ends it; its player plays the eleven pages on an Xvfb of its own, saves a
screenshot in the Wine user's Pictures folder and its settings in that user's %APPDATA%. Every
Wine process runs under a time limit.

usage: windows_test.py ZIP NATIVE_RECORD DATA_DIR WORK_DIR"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parent / "support"))
from taviro_test_support import XServer, wait_until  # noqa: E402

ZIP, NATIVE_RECORD, DATA = sys.argv[1:4]
WORK = Path(sys.argv[4])
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64" if Path("/usr/lib/wine/wineserver64").exists() \
    else "/usr/lib/wine/wineserver"
LIMIT = 120  # seconds for any one Wine process
# What a clean Windows has: no DLL of the programs' may come from Wine in its place, zlib's
# least of all, which Wine gives from its own even beside an .exe without one. Forcing the
# native zlib1.dll (zlib1=n) ends Wine's own DLLs, which need theirs: the imports are read.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "shell32.dll", "ole32.dll", "user32.dll",
               "advapi32.dll", "gdi32.dll", "imm32.dll", "oleaut32.dll", "setupapi.dll",
               "version.dll", "winmm.dll"}


def wine_path(path):
    """A Linux path as the Windows program sees it, on Wine's drive Z:."""
    return "Z:" + str(path).replace("/", "\\")


def pixels(path):
    with Image.open(path) as image:
        return list(image.convert("RGB").getdata())


def gif_frames(path):
    """Each frame's pixels and delay."""
    frames = []
    with Image.open(path) as gif:
        for n in range(gif.n_frames):
            gif.seek(n)
            frames.append((list(gif.convert("RGB").getdata()), gif.info.get("duration")))
    return frames


def no_space_mount(folder, options):
    """A small tmpfs at folder; the reason as a string when none can be mounted here."""
    folder.mkdir(parents=True, exist_ok=True)
    run = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(folder)],
                         capture_output=True, text=True, timeout=30)
    return None if run.returncode == 0 else f"no tmpfs mount here: {run.stderr.strip()}"


class WindowsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        WORK.mkdir(parents=True, exist_ok=True)
        cls.work = Path(tempfile.mkdtemp(prefix="windows-test-", dir=WORK))
        cls.home = cls.work / "home"
        cls.home.mkdir()
        cls.env = dict(os.environ, WINEPREFIX=str(cls.work / "prefix"), HOME=str(cls.home),
                       WINEDLLOVERRIDES="mscoree=d;mshtml=d", WINEDEBUG="-all")
        cls.env.pop("DISPLAY", None)
        boot = subprocess.run(["timeout", "-k", "5", str(LIMIT), WINE, "wineboot", "-i"],
                              env=cls.env, capture_output=True, text=True)
        if boot.returncode != 0:
            raise AssertionError(f"wineboot ended with {boot.returncode}: {boot.stderr}")
        # Unpacked into an empty folder of the fresh prefix's C: drive.
        cls.drive = cls.work / "prefix" / "drive_c"
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(cls.drive / "unpacked")
        (cls.folder,) = (cls.drive / "unpacked").iterdir()
        cls.linux = cls.work / "linux"
        cls.linux.mkdir()
        cls.linux_run = subprocess.run(
            [NATIVE_RECORD, "--hold", "1", "--out", str(cls.linux / "pages"), "--gif",
             str(cls.linux / "run.gif")], cwd=DATA, capture_output=True, text=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["timeout", "-k", "5", "30", WINESERVER, "-k"], env=cls.env)
        shutil.rmtree(cls.work, ignore_errors=True)

    def wine(self, program, *args, cwd=None):
        return subprocess.run(["timeout", "-k", "5", str(LIMIT), WINE,
                               str(self.folder / program), *args], cwd=cwd or self.scratch(),
                              env=self.env, capture_output=True, text=True)

    def scratch(self):
        folder = Path(tempfile.mkdtemp(prefix="run-", dir=self.work))
        return folder

    def assert_pages_are_linux(self, pages):
        for n in range(1, 12):
            name = f"wait-{n:02d}.png"
            self.assertEqual(pixels(pages / name), pixels(self.linux / "pages" / name), name)
        self.assertEqual(sorted(p.name for p in pages.iterdir()),
                         sorted(p.name for p in (self.linux / "pages").iterdir()))

    def test_the_zip_holds_what_windows_needs_and_nothing_wine_would_hide(self):
        with zipfile.ZipFile(ZIP) as z:
            names = {Path(n).relative_to(self.folder.name).as_posix() for n in z.namelist()
                     if not n.endswith("/")}
        data = {p.name for p in Path(DATA).iterdir()}
        self.assertLessEqual({"taviro.exe", "taviro-record.exe", "SDL2.dll", "README.txt",
                              "licences/TAVIRO.txt", "licences/SDL2.txt", "licences/libpng.txt",
                              "licences/zlib.txt", "licences/fonts/GPL-2.txt",
                              "licences/fonts/source/unifont.hex"}, names)
        self.assertEqual({n[5:] for n in names if n.startswith("data/")}, data)
        self.assertLess(Path(ZIP).stat().st_size, 10 * 1024 * 1024)
        for program in ["taviro.exe", "taviro-record.exe", "SDL2.dll"]:
            dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(self.folder / program)],
                                  capture_output=True, text=True, timeout=60, check=True).stdout
            imports = {l.split(":")[1].strip().lower() for l in dump.splitlines()
                       if "DLL Name:" in l}
            self.assertLessEqual(imports - {"sdl2.dll"}, SYSTEM_DLLS, program)
            if program.endswith(".exe"):
                # The icon and the manifest; a window of its own for the player, a console
                # for the recorder.
                self.assertIn(".rsrc", dump)
                subsystem = re.search(r"^Subsystem\s+(\d+)", dump, re.M).group(1)
                self.assertEqual(int(subsystem), 2 if program == "taviro.exe" else 3, program)

    def test_pages_and_gif_are_the_linux_recorders(self):
        self.assertEqual(self.linux_run.returncode, 0, self.linux_run.stderr)
        out = self.scratch()
        run = self.wine("taviro-record.exe", "--hold", "1", "--out", "pages", "--gif", "run.gif",
                        cwd=out)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_pages_are_linux(out / "pages")
        self.assertEqual(gif_frames(out / "run.gif"), gif_frames(self.linux / "run.gif"))
        said = run.stderr.replace(wine_path(out / "run.gif"), "GIF").replace(
            wine_path(out / "pages"), "PAGES")
        self.assertEqual(said, self.linux_run.stderr.replace(str(self.linux / "run.gif"), "GIF")
                         .replace(str(self.linux / "pages"), "PAGES"))
        self.assertEqual(run.stdout, self.linux_run.stdout)

    def test_folders_named_in_hangul(self):
        out = self.scratch()
        shutil.copytree(DATA, out / "자료 모음")
        run = self.wine("taviro-record.exe", "--hold", "1", "--data", "자료 모음", "--out",
                        "쪽들", "--gif", "움직임.gif", cwd=out)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_pages_are_linux(out / "쪽들")
        self.assertIn(wine_path(out / "움직임.gif"), run.stderr)
        self.assertEqual(gif_frames(out / "움직임.gif"), gif_frames(self.linux / "run.gif"))

    def test_a_missing_data_file_ends_as_on_linux(self):
        out = self.scratch()
        shutil.copytree(DATA, out / "data")
        (out / "data" / "title.g").unlink()
        linux = subprocess.run([NATIVE_RECORD, "--hold", "1", "--data", "data", "--out", "lp"],
                               cwd=out, capture_output=True, text=True, timeout=60)
        run = self.wine("taviro-record.exe", "--hold", "1", "--data", "data", "--out", "wp",
                        cwd=out)
        self.assertEqual(linux.returncode, 255)
        self.assertEqual(run.returncode, 255, run.stderr)
        self.assertEqual(run.stdout, linux.stdout)
        self.assertEqual(
            run.stderr.replace(wine_path(out / "data"), "DATA").replace(wine_path(out / "wp"),
                                                                         "PAGES"),
            linux.stderr.replace(str(out / "data"), "DATA").replace(str(out / "lp"), "PAGES"))
        self.assertEqual(sorted(p.name for p in (out / "wp").iterdir()),
                         sorted(p.name for p in (out / "lp").iterdir()))

    def test_a_full_or_read_only_folder_fails_in_one_line(self):
        # Wine reports a read-only folder as Windows does a write-protected one or a folder
        # denied.
        for what, options, errors in [("full", "size=48k", ["No space left on device"]),
                                      ("read-only", "ro,size=1m",
                                       ["Read-only file system", "Permission denied"])]:
            with self.subTest(what):
                out = self.scratch() / "out"
                reason = no_space_mount(out, options)
                if reason:
                    self.skipTest(reason)
                self.addCleanup(subprocess.run, ["umount", str(out)], timeout=30)
                run = self.wine("taviro-record.exe", "--hold", "1", "--out", str(out), "--gif",
                                str(out / "run.gif"))
                self.assertEqual(run.returncode, 1, run.stderr)
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("taviro-record: cannot "), lines)
                self.assertTrue(any(e in lines[0] for e in errors), lines)
                # Nothing begun is left behind.
                self.assertEqual([p.name for p in out.iterdir() if p.suffix != ".png"], [])

    def test_ctrl_c_leaves_the_pages_written_and_nothing_begun(self):
        # Wine hands SIGINT to a console program as Ctrl+C, which ends it with
        # STATUS_CONTROL_C_EXIT; the shell sees its low byte.
        out = self.scratch()
        run = subprocess.Popen([WINE, str(self.folder / "taviro-record.exe"), "--hold", "100000",
                                "--gif", "run.gif", "--out", "pages"], cwd=out, env=self.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(run.wait, 30)
        self.addCleanup(run.kill)

        def alive():
            if run.poll() is not None:
                raise AssertionError(f"the run ended with {run.returncode} before Ctrl+C")

        wait_until("the GIF begun and a page written",
                   lambda: list(out.glob(".taviro-*.tmp")) and (out / "pages" / "wait-01.png")
                   .exists(), LIMIT, alive=alive)
        run.send_signal(signal.SIGINT)
        run.wait(timeout=30)
        self.assertEqual(run.returncode, 0xC000013A & 0xFF, run.stderr.read())
        self.assertEqual(list(out.glob("**/.taviro-*")), [])
        self.assertFalse((out / "run.gif").exists())
        for page in (out / "pages").iterdir():
            self.assertEqual(pixels(page), pixels(self.linux / "pages" / page.name), page.name)

    def test_a_video_is_refused_in_one_line(self):
        run = self.wine("taviro-record.exe", "--video", "run.mp4")
        self.assertEqual((run.returncode, run.stdout), (2, ""))
        self.assertEqual(run.stderr,
                         "taviro-record: --video: this build records pages and GIFs only\n")

    def test_the_player_plays_the_pages_saves_a_screenshot_and_keeps_its_settings(self):
        server = XServer((1024, 768))
        self.addCleanup(server.stop)
        env = dict(self.env, DISPLAY=server.display)
        errors = open(self.work / "player-stderr", "w+")
        self.addCleanup(errors.close)
        player = subprocess.Popen(["timeout", "-k", "5", str(LIMIT), WINE,
                                   str(self.folder / "taviro.exe"), "--save", "--windowed"],
                                  cwd=self.scratch(), env=env,
                                  stdout=subprocess.DEVNULL, stderr=errors)
        self.addCleanup(player.wait, 30)
        self.addCleanup(player.kill)

        def alive():
            server.assert_running()
            if player.poll() is not None:
                raise AssertionError(f"taviro.exe ended with {player.returncode}: "
                                     f"{Path(errors.name).read_text()}")

        def window():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^TAVIRO$"],
                                   env=env, capture_output=True, text=True, timeout=10)
            return found.stdout.split()[0] if found.stdout.split() else None

        def key(name):
            subprocess.run(["xdotool", "windowfocus", "--sync", window(), "key", name], env=env,
                           check=True, timeout=10)

        wait_until("the window", window, 60, alive=alive)
        users = self.drive / "users"
        shots = []

        def screenshot_of_first_page():
            key("ctrl+F5")
            saved = wait_until("a screenshot", lambda: sorted(users.glob(
                "*/Pictures/TAVIRO/taviro-*.png"))[len(shots):], 20, alive=alive)
            shots.extend(saved)
            return pixels(saved[-1]) == pixels(self.linux / "pages" / "wait-01.png")

        wait_until("a screenshot of the first page", screenshot_of_first_page, 40, alive=alive)
        for _ in range(11):
            key("Return")
            time.sleep(0.1)
        player.wait(timeout=LIMIT)
        self.assertEqual(player.returncode, 0, Path(errors.name).read_text())
        (settings,) = users.glob("*/AppData/Roaming/TAVIRO/taviro.conf")
        self.assertIn("\nfullscreen = no\n", settings.read_text())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
