"""xsub.track: a SubRip script into a track directory and back, and its refusals."""

import os

import pytest
import xsub

SUBRIP = """1
00:00:01,000 --> 00:00:02,500
Hello

2
00:00:03,000 --> 00:00:04,000
<i>World</i>
"""


@pytest.fixture
def script(tmp_path):
    path = tmp_path / "film.srt"
    path.write_text(SUBRIP, encoding="utf-8")
    return path


def test_converts_and_reads_back(script, tmp_path):
    conversion = xsub.track.convert(script, tmp_path / "track", frame=(1280, 720), jobs=2)
    assert (conversion.packets, conversion.frame, conversion.problems) == (2, (1280, 720), [])
    packets = list(xsub.track.read(tmp_path / "track"))
    assert [(p.start_ms, p.end_ms) for p in packets] == [(1000, 2500), (3000, 4000)]
    assert conversion.bytes == sum(len(p.packet) for p in packets)
    for entry in packets:
        assert (entry.packet.start_ms, entry.packet.end_ms) == (entry.start_ms, entry.end_ms)
        assert (entry.packet.left, entry.packet.top) == (entry.left, entry.top)
        assert 0 <= entry.left and entry.left + entry.packet.width <= 1280
        assert entry.packet.indices().any()


def test_the_bytes_are_the_same_for_any_jobs(script, tmp_path):
    for jobs in (1, 3):
        xsub.track.convert(script, tmp_path / f"jobs{jobs}", frame=(1920, 1080), jobs=jobs)
    names = sorted(os.listdir(tmp_path / "jobs1"))
    assert names == sorted(os.listdir(tmp_path / "jobs3"))
    for name in names:
        assert (tmp_path / "jobs1" / name).read_bytes() == (tmp_path / "jobs3" / name).read_bytes()


def test_the_style_reaches_the_picture(script, tmp_path):
    xsub.track.convert(
        script, tmp_path / "red", frame=(1920, 1080), jobs=1, text_color=(255, 0, 0), outline=0
    )
    palette = next(xsub.track.read(tmp_path / "red")).packet.palette[1:]
    assert any(r > 200 and g < 60 and b < 60 for r, g, b in palette)


def test_keep_going_leaves_out_what_cannot_be_a_packet(tmp_path):
    path = tmp_path / "bad.srt"
    path.write_text(SUBRIP.replace("00:00:04,000", "00:00:02,000"), encoding="utf-8")
    with pytest.raises(xsub.Error, match="bad.srt"):
        xsub.track.convert(path, tmp_path / "stopped", frame=(1920, 1080))
    assert not (tmp_path / "stopped").exists()
    conversion = xsub.track.convert(path, tmp_path / "kept", frame=(1920, 1080), keep_going=True)
    assert conversion.packets == 1 and len(conversion.problems) == 1


def test_keep_going_says_why_nothing_was_left_to_write(tmp_path):
    path = tmp_path / "none.srt"
    both_backwards = SUBRIP.replace("00:00:04,000", "00:00:02,000").replace("02,500", "00,500")
    path.write_text(both_backwards, encoding="utf-8")
    with pytest.raises(xsub.Error) as raised:
        xsub.track.convert(path, tmp_path / "none", frame=(1280, 720), keep_going=True)
    lines = str(raised.value).splitlines()
    assert [line.split(": ", 1)[0] for line in lines[:2]] == [f"{path}:2", f"{path}:6"]
    assert "the end comes before the start" in lines[0]
    assert len(lines) == 3 and lines[2].endswith("no SubRip events could be read")
    assert not (tmp_path / "none").exists()


def test_markup_that_cannot_be_drawn_is_a_note_unless_strict(tmp_path):
    path = tmp_path / "span.srt"
    path.write_text(SUBRIP.replace("Hello", "<span>Hello</span>"), encoding="utf-8")
    conversion = xsub.track.convert(path, tmp_path / "noted", frame=(1920, 1080))
    assert conversion.packets == 2 and any("span" in note for note in conversion.notes)
    with pytest.raises(xsub.Error, match="span.srt"):
        xsub.track.convert(path, tmp_path / "strict", frame=(1920, 1080), strict=True)


REFUSED = [
    ("a missing script", dict(path="missing.srt"), xsub.Error, "missing.srt"),
    ("a frame of one side", dict(frame=(1920,)), xsub.Error, "expected (width, height)"),
    ("a frame of 0", dict(frame=(0, 1080)), xsub.Error, "each 1 to 65535"),
    ("no jobs", dict(jobs=0), xsub.Error, "from 1 to 256"),
    ("an fps of 0", dict(fps=0), xsub.Error, "fps 0"),
    ("an unknown style", dict(colour=(1, 2, 3)), TypeError, "unknown style 'colour'"),
    ("a font size of 0", dict(font_size=0), xsub.Error, "font_size 0"),
    ("an infinite outline", dict(outline=float("inf")), xsub.Error, "outline inf"),
    ("a colour of two channels", dict(text_color=(1, 2)), xsub.Error, "text_color must be"),
    ("a colour of 300", dict(shadow_color=(300, 0, 0)), xsub.Error, "shadow_color must be"),
    ("an empty font name", dict(font_name=""), xsub.Error, "font_name"),
    ("a script without a frame", dict(frame=None), xsub.Error, "give the frame"),
    ("a source frame of 0", dict(source_frame=(0, 1080)), xsub.Error, "source_frame (0, 1080)"),
    ("a crop of three", dict(video_crop=(1920, 800, 0)), xsub.Error, "(width, height, left, top)"),
    ("a crop outside", dict(video_crop=(1920, 800, 0, 400)), xsub.Error, "reaches outside"),
    ("a shift of 100 hours", dict(shift_ms=-360000000), xsub.Error, "99:59:59.999 either way"),
    ("a shift in seconds", dict(shift_ms=0.5), xsub.Error, "whole milliseconds"),
    ("one rate alone", dict(fps_from=25), xsub.Error, "needs the rate to change from"),
    ("a rate of 0", dict(fps_from=0, fps_to=25), xsub.Error, "fps_from '0'"),
    ("a rate as a list", dict(fps_from=[25], fps_to=25), xsub.Error, "fps_from [25]"),
]


@pytest.mark.parametrize("name, change, kind, message", REFUSED, ids=[c[0] for c in REFUSED])
def test_convert_refuses_with_the_reason(script, tmp_path, name, change, kind, message):
    arguments = dict(path=script, out_dir=tmp_path / "out", frame=(1920, 1080))
    arguments.update(change)
    if "path" in change:
        arguments["path"] = tmp_path / change["path"]
    with pytest.raises(kind) as raised:
        xsub.track.convert(**arguments)
    assert message in str(raised.value)


@pytest.mark.parametrize("where", ["path", "out_dir", "font"])
def test_a_name_holding_a_nul_is_refused_as_open_refuses_it(script, tmp_path, where):
    # Read as far as the NUL, "a\0.srt" would open the file "a", next to it here.
    (tmp_path / "a").write_text("1\n00:00:01,000 --> 00:00:02,000\nHello\n")
    arguments = dict(path=script, out_dir=tmp_path / "out", frame=(1920, 1080), fonts=())
    named = {"path": str(tmp_path / "a") + "\0.srt", "out_dir": str(tmp_path / "o\0ut"),
             "font": str(tmp_path / "a") + "\0.ttf"}[where]
    arguments[where if where != "font" else "fonts"] = named if where != "font" else [named]
    with pytest.raises(xsub.Error, match="embedded null character"):
        xsub.track.convert(**arguments)
    assert not (tmp_path / "o").exists() and not (tmp_path / "out").exists()
    with pytest.raises(ValueError, match="null"):
        open(named)  # the refusal the module follows


def test_reading_a_directory_named_with_a_nul_is_refused(tmp_path):
    with pytest.raises(xsub.Error, match="embedded null character"):
        list(xsub.track.read(str(tmp_path) + "\0/x"))


def test_a_non_empty_output_is_refused(script, tmp_path):
    (tmp_path / "full").mkdir()
    (tmp_path / "full" / "keep.txt").write_text("mine")
    with pytest.raises(xsub.Error):
        xsub.track.convert(script, tmp_path / "full", frame=(1920, 1080))
    assert (tmp_path / "full" / "keep.txt").read_text() == "mine"


def test_reading_what_is_no_track_raises(tmp_path):
    with pytest.raises(xsub.Error, match="track.json"):
        list(xsub.track.read(tmp_path))


def test_a_packet_changed_since_the_manifest_raises(script, tmp_path):
    xsub.track.convert(script, tmp_path / "track", frame=(1920, 1080))
    reader = xsub.track.read(tmp_path / "track")
    first = next(reader)
    second = tmp_path / "track" / "00002.xsub"
    assert first.file != second.name
    second.write_bytes(second.read_bytes()[:60])
    with pytest.raises(xsub.Error, match="00002.xsub: 60 bytes, the manifest says"):
        next(reader)


def test_a_packet_swapped_for_a_link_since_the_manifest_raises(script, tmp_path):
    xsub.track.convert(script, tmp_path / "track", frame=(1920, 1080))
    reader = xsub.track.read(tmp_path / "track")
    next(reader)
    second = tmp_path / "track" / "00002.xsub"
    (tmp_path / "elsewhere").write_bytes(second.read_bytes())
    second.unlink()
    second.symlink_to(tmp_path / "elsewhere")
    with pytest.raises(xsub.Error, match="00002.xsub"):
        next(reader)


@pytest.mark.skipif(not hasattr(os, "sched_setaffinity"), reason="no CPU affinity here")
def test_the_default_jobs_are_the_processors_this_process_may_run_on():
    original = os.sched_getaffinity(0)
    try:
        os.sched_setaffinity(0, {min(original)})
        assert xsub.track._jobs(None) == 1
    finally:
        os.sched_setaffinity(0, original)
    assert xsub.track._jobs(None) == min(len(original), 256)
