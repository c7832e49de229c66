"""Writes what a track-all run leaves beside its clip folders: summary.csv and
the page index.html.

    batch_report.py summary OUT SHOWN STATUSES FOLDER...
    batch_report.py page OUT

`summary` writes OUT/summary.csv, one row per clip folder in the order given,
then the page; it prints a line on standard error for every clip that failed
or did not run, and "FAILED NOT_RUN" on standard output. SHOWN is OUT as the
user spelled it, for those lines; STATUSES holds one line per folder, the
status to report when the clip left none in its folder. `page` writes
OUT/index.html from OUT/summary.csv and the clip folders (what track-page
runs).

Run by /usr/bin/python3, where Debian's Jinja2 is. Names and paths are kept as
bytes, read as Latin-1 text so that every byte stands for itself: any clip
name works and reaches the files unchanged.
"""

import csv
import io
import json
import math
import os
import re
import signal
import sys
import tempfile
from urllib.parse import quote

TEMPLATES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "templates")
COLUMNS = ["clip", "status", "slope", "intercept", "r_squared", "speed"]
MOTION_COLUMNS = ["launch_speed_m_s", "launch_angle_deg", "gravity_m_s2"]
# Where a track-all job leaves the tracker's exit status; read and removed here.
STATUS_FILE = ".track-all-status"
# The motion figures the page shows, in this order.
PAGE_MOTION = ["points", "launch_speed_m_s", "launch_speed_px_s", "launch_angle_deg",
               "gravity_m_s2", "gravity_m_s2_stderr", "rms_residual_px"]

PAGE_USAGE = """\
Usage: track-page OUT

Writes OUT/index.html from OUT/summary.csv and the clip folders OUT/<clip>/:
one row per clip with every column of summary.csv, thumbnails of
ball_trail.png and ball_path.png (each opens the full picture), links to the
folder, tracker.log, motion.png and the annotated video (ball_track.mp4 or
ball_track.avi) when present, and the motion figures of motion.json when
present. Clips whose status is not 0 are marked failed.
The page needs no network; a click on a column heading sorts by it.

Exit status: 0 when the page was written; 2 when OUT/summary.csv is missing
or the page could not be written.
"""


class Failure(Exception):
    """A message for standard error that ends the command."""


def main(argv):
    """Runs the command named by argv[1]; returns the exit status."""
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(143))
    try:
        if len(argv) >= 2 and argv[1] == "page":
            return page_command([text(os.fsencode(arg)) for arg in argv[2:]])
        if len(argv) >= 6 and argv[1] == "summary":
            return summary_command(*[text(os.fsencode(arg)) for arg in argv[2:5]],
                                   [text(os.fsencode(arg)) for arg in argv[5:]])
        say("usage: batch_report.py summary OUT SHOWN STATUSES FOLDER... | page OUT")
        return 2
    except KeyboardInterrupt:
        return 130


def page_command(args):
    """track-page OUT: the page alone."""
    if args == ["-h"]:
        sys.stdout.write(PAGE_USAGE)
        return 0
    if len(args) != 1:
        sys.stderr.write(PAGE_USAGE)
        return 2
    try:
        write_page(args[0])
    except Failure as failure:
        say("track-page: " + str(failure))
        return 2
    return 0


def summary_command(out, shown, statuses_file, folders):
    """The end of a track-all run: summary.csv, the failure lines, the page."""
    statuses = read_lines(statuses_file)
    motion = any(os.path.isfile(fs(folder + "/motion.json")) for folder in folders)
    header = COLUMNS + (MOTION_COLUMNS if motion else [])
    lines = [",".join(header) + "\n"]
    failed = not_run = 0
    for index, folder in enumerate(folders):
        name = folder.rsplit("/", 1)[-1]
        status = statuses[index] if index < len(statuses) else ""
        status = take_status(folder, status)
        numbers = report_numbers(folder)
        fields = [csv_field(name), status] + [csv_field(value) for value in numbers]
        if motion:
            fields += summary_motion(folder)
        lines.append(",".join(fields) + "\n")
        if status != "0":
            failed += 1
            if status == "":
                not_run += 1
                say("track-all: %s did not run" % name)
            else:
                say("track-all: %s failed with status %s, see %s/%s/tracker.log"
                    % (name, status, shown, name))
    try:
        with open(fs(out + "/summary.csv"), "wb") as summary:
            summary.write("".join(lines).encode("latin-1"))
    except OSError:
        say("track-all: could not write %s/summary.csv" % shown)
        return 2
    # The page is a view of the summary; a run whose page fails keeps its status.
    try:
        write_page(out)
    except Failure as failure:
        say("track-page: " + str(failure))
        say("track-all: no index.html written")
    sys.stdout.write("%d %d\n" % (failed, not_run))
    return 0


def take_status(folder, status):
    """The status the clip's job left in its folder (removing the file), else `status`."""
    path = fs(folder + "/" + STATUS_FILE)
    if not os.path.isfile(path):
        return status
    try:
        with open(path, "rb") as file:
            status = text(file.read()).split("\n", 1)[0]
    except OSError:
        pass
    try:
        os.remove(path)
    except OSError:
        pass
    return status


def report_numbers(folder):
    """slope, intercept, r_squared, speed: the first four words of TrackOutput.txt, or empty."""
    words = []
    path = fs(folder + "/TrackOutput.txt")
    if os.path.isfile(path):
        try:
            with open(path, "rb") as file:
                line = text(file.readline()).rstrip("\n")
            words = [word for word in re.split("[ \t\r]+", line) if word]
        except OSError:
            pass
    return (words + ["", "", "", ""])[:4]


def summary_motion(folder):
    """The motion columns of a clip: empty when motion.json is missing or not all readable."""
    path = fs(folder + "/motion.json")
    if not os.path.isfile(path):
        return ["", "", ""]
    figures, complete = json_figures(read_bytes(path), MOTION_COLUMNS)
    if not complete or not figures:
        return ["", "", ""]
    # Six significant digits, like the report's numbers in the columns before.
    return [figure(value, 6) for value in figures[0]]


def csv_field(value):
    """A CSV field: quoted, quotes doubled, when it holds a comma, quote, CR or LF."""
    if re.search('[,"\r\n]', value):
        return '"' + value.replace('"', '""') + '"'
    return value


def write_page(out):
    """Writes OUT/index.html from OUT/summary.csv and the clip folders."""
    page = out + "/index.html"
    if not os.path.isfile(fs(out + "/summary.csv")):
        raise Failure("no summary.csv in " + out)
    try:
        with open(fs(out + "/summary.csv"), "rb") as file:
            records = list(csv.reader(io.StringIO(text(file.read()), newline="")))
    except (OSError, csv.Error):
        raise Failure("could not write " + page)
    if not records or records[0][:2] != ["clip", "status"]:
        say("track-page: %s/summary.csv does not start with clip,status" % out)
        raise Failure("could not write " + page)
    header = records[0]
    clips = [page_clip(out, header, record) for record in records[1:] if record]
    try:
        html = render(columns=header, clips=clips, failed=sum(clip["failed"] for clip in clips))
    except ImportError:
        raise Failure("Jinja2 is needed for the page (Debian package python3-jinja2;"
                      " scripts/install-deps installs it)")
    replace_file(fs(page), html.encode("latin-1"), lambda: Failure("could not write " + page))


def page_clip(out, header, record):
    """What the page shows of one summary row and its clip folder."""
    fields = (record + [""] * len(header))[:len(header)]
    name, status = fields[0], fields[1]
    folder = out + "/" + name
    cells = []
    for index, (column, value) in enumerate(zip(header, fields)):
        shown = value
        if index == 1 and status != "0":
            shown = "not run" if status == "" else "failed (%s)" % status
        cells.append({"kind": ["name", "status"][index] if index < 2 else "number",
                      "column": column, "value": value, "shown": shown})
    video = None
    for candidate in ("ball_track.mp4", "ball_track.avi"):
        if has_content(folder + "/" + candidate):
            video = candidate
            break
    return {
        "name": name,
        "failed": status != "0",
        "link": quote(fs(name), safe=""),
        "cells": cells,
        "pictures": [picture for picture in ("ball_trail.png", "ball_path.png")
                     if has_content(folder + "/" + picture)],
        "log": readable(folder + "/tracker.log"),
        "plots": has_content(folder + "/motion.png"),
        "video": video,
        "motion": page_motion(folder),
    }


def page_motion(folder):
    """The motion figures of a clip, ready to show; None without motion.json."""
    path = folder + "/motion.json"
    if not has_content(path):
        return None
    figures, _ = json_figures(read_bytes(fs(path)), PAGE_MOTION)
    if not figures:
        return {"unreadable": True}
    points, speed_m, speed_px, angle, gravity, stderr, residual = figures[0]
    speed = None
    if speed_m is not None:
        speed = figure(speed_m, 4) + " m/s"
    elif speed_px is not None:
        speed = figure(speed_px, 4) + " px/s"
    return {
        "unreadable": False,
        "points": figure(points, 6) if points is not None else None,
        "speed": speed,
        "angle": figure(angle, 4) if angle is not None else None,
        "gravity": figure(gravity, 4) if gravity is not None else None,
        "gravity_stderr": figure(stderr, 2) if stderr is not None else None,
        "residual": figure(residual, 3) if residual is not None else None,
    }


def figure(value, digits):
    """A number with `digits` significant digits; empty for None."""
    return "" if value is None else "%.*g" % (digits, value)


def render(**context):
    """The page from its template."""
    import jinja2
    import markupsafe

    # The page's own escaping in every {{ }}: markupsafe's would spell a quote &#34;.
    def escaped(value):
        if isinstance(value, markupsafe.Markup):
            return value
        return markupsafe.Markup(html_text(str(value)))

    environment = jinja2.Environment(
        loader=jinja2.FileSystemLoader(TEMPLATES), autoescape=True, finalize=escaped,
        undefined=jinja2.StrictUndefined, trim_blocks=True, lstrip_blocks=True,
        keep_trailing_newline=True)
    return environment.get_template("index.html.j2").render(**context)


def html_text(value):
    """Text for HTML, in element content and in quoted attributes alike. A
    carriage return is written as a reference: HTML reads a bare one as a line feed."""
    for raw, entity in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"), ("'", "&#39;"),
                        ("\r", "&#13;")):
        value = value.replace(raw, entity)
    return value


def json_figures(raw, keys):
    """The numbers under `keys` in each JSON value of a file (None where a value
    is not a finite number); and whether the whole file was read without error.
    A file of several values gives a list for each, up to the first that is
    neither an object nor null."""
    values, complete = json_values(raw)
    figures = []
    for value in values:
        if value is None:
            figures.append([None] * len(keys))
        elif isinstance(value, dict):
            figures.append([number(value.get(key)) for key in keys])
        else:
            return figures, False
    return figures, complete


def json_values(raw):
    """The JSON values of a file one after another, up to the first that does not
    parse; and whether all of it parsed."""
    content = raw.decode("utf-8", "replace")
    if content.startswith("\ufeff"):
        content = content[1:]
    decoder = json.JSONDecoder(parse_int=float)
    space = re.compile(r"[ \t\r\n]*")
    values = []
    position = 0
    while True:
        position = space.match(content, position).end()
        if position == len(content):
            return values, True
        try:
            value, position = decoder.raw_decode(content, position)
        except ValueError:
            return values, False
        values.append(value)


def number(value):
    """A JSON number as a float; None for anything else, and for not-a-number and
    the infinities, which no figure of the tracker is."""
    if isinstance(value, float) and math.isfinite(value):
        return value
    return None


def replace_file(path, content, failure):
    """Writes a file whole through a temporary file beside it, renamed into place."""
    folder, leaf = os.path.split(path)
    try:
        handle, temporary = tempfile.mkstemp(prefix=b"." + leaf + b".", dir=folder or b".")
    except OSError:
        raise failure()
    try:
        with os.fdopen(handle, "wb") as file:
            # The permissions a plain new file gets, not mkstemp's owner-only ones.
            umask = os.umask(0)
            os.umask(umask)
            os.fchmod(file.fileno(), 0o666 & ~umask)
            file.write(content)
        os.replace(temporary, path)
    except BaseException as error:
        try:
            os.remove(temporary)
        except OSError:
            pass
        if isinstance(error, OSError):
            raise failure()
        raise


def has_content(path):
    """Whether the file can be read and holds at least one byte."""
    try:
        with open(fs(path), "rb") as file:
            return file.read(1) != b""
    except OSError:
        return False


def readable(path):
    """Whether the file can be opened for reading."""
    try:
        with open(fs(path), "rb"):
            return True
    except OSError:
        return False


def read_bytes(path):
    """The bytes of a file; none when it cannot be read."""
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError:
        return b""


def read_lines(path):
    """The lines of a text file, without their line feeds; none when it cannot be read."""
    lines = text(read_bytes(fs(path))).split("\n")
    return lines[:-1] if lines[-1] == "" else lines


def text(raw):
    """Bytes as text, one character each."""
    return raw.decode("latin-1")


def fs(name):
    """Text back to the bytes of a file name."""
    return name.encode("latin-1")


def say(line):
    """One line on standard error, its bytes as given."""
    sys.stderr.flush()
    sys.stderr.buffer.write(fs(line) + b"\n")
    sys.stderr.buffer.flush()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
