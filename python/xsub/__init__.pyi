from typing import NamedTuple, Optional, Sequence, Tuple

import numpy as np
import numpy.typing as npt

from . import track as track
from ._xsub import Error as Error
from ._xsub import Packet as Packet
from ._xsub import encode as encode

Color = Tuple[int, int, int]

class Reduction(NamedTuple):
    indices: npt.NDArray[np.uint8]
    colors: Tuple[Color, Color, Color]
    psnr: float

def reduce(
    rgba: npt.NDArray[np.uint8],
    colors: Optional[Sequence[Sequence[int]]] = None,
    dither: bool = False,
) -> Reduction: ...
