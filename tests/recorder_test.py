#!/usr/bin/python3
"""taviro-record run as a program: its pages, GIF and videos of the intro suite's data files
against what the headless display showed in the same run (both written by intro_fixture_run),
recordings it cannot finish, the arguments it refuses, where it finds its data and writes, a
missing data file, and a whole run of the build's own data.

usage: recorder_test.py TAVIRO_RECORD INTRO_FIXTURE_RUN VERSION [unittest options]"""

import bisect
import json
import math
import os
import re
import resource
import select
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest
from pathlib import Path

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, str(Path(__file__).resolve().parent / "support"))
from taviro_test_support import wait_until  # noqa: E402

RECORD, FIXTURE_RUN, VERSION = sys.argv[1:4]
LIMIT = 300  # seconds for any one program run here, a sanitized recording included
VIDEO = (960, 720)


def record(folder, *args, limits=None):
    """The recorder started in folder; limits runs in the child before it starts."""
    return subprocess.run([RECORD, *args], cwd=folder, capture_output=True, text=True,
                          timeout=LIMIT, preexec_fn=limits)


def small_files():
    """A write past 64 KiB fails instead of ending the program."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))


def file_size_limit_as_in_a_shell(size):
    """A limit on the size of files written, SIGXFSZ as a shell leaves it (Python ignores it)."""
    def limits():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limits


def unfinished(*folders):
    """The recorder's temporary files (.NAME.XXXXXX) left in the folders."""
    return [f.name for folder in folders if Path(folder).is_dir()
            for f in Path(folder).iterdir() if f.name.startswith(".")]


class Reader(threading.Thread):
    """Reads an open descriptor in a thread of its own, and closes it, once its writer has closed
    it (end of file, or EIO for a terminal), or after LIMIT seconds."""

    def __init__(self, fd):
        super().__init__(daemon=True)
        self.fd, self.data = fd, bytearray()
        self.start()

    @classmethod
    def of_fifo(cls, path):
        """The reader of a FIFO, there before its writer: a FIFO opened without waiting reports
        no end until a writer has come and gone."""
        return cls(os.open(path, os.O_RDONLY | os.O_NONBLOCK))

    def run(self):
        poller = select.poll()
        poller.register(self.fd, select.POLLIN)
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            if not poller.poll(100):
                continue
            try:
                chunk = os.read(self.fd, 1 << 16)
            except BlockingIOError:
                continue
            except OSError:
                break
            if not chunk:
                break
            self.data += chunk
        os.close(self.fd)

    def read(self):
        """What was read, once the reading has ended."""
        self.join(LIMIT)
        assert not self.is_alive(), "the reader did not end in time"
        return bytes(self.data)


def frame_digests(path):
    """The decoded frames' checksums, one line each (ffmpeg's framemd5, its header left out)."""
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-f", "framemd5", "-"],
                         capture_output=True, text=True, timeout=LIMIT, check=True).stdout
    return [line.split(",")[-1] for line in out.splitlines() if not line.startswith("#")]


def packet_times(path):
    """The times of a video's packets, in the order the file holds them."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "packet=pts_time", "-of", "csv=p=0", str(path)],
                           capture_output=True, text=True, timeout=LIMIT, check=True)
    return [float(t) for t in probe.stdout.split()]


def mp4_boxes(path):
    """The names of an MP4 file's top-level boxes, in order."""
    data, at, names = Path(path).read_bytes(), 0, []
    while at + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if size == 1:
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
        names.append(kind.decode())
        at += size if size else len(data)
    return names


def page_name(wait):
    return "wait-%02d.png" % wait


def pages_in(folder):
    n = 0
    while (Path(folder) / page_name(n + 1)).is_file():
        n += 1
    return n


def png_palette(path):
    """The colour type and the number of palette entries of a PNG file, from its chunks."""
    data = Path(path).read_bytes()
    at, colour_type, entries = 8, None, 0
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IHDR":
            colour_type = data[at + 8 + 9]
        elif kind == b"PLTE":
            entries = length // 3
        at += 12 + length
    return colour_type, entries


def run_hundredths(stderr):
    """The run's time as the recorder prints it at its end, in hundredths of a second."""
    seconds = stderr.split(" key waits, ")[1].split()[0]
    whole, hundredths = seconds.split(".")
    return int(whole) * 100 + int(hundredths)


def check_gif_lasts_as_the_run(test, gif, stderr):
    """The delays add up to the run to the hundredth, the last one rounded, not cut; a last
    frame that begins at the end (text mode after the credits, the last step of a fade) lasts
    the shortest delay viewers play (2 hundredths) past it."""
    _, start, delay = gif[-1]
    test.assertEqual(start + delay, max(run_hundredths(stderr), start + 2))


def gif_frames(path):
    """A GIF's frames as a viewer sees them, RGB, each with its start and delay in hundredths;
    none when the file is missing or no GIF."""
    frames, start = [], 0
    try:
        image = Image.open(path)
    except (OSError, ValueError):
        return frames
    with image:
        for i in range(getattr(image, "n_frames", 1)):
            image.seek(i)
            if image.size != (320, 200) or "duration" not in image.info:
                break
            delay = image.info["duration"] // 10
            frames.append((image.convert("RGB").tobytes(), start, delay))
            start += delay
    return frames


def gif_images(path):
    """The images of a GIF file as written: (left, top, width, height), the entries of its own
    colour table (0 for none) and its transparent index (None for none), from its blocks."""
    data = Path(path).read_bytes()
    assert data[:6] == b"GIF89a", data[:6]
    at = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    images, transparent = [], None

    def skip_blocks(at):
        while data[at]:
            at += data[at] + 1
        return at + 1
    while data[at] != 0x3B:
        if data[at] == 0x21 and data[at + 1] == 0xF9:
            transparent = data[at + 6] if data[at + 3] & 1 else None
            at = skip_blocks(at + 2)
        elif data[at] == 0x21:
            at = skip_blocks(at + 2)
        else:
            assert data[at] == 0x2C, (at, data[at])
            rect = struct.unpack("<4H", data[at + 1:at + 9])
            local = 2 << (data[at + 9] & 7) if data[at + 9] & 0x80 else 0
            images.append((rect, local, transparent))
            at = skip_blocks(at + 10 + 3 * local + 1)
            transparent = None
    return images


def seconds_by_ffprobe(path):
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                            "-of", "csv=p=0", str(path)], capture_output=True, text=True,
                           timeout=LIMIT)
    try:
        return float(probe.stdout)
    except ValueError:
        return -1


YUV_TAGS = {"pix_fmt": "yuv420p", "color_range": "tv", "color_space": "smpte170m",
            "color_transfer": "smpte170m", "color_primaries": "smpte170m"}


def video_frames_at(path, times):
    """The frames a video shows at the given times (ascending, in seconds) as RGB at the
    video's size, decoded by FFmpeg: the last frame begun by then, the first before it."""
    # The packets' times in order are the frames' times, with no need to decode them.
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "packet=pts_time", "-of", "json", str(path)],
                           capture_output=True, text=True, timeout=LIMIT, check=True)
    starts = sorted(float(p["pts_time"]) for p in json.loads(probe.stdout)["packets"])
    if not starts:
        return []
    shown = [max(bisect.bisect_right(starts, t) - 1, 0) for t in times]
    wanted = sorted(set(shown))
    select = "+".join(f"eq(n\\,{n})" for n in wanted)
    size = VIDEO[0] * VIDEO[1] * 3
    decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-vf", f"select={select}",
                              "-fps_mode", "passthrough", "-sws_flags", "neighbor",
                              "-s", "%dx%d" % VIDEO, "-pix_fmt", "rgb24", "-f", "rawvideo", "-"],
                             capture_output=True, timeout=LIMIT, check=True).stdout
    frames = {n: decoded[i * size:(i + 1) * size] for i, n in enumerate(wanted)}
    return [frames[n] for n in shown]


def psnr(a, b):
    """Over red, green and blue, in dB; infinity when every byte is the same."""
    squares = ImageStat.Stat(ImageChops.difference(Image.frombytes("RGB", VIDEO, a),
                                                   Image.frombytes("RGB", VIDEO, b))).sum2
    mean = sum(squares) / (VIDEO[0] * VIDEO[1] * 3)
    return math.inf if mean == 0 else 10 * math.log10(255 * 255 / mean)


class Run:
    """What the headless display showed in intro_fixture_run's run of the data files."""

    def __init__(self, folder):
        record = json.loads((folder / "run.json").read_text())
        self.hold, self.end_ns = record["hold"], record["end_ns"]
        self.waits, self.frames = record["waits"], record["frames"]
        self.screens = (folder / "screens").read_bytes()
        self.palettes = (folder / "palettes").read_bytes()
        self.sharp_pages = (folder / "sharp").read_bytes()
        self.starts = [begins for _, begins, _, _ in self.frames]
        self.frame_starts = {number: begins for number, begins, _, _ in self.frames}

    def look(self, screen, palette):
        """The screen through the palette, as RGB."""
        image = Image.frombytes("P", (320, 200), self.screens[screen * 64000:][:64000])
        image.putpalette(self.palettes[palette * 768:][:768])
        return image.convert("RGB").tobytes()

    def page(self, wait):
        return self.look(self.waits[wait]["screen"], self.waits[wait]["palette"])

    def sharp(self, wait):
        """The page in the window's sharp look at the video's size."""
        size = VIDEO[0] * VIDEO[1] * 3
        return self.sharp_pages[wait * size:][:size]

    def shown_at(self, ns):
        """The display frame shown at a time: the one delivered last by then, the first frame
        for the time before it."""
        return self.frames[max(bisect.bisect_right(self.starts, ns) - 1, 0)]


class RecorderTest(unittest.TestCase):
    """Each case in the data folder of intro_fixture_run, which is also the recorder's data."""

    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="taviro-recorder-"))
        cls.dir = cls.work / "data"
        subprocess.run([FIXTURE_RUN, cls.dir, cls.work / "run"], check=True, timeout=LIMIT)
        cls.shown = Run(cls.work / "run")
        cls.hold = str(cls.shown.hold)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def tearDown(self):
        for name in ["pages", "capture", "empty"]:
            shutil.rmtree(self.dir / name, ignore_errors=True)
        for name in ["run.gif", "run.mp4", "run.mkv", "run.webm"]:
            (self.dir / name).unlink(missing_ok=True)

    def test_writes_each_wait_as_a_palette_png(self):
        r = record(self.dir, "--out", "pages", "--hold", self.hold)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "")
        self.assertEqual(pages_in(self.dir / "pages"), 11)
        for i in range(11):
            page = self.dir / "pages" / page_name(i + 1)
            with self.subTest(page=page.name):
                self.assertEqual(png_palette(page), (3, 256))
                with Image.open(page) as image:
                    self.assertEqual(image.convert("RGB").tobytes(), self.shown.page(i))

    def test_gif_plays_at_the_runs_speed_and_shows_what_the_display_showed(self):
        r = record(self.dir, "--out", "pages", "--gif", "run.gif", "--hold", self.hold)
        self.assertEqual(r.returncode, 0, r.stderr)
        gif = gif_frames(self.dir / "run.gif")
        self.assertTrue(gif)
        for i, (rgb, _, delay) in enumerate(gif):
            # Viewers play anything shorter as a tenth of a second.
            self.assertGreaterEqual(delay, 2, f"frame {i}")
            if i > 0:
                self.assertNotEqual(rgb, gif[i - 1][0], f"frame {i} repeats")
        check_gif_lasts_as_the_run(self, gif, r.stderr)
        # Every 2 hundredths, as often as a GIF frame may begin, it shows the display's look.
        at = 0
        for cs in range(0, math.ceil(self.shown.end_ns / 10_000_000), 2):
            while at + 1 < len(gif) and gif[at + 1][1] <= cs:
                at += 1
            number, _, screen, palette = self.shown.shown_at(cs * 10_000_000)
            self.assertTrue(gif[at][0] == self.shown.look(screen, palette),
                            f"at {cs} hundredths: GIF frame {at}, display frame {number}")

    def test_gif_holds_what_changed_in_the_colours_it_shows(self):
        """After the first, each frame is the rectangle of the pixels whose colour changed; a
        frame carries a colour table only when it shows other colours than the file's, and
        then of the colours it shows (and one for transparency)."""
        r = record(self.dir, "--out", "pages", "--gif", "run.gif", "--hold", self.hold)
        self.assertEqual(r.returncode, 0, r.stderr)
        frames = [Image.frombytes("RGB", (320, 200), rgb)
                  for rgb, _, _ in gif_frames(self.dir / "run.gif")]
        images = gif_images(self.dir / "run.gif")
        self.assertEqual(len(images), len(frames))
        self.assertEqual(images[0][0], (0, 0, 320, 200))
        self.assertIsNone(images[0][2])
        for i in range(1, len(frames)):
            (left, top, width, height), local, transparent = images[i]
            with self.subTest(frame=i):
                changed = ImageChops.difference(frames[i - 1], frames[i]).getbbox()
                self.assertEqual((left, top, left + width, top + height), changed)
                if local:
                    shown = len(frames[i].crop(changed).getcolors(256 * 256))
                    self.assertLess(local, 2 * (shown + 1))
        # The DAC shown at each frame's start, against the first frame's, whose colours the
        # file's table holds as far as they need.
        starts = [start for _, start, _ in gif_frames(self.dir / "run.gif")]
        dacs = [self.shown.palettes[d * 768:][:768]
                for d in (self.shown.shown_at(cs * 10_000_000)[3] for cs in starts)]
        own_dac = [dac == dacs[0] for dac in dacs]
        self.assertEqual([bool(local) for _, local, _ in images], [not o for o in own_dac])
        header = (self.dir / "run.gif").read_bytes()[:13 + 768]
        own = header[13:13 + (3 << ((header[10] & 7) + 1))]
        self.assertEqual(own, dacs[0][:len(own)])
        self.assertTrue(all(dacs[0][i:i + 3] in [dacs[0][j:j + 3] for j in range(0, len(own), 3)]
                            for i in range(0, 768, 3)), "a colour of the first DAC left out")
        self.assertTrue(any(t is not None for _, _, t in images))

    def check_video(self, file, least_psnr):
        """The video lasts as the run and shows each page at its wait: every pixel exact for a
        least_psnr of infinity, else at least that many dB. The test pictures' patterns change
        colour at every pixel, the hardest case for video's halved colour resolution."""
        r = record(self.dir, "--out", "pages", "--hold", self.hold, "--video", file)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertAlmostEqual(seconds_by_ffprobe(self.dir / file), self.shown.end_ns / 1e9,
                               delta=0.02)
        # Two display frames into each wait, well before its key.
        times = [self.shown.frame_starts[w["frame"] + 2] / 1e9 for w in self.shown.waits]
        frames = video_frames_at(self.dir / file, times)
        self.assertEqual(len(frames), len(self.shown.waits))
        if not math.isinf(least_psnr):
            # BT.601 in its limited range, as the planes are made.
            probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0",
                                    "-show_entries", "stream=" + ",".join(YUV_TAGS), "-of",
                                    "json", str(self.dir / file)],
                                   capture_output=True, text=True, timeout=LIMIT, check=True)
            self.assertEqual(json.loads(probe.stdout)["streams"][0], YUV_TAGS)
        for i, frame in enumerate(frames):
            page = self.shown.sharp(i)
            if math.isinf(least_psnr):
                self.assertTrue(frame == page, f"wait {i + 1}")
                continue
            quality = psnr(frame, page)
            self.assertGreaterEqual(quality, least_psnr, f"wait {i + 1}")
            # Nearer its own page than the one before: the frame of this wait, not a neighbour's.
            if i > 0:
                self.assertGreater(quality, psnr(frame, self.shown.sharp(i - 1)) + 1, f"wait {i + 1}")

    def test_mkv_video(self):
        self.check_video("run.mkv", math.inf)
        # The first screen from the clock's start, as the display showed it.
        times = packet_times(self.dir / "run.mkv")
        self.assertEqual(times[0], 0)
        self.assertEqual(times, sorted(times))

    def test_mp4_video(self):
        self.check_video("run.mp4", 24)
        # For fast start: the index before the frames.
        boxes = mp4_boxes(self.dir / "run.mp4")
        self.assertIn("mdat", boxes)
        self.assertLess(boxes.index("moov"), boxes.index("mdat"), boxes)

    def test_webm_video(self):
        self.check_video("run.webm", 24)

    def test_stops_where_a_missing_file_ends_the_intro_with_the_recordings_of_what_was_shown(self):
        no_font = "FNT file not found or disk error!\n"
        # missing, waits, standard output, a video besides the GIF (the longer runs only with
        # the GIF, for time); a hold of 3, at which the runs a missing font ends round up to
        # their hundredth, as the GIF's last delay must
        cases = [("exd0.dat", 0, "", True), ("d1a.ani", 1, "", True), ("d2c.ani", 3, "", False),
                 ("wm.map", 7, "", False), ("title.g", 9, "", False), ("exd3.dat", 10, "", False),
                 ("hangulg.fnt", 2, no_font, True), ("ascii0.fnt", 2, no_font, False)]
        for missing, waits, out, video in cases:
            with self.subTest(missing=missing):
                copy = Path(tempfile.mkdtemp(prefix="without-" + missing, dir=self.work))
                self.addCleanup(shutil.rmtree, copy)
                for f in self.dir.iterdir():
                    if f.is_file() and f.name != missing:
                        shutil.copy(f, copy / f.name)
                r = record(copy, "--data", ".", "--out", "pages", "--hold", "3", "--gif",
                           "run.gif", *(["--video", "run.mp4"] if video else []))
                self.assertEqual(r.returncode, 255, r.stderr)
                self.assertEqual(r.stdout, out)
                self.assertEqual(pages_in(copy / "pages"), waits)
                # Complete files of what was shown; none when nothing was.
                shown = waits > 0
                gif = gif_frames(copy / "run.gif")
                self.assertEqual(bool(gif), shown)
                self.assertEqual((copy / "run.gif").exists(), shown)
                if shown:
                    check_gif_lasts_as_the_run(self, gif, r.stderr)
                if video:
                    self.assertEqual(seconds_by_ffprobe(copy / "run.mp4") > 0, shown)
                    self.assertEqual((copy / "run.mp4").exists(), shown)

    def test_removes_what_it_could_not_finish(self):
        # what, arguments, limits, message, most pages left
        cases = [("a page that cannot be written", ["--gif", "run.gif", "--video", "run.mp4"],
                  None, "pages/wait-03.png: Is a directory", 2),
                 ("a GIF past the file size limit", ["--gif", "run.gif"], small_files,
                  "run.gif: ", 11),
                 ("a video past the file size limit", ["--video", "run.mp4"], small_files,
                  "run.mp4: ", 11),
                 ("a GIF past the file size limit, the signal not ignored", ["--gif", "run.gif"],
                  file_size_limit_as_in_a_shell(64 * 1024), "run.gif: File too large", 11),
                 ("a page past the file size limit, the signal not ignored", [],
                  file_size_limit_as_in_a_shell(1024), "pages/wait-01.png: File too large", 0),
                 ("a missing folder for the GIF", ["--gif", "nowhere/run.gif"], None,
                  "nowhere/run.gif: No such file", 0)]
        for what, args, limits, message, pages in cases:
            with self.subTest(what):
                shutil.rmtree(self.dir / "pages", ignore_errors=True)
                (self.dir / "pages").mkdir()
                if pages == 2:
                    (self.dir / "pages" / page_name(3)).mkdir()
                r = record(self.dir, "--out", "pages", "--hold", self.hold, *args, limits=limits)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("taviro-record: cannot write ", r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse((self.dir / "run.gif").exists())
                self.assertFalse((self.dir / "run.mp4").exists())
                self.assertLessEqual(pages_in(self.dir / "pages"), pages)
                self.assertEqual(unfinished(self.dir, self.dir / "pages"), [])

    def start_long_run(self, folder, *args):
        """The recorder in folder on a run of hours, once it is writing every output named."""
        run = subprocess.Popen([RECORD, "--data", str(self.dir), "--hold", "100000", *args],
                               cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
        self.addCleanup(run.kill)
        self.addCleanup(run.wait)
        outputs = [Path(folder) / a for a in args[1::2]]
        deadline = time.monotonic() + LIMIT
        while not all(unfinished(o.parent) for o in outputs if o.suffix) or \
                not (Path(folder) / "pages" / page_name(1)).exists():
            self.assertIsNone(run.poll(), "the run ended before its outputs were begun")
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)
        return run

    def test_a_signal_leaves_the_pages_written_and_nothing_begun(self):
        # the signal, the recordings; a video alone in a folder of its own, whose file the
        # recorder opened for the video module, is removed as the others are
        everything = ["--gif", "run.gif", "--video", "run.mp4"]
        cases = [(signal.SIGINT, everything), (signal.SIGTERM, everything),
                 (signal.SIGHUP, everything), (signal.SIGINT, ["--video", "videos/run.mkv"])]
        for sig, recordings in cases:
            with self.subTest(signal=sig.name, recordings=recordings):
                folder = Path(tempfile.mkdtemp(prefix="signal-", dir=self.work))
                self.addCleanup(shutil.rmtree, folder)
                folders = sorted({"pages"} | {str(Path(r).parent) for r in recordings[1::2]} -
                                 {"."})
                for name in folders:
                    (folder / name).mkdir(exist_ok=True)
                run = self.start_long_run(folder, "--out", "pages", *recordings)
                run.send_signal(sig)
                _, stderr = run.communicate(timeout=LIMIT)
                self.assertEqual(run.returncode, -sig, stderr)
                self.assertEqual(sorted(f.name for f in folder.iterdir()), folders)
                self.assertEqual(unfinished(folder, *(folder / name for name in folders)), [])
                for name in set(folders) - {"pages"}:
                    self.assertEqual(list((folder / name).iterdir()), [])
                pages = pages_in(folder / "pages")
                self.assertGreaterEqual(pages, 1)
                self.assertEqual(len(list((folder / "pages").iterdir())), pages)
                for i in range(pages):
                    with Image.open(folder / "pages" / page_name(i + 1)) as image:
                        self.assertEqual(image.convert("RGB").tobytes(), self.shown.page(i))

    def test_a_recording_named_by_a_link_replaces_the_link_unless_it_leads_to_no_file(self):
        """A link to a regular file, or to nothing, is replaced by the new file and what it led
        to is left; a link to a device is written through and kept."""
        (self.dir / "pages").mkdir()
        self.addCleanup(lambda: [(self.dir / n).unlink(missing_ok=True)
                                 for n in ["kept.gif", "kept.png"]])
        (self.dir / "kept.gif").write_bytes(b"kept")
        (self.dir / "kept.png").write_bytes(b"kept")
        # the output, where its link leads, whether it stays a link
        cases = [("run.gif", "kept.gif", False), ("pages/wait-01.png", "../kept.png", False),
                 ("run.mkv", "/dev/null", True), ("run.mp4", "nowhere.mp4", False)]
        for output, to, kept in cases:
            (self.dir / output).symlink_to(to)
        r = record(self.dir, "--out", "pages", "--hold", self.hold, "--gif", "run.gif",
                   "--video", "run.mkv")
        self.assertEqual(r.returncode, 0, r.stderr)
        r = record(self.dir, "--out", "empty", "--hold", self.hold, "--video", "run.mp4")
        self.assertEqual(r.returncode, 0, r.stderr)
        for output, to, kept in cases:
            with self.subTest(output=output):
                self.assertEqual((self.dir / output).is_symlink(), kept)
                if kept:
                    self.assertEqual(str((self.dir / output).readlink()), to)
                else:
                    self.assertGreater((self.dir / output).stat().st_size, 1000)
        self.assertEqual((self.dir / "kept.gif").read_bytes(), b"kept")
        self.assertEqual((self.dir / "kept.png").read_bytes(), b"kept")
        self.assertFalse((self.dir / "nowhere.mp4").exists())
        self.assertEqual((self.dir / "run.gif").read_bytes()[:6], b"GIF89a")
        with Image.open(self.dir / "pages" / page_name(1)) as image:
            self.assertEqual(image.convert("RGB").tobytes(), self.shown.page(0))
        self.assertEqual(unfinished(self.dir, self.dir / "pages", self.dir / "empty"), [])

    def test_a_video_whose_folder_vanished_ends_with_status_1(self):
        folder = Path(tempfile.mkdtemp(prefix="vanishing-", dir=self.work))
        self.addCleanup(shutil.rmtree, folder)
        (folder / "videos").mkdir()
        run = self.start_long_run(folder, "--out", "pages", "--video", "videos/run.mkv")
        shutil.rmtree(folder / "videos")
        _, stderr = run.communicate(timeout=LIMIT)
        self.assertEqual(run.returncode, 1, stderr)
        self.assertIn(f"taviro-record: cannot write {folder}/videos/run.mkv: No such file",
                      stderr)

    def test_refuses_outputs_that_name_one_file_twice(self):
        (self.dir / "linked.gif").write_bytes(b"")
        (self.dir / "linked.mp4").hardlink_to(self.dir / "linked.gif")
        self.addCleanup((self.dir / "linked.gif").unlink)
        self.addCleanup((self.dir / "linked.mp4").unlink)
        cases = [(["--out", "pages", "--gif", "pages/wait-03.png"],
                  f"--gif: {self.dir}/pages/wait-03.png is one of the pages of --out"),
                 (["--video", "capture/wait-11.png.mkv", "--gif", "./capture/../capture/wait-11.png"],
                  f"--gif: {self.dir}/capture/wait-11.png is one of the pages of --out"),
                 (["--out", "run.gif", "--gif", "run.gif"],
                  f"--gif: {self.dir}/run.gif is one of the pages of --out"),
                 (["--gif", "run.mkv", "--video", "run.mkv"],
                  f"--gif and --video name one file: {self.dir}/run.mkv"),
                 (["--gif", "nowhere/../run.mkv", "--video", "run.mkv"],
                  f"--gif and --video name one file: {self.dir}/run.mkv"),
                 (["--gif", "linked.gif", "--video", "linked.mp4"],
                  f"--gif and --video name one file: {self.dir}/linked.mp4")]
        for args, message in cases:
            with self.subTest(args=args):
                r = record(self.dir, *args, "--hold", "0")
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stderr, f"taviro-record: {message}\n"
                                           "Try 'taviro-record --help'.\n")
                for name in ["capture", "pages", "run.gif", "run.mkv"]:
                    self.assertFalse((self.dir / name).exists(), name)
                self.assertEqual((self.dir / "linked.gif").stat().st_size, 0)

    def test_two_recorders_with_one_gif_leave_it_whole(self):
        runs = [subprocess.Popen([RECORD, "--out", out, "--hold", self.hold, "--gif", "run.gif"],
                                 cwd=self.dir, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True) for out in ["pages", "empty"]]
        for run in runs:
            _, stderr = run.communicate(timeout=LIMIT)
            self.assertEqual(run.returncode, 0, stderr)
        gif = gif_frames(self.dir / "run.gif")
        self.assertTrue(gif)
        check_gif_lasts_as_the_run(self, gif, stderr)
        self.assertEqual(unfinished(self.dir), [])

    def test_a_long_hold_gif_lasts_as_the_run(self):
        """A wait longer than a GIF delay can say (655.35 s) is the same frame again."""
        r = record(self.dir, "--out", "pages", "--hold", "50000", "--gif", "run.gif")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreater(run_hundredths(r.stderr), 11 * 50000 / 70.086 * 100)
        gif = gif_frames(self.dir / "run.gif")
        check_gif_lasts_as_the_run(self, gif, r.stderr)
        self.assertLessEqual(max(delay for _, _, delay in gif), 65535)

    def test_names_the_argument_it_refuses(self):
        """A usage error of each kind (options_test checks every message): one line naming it,
        the hint, status 2, nothing made."""
        cases = [(["--bogus"], "unknown option '--bogus'"),
                 (["--out", "pages", "extra"], "unexpected argument 'extra'"),
                 (["--out", "pages", "--gif"], "option '--gif' needs a value"),
                 (["--help=yes"], "option '--help' takes no value: '--help=yes'"),
                 (["--hold", "1x"], "--hold: 1x is not a number of frames from 0 to 400000"),
                 (["--out=exd0.dat"], "--out: exd0.dat is not a folder"),
                 (["--video", "run.avi"], "--video: run.avi is not a .mp4, .webm or .mkv file"),
                 (["--data", ""], "--data: the folder name is empty")]
        for args, message in cases:
            with self.subTest(args=args):
                r = record(self.dir, *args)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, "")
                self.assertEqual(r.stderr, f"taviro-record: {message}\n"
                                           "Try 'taviro-record --help'.\n")
                self.assertFalse((self.dir / "capture").exists())
        for args in [["--version"], ["-V"]]:
            version = record(self.dir, *args)
            self.assertEqual(version.returncode, 0)
            self.assertEqual(version.stdout, f"taviro-record {VERSION}\n")
        for args in [["--help"], ["-h"], ["--out", "pages", "-h"]]:
            usage = record(self.dir, *args)
            self.assertEqual(usage.returncode, 0)
            self.assertEqual(usage.stderr, "")
            self.assertTrue(usage.stdout.startswith("usage: taviro-record"))
        self.assertFalse((self.dir / "capture").exists())

    def test_a_data_folder_it_cannot_enter_ends_it_with_status_1(self):
        for folder in ["nowhere", "exd0.dat"]:
            with self.subTest(folder=folder):
                r = record(self.dir, "--data", folder, "--gif", "run.gif")
                self.assertEqual(r.returncode, 1)
                self.assertRegex(r.stderr, r"^taviro-record: cannot use the data folder "
                                 f"{self.dir}/{folder}: [^\n]+\n$")
                self.assertFalse((self.dir / "capture").exists())
                self.assertFalse((self.dir / "run.gif").exists())

    def test_takes_a_value_after_the_option_or_after_an_equals_sign(self):
        """Each spelling gives the pages of the fixture's run at its hold, in that folder."""
        hold = self.hold
        for args in [["--out", "pages", "--hold", hold], ["--out=pages", f"--hold={hold}"],
                     ["--ou", "pages", f"--ho={hold}"]]:
            with self.subTest(args=args):
                shutil.rmtree(self.dir / "pages", ignore_errors=True)
                r = record(self.dir, *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(pages_in(self.dir / "pages"), 11)
                self.assertTrue(r.stderr.endswith(
                    "11 key waits, %.2f s\n" % (self.shown.end_ns / 1e9)), r.stderr)

    def test_a_relative_data_folder_is_named_from_where_it_was_started(self):
        """The missing-files line names the folder as the recorder found it, not from inside
        it; the run goes on there and ends where the intro does."""
        partial = self.dir / "partial"
        self.addCleanup(shutil.rmtree, partial, ignore_errors=True)
        partial.mkdir()
        for f in self.dir.iterdir():
            if f.is_file() and f.name != "wm.map":
                shutil.copy(f, partial / f.name)
        for data in ["partial", "./partial", "pages/../partial"]:
            with self.subTest(data=data):
                (self.dir / "pages").mkdir(exist_ok=True)
                r = record(self.dir, "--data", data, "--out", "pages", "--hold", "0")
                self.assertEqual(r.returncode, 255, r.stderr)
                self.assertTrue(r.stderr.startswith(
                    f"taviro-record: missing from the data folder {partial}: wm.map "
                    "(another one: --data DIR)\n"), r.stderr)
                self.assertEqual(pages_in(self.dir / "pages"), 7)

    def test_finds_its_data_and_writes_where_it_was_started(self):
        """Output paths belong to the folder the recorder was started in, whichever data it
        plays."""
        cases = [("the build's own data", []), ("a data folder named", ["--data", str(self.dir)])]
        for what, args in cases:
            with self.subTest(what):
                empty = self.dir / "empty"
                shutil.rmtree(empty, ignore_errors=True)
                empty.mkdir()
                r = record(empty, "--hold", "0", "--gif", "run.gif", *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(pages_in(empty / "capture"), 11)
                # Where the pages went, though no option named it.
                self.assertRegex(r.stderr, f"\ntaviro-record: {re.escape(str(empty))}/capture: "
                                 "11 pages\ntaviro-record: 11 key waits, [0-9.]+ s\n$")
                self.assertTrue(gif_frames(empty / "run.gif"))
        self.assertFalse((self.dir / "capture").exists())
        self.assertFalse((self.dir / "run.gif").exists())


    def test_loads_ffmpeg_for_a_video_alone(self):
        """The dynamic loader's own account of the objects it loads (LD_DEBUG)."""
        def loaded(*args):
            r = subprocess.run([RECORD, "--out", "pages", "--hold", "0", *args], cwd=self.dir,
                               capture_output=True, text=True, timeout=LIMIT,
                               env={"LD_DEBUG": "files", "PATH": "/usr/bin:/bin"})
            self.assertEqual(r.returncode, 0, r.stderr[-2000:])
            return set(re.findall(r"file=(\S+\.so[.0-9]*)", r.stderr))
        for args, ffmpeg in [([], False), (["--gif", "run.gif"], False),
                             (["--video", "run.mkv"], True)]:
            with self.subTest(args=args):
                names = loaded(*args)
                self.assertTrue(any(n.startswith("libpng") for n in names), names)
                self.assertEqual(any(n.startswith("libavcodec") for n in names), ffmpeg, names)
                self.assertEqual(any(n.startswith("libavformat") for n in names), ffmpeg, names)
                # The video's pixels are the recorder's own, through no general converter.
                self.assertFalse(any(n.startswith("libswscale") for n in names), names)

    def test_without_its_video_module_it_says_so_and_still_records_the_rest(self):
        alone = Path(tempfile.mkdtemp(prefix="alone-", dir=self.work))
        self.addCleanup(shutil.rmtree, alone)
        shutil.copy(RECORD, alone / "taviro-record")
        copy = [str(alone / "taviro-record"), "--data", str(self.dir), "--out", "pages",
                "--hold", "0"]
        r = subprocess.run([*copy, "--gif", "run.gif", "--video", "run.mp4"], cwd=alone,
                           capture_output=True, text=True, timeout=LIMIT)
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stderr, r"^taviro-record: cannot record a video: "
                         r"\S*/taviro/taviro-record-video\.so is missing\n$")
        self.assertEqual(list(alone.iterdir()), [alone / "taviro-record"])
        # Reading the command line needs no module.
        r = subprocess.run([*copy, "--video", "run.mp4", "--help"], cwd=alone,
                           capture_output=True, text=True, timeout=LIMIT)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("usage: taviro-record"), r.stdout)
        r = subprocess.run([*copy, "--video", "run.avi"], cwd=alone, capture_output=True,
                           text=True, timeout=LIMIT)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertTrue(r.stderr.startswith("taviro-record: --video: run.avi is not"), r.stderr)
        self.assertEqual(list(alone.iterdir()), [alone / "taviro-record"])
        r = subprocess.run([*copy, "--gif", "run.gif"], cwd=alone, capture_output=True, text=True,
                           timeout=LIMIT)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(gif_frames(alone / "run.gif"))

    def refused_at_once(self, folder, args, message, status):
        """One line, the status, no page written and nothing begun; promptly, for a run of
        hours."""
        r = subprocess.run([RECORD, "--data", str(self.dir), "--hold", "100000", *args],
                           cwd=folder, capture_output=True, text=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout), (status, ""), r.stderr)
        self.assertEqual(r.stderr, f"taviro-record: {message}\n")
        self.assertEqual(pages_in(folder / "pages"), 0)
        self.assertEqual(unfinished(folder, folder / "pages"), [])

    def test_an_output_that_cannot_be_written_where_it_is_is_refused_before_the_run(self):
        """A FIFO that no one reads, a socket or a device other than a terminal and /dev/null,
        as a recording or as a page: status 2 at once; a current folder that is gone, or a
        folder whose name is past what a path holds: status 1."""
        def fifo(path):
            os.mkfifo(path)

        def sock(path):
            held = socket.socket(socket.AF_UNIX)
            held.bind(str(path))
            self.addCleanup(held.close)

        def zero(path):  # /dev/zero's numbers: what a fault wrote there would be lost
            try:
                os.mknod(path, 0o600 | stat.S_IFCHR, os.makedev(1, 5))
            except PermissionError:
                self.skipTest("no device nodes may be made here")

        no_one = "no one reads this FIFO"
        kind = "not a regular file, a FIFO, a terminal or /dev/null"
        # what stands there, the arguments, the output it stands for, the message's end
        cases = [(fifo, ["--gif", "run.gif"], "run.gif", no_one),
                 (fifo, ["--video", "run.mkv"], "run.mkv", no_one),
                 (fifo, ["--video", "run.mp4", "--gif", "other.gif"], "run.mp4", no_one),
                 (fifo, [], "pages/wait-01.png", no_one),
                 (fifo, ["--gif", "run.gif"], "pages/wait-11.png", no_one),
                 (sock, ["--gif", "run.gif"], "run.gif", kind),
                 (sock, [], "pages/wait-05.png", kind),
                 (zero, ["--video", "run.webm"], "run.webm", kind)]
        for make, args, output, end in cases:
            with self.subTest(output=output, made=make.__name__):
                folder = Path(tempfile.mkdtemp(prefix="in-place-", dir=self.work))
                self.addCleanup(shutil.rmtree, folder)
                (folder / "pages").mkdir()
                make(folder / output)
                self.refused_at_once(folder, ["--out", "pages", *args],
                                     f"cannot write {folder}/{output}: {end}", 2)
                self.assertEqual(sorted(f.name for f in folder.iterdir()),
                                 sorted({"pages", output.split("/")[0]}))
        gone = Path(tempfile.mkdtemp(prefix="gone-", dir=self.work))
        os.rmdir(gone)
        for args, message in [([], "cannot make capture: No such file or directory"),
                              (["--out", "pages", "--gif", "run.gif"],
                               "cannot make pages: No such file or directory")]:
            with self.subTest(folder="gone", args=args):
                r = subprocess.run(["/bin/sh", "-c", 'mkdir "$0" && cd "$0" && rmdir "$0" && '
                                    'exec "$@"', gone, RECORD, "--data", str(self.dir), *args],
                                   capture_output=True, text=True, timeout=60)
                self.assertEqual((r.returncode, r.stderr), (1, f"taviro-record: {message}\n"))
        deep = "/".join(["d" * 250] * 20)
        with self.subTest(folder="past a path's length"):
            self.refused_at_once(self.work, ["--out", deep],
                                 f"cannot make {self.work}/{deep}: File name too long", 1)

    def test_a_fifo_read_to_its_end_gets_what_a_file_would(self):
        """A recording or a page into a FIFO, written in place through one opening: the GIF
        and the page byte for byte as into a file, a video the same frames (a stream, which
        FFmpeg never goes back over: an MP4 in fragments)."""
        for outputs in [["run.gif", "run.mkv", "pages/wait-04.png"], ["run.mp4"]]:
            with self.subTest(outputs=outputs):
                folder = Path(tempfile.mkdtemp(prefix="fifo-", dir=self.work))
                self.addCleanup(shutil.rmtree, folder)
                for name in ["pages", "files"]:
                    (folder / name).mkdir()
                readers = {}
                for output in outputs:
                    os.mkfifo(folder / output)
                    readers[output] = Reader.of_fifo(folder / output)
                args = [a for o in outputs if "/" not in o
                        for a in ["--gif" if o.endswith(".gif") else "--video", o]]
                piped = record(folder, "--data", str(self.dir), "--out", "pages", "--hold",
                               self.hold, *args)
                self.assertEqual(piped.returncode, 0, piped.stderr)
                filed = record(folder / "files", "--data", str(self.dir), "--out", "pages",
                               "--hold", self.hold, *args)
                self.assertEqual(filed.returncode, 0, filed.stderr)
                for output, reader in readers.items():
                    got, file = reader.read(), folder / "files" / output
                    self.assertTrue(stat.S_ISFIFO((folder / output).stat().st_mode))
                    if output.endswith((".gif", ".png")):
                        self.assertTrue(got == file.read_bytes(), output)
                    else:
                        (folder / ("piped-" + output)).write_bytes(got)
                        self.assertEqual(frame_digests(folder / ("piped-" + output)),
                                         frame_digests(file))
                self.assertEqual(pages_in(folder / "pages"),
                                 3 if "pages/wait-04.png" in outputs else 11)
                self.assertEqual(unfinished(folder, folder / "pages"), [])

    def test_a_reader_that_leaves_ends_the_run_with_status_1(self):
        """The write that finds no reader says so, not SIGPIPE; what was begun is removed. The
        FIFO is full of what the test wrote, so that the recorder waits to write until the
        reader leaves, which it does once the recorder holds the FIFO open."""
        cases = [(["--gif", "run.gif"], "run.gif"), (["--video", "run.mkv"], "run.mkv"),
                 (["--video", "run.mp4"], "run.mp4"), ([], "pages/wait-02.png")]
        for args, output in cases:
            with self.subTest(output=output):
                folder = Path(tempfile.mkdtemp(prefix="leaving-", dir=self.work))
                self.addCleanup(shutil.rmtree, folder)
                (folder / "pages").mkdir()
                fifo = folder / output
                os.mkfifo(fifo)
                reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                filler = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
                try:
                    while True:
                        os.write(filler, bytes(1 << 16))
                except BlockingIOError:
                    os.close(filler)
                run = subprocess.Popen([RECORD, "--data", str(self.dir), "--out", "pages",
                                        "--hold", self.hold, *args], cwd=folder,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       text=True)
                self.addCleanup(run.kill)

                def holds_it():
                    fds = Path(f"/proc/{run.pid}/fd")
                    try:
                        return any(os.readlink(fd) == str(fifo) for fd in fds.iterdir())
                    except OSError:  # a descriptor gone meanwhile: look again
                        return False

                def alive():
                    self.assertIsNone(run.poll(), "the recorder ended before it opened the FIFO")
                wait_until("the recorder to open the FIFO", holds_it, LIMIT, alive)
                os.close(reader)
                _, stderr = run.communicate(timeout=LIMIT)
                self.assertEqual(run.returncode, 1, stderr)
                self.assertEqual(stderr,
                                 f"taviro-record: cannot write {folder}/{output}: Broken pipe\n")
                self.assertEqual(unfinished(folder, folder / "pages"), [])

    def test_standard_output_and_dev_null_are_written_in_place(self):
        """/dev/stdout as a pipe or a terminal gets the GIF a file would; /dev/null stays."""
        r = record(self.dir, "--out", "pages", "--hold", self.hold, "--gif", "run.gif")
        self.assertEqual(r.returncode, 0, r.stderr)
        gif = (self.dir / "run.gif").read_bytes()
        controller, terminal = os.openpty()
        tty.setraw(terminal)  # the bytes as written, no newline made two
        for what, stdout, reader in [("a pipe", subprocess.PIPE, None),
                                     ("a terminal", terminal, Reader(controller))]:
            with self.subTest(stdout=what):
                run = subprocess.run([RECORD, "--out", "pages", "--hold", self.hold, "--gif",
                                      "/dev/stdout"], cwd=self.dir, stdout=stdout,
                                     stderr=subprocess.PIPE, timeout=LIMIT)
                if reader:
                    os.close(terminal)
                got = reader.read() if reader else run.stdout
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertTrue(got == gif, what)
        r = record(self.dir, "--out", "pages", "--hold", "0", "--gif", "/dev/null")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))

    def test_names_of_255_bytes(self):
        """The longest name a folder holds, for every output: the temporary's name is as
        short."""
        folder = Path(tempfile.mkdtemp(prefix="long-", dir=self.work))
        self.addCleanup(shutil.rmtree, folder)
        names = {end: "n" * (255 - len(end)) + end for end in ["", ".gif", ".mkv"]}
        r = record(folder, "--data", str(self.dir), "--hold", "0", "--out", names[""],
                   "--gif", names[".gif"], "--video", names[".mkv"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(pages_in(folder / names[""]), 11)
        self.assertTrue(gif_frames(folder / names[".gif"]))
        self.assertGreater(seconds_by_ffprobe(folder / names[".mkv"]), 1)
        self.assertEqual(unfinished(folder, folder / names[""]), [])


class FullRunTest(unittest.TestCase):
    def test_full_run_as_a_small_mp4_that_plays_for_the_runs_time(self):
        """The intro's own data at the default hold: the video a user would make of it."""
        with tempfile.TemporaryDirectory(prefix="taviro-full-run-") as folder:
            r = record(folder, "--video", "run.mp4")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn(" key waits, ", r.stderr)
            seconds = run_hundredths(r.stderr) / 100
            self.assertAlmostEqual(seconds, 27.47, delta=0.005)
            self.assertAlmostEqual(seconds_by_ffprobe(Path(folder) / "run.mp4"), seconds,
                                   delta=0.1)
            self.assertLess((Path(folder) / "run.mp4").stat().st_size, 2_000_000)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]], verbosity=2)
