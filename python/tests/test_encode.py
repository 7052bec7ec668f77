"""xsub.encode: byte-exact packets, every layout numpy gives, and every refusal."""

import ctypes
import threading
import warnings

import numpy as np
import pytest
import xsub
from conftest import COLORS, text_like

# Four lines of four pixels, coded even lines first (the library's own encoder test).
WORKED_INDICES = [[0, 1, 2, 3], [3, 2, 1, 0], [1, 1, 1, 1], [2, 2, 2, 2]]
WORKED_PACKET = (
    b"[00:00:00.000-00:00:01.000]"
    + bytes.fromhex("04 00 04 00 0A 00 14 00 0D 00 17 00 03 00 00 00 FF 01 02 03 04 05 06 07 08 09")
    + bytes.fromhex("45 67 11 76 54 12")
)


def test_encodes_the_worked_example_byte_for_byte():
    indices = np.array(WORKED_INDICES, np.uint8)
    data = xsub.encode(indices, [(1, 2, 3), (4, 5, 6), (7, 8, 9)], 0, 1000, left=10, top=20)
    assert isinstance(data, bytes)
    assert data == WORKED_PACKET


def test_colors_may_be_an_array():
    indices = np.array(WORKED_INDICES, np.uint8)
    colors = np.arange(1, 10, dtype=np.uint8).reshape(3, 3)
    assert xsub.encode(indices, colors, 0, 1000, 10, 20) == WORKED_PACKET


@pytest.mark.parametrize(
    "height, width",
    [(80, 720), (81, 720), (80, 719), (1, 1), (2, 3), (0, 0), (0, 16), (16, 0), (2, 65535)],
)
def test_round_trips_every_size(height, width):
    picture = text_like(height, width) if height and width else np.zeros((height, width), np.uint8)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        packet = xsub.Packet(xsub.encode(picture, COLORS, 0, 1000))
    # A packet codes lines in pairs: an odd height gets a transparent row below, with a warning.
    padded = height % 2 == 1 and width > 0
    assert (packet.width, packet.height) == (width, height + padded)
    assert [str(w.message) for w in caught] == (
        [f"indices of an odd height ({height} rows): a packet codes lines in pairs, so a "
         "transparent row is added below"] if padded else [])
    assert all(w.category is UserWarning and w.filename == __file__ for w in caught)
    drawn = packet.indices()
    assert (drawn[:height] == picture).all()
    assert not drawn[height:].any()


def test_the_odd_height_warning_can_be_an_error():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning, match="odd height"):
            xsub.encode(text_like(3, 8), COLORS, 0, 1000)


def views_of(big: np.ndarray):
    yield "rows of a wider image", big[10:90, 40:760]
    yield "every other row", big[::2, 40:760]
    yield "odd start column", big[3:83, 41:761]
    yield "odd width inside", big[3:83, 41:760]
    yield "odd width and height", big[3:84, 41:760]
    yield "three pixels a row", big[7:12, 100:103]
    yield "one row", big[5:6, :]
    # Layouts that cannot be read in place are copied first, as numpy's functions do.
    yield "every other column", big[10:90, ::2]
    yield "every third column, odd width", big[10:90, 1:720:3]
    yield "transposed", big[:80, :720].T
    yield "reversed rows", big[80:0:-1, 40:760]
    yield "reversed columns", big[10:90, 760:40:-1]
    yield "broadcast rows", np.broadcast_to(big[40, 40:760], (80, 720))


@pytest.mark.parametrize("name, view", list(views_of(text_like(200, 800, seed=3))))
def test_a_view_encodes_as_its_copy(name, view):
    assert not view.flags.c_contiguous or view.shape[0] == 1, name
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the odd heights' padding
        data = xsub.encode(view, COLORS, 5, 6)
        assert data == xsub.encode(view.copy(), COLORS, 5, 6)
    assert (xsub.Packet(data).indices()[: view.shape[0]] == view).all()


def _libxsub() -> ctypes.CDLL:
    # The library the module is linked with, already loaded: found by its soname.
    library = ctypes.CDLL("libxsub.so.1")
    library.xsub_encode2.restype = ctypes.POINTER(ctypes.c_uint8)
    library.xsub_encode2.argtypes = [
        ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32,
        ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32),
    ]
    library.freemem.argtypes = [ctypes.c_void_p]
    return library


def _packed_plainly(view: np.ndarray) -> bytes:
    # Pixel n of the rows back to back in the high nibble of byte n // 2 when n is even.
    flat = [int(v) for v in view.reshape(-1)]
    if len(flat) % 2:
        flat.append(0)
    return bytes((flat[i] << 4) | flat[i + 1] for i in range(0, len(flat), 2))


@pytest.mark.parametrize("width", [1, 3, 63, 64, 65, 129, 719])
@pytest.mark.parametrize("step", [1, 2])
@pytest.mark.parametrize("extra", [0, 1, 64])
def test_the_packer_gives_what_the_c_encoder_gives_packed_plainly(width, step, extra):
    big = text_like(20, (width + extra) * step, seed=width)
    view = big[2:18, : width * step : step]
    assert view.shape == (16, width)
    library = _libxsub()
    size = ctypes.c_int32()
    colors = bytes(channel for color in COLORS for channel in color)
    raw = library.xsub_encode2(_packed_plainly(view), 7, 9, width, 16, colors, 10, 20,
                               ctypes.byref(size))
    assert raw
    try:
        expected = ctypes.string_at(raw, size.value)
    finally:
        library.freemem(raw)
    assert xsub.encode(view, COLORS, 10, 20, left=7, top=9) == expected


def test_read_only_arrays_are_read():
    picture = text_like(20, 40)
    picture.flags.writeable = False
    assert xsub.encode(picture, COLORS, 0, 1) == xsub.encode(picture.copy(), COLORS, 0, 1)


def test_the_interval_and_position_reach_the_header():
    packet = xsub.Packet(xsub.encode(text_like(4, 8), COLORS, 62003, 65500, left=640, top=400))
    assert packet.timestamp == "[00:01:02.003-00:01:05.500]"
    assert (packet.start_ms, packet.end_ms, packet.left, packet.top) == (62003, 65500, 640, 400)
    assert packet.palette[1:] == tuple(COLORS)


GOOD = np.zeros((4, 8), np.uint8)

REFUSED = [
    ("int64 dtype", dict(indices=GOOD.astype(np.int64)), "dtype uint8, not int64"),
    ("bool dtype", dict(indices=GOOD.astype(bool)), "dtype uint8, not bool"),
    ("a list", dict(indices=[[0, 1], [2, 3]]), "dtype uint8"),
    ("one dimension", dict(indices=np.zeros(8, np.uint8)), "shape (height, width), not (8,)"),
    ("three dimensions", dict(indices=np.zeros((2, 2, 2), np.uint8)), "not (2, 2, 2)"),
    ("index 4", dict(indices=np.full((4, 8), 4, np.uint8)), "pixel 0 of row 0 holds 4"),
    ("index 255 late", dict(indices=np.pad(np.full((1, 1), 255, np.uint8), ((3, 0), (7, 0)))),
     "pixel 7 of row 3 holds 255"),
    ("index 9 in an odd width", dict(indices=np.full((2, 3), 9, np.uint8)), "holds 9"),
    ("two colours", dict(colors=COLORS[:2]), "three colours"),
    ("a channel of 256", dict(colors=[(256, 0, 0)] + COLORS[1:]), "channel 256 is outside"),
    ("a negative channel", dict(colors=[(0, -1, 0)] + COLORS[1:]), "channel -1 is outside"),
    ("a huge channel", dict(colors=[(0, 2**80, 0)] + COLORS[1:]), "is outside 0 to 255"),
    ("a float channel", dict(colors=[(0, 1.5, 0)] + COLORS[1:]), "three colours"),
    ("a string colour", dict(colors=["abc"] + COLORS[1:]), "three colours"),
    ("a negative start", dict(start_ms=-1), "start_ms -1 is negative"),
    ("100 hours", dict(end_ms=360_000_000), "end_ms 360000000 ms is 100 hours or more"),
    ("an end before the start", dict(start_ms=5000, end_ms=4999), "4999"),
    ("left beyond 16 bits", dict(left=65536), "65536"),
    ("top below -32768", dict(top=-32769), "-32769"),
    ("left beyond 32 bits", dict(left=2**40), "out of range"),
    ("a width beyond 16 bits", dict(indices=np.zeros((1, 65536), np.uint8)), "65536"),
    ("a top field too large", dict(indices=np.tile(np.array([0, 1], np.uint8), (362, 722))),
     "top field"),
]


@pytest.mark.parametrize("name, change, message", REFUSED, ids=[case[0] for case in REFUSED])
def test_refuses_with_the_reason(name, change, message):
    arguments = dict(indices=GOOD, colors=COLORS, start_ms=0, end_ms=1000, left=0, top=0)
    arguments.update(change)
    with pytest.raises(xsub.Error, match=None) as raised:
        xsub.encode(**arguments)
    assert message in str(raised.value)
    assert isinstance(raised.value, ValueError)


NOT_INTEGERS = [
    ("a float start", dict(start_ms=1.5), "start_ms must be an integer, not float"),
    ("a whole float end", dict(end_ms=1000.0), "end_ms must be an integer, not float"),
    ("a string left", dict(left="3"), "left must be an integer, not str"),
    ("a bool top", dict(top=True), "top must be an integer, not bool"),
    ("None for the start", dict(start_ms=None), "start_ms must be an integer, not NoneType"),
]


@pytest.mark.parametrize("name, change, message", NOT_INTEGERS, ids=[c[0] for c in NOT_INTEGERS])
def test_times_and_positions_that_are_no_integers_are_a_one_line_type_error(name, change, message):
    arguments = dict(indices=text_like(400, 400), colors=COLORS, start_ms=0, end_ms=1000)
    arguments.update(change)
    with pytest.raises(TypeError) as raised:
        xsub.encode(**arguments)
    assert str(raised.value) == message


def test_numpy_integers_are_integers():
    data = xsub.encode(GOOD, COLORS, np.int64(5), np.uint32(6), left=np.int16(-3), top=np.int8(4))
    assert data == xsub.encode(GOOD, COLORS, 5, 6, left=-3, top=4)


def test_threads_encode_the_same_bytes():
    picture = text_like(200, 1920)
    expected = xsub.encode(picture, COLORS, 0, 1000)
    results = []

    def run():
        results.extend(xsub.encode(picture, COLORS, 0, 1000) for _ in range(20))

    threads = [threading.Thread(target=run) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [expected] * 80
