"""XSUB subtitle packets from numpy arrays and back.

encode() turns a picture of palette indices 0 to 3 into a packet's bytes; Packet reads a
packet's header and draws its picture; reduce() turns straight-alpha RGBA into indices and
three colours; xsub.track converts whole subtitle tracks into track directories and reads
them back. Every refusal of the library is raised as xsub.Error (a ValueError) with its
message; long calls release the GIL.

    import numpy as np, xsub
    picture = np.zeros((80, 720), np.uint8)
    picture[20:60, 100:620] = 1
    data = xsub.encode(picture, [(255, 255, 255), (0, 0, 0), (128, 128, 128)], 1000, 3500)
    assert (xsub.Packet(data).indices() == picture).all()
"""

# The module's attributes are its own names (__all__) and private ones: dir(xsub) lists nothing
# it merely imports.
import typing as _typing

import numpy as _np

from . import _xsub
from ._xsub import Error, Packet, encode

__all__ = ["Error", "Packet", "Reduction", "encode", "reduce", "track"]

# Tracebacks and help() name them where users import them from.
for _name in ("Error", "Packet", "encode"):
    getattr(_xsub, _name).__module__ = __name__
del _name

_Color = _typing.Tuple[int, int, int]


class Reduction(_typing.NamedTuple):
    """What reduce() returns."""

    indices: _np.ndarray
    """(height, width) uint8, one palette index 0 to 3 a pixel; 0 is transparent."""
    colors: _typing.Tuple[_Color, _Color, _Color]
    """The colours of indices 1, 2 and 3, ready for encode()."""
    psnr: float
    """Composite PSNR in dB over black, white, grey and a gradient; 99.0 when exact."""


def reduce(
    rgba: _np.ndarray,
    colors: _typing.Optional[_typing.Sequence[_typing.Sequence[int]]] = None,
    dither: bool = False,
) -> Reduction:
    """Reduces straight-alpha RGBA to palette index 0 and three opaque colours.

    rgba: a (height, width, 4) uint8 array, straight (not premultiplied) alpha. Rows may lie
        any distance apart; a row's pixels must be next to each other.
    colors: three (R, G, B) colours to use instead of searching for them.
    dither: ordered dithering between the two nearest choices (larger packets).

    Each pixel goes to what looks nearest over several backgrounds, so that soft edges and
    shadows keep their look. Returns Reduction(indices, colors, psnr). The GIL is released.
    """
    return Reduction(*_xsub._reduce(rgba, colors, bool(dither)))


from . import track  # noqa: E402  (track uses Error and Packet from here)
