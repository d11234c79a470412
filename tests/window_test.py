#!/usr/bin/python3
"""The window player under an X server of its own (Xvfb on a display number it finds free):
data found from another folder, the screenshot key against the recorder's page, screenshots of
two players at once, a person's settings file kept as written but for what was changed while
playing, screenshots and settings that cannot be saved on a read-only or a full file system,
both drawing paths alike, full screen without a window manager, the window's size held to the
screen in its aspect and to its minimum, a mouse click, Ctrl+C and Ctrl+Q, a lost server, a
usage error, a data folder it cannot enter, and no display. Each player has a home and a settings folder of its own, or shares another player's.

usage: window_test.py TAVIRO TAVIRO_RECORD DATA_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, str(Path(__file__).resolve().parent / "support"))
from taviro_test_support import XServer, close_window, wait_until  # noqa: E402

TAVIRO, RECORD, DATA = sys.argv[1:4]
SCREEN = (1280, 1024)


class Player:
    """taviro started in a folder of its own, without the data files, with HOME and
    XDG_CONFIG_HOME in it (or in the given home's folder); through wrap, a command that ends
    by running the one given after it in its place, when one is given."""

    def __init__(self, server, *args, env=None, home=None, wrap=()):
        self.folder = Path(tempfile.mkdtemp(prefix="taviro-window-"))
        self.home = home or self.folder
        self.shots = self.home / "home" / "Pictures" / "TAVIRO"
        self.settings = self.home / "config" / "taviro" / "taviro.conf"
        self.env = dict(os.environ, DISPLAY=server.display, ASAN_OPTIONS="detect_leaks=0",
                        HOME=str(self.home / "home"), XDG_CONFIG_HOME=str(self.home / "config"))
        self.env.update(env or {})
        self.stderr = open(self.folder / "stderr", "w+")
        self.process = subprocess.Popen([*wrap, TAVIRO, *args], cwd=self.folder, env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)
        wait_until("the window", lambda: self.settled() or self.process.poll() is not None, 20)
        self.assert_running()

    def settled(self):
        """The same window twice a moment apart: SDL may replace its first X window with one
        fit for GL before it draws."""
        first = self.window()
        time.sleep(0.3)
        return first is not None and first == self.window()

    def window(self):
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.process.pid), "--name", "^TAVIRO$"],
                               env=self.env, capture_output=True, text=True, timeout=10)
        return found.stdout.split()[0] if found.stdout.split() else None

    def size(self):
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window()],
                                  env=self.env, capture_output=True, text=True, timeout=10)
        values = dict(line.split("=") for line in geometry.stdout.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def position(self):
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window()],
                                  env=self.env, capture_output=True, text=True, timeout=10)
        values = dict(line.split("=") for line in geometry.stdout.split())
        return int(values["X"]), int(values["Y"])

    def assert_running(self):
        if self.process.poll() is not None:
            raise AssertionError(f"taviro ended with {self.process.returncode}: {self.errors()}")

    def errors(self):
        self.stderr.flush()
        return (self.folder / "stderr").read_text()

    def key(self, key, ends=False):
        """A key typed into the window, as from the keyboard: an event sent to the window alone
        leaves the server's own keyboard without the modifier, and SDL goes by the server's
        whenever the focus changes. A key that ends the program can outlive the window."""
        self.assert_running()
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window(), "key", key],
                       env=self.env, check=not ends, timeout=10,
                       stderr=subprocess.DEVNULL if ends else None)

    def root(self):
        shot = self.folder / "root.png"
        subprocess.run(["import", "-window", "root", str(shot)], env=self.env, check=True,
                       timeout=20)
        return Image.open(shot).convert("RGB")

    def screenshot_equal_to(self, page):
        """Presses Ctrl+F5 until a screenshot shows the page (the first wait follows a fade)."""
        shots = []

        def matches():
            shot = self.screenshot()
            shots.append(shot)
            time.sleep(0.2)
            return pixels(shot) == pixels(page)

        wait_until("a screenshot equal to " + str(page), matches, 20)
        return shots

    def screenshot(self):
        """Ctrl+F5, and the file the player names."""
        said = self.errors().count("taviro: saved ")
        self.key("ctrl+F5")
        wait_until("a screenshot saved", lambda: self.errors().count("taviro: saved ") > said,
                   10, alive=self.assert_running)
        line = [l for l in self.errors().splitlines() if l.startswith("taviro: saved ")][said]
        return Path(line[len("taviro: saved "):])
    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=10)
        if not self.stderr.closed:
            self.stderr.close()
            shutil.rmtree(self.folder)


def pixels(path):
    with Image.open(path) as image:
        return list(image.convert("RGB").getdata())


class WindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pages = Path(tempfile.mkdtemp(prefix="taviro-pages-"))
        subprocess.run([RECORD, "--out", str(cls.pages), "--hold", "1"], cwd=DATA, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.pages)

    def setUp(self):
        self.server = XServer(SCREEN)
        self.players = []

    def tearDown(self):
        for p in self.players:
            p.stop()
        self.server.stop()

    def play(self, *args, env=None, home=None, wrap=()):
        player = Player(self.server, *args, env=env, home=home, wrap=wrap)
        self.players.append(player)
        return player

    def assert_ends(self, player, status, seconds=2):
        started = time.monotonic()
        try:
            player.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.fail(f"taviro still running {seconds} s later")
        self.assertEqual(player.process.returncode, status, player.errors())
        return time.monotonic() - started

    def test_screenshot_key_saves_the_recorders_page_from_another_folder(self):
        player = self.play()
        shots = player.screenshot_equal_to(self.pages / "wait-01.png")
        self.assertEqual(shots, [player.shots / ("taviro-%04d.png" % n)
                                 for n in range(1, len(shots) + 1)])
        with Image.open(shots[-1]) as image:
            self.assertEqual((image.mode, image.size), ("P", (320, 200)))
        # An ordinary file, readable as the umask allows, as any other program's pictures.
        mask = os.umask(0)
        os.umask(mask)
        self.assertEqual(shots[-1].stat().st_mode & 0o777, 0o666 & ~mask)
        icon = subprocess.run(["xprop", "-id", player.window(), "_NET_WM_ICON"], env=player.env,
                              capture_output=True, text=True, timeout=10)
        self.assertIn("Icon (64 x 64)", icon.stdout)
        # The title it was found by, and the class the menu entry matches.
        wm_class = subprocess.run(["xprop", "-id", player.window(), "WM_CLASS"], env=player.env,
                                  capture_output=True, text=True, timeout=10)
        self.assertEqual(wm_class.stdout.strip(), 'WM_CLASS(STRING) = "taviro", "taviro"')
        # Ctrl+F5 is no key for the intro: the first wait still waits.
        player.key("Return")
        player.screenshot_equal_to(self.pages / "wait-02.png")

    def test_screenshots_of_two_players_at_once_are_distinct_and_replace_nothing(self):
        first = self.play()
        second = self.play(home=first.folder)
        first.shots.mkdir(parents=True)
        # A dangling link and a file of the user's keep their names and their contents.
        (first.shots / "taviro-0001.png").symlink_to(first.folder / "nowhere.png")
        (first.shots / "taviro-0003.png").write_bytes(b"the user's own")
        for player in (first, second):
            player.screenshot_equal_to(self.pages / "wait-01.png")
        # Both press Ctrl+F5 together, rounds on end.
        said = {p: p.errors().count("taviro: saved ") for p in (first, second)}
        for _ in range(8):
            for player in (first, second):
                subprocess.Popen(["xdotool", "windowfocus", "--sync", player.window(), "key",
                                  "ctrl+F5"], env=player.env).wait(timeout=10)
        for player in (first, second):
            wait_until("the screenshots", lambda: player.errors().count("taviro: saved ") ==
                       said[player] + 8, 20, alive=player.assert_running)
        saved = [line.split("saved ", 1)[1] for p in (first, second)
                 for line in p.errors().splitlines() if "saved " in line]
        self.assertEqual(len(saved), len(set(saved)))
        self.assertEqual(sorted(Path(name).name for name in saved),
                         sorted(f.name for f in first.shots.iterdir()
                                if f.name not in ("taviro-0001.png", "taviro-0003.png")))
        self.assertNotIn(str(first.shots / "taviro-0001.png"), saved)
        self.assertFalse((first.folder / "nowhere.png").exists())
        self.assertEqual((first.shots / "taviro-0003.png").read_bytes(), b"the user's own")
        for name in saved:
            self.assertEqual(Image.open(name).size, (320, 200))

    def test_screenshots_go_to_the_pictures_folder_and_stop_when_the_numbers_run_out(self):
        pictures = Path(tempfile.mkdtemp(prefix="taviro-pictures-"))
        self.addCleanup(shutil.rmtree, pictures)
        home = Path(tempfile.mkdtemp(prefix="taviro-home-"))
        self.addCleanup(shutil.rmtree, home)
        (home / "config").mkdir()
        (home / "config" / "user-dirs.dirs").write_text(
            '# written by xdg-user-dirs-update\nXDG_PICTURES_DIR="%s"\n' % pictures)
        player = self.play(home=home)
        shot = player.screenshot()
        self.assertEqual(shot, pictures / "TAVIRO" / "taviro-0001.png")
        for n in range(2, 10000):
            os.link(shot, pictures / "TAVIRO" / ("taviro-%04d.png" % n))
        player.key("ctrl+F5")
        wait_until("the error line", lambda: "are all taken" in player.errors(), 20,
                   alive=player.assert_running)
        self.assertEqual(len(list((pictures / "TAVIRO").iterdir())), 9999)

    def mounted(self, *mounts):
        """A wrap for the player: a mount namespace of its own, in which each (folder, "ro" or
        "full") is a file system of 64 KiB, read-only or filled, gone with the player."""
        if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
            self.skipTest("no mount namespace of its own to be had here")
        script = ""
        for folder, kind in mounts:
            options = "ro," if kind == "ro" else ""
            script += f"mount -t tmpfs -o {options}size=64k none '{folder}' && "
            if kind == "full":
                script += f"{{ cat /dev/zero > '{folder}/filler'; true; }} 2>/dev/null && "
        return ["unshare", "-m", "sh", "-c", script + 'exec "$@"', "sh"]

    def test_a_screenshot_that_cannot_be_saved_says_where_and_the_real_reason(self):
        disks = Path(tempfile.mkdtemp(prefix="taviro-disks-"))
        self.addCleanup(shutil.rmtree, disks)
        (disks / "read-only").mkdir()
        (disks / "full").mkdir()
        wrap = self.mounted((disks / "read-only", "ro"), (disks / "full", "full"))
        for folder, reason in [(disks / "read-only" / "shots", "Read-only file system"),
                               (disks / "full", "No space left on device")]:
            with self.subTest(folder=folder):
                player = self.play("--screenshots", str(folder), wrap=wrap)
                player.key("ctrl+F5")
                wait_until("the error line", lambda: "cannot save" in player.errors(), 10,
                           alive=player.assert_running)
                self.assertEqual(player.errors(),
                                 f"taviro: cannot save a screenshot in {folder}: {reason}\n")
                player.stop()

    def test_a_settings_file_that_cannot_be_saved_says_so_with_the_reason(self):
        for kind, reason in [("ro", "Read-only file system"), ("full", "No space left on device")]:
            with self.subTest(kind=kind):
                home = Path(tempfile.mkdtemp(prefix="taviro-home-"))
                self.addCleanup(shutil.rmtree, home)
                folder = home / "config" / "taviro"
                folder.mkdir(parents=True)
                player = self.play("--save", "--window", "640x480", home=home,
                                   wrap=self.mounted((folder, kind)))
                player.key("ctrl+q", ends=True)
                self.assert_ends(player, 0)
                self.assertEqual(player.errors(), "taviro: cannot save the settings in "
                                 f"{folder / 'taviro.conf'}: {reason}\n")

    def test_settings_keep_a_persons_words_and_what_was_changed_while_playing(self):
        player = self.play("--windowed")
        player.key("ctrl+q", ends=True)
        self.assert_ends(player, 0)
        self.assertFalse(player.settings.exists())  # nothing changed, nothing kept
        # A file of one's own, in one's dotfiles: a link to it stays a link.
        dotfiles = player.folder / "dotfiles"
        dotfiles.mkdir()
        player.settings.parent.mkdir(parents=True)
        player.settings.symlink_to("../../dotfiles/taviro.conf")
        own = ("# My TAVIRO\nscaling = nearest   # the look\nvolume = 11\nhello world\n"
               "window = 640x480\n\n# no full screen at work\nfullscreen = no\n")
        (dotfiles / "taviro.conf").write_text(own)
        resized = self.play(home=player.folder)
        self.assertEqual(resized.size(), (640, 480))
        subprocess.run(["xdotool", "windowsize", resized.window(), "800", "600"],
                       env=resized.env, check=True, timeout=10)
        wait_until("the new size", lambda: resized.size() == (800, 600), 10)
        resized.key("alt+Return")
        time.sleep(0.5)
        resized.key("ctrl+q", ends=True)
        self.assert_ends(resized, 0)
        conf = player.settings.parent / "taviro.conf"
        self.assertEqual(resized.errors().splitlines(), [
            f"taviro: {conf}:2: not understood, kept as it is: scaling = nearest   # the look",
            f"taviro: {conf}:3: not understood, kept as it is: volume = 11",
            f"taviro: {conf}:4: not understood, kept as it is: hello world"])
        changed = own.replace("window = 640x480", "window = 800x600").replace(
            "fullscreen = no", "fullscreen = yes")
        self.assertEqual((dotfiles / "taviro.conf").read_text(), changed)
        self.assertEqual(os.readlink(player.settings), "../../dotfiles/taviro.conf")
        self.assertEqual(sorted(f.name for f in dotfiles.iterdir()), ["taviro.conf"])
        self.assertEqual(sorted(f.name for f in player.settings.parent.iterdir()),
                         ["taviro.conf"])
        # Options are for their run alone, unless --save keeps them.
        for args, kept in [(["--windowed", "--window", "640x480", "--scaling=integer"], changed),
                           (["--save", "--windowed", "--window=640x480"],
                            changed.replace("window = 800x600", "window = 640x480").replace(
                                "fullscreen = yes", "fullscreen = no"))]:
            with self.subTest(args=args):
                optioned = self.play(*args, home=player.folder)
                self.assertEqual(optioned.size(), (640, 480))
                optioned.key("ctrl+c", ends=True)
                self.assert_ends(optioned, 0)
                self.assertEqual((dotfiles / "taviro.conf").read_text(), kept)
        # A run that starts as the last one ended.
        again = self.play(home=player.folder)
        self.assertEqual(again.size(), (640, 480))

    def test_a_settings_file_it_cannot_read_is_never_replaced(self):
        player = self.play("--windowed")
        player.settings.parent.mkdir(parents=True)
        player.settings.mkdir()
        again = self.play("--save", "--window", "700x500", home=player.folder)
        self.assertEqual(again.size(), (700, 500))
        again.key("ctrl+q", ends=True)
        self.assert_ends(again, 0)
        self.assertEqual(again.errors(), f"taviro: cannot read {again.settings}: Is a directory "
                         "(the defaults are used, and this run's changes will not be kept)\n")
        self.assertEqual(list(again.settings.iterdir()), [])
        self.assertEqual(sorted(f.name for f in again.settings.parent.iterdir()),
                         ["taviro.conf"])

    def test_the_window_stays_on_the_screen_above_its_minimum_and_takes_clicks(self):
        for asked, reduced in [("4000x3000", (1280, 960)), ("5000x5000", (1024, 1024)),
                               ("2000x800", (1280, 512))]:
            with self.subTest(asked=asked):
                player = self.play("--window", asked)
                self.assertEqual(player.size(), reduced)
                x, y = player.position()
                self.assertTrue(0 <= x <= SCREEN[0] - reduced[0] and
                                0 <= y <= SCREEN[1] - reduced[1], (x, y))
                self.assertEqual(player.errors(), "taviro: the window of %s is reduced to %dx%d "
                                 "to fit the screen's usable area of 1280x1024\n"
                                 % ((asked,) + reduced))
                player.stop()
        player = self.play()
        subprocess.run(["xdotool", "windowsize", player.window(), "60", "1"], env=player.env,
                       check=True, timeout=10)
        wait_until("the minimum size", lambda: player.size() == (320, 240), 10)
        player.screenshot_equal_to(self.pages / "wait-01.png")
        subprocess.run(["xdotool", "mousemove", "--window", player.window(), "100", "100",
                        "click", "1"], env=player.env, check=True, timeout=10)
        player.screenshot_equal_to(self.pages / "wait-02.png")

    def test_accelerated_and_software_paths_look_alike(self):
        for look in ["sharp", "nearest", "integer"]:
            with self.subTest(look=look):
                views = {}
                for renderer in ["software", "opengl"]:
                    player = self.play("--scaling", look, env={"SDL_RENDER_DRIVER": renderer})
                    player.screenshot_equal_to(self.pages / "wait-01.png")
                    windowed = player.root()
                    player.key("alt+Return")
                    time.sleep(1)
                    views[renderer] = (windowed, player.root())
                    player.key("alt+Return")
                    time.sleep(1)
                    self.assertEqual(player.size(), (960, 720))
                    player.stop()
                for software, accelerated in zip(views["software"], views["opengl"]):
                    difference = ImageChops.difference(software, accelerated).convert("L")
                    mean = ImageStat.Stat(difference).mean[0]
                    # Linear filtering and sampling at exact ties differ by a little.
                    self.assertLess(mean, 0.5)
                # Without a window manager, full screen fills the screen in 4:3.
                full = views["software"][1].convert("L").point(lambda v: 255 if v > 8 else 0)
                left, top, right, bottom = full.getbbox()
                page = Image.open(self.pages / "wait-01.png").convert("L").point(
                    lambda v: 255 if v > 8 else 0).getbbox()
                if look != "integer":
                    scale = SCREEN[0] / 320
                    self.assertAlmostEqual(left, page[0] * scale, delta=8)
                    self.assertAlmostEqual(right, page[2] * scale, delta=8)
                    self.assertAlmostEqual(top, 32 + page[1] * 4.8, delta=8)

    def test_ctrl_c_ctrl_break_ctrl_q_and_closing_end_the_program(self):
        """With status 0, as closing the window does: the player's own choice."""
        for key in ["ctrl+c", "ctrl+Pause", "ctrl+q", "the close button"]:
            with self.subTest(key=key):
                player = self.play()
                player.screenshot_equal_to(self.pages / "wait-01.png")
                if key == "the close button":
                    close_window(self.server.display, player.window())
                else:
                    player.key(key, ends=True)
                self.assert_ends(player, 0)

    def test_the_server_or_the_window_lost_ends_the_player(self):
        cases = [("server killed", "wait", "the connection to the display was lost"),
                 ("server killed", "fade", "the connection to the display was lost"),
                 ("window destroyed", "wait", "the window was destroyed by another program"),
                 ("window destroyed", "fade", "the window was destroyed by another program")]
        for what, during, message in cases:
            with self.subTest(what=what, during=during):
                player = self.play()
                player.screenshot_equal_to(self.pages / "wait-01.png")
                if during == "fade":
                    player.key("Return")
                    time.sleep(0.3)
                if what == "server killed":
                    self.server.process.terminate()
                else:
                    subprocess.run(["xdotool", "windowclose", player.window()], env=player.env,
                                   check=True, timeout=10)
                self.assert_ends(player, 1)
                self.assertEqual(player.errors().splitlines()[-1], "taviro: " + message)
                if what == "server killed":
                    self.server.stop()  # gone for good before the next case starts another
                    self.server = XServer(SCREEN)

    def test_a_folder_with_some_data_files_is_used_and_all_its_missing_ones_named(self):
        folder = Path(tempfile.mkdtemp(prefix="taviro-some-data-"))
        self.addCleanup(shutil.rmtree, folder)
        env = dict(os.environ, DISPLAY=self.server.display, ASAN_OPTIONS="detect_leaks=0",
                   HOME=str(folder), XDG_CONFIG_HOME=str(folder / "config"))
        names = sorted(p.name for p in Path(DATA).iterdir())
        for kept in [["title.g"], [n for n in names if n not in ("exd0.dat", "wm.map")]]:
            with self.subTest(kept=kept):
                for name in names:
                    (folder / name).unlink(missing_ok=True)
                for name in kept:
                    shutil.copy(Path(DATA) / name, folder / name)
                run = subprocess.run([TAVIRO], env=env, cwd=folder, capture_output=True,
                                     text=True, timeout=30)
                # The banner's picture is the first file read: the run ends there.
                self.assertEqual(run.returncode, 255, run.stderr)
                lines = run.stderr.splitlines()
                missing = [n for n in names if n not in kept]
                self.assertTrue(lines[0].startswith(
                    f"taviro: missing from the data folder {folder}/: "), lines)
                self.assertEqual(sorted(lines[0].split(": ")[2].split(" (")[0].split(", ")),
                                 missing)
                self.assertEqual(lines[1], "exd0.dat: cannot read the picture header")

    def test_a_usage_error_ends_with_2_and_a_data_folder_it_cannot_enter_with_1(self):
        folder = Path(tempfile.mkdtemp(prefix="taviro-no-data-"))
        self.addCleanup(shutil.rmtree, folder)
        env = dict(os.environ, DISPLAY=self.server.display, ASAN_OPTIONS="detect_leaks=0",
                   HOME=str(folder), XDG_CONFIG_HOME=str(folder / "config"))
        cases = [(["--data", "nowhere"], 1,
                  f"taviro: cannot use the data folder {folder}/nowhere: "
                  "No such file or directory\n"),
                 (["--data", ""], 2,
                  "taviro: --data: the folder name is empty\nTry 'taviro --help'.\n"),
                 (["--help=1"], 2, "taviro: option '--help' takes no value: '--help=1'\n"
                                   "Try 'taviro --help'.\n")]
        for args, status, stderr in cases:
            with self.subTest(args=args):
                run = subprocess.run([TAVIRO, *args], env=env, cwd=folder, capture_output=True,
                                     text=True, timeout=30)
                self.assertEqual((run.returncode, run.stderr), (status, stderr))
                self.assertEqual(run.stdout, "")

    def test_no_display_says_so_at_once(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        for display in [None, self.server.display + "9"]:
            with self.subTest(display=display):
                if display:
                    env["DISPLAY"] = display
                run = subprocess.run([TAVIRO], env=env, cwd=DATA, capture_output=True, text=True,
                                     timeout=10)
                self.assertEqual(run.returncode, 1)
                if display:
                    # SDL's own reason after the display's name.
                    said = f"taviro: cannot open the window on the display {display}: "
                    self.assertTrue(run.stderr.startswith(said), run.stderr)
                    self.assertGreater(len(run.stderr), len(said) + 1)
                    self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                else:
                    self.assertEqual(run.stderr, "taviro: no display to open the window on: "
                                     "DISPLAY is not set\n")
                self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
