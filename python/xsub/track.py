"""Whole subtitle tracks: a SubRip or ASS/SSA script, a BDN XML index or a disc's track (PGS,
VobSub) into a track directory (a packet file for each picture and track.json listing them), and
a track directory read back.
"""

import math
import os
import stat
from typing import Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union

from . import _xsub
from ._xsub import Error, Packet

__all__ = ["Conversion", "TrackPacket", "convert", "read"]

PathLike = Union[str, "os.PathLike[str]"]

# The library's style: its defaults and the ranges of its numbers, which the tool checks too.
_NUMBERS = dict(_xsub._STYLE_RANGES)
_COLORS = ("text_color", "outline_color", "shadow_color")
_DEFAULT_STYLE = dict(_xsub._DEFAULT_STYLE)
_MOST_JOBS = _xsub._MOST_JOBS


class Conversion(NamedTuple):
    """What convert() wrote and found."""

    packets: int
    bytes: int
    frame: Tuple[int, int]
    notes: List[str]
    """Choices made for the caller (a file read as Latin-1, an animation split at the cap)."""
    problems: List[str]
    """Events left out with keep_going, each "file:line: event n: why"."""


class TrackPacket(NamedTuple):
    """One packet of a track directory, as read() yields it."""

    start_ms: int
    end_ms: int
    left: int
    top: int
    packet: Packet
    file: str
    forced: bool = False
    """Shown even when subtitles are off: the source marked the picture as forced."""


def _number(name: str, value: object) -> float:
    low, high = _NUMBERS[name]
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    number = float(value)
    if not math.isfinite(number) or not low <= number <= high:
        raise Error(f"{name} {value!r}: expected a number from {low:g} to {high:g}")
    return number


def _color(name: str, value: object) -> Tuple[int, int, int, int]:
    expected = f"{name} must be (R, G, B) or (R, G, B, A), each 0 to 255 (A 0 is transparent)"
    if isinstance(value, str) or not isinstance(value, Sequence) or len(value) not in (3, 4):
        raise Error(expected)
    channels = list(value) + [255] * (4 - len(value))
    if any(isinstance(c, bool) or not isinstance(c, int) or not 0 <= c <= 255 for c in channels):
        raise Error(expected)
    return (channels[0], channels[1], channels[2], channels[3])


def _style(style: dict) -> dict:
    result = dict(_DEFAULT_STYLE)
    for name, value in style.items():
        if name == "font_name":
            if not isinstance(value, str) or not value:
                raise Error("font_name must be a font family's name")
            result[name] = value
        elif name == "bold":
            result[name] = bool(value)
        elif name in _COLORS:
            result[name] = _color(name, value)
        elif name == "margin":
            margin = _number(name, value)
            result.update(margin_left=margin, margin_right=margin, margin_vertical=margin)
        elif name in _NUMBERS:
            result[name] = _number(name, value)
        else:
            known = ", ".join(sorted(set(_DEFAULT_STYLE) | {"margin"}))
            raise TypeError(f"convert() got an unknown style {name!r} (known: {known})")
    return result


def _frame(frame: Sequence[int]) -> Tuple[int, int]:
    if (
        isinstance(frame, str)
        or not isinstance(frame, Sequence)
        or len(frame) != 2
        or not all(isinstance(side, int) and not isinstance(side, bool) for side in frame)
        or not all(1 <= side <= 65535 for side in frame)
    ):
        raise Error(f"frame {frame!r}: expected (width, height), each 1 to 65535")
    return (frame[0], frame[1])


def _optional_frame(name: str, frame: Optional[Sequence[int]]) -> Tuple[int, int]:
    if frame is None:
        return (0, 0)
    try:
        return _frame(frame)
    except Error:
        raise Error(f"{name} {frame!r}: expected (width, height), each 1 to 65535") from None


def _video_crop(crop: Optional[Sequence[int]]) -> Tuple[int, int, int, int]:
    if crop is None:
        return (0, 0, 0, 0)
    if (
        isinstance(crop, str)
        or not isinstance(crop, Sequence)
        or len(crop) != 4
        or not all(isinstance(value, int) and not isinstance(value, bool) for value in crop)
        or not all(1 <= side <= 65535 for side in crop[:2])
        or not all(0 <= corner <= 65535 for corner in crop[2:])
    ):
        raise Error(
            f"video_crop {crop!r}: expected (width, height, left, top), the area of the frame "
            "the video keeps, sides 1 to 65535 and corner 0 to 65535"
        )
    return (crop[0], crop[1], crop[2], crop[3])


# The last millisecond a packet's timestamp holds, 99:59:59.999, and so the longest shift.
_MAX_TIME_MS = 100 * 3600 * 1000 - 1


def _shift(shift_ms: int) -> int:
    if (
        not isinstance(shift_ms, int)
        or isinstance(shift_ms, bool)
        or not -_MAX_TIME_MS <= shift_ms <= _MAX_TIME_MS
    ):
        raise Error(
            f"shift_ms {shift_ms!r}: expected whole milliseconds, at most 99:59:59.999 either way"
        )
    return shift_ms


def _rate(name: str, rate: Optional[object]) -> str:
    # As text, which the library reads exactly: 23.976 is then 24000/1001, not a float's nearest.
    if rate is None:
        return ""
    if isinstance(rate, bool) or not isinstance(rate, (int, float, str)):
        raise Error(f"{name} {rate!r}: expected frames a second, such as 25, 23.976 or '24000/1001'")
    return rate if isinstance(rate, str) else repr(rate)


def _fit(source_frame, video_crop, shift_ms, fps_from, fps_to) -> dict:
    if (fps_from is None) != (fps_to is None):
        raise Error(
            "fps_from and fps_to: a change of frame rate needs the rate to change from and the "
            "one to change to"
        )
    return dict(
        source_frame=_optional_frame("source_frame", source_frame),
        video_crop=_video_crop(video_crop),
        shift_ms=_shift(shift_ms),
        fps_from=_rate("fps_from", fps_from),
        fps_to=_rate("fps_to", fps_to),
    )


def _path(name: str, value: PathLike) -> str:
    # The C++ side would read a path only up to a NUL: refused, as open() refuses it.
    path = os.fspath(value)
    if "\0" in path:
        raise Error(f"{name} {path!r}: embedded null character")
    return path


def _jobs(jobs: Optional[int], width: int = 0, height: int = 0) -> int:
    if jobs is None:
        return _xsub._default_jobs(width, height)
    if isinstance(jobs, bool) or not isinstance(jobs, int) or not 1 <= jobs <= _MOST_JOBS:
        raise Error(f"jobs {jobs!r}: expected a whole number from 1 to {_MOST_JOBS}")
    return jobs


def _track_choice(language: Optional[str], track: Optional[int]) -> Tuple[str, int]:
    if language is not None and track is not None:
        raise Error("track and language both choose the track; give one of them")
    if track is not None:
        if isinstance(track, bool) or not isinstance(track, int) or not 0 <= track <= 31:
            raise Error(f"track {track!r}: expected a track index from 0 to 31")
        return ("", track)
    if language is not None:
        if not isinstance(language, str) or not language:
            raise Error("language must be a language code, such as \"fr\"")
        return (language, -1)
    return ("", -1)


def convert(
    path: PathLike,
    out_dir: PathLike,
    frame: Optional[Tuple[int, int]] = None,
    jobs: Optional[int] = None,
    *,
    source_frame: Optional[Tuple[int, int]] = None,
    video_crop: Optional[Tuple[int, int, int, int]] = None,
    shift_ms: int = 0,
    fps_from: Optional[Union[float, str]] = None,
    fps_to: Optional[Union[float, str]] = None,
    fps: float = 25.0,
    fonts: Sequence[PathLike] = (),
    keep_going: bool = False,
    shared_palette: bool = False,
    strict: bool = False,
    forced_only: bool = False,
    language: Optional[str] = None,
    track: Optional[int] = None,
    **style: object,
) -> Conversion:
    """Converts a subtitle track into a track directory, as `xsub convert` does.

    path: any input `xsub convert` reads: a SubRip or ASS/SSA script, a BDN XML index, a PGS
        stream or a VobSub index with its picture data beside it.
    out_dir: the track directory to write, which must not exist or be empty; nothing is left
        there when the conversion fails.
    frame: (width, height) of the video the track is made for. A script is drawn at it (it
        needs one, here or in source_frame); the pictures of an image track made for another
        frame are resized to it with their positions, each axis by its own factor. None keeps
        the input's own frame, as the tool does without --frame.
    source_frame: (width, height) the input's pictures are really placed in, over the frame it
        names (HD VobSub pictures behind an index that says 720x576) or where it names none; a
        script is drawn at it and resized to frame.
    video_crop: (width, height, left, top) of the source frame that a cropped video keeps: it
        becomes the frame (resized to frame where given), and a picture reaching outside it
        is moved inside, with a note.
    shift_ms: milliseconds every time moves by (earlier when negative), after the change of
        frame rate; a picture moved before 0 is cut at 0 or left out, with a note.
    fps_from, fps_to: every time multiplied by fps_from / fps_to, rounded once to the
        millisecond (23.976 to 25 for a PAL speed-up); 23.976, 29.97 and 59.94 are the exact
        NTSC rates, and text such as "24000/1001" is read too.
    jobs: threads to render and encode on; None (as the tool's default) is one for each
        processor this process may run on (its CPU affinity), no more than there are pictures
        to make and than the memory budget (40 MB a job) holds pictures of the frame. The
        bytes are the same for any number.
    fps: the rate at which moving or fading text is split.
    fonts: font files to use beside the system's.
    keep_going: leave out events that cannot become packets, listed in problems.
    shared_palette: one palette for the whole track (holds every picture in memory).
    strict: SubRip markup that cannot be drawn (a tag such as <span>) fails its event instead
        of being left out with a note.
    forced_only: of a disc's track, only the pictures the stream marks as forced.
    language, track: the VobSub track to read, by its language code or its index (0 to 31);
        with neither, the index's langidx.
    style: how SubRip text is drawn, in pixels of a 1080-line frame: font_name, font_size,
        bold, outline, shadow, margin (or margin_left, margin_right, margin_vertical) and
        text_color, outline_color, shadow_color as (R, G, B) or (R, G, B, A).

    Raises xsub.Error naming the file, line and event of the first fault. The GIL is released.
    """
    width, height = _optional_frame("frame", frame)
    fit = _fit(source_frame, video_crop, shift_ms, fps_from, fps_to)
    chosen = _track_choice(language, track)
    rate = float(fps)
    if not math.isfinite(rate) or not 1 <= rate <= 1000:
        raise Error(f"fps {fps!r}: expected a number from 1 to 1000")
    summary = _xsub._convert(
        _path("path", path),
        _path("out_dir", out_dir),
        width,
        height,
        _jobs(jobs, width, height),
        rate,
        [_path("font", font) for font in fonts],
        bool(keep_going),
        bool(shared_palette),
        bool(strict),
        _style(style),
        bool(forced_only),
        *chosen,
        fit,
    )
    return Conversion(**summary)


def read(out_dir: PathLike) -> Iterator[TrackPacket]:
    """Yields each packet of a track directory in time order, with its times and position.

    The manifest (track.json) is read and checked first: every packet it lists must be a
    regular file inside the directory of the size it says. Raises xsub.Error otherwise, and
    when a packet file changed since.
    """
    directory = _path("out_dir", out_dir)
    _, _, entries = _xsub._read_manifest(directory)
    for name, start, end, left, top, _, _, size, forced in entries:
        packet = Packet(_read_packet(directory, name, size))
        yield TrackPacket(start, end, left, top, packet, name, forced)


def _read_packet(directory: str, name: str, size: int) -> bytes:
    # Opened without waiting and without following a link, in case the file was swapped for
    # something else since the manifest was checked.
    flags = os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_NOFOLLOW", 0)
    try:
        descriptor = os.open(os.path.join(directory, name), flags)
    except OSError as error:
        raise Error(f"{name}: {error.strerror}") from None
    with os.fdopen(descriptor, "rb") as file:
        if not stat.S_ISREG(os.fstat(file.fileno()).st_mode):
            raise Error(f"{name}: not a regular file")
        data = file.read(size + 1)
    if len(data) != size:
        raise Error(f"{name}: {len(data)} bytes, the manifest says {size}")
    return data

