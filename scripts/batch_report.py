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
# The figures the page leads with, from each clip's own track.csv and
# motion.json (see clip_figures): key and heading. The summary's motion columns
# are among them. A figure the tracker comes to write, such as a mean
# confidence in track.csv or the main flight in motion.json, is one more line
# here and one more entry there.
FIGURES = [
    ("points", "points tracked"),
    ("ball_share", "ball in frames"),
    ("confidence", "mean confidence"),
    ("main_flight", "main flight"),
    ("launch_speed", "launch speed"),
    ("launch_angle", "launch angle"),
    ("gravity", "gravity"),
    ("fit_residual", "fit residual"),
]

PAGE_USAGE = """\
Usage: track-page OUT

Writes OUT/index.html from OUT/summary.csv and the clip folders OUT/<clip>/:
one row per clip, led by the figures of its track.csv and motion.json with
their units (points tracked, the share of frames with the ball, the mean
confidence, the main flight, launch speed and angle, gravity, the fit's
residual), then the other columns of
summary.csv, thumbnails of ball_trail.png and ball_path.png (each opens the
full picture), and links to the folder, tracker.log, motion.png and the
annotated video (ball_track.mp4 or ball_track.avi) when present. Clips whose
status is not 0 are marked failed. The page needs no network; a click on a
column heading sorts by it.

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
    """The motion columns of a clip: empty where motion.json is missing, unreadable
    or has no number."""
    motion = (read_motion(folder) if os.path.isfile(fs(folder + "/motion.json")) else None) or {}
    # Six significant digits, like the report's numbers in the columns before.
    return [figure(number(motion.get(key)), 6) for key in MOTION_COLUMNS]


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
    # A figure no clip has is left out, so a classic run keeps its plain table.
    figures = [(key, heading) for key, heading in FIGURES
               if any(key in clip["figures"] for clip in clips)]
    columns = [column for column in header[2:] if column not in MOTION_COLUMNS]
    try:
        html = render(figures=figures, columns=columns, clips=clips,
                      failed=sum(clip["failed"] for clip in clips))
    except ImportError:
        raise Failure("Jinja2 is needed for the page (Debian package python3-jinja2;"
                      " scripts/install-deps installs it)")
    replace_file(fs(page), html.encode("latin-1"), lambda: Failure("could not write " + page))


def page_clip(out, header, record):
    """What the page shows of one summary row and its clip folder."""
    fields = dict(zip(header, record))
    name, status = fields.get("clip", ""), fields.get("status", "")
    folder = out + "/" + name
    video = None
    for candidate in ("ball_track.mp4", "ball_track.avi"):
        if has_content(folder + "/" + candidate):
            video = candidate
            break
    motion = read_motion(folder) if has_content(folder + "/motion.json") else {}
    return {
        "name": name,
        "status": status,
        "failed": status != "0",
        "fields": fields,
        "figures": clip_figures(read_visible(folder), motion or {}, read_confidence(folder)),
        "link": quote(fs(name), safe=""),
        "pictures": [picture for picture in ("ball_trail.png", "ball_path.png")
                     if has_content(folder + "/" + picture)],
        "log": readable(folder + "/tracker.log"),
        "plots": has_content(folder + "/motion.png"),
        "video": video,
        "motion_unreadable": motion is None,
    }


def clip_figures(visible, motion, mean_confidence=None):
    """The page's leading figures of one clip, by key: the number to sort by, its
    text, its unit and, for gravity, its standard error. Points and their share
    of the frames come from track.csv (every frame with the ball), else from
    motion.json (the fitted track); the motion figures are metric when the clip
    had a scale, else in pixels."""
    figures = {}

    def add(key, value, unit, digits=6, error=None, error_digits=2):
        if value is not None:
            figures[key] = {"value": "%.6g" % value, "text": figure(value, digits), "unit": unit,
                            "error": figure(error, error_digits) if error is not None else None}

    points, frames = visible if visible else (number(motion.get("points")), number(motion.get("frames")))
    add("points", points, "")
    if points is not None and frames:
        add("ball_share", 100 * points / frames, "%", digits=3)
    add("confidence", mean_confidence, "", digits=3)
    flight = main_flight(motion)
    if flight is not None:
        # Sorted by its length; shown with the frames it spans.
        figures["main_flight"] = {"value": "%.6g" % flight[2],
                                  "text": "%d points, frames %d-%d" % (flight[2], flight[0], flight[1]),
                                  "unit": "", "error": None}
    if number(motion.get("launch_speed_m_s")) is not None:
        add("launch_speed", number(motion.get("launch_speed_m_s")), "m/s")
    else:
        add("launch_speed", number(motion.get("launch_speed_px_s")), "px/s")
    add("launch_angle", number(motion.get("launch_angle_deg")), "deg")
    if number(motion.get("gravity_m_s2")) is not None:
        add("gravity", number(motion.get("gravity_m_s2")), "m/s2",
            error=number(motion.get("gravity_m_s2_stderr")))
    else:
        acceleration = motion.get("acceleration_px_s2")
        if isinstance(acceleration, list) and len(acceleration) == 2:
            add("gravity", number(acceleration[1]), "px/s2",
                error=number(motion.get("acceleration_y_stderr_px_s2")))
    add("fit_residual", number(motion.get("rms_residual_px")), "px", digits=3)
    return figures


def read_visible(folder):
    """(frames with the ball, frames) of the clip's track.csv; None without one."""
    try:
        with open(fs(folder + "/track.csv"), "rb") as file:
            rows = list(csv.reader(io.StringIO(text(file.read()), newline="")))
    except (OSError, csv.Error):
        return None
    if not rows or "visible" not in rows[0]:
        return None
    column = rows[0].index("visible")
    rows = [row for row in rows[1:] if row]
    return (sum(1 for row in rows if len(row) > column and row[column] == "1"), len(rows))


def read_confidence(folder):
    """The mean of track.csv's confidence column over the frames with the ball;
    None without the column or such a frame."""
    try:
        with open(fs(folder + "/track.csv"), "rb") as file:
            rows = list(csv.reader(io.StringIO(text(file.read()), newline="")))
    except (OSError, csv.Error):
        return None
    if not rows or "confidence" not in rows[0]:
        return None
    column = rows[0].index("confidence")
    values = [number_text(row[column]) for row in rows[1:] if len(row) > column]
    values = [value for value in values if value is not None]
    return sum(values) / len(values) if values else None


def number_text(field):
    """A finite number written in a CSV field, else None."""
    try:
        value = float(field)
    except ValueError:
        return None
    return value if math.isfinite(value) else None


def main_flight(motion):
    """(first frame, last frame, points) of motion.json's main flight; None when
    it names none or the entry is not whole."""
    index, flights = motion.get("main_flight"), motion.get("flights")
    if not isinstance(index, (int, float)) or isinstance(index, bool) or not isinstance(flights, list):
        return None
    if index != int(index) or not 0 <= index < len(flights) or not isinstance(flights[int(index)], dict):
        return None
    flight = flights[int(index)]
    values = [number(flight.get(key)) for key in ("first_frame", "last_frame", "points")]
    return None if None in values else tuple(int(value) for value in values)


def read_motion(folder):
    """The object of the clip's motion.json, empty for null; None when the file
    holds neither (cut short, not JSON, unreadable)."""
    try:
        content = read_bytes(fs(folder + "/motion.json")).decode("utf-8", "replace")
        value = json.loads(content.lstrip("\ufeff"), parse_int=float)
    except ValueError:
        return None
    if value is None:
        return {}
    return value if isinstance(value, dict) else None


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
