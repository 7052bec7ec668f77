"""Every kind of input through both faces, xsub.track.convert and xsub convert, with the same
options: the same packet files, byte for byte."""

import json
import os
import shutil
import subprocess

import pytest
import xsub
from PIL import Image

FIXTURES = os.environ.get("XSUB_TRACK_FIXTURES", "")
TOOL = os.environ.get("XSUB_TOOL", "")
# The tool runs as a user runs it: a sanitizer's runtime that a sanitized build preloads into the
# interpreter is its own already.
_TOOL_ENVIRONMENT = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}

# The BDN XML fixture's PNGs: transparent, then white, black and grey.
_INKS = {
    "o": (0, 0, 0, 0),
    "w": (255, 255, 255, 255),
    "b": (0, 0, 0, 255),
    "g": (128, 128, 128, 255),
}
_PNGS = {
    "a.png": (4, 2, "owwobwwb"),
    "b.png": (6, 4, "wwwwwwboooobboggobwwwwww"),
    "c.png": (2, 2, "wbbw"),
    "d.png": (2, 2, "gggg"),
}

# (input, the tool's options, the same as keywords of convert())
CASES = [
    ("dialogue.srt", ["--frame", "1280x720"], dict(frame=(1280, 720))),
    ("dialogue.srt", ["--frame", "720x576", "--fps", "30", "--font-size", "40", "--bold"],
     dict(frame=(720, 576), fps=30, font_size=40, bold=True)),
    ("styled.ass", ["--frame", "1920x1080", "--shared-palette"],
     dict(frame=(1920, 1080), shared_palette=True)),
    ("three_events.xml", [], {}),
    ("three_events.xml", ["--shared-palette"], dict(shared_palette=True)),
    ("two_pictures.sup", [], {}),
    ("two_pictures.sup", ["--forced-only"], dict(forced_only=True)),
    ("two_pictures.sup", ["--shared-palette"], dict(shared_palette=True)),
    ("two_tracks.idx", [], {}),
    ("two_tracks.idx", ["--track", "1"], dict(track=1)),
    ("two_tracks.idx", ["--language", "fr"], dict(language="fr")),
    ("two_tracks.idx", ["--forced-only", "--keep-going"], dict(forced_only=True, keep_going=True)),
    # Fitted to the video: resized, cropped, shifted and retimed the same way by both.
    ("two_pictures.sup", ["--frame", "1280x720"], dict(frame=(1280, 720))),
    ("two_pictures.sup", ["--frame", "720x576", "--fps-from", "23.976", "--fps-to", "25"],
     dict(frame=(720, 576), fps_from=23.976, fps_to=25)),
    ("two_tracks.idx", ["--video-crop", "720x400+0+88", "--shift", "-0.5"],
     dict(video_crop=(720, 400, 0, 88), shift_ms=-500)),
    ("three_events.xml", ["--frame", "720x576", "--fps-from", "25", "--fps-to", "24000/1001"],
     dict(frame=(720, 576), fps_from=25, fps_to="24000/1001")),
    ("dialogue.srt", ["--source-frame", "1920x1080", "--frame", "960x540", "--shift", "+1"],
     dict(source_frame=(1920, 1080), frame=(960, 540), shift_ms=1000)),
    ("two_tracks.idx", ["--frame", "1920x1080"], dict(frame=(1920, 1080))),
    ("three_events.xml", ["--frame", "1280x720"], dict(frame=(1280, 720))),
]


@pytest.fixture
def inputs(tmp_path):
    if not FIXTURES or not TOOL:
        pytest.skip("needs the fixtures and the built tool (XSUB_TRACK_FIXTURES, XSUB_TOOL)")
    for name in os.listdir(FIXTURES):
        shutil.copy(os.path.join(FIXTURES, name), tmp_path / name)
    for name, (width, height, inks) in _PNGS.items():
        image = Image.new("RGBA", (width, height))
        image.putdata([_INKS[ink] for ink in inks])
        image.save(tmp_path / name)
    return tmp_path


def _files(directory):
    return {name: (directory / name).read_bytes() for name in sorted(os.listdir(directory))}


@pytest.mark.parametrize("name, options, keywords", CASES)
def test_both_faces_write_the_same_bytes(inputs, name, options, keywords):
    for jobs in (1, 3):
        by_tool = inputs / f"tool{jobs}"
        by_module = inputs / f"module{jobs}"
        subprocess.run(
            [TOOL, "convert", name, "-o", str(by_tool), "--quiet", "--jobs", str(jobs)] + options,
            cwd=inputs,
            check=True,
            capture_output=True,
            env=_TOOL_ENVIRONMENT,
        )
        conversion = xsub.track.convert(inputs / name, by_module, jobs=jobs, **keywords)
        tool_files = _files(by_tool)
        assert conversion.packets == len(tool_files) - 1
        assert _files(by_module).keys() == tool_files.keys()
        for file, data in _files(by_module).items():
            if file != "track.json":
                assert data == tool_files[file], file


def test_the_disc_choices_are_checked(inputs):
    with pytest.raises(xsub.Error, match="give one of them"):
        xsub.track.convert(inputs / "two_tracks.idx", inputs / "out", track=1, language="fr")
    with pytest.raises(xsub.Error, match="from 0 to 31"):
        xsub.track.convert(inputs / "two_tracks.idx", inputs / "out", track=32)
    with pytest.raises(xsub.Error, match="track 5"):
        xsub.track.convert(inputs / "two_tracks.idx", inputs / "out", track=5)


@pytest.mark.parametrize("name", ["two_pictures.sup", "two_tracks.idx"])
def test_read_gives_the_forced_marks_of_the_manifest(inputs, name):
    out = inputs / "out"
    xsub.track.convert(inputs / name, out, keep_going=True)
    listed = json.loads((out / "track.json").read_text())["packets"]
    read = list(xsub.track.read(out))
    assert [packet.forced for packet in read] == [entry["forced"] for entry in listed]
    assert any(packet.forced for packet in read)
