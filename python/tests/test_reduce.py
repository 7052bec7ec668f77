"""xsub.reduce: RGBA from numpy to indices, three colours and the composite PSNR."""

import numpy as np
import pytest
import xsub


def outlined_text(height: int = 40, width: int = 120) -> np.ndarray:
    """White strokes with a black outline and a soft half-transparent edge."""
    rgba = np.zeros((height, width, 4), np.uint8)
    rgba[8:32, 10:110] = (0, 0, 0, 255)
    rgba[12:28, 14:106] = (255, 255, 255, 255)
    rgba[6:8, 10:110] = (0, 0, 0, 96)
    return rgba


def test_gives_indices_colors_and_psnr():
    indices, colors, psnr = xsub.reduce(outlined_text())
    assert indices.shape == (40, 120) and indices.dtype == np.uint8
    assert indices.max() <= 3 and not indices[0].any()
    assert len(colors) == 3 and all(len(color) == 3 for color in colors)
    assert (255, 255, 255) in colors and (0, 0, 0) in colors
    assert 0 < psnr <= 99.0


@pytest.mark.parametrize(
    "name, rgba",
    [("empty", np.zeros((0, 0, 4), np.uint8)), ("transparent", np.zeros((8, 8, 4), np.uint8))],
)
def test_nothing_to_show_is_all_index_0_and_exact(name, rgba):
    reduction = xsub.reduce(rgba)
    assert reduction.indices.shape == rgba.shape[:2] and not reduction.indices.any()
    assert reduction.psnr == 99.0


def test_given_colors_come_back_as_given():
    colors = [(250, 250, 250), (10, 10, 10), (200, 0, 0)]
    reduction = xsub.reduce(outlined_text(), colors=colors)
    assert reduction.colors == tuple(colors)


def test_dither_changes_only_the_indices_layout():
    rgba = np.zeros((16, 64, 4), np.uint8)
    rgba[..., 3] = 255
    rgba[..., :3] = np.linspace(0, 255, 64, dtype=np.uint8)[None, :, None]
    plain = xsub.reduce(rgba, colors=[(0, 0, 0), (128, 128, 128), (255, 255, 255)])
    dithered = xsub.reduce(rgba, colors=[(0, 0, 0), (128, 128, 128), (255, 255, 255)], dither=True)
    assert not (plain.indices == dithered.indices).all()


def test_a_view_reduces_as_its_copy():
    big = np.zeros((60, 200, 4), np.uint8)
    big[10:50, 30:150] = outlined_text()
    view = big[10:50, 30:150]
    assert not view.flags.c_contiguous
    assert (xsub.reduce(view).indices == xsub.reduce(view.copy()).indices).all()


@pytest.mark.parametrize(
    "name, view",
    [
        ("channels reversed", lambda rgba: rgba[:, :, ::-1]),
        ("every other pixel", lambda rgba: rgba[:, ::2]),
        ("rows reversed", lambda rgba: rgba[::-1]),
    ],
)
def test_a_layout_read_from_a_copy_reduces_as_the_copy(name, view):
    stepped = view(np.ascontiguousarray(np.repeat(outlined_text(), 2, axis=1)))
    assert not stepped.flags.c_contiguous, name
    expected = xsub.reduce(stepped.copy())
    reduced = xsub.reduce(stepped)
    assert (reduced.indices == expected.indices).all() and reduced.colors == expected.colors


def test_reduced_pictures_encode():
    reduction = xsub.reduce(outlined_text())
    packet = xsub.Packet(xsub.encode(reduction.indices, reduction.colors, 0, 1000))
    assert (packet.indices() == reduction.indices).all()


REFUSED = [
    ("RGB", np.zeros((4, 4, 3), np.uint8), "(height, width, 4), not (4, 4, 3)"),
    ("2-D", np.zeros((4, 4), np.uint8), "(height, width, 4), not (4, 4)"),
    ("float", np.zeros((4, 4, 4), np.float32), "dtype uint8, not float32"),
    ("too wide", np.zeros((1, 65536, 4), np.uint8), "65536"),
]


@pytest.mark.parametrize("name, rgba, message", REFUSED, ids=[case[0] for case in REFUSED])
def test_refuses_with_the_reason(name, rgba, message):
    with pytest.raises(xsub.Error) as raised:
        xsub.reduce(rgba)
    assert message in str(raised.value)


def test_refuses_bad_colors():
    with pytest.raises(xsub.Error, match="three colours"):
        xsub.reduce(outlined_text(), colors=[(1, 2, 3)])
