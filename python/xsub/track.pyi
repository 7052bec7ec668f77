import os
from typing import Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union

from ._xsub import Packet

PathLike = Union[str, os.PathLike[str]]

class Conversion(NamedTuple):
    packets: int
    bytes: int
    frame: Tuple[int, int]
    notes: List[str]
    problems: List[str]

class TrackPacket(NamedTuple):
    start_ms: int
    end_ms: int
    left: int
    top: int
    packet: Packet
    file: str
    forced: bool = ...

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
    font_name: str = ...,
    font_size: float = ...,
    bold: bool = ...,
    outline: float = ...,
    shadow: float = ...,
    margin: float = ...,
    margin_left: float = ...,
    margin_right: float = ...,
    margin_vertical: float = ...,
    text_color: Sequence[int] = ...,
    outline_color: Sequence[int] = ...,
    shadow_color: Sequence[int] = ...,
) -> Conversion: ...
def read(out_dir: PathLike) -> Iterator[TrackPacket]: ...
