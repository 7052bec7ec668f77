"""xsub.Packet: the header's fields, drawing into numpy arrays, Pillow round trips and bytes
that are no packet."""

import io
import struct

import numpy as np
import pytest
import xsub
from conftest import COLORS, text_like
from PIL import Image
from test_encode import WORKED_INDICES, WORKED_PACKET


def test_reads_the_header_fields():
    packet = xsub.Packet(WORKED_PACKET)
    assert (packet.width, packet.height, packet.left, packet.top) == (4, 4, 10, 20)
    assert (packet.right, packet.bottom) == (13, 23)
    assert packet.bottom_field_offset == 3
    assert (packet.top_field_size, packet.bottom_field_size) == (3, 3)
    assert packet.palette[1:] == ((1, 2, 3), (4, 5, 6), (7, 8, 9))
    assert (packet.start_ms, packet.end_ms) == (0, 1000)
    assert packet.problems == []
    assert len(packet) == 59 and bytes(packet) == WORKED_PACKET == packet.data
    assert "4x4 at 10,20" in repr(packet)


@pytest.mark.parametrize("kind", [bytes, bytearray, memoryview, lambda b: np.frombuffer(b, np.uint8)])
def test_reads_any_contiguous_buffer(kind):
    assert (xsub.Packet(kind(WORKED_PACKET)).indices() == WORKED_INDICES).all()


def test_a_negative_position_reads_as_stored():
    packet = xsub.Packet(xsub.encode(text_like(2, 4), COLORS, 0, 1, left=-5, top=-1))
    assert (packet.left, packet.top) == (65531, 65535)


def test_a_malformed_timestamp_is_a_problem_not_a_refusal():
    data = b"[00:00:0x.000-00:00:01.000]" + WORKED_PACKET[27:]
    packet = xsub.Packet(data)
    assert packet.start_ms is None and packet.end_ms is None
    assert any("timestamp" in problem for problem in packet.problems)
    assert (packet.indices() == WORKED_INDICES).all()


def test_a_field_cut_short_draws_what_it_holds():
    packet = xsub.Packet(WORKED_PACKET[:-2])
    assert packet.problems
    drawn = packet.indices()
    assert (drawn[0] == WORKED_INDICES[0]).all() and (drawn[2] == WORKED_INDICES[2]).all()
    assert not drawn[3].any()


def with_field(data: bytes, offset: int, value: int) -> bytes:
    return data[:offset] + struct.pack("<H", value) + data[offset + 2 :]


NO_PACKETS = [
    ("empty", b"", "0 bytes"),
    ("one byte short of a header", WORKED_PACKET[:52], "52 bytes"),
    ("bottom field past the end", with_field(WORKED_PACKET, 39, 7), "bottomFieldOffset 7"),
]


@pytest.mark.parametrize("name, data, message", NO_PACKETS, ids=[case[0] for case in NO_PACKETS])
def test_bytes_that_are_no_packet_raise(name, data, message):
    with pytest.raises(xsub.Error) as raised:
        xsub.Packet(data)
    assert str(raised.value).startswith("not a packet: ") and message in str(raised.value)


@pytest.mark.parametrize("data", ["a string", 5, None, [1, 2, 3]])
def test_what_is_no_buffer_is_a_type_error(data):
    with pytest.raises(TypeError):
        xsub.Packet(data)


def test_refuses_to_draw_more_than_64_mi_pixels():
    huge = with_field(with_field(WORKED_PACKET, 27, 65535), 29, 65535)
    with pytest.raises(xsub.Error, match="more than the"):
        xsub.Packet(huge).indices()


def test_hidden_indices_draw_as_0_and_index_0_as_the_lowest_hidden():
    packet = xsub.Packet(WORKED_PACKET)
    drawn = packet.indices(shown=(True, True, False, False))
    expected = np.array(WORKED_INDICES, np.uint8)
    expected = np.where(expected >= 2, 0, np.where(expected == 0, 2, expected))
    assert (drawn == expected).all()


def test_rgba_is_the_palette_with_index_0_transparent():
    rgba = xsub.Packet(WORKED_PACKET).rgba()
    assert rgba.shape == (4, 4, 4) and rgba.dtype == np.uint8
    assert rgba[0].tolist() == [[0, 0, 0, 0], [1, 2, 3, 255], [4, 5, 6, 255], [7, 8, 9, 255]]


def test_pillow_round_trip_through_a_png():
    picture = text_like(80, 720)
    packet = xsub.Packet(xsub.encode(picture, COLORS, 0, 1000))
    image = Image.fromarray(packet.rgba())
    assert image.mode == "RGBA" and image.size == (720, 80)
    stored = io.BytesIO()
    image.save(stored, format="PNG")
    back = np.asarray(Image.open(io.BytesIO(stored.getvalue())))
    assert (back == packet.rgba()).all()
    reduction = xsub.reduce(back)
    again = xsub.Packet(xsub.encode(reduction.indices, reduction.colors, 0, 1000))
    assert (again.rgba() == packet.rgba()).all()


def unpacked(bitmap: np.ndarray) -> np.ndarray:
    return np.stack([bitmap >> 4, bitmap & 15], axis=-1).reshape(bitmap.shape[0], -1)


@pytest.mark.parametrize("left, top, column", [(0, 0, 0), (6, 3, 6), (7, 3, 6), (-3, 1, -2)])
def test_draws_into_a_callers_bitmap_at_its_place(left, top, column):
    packet = xsub.Packet(xsub.encode(text_like(6, 8), COLORS, 0, 1))
    bitmap = np.full((12, 10), 0xFF, np.uint8)  # 20 pixels a row
    assert packet.draw(bitmap, left, top) == 0
    pixels = unpacked(bitmap).reshape(-1)
    for line in range(6):
        start = (top + line) * 20 + column
        assert (pixels[start : start + 8] == packet.indices()[line]).all()


def test_drawing_far_off_writes_nothing_outside_the_bitmap():
    packet = xsub.Packet(xsub.encode(text_like(40, 200), COLORS, 0, 1))
    whole = np.full((20, 16), 0xAB, np.uint8)
    bitmap = whole[2:18]
    for left, top in [(5000, 0), (0, 5000), (-5000, -5000), (30, 14), (-200, 3)]:
        packet.draw(bitmap, left, top)
        assert (whole[:2] == 0xAB).all() and (whole[18:] == 0xAB).all()


BAD_BITMAPS = [
    ("int16", np.zeros((4, 4), np.int16), "dtype uint8"),
    ("one dimension", np.zeros(16, np.uint8), "shape (height, width / 2)"),
    ("read-only", np.broadcast_to(np.zeros(4, np.uint8), (4, 4)), "read-only"),
    ("columns apart", np.zeros((4, 8), np.uint8)[:, ::2], "C-contiguous"),
    ("a list", [[0, 0], [0, 0]], "numpy array"),
]


@pytest.mark.parametrize("name, bitmap, message", BAD_BITMAPS, ids=[c[0] for c in BAD_BITMAPS])
def test_refuses_a_bitmap_it_cannot_draw_into(name, bitmap, message):
    with pytest.raises(xsub.Error, match=None) as raised:
        xsub.Packet(WORKED_PACKET).draw(bitmap, 0, 0)
    assert message in str(raised.value)


@pytest.mark.parametrize("shown", [(True, True, True), "abcd", 4])
def test_shown_is_four_truth_values(shown):
    with pytest.raises(xsub.Error, match="four truth values"):
        xsub.Packet(WORKED_PACKET).indices(shown=shown)
