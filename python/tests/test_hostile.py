"""Random bytes, arrays and shapes through every entry point: each call returns or raises
xsub.Error (or TypeError for what is no buffer), and never reads or writes outside what it was
given. The ctest run of a sanitized build loads the sanitizer into the interpreter, so that any
such access stops the run."""

import random

import numpy as np
import pytest
import xsub
from conftest import COLORS, text_like

ROUNDS = 300

SEED_PACKETS = [
    xsub.encode(text_like(h, w, seed=h + w), COLORS, 0, 1000, left=3, top=5)
    for h, w in [(4, 4), (9, 31), (40, 200), (2, 600)]
]


def mutated(rng: random.Random, data: bytes) -> bytes:
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        choice = rng.random()
        if choice < 0.5 and data:
            data[rng.randrange(len(data))] = rng.randrange(256)
        elif choice < 0.7:
            del data[rng.randrange(len(data) + 1) :]
        elif choice < 0.85:
            data[27 + rng.randrange(14) : 27 + rng.randrange(14)] = bytes([rng.randrange(256)])
        else:
            data += bytes(rng.randrange(256) for _ in range(rng.randrange(16)))
    return bytes(data)


def exercise(packet: xsub.Packet, rng: random.Random) -> None:
    shown = tuple(rng.random() < 0.7 for _ in range(4))
    if packet.width * packet.height <= 1 << 20:
        assert packet.indices(shown).shape == (packet.height, packet.width)
        assert packet.rgba().shape == (packet.height, packet.width, 4)
    rows, columns = rng.randrange(0, 40), rng.randrange(0, 40)
    whole = np.full((rows + 2, columns), 0x5A, np.uint8)
    left = rng.choice([0, 1, -1, rng.randrange(-70000, 70000), 2**31 - 1, -(2**31)])
    top = rng.choice([0, 1, -1, rng.randrange(-70000, 70000), 2**31 - 1, -(2**31)])
    try:
        packet.draw(whole[1:-1], left, top, shown)
    except xsub.Error:
        pass
    assert (whole[0] == 0x5A).all() and (whole[-1] == 0x5A).all()


@pytest.mark.parametrize("seed", range(4))
def test_mutated_packets_raise_or_draw(seed):
    rng = random.Random(seed)
    for _ in range(ROUNDS):
        data = mutated(rng, rng.choice(SEED_PACKETS))
        try:
            packet = xsub.Packet(data)
        except xsub.Error as error:
            assert str(error).startswith("not a packet: ")
            continue
        exercise(packet, rng)


def test_random_bytes_raise_or_draw():
    rng = random.Random(7)
    for _ in range(ROUNDS):
        data = bytes(rng.randrange(256) for _ in range(rng.choice([0, 10, 53, 60, 200])))
        try:
            exercise(xsub.Packet(data), rng)
        except xsub.Error:
            pass


DTYPES = [np.uint8, np.int8, np.uint16, np.float32, np.bool_, np.int64]


def random_array(rng: random.Random) -> np.ndarray:
    dimensions = rng.choice([0, 1, 2, 2, 2, 3, 3, 4])
    shape = tuple(rng.choice([0, 1, 2, 3, 4, 7, 16]) for _ in range(dimensions))
    dtype = rng.choice(DTYPES + [np.uint8] * 4)
    array = np.asarray(np.random.default_rng(rng.randrange(1 << 30)).integers(0, 6, shape)).astype(
        dtype
    )
    if array.ndim >= 2 and rng.random() < 0.5:
        steps = tuple(rng.choice([1, 2, -1]) for _ in range(array.ndim))
        array = array[tuple(slice(None, None, step) for step in steps)]
    if array.ndim >= 2 and rng.random() < 0.2:
        array = array.swapaxes(0, 1)
    return array


def test_random_arrays_raise_or_encode():
    rng = random.Random(11)
    for _ in range(ROUNDS * 2):
        array = random_array(rng)
        try:
            data = xsub.encode(array, COLORS, 0, 1, rng.randrange(-5, 5), rng.randrange(-5, 5))
        except xsub.Error:
            continue
        assert array.dtype == np.uint8 and array.ndim == 2 and array.max(initial=0) <= 3
        assert xsub.Packet(data).width == array.shape[1]


def test_random_arrays_raise_or_reduce():
    rng = random.Random(13)
    for _ in range(ROUNDS):
        array = random_array(rng)
        if array.dtype == np.uint8 and array.ndim == 3 and rng.random() < 0.5:
            array = np.ascontiguousarray(np.resize(array, array.shape[:2] + (4,))) * 50
        try:
            reduction = xsub.reduce(array)
        except xsub.Error:
            continue
        assert reduction.indices.shape == array.shape[:2]


def test_random_bitmaps_raise_or_are_drawn_into():
    rng = random.Random(17)
    packet = xsub.Packet(SEED_PACKETS[2])
    for _ in range(ROUNDS):
        try:
            packet.draw(random_array(rng), rng.randrange(-300, 300), rng.randrange(-300, 300))
        except xsub.Error:
            pass
