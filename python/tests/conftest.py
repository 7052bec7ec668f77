"""Shared pictures for the module's tests."""

import numpy as np
import pytest

COLORS = [(255, 255, 255), (0, 0, 0), (128, 128, 128)]


def text_like(height: int, width: int, seed: int = 1) -> np.ndarray:
    """Bars of index 1 with an outline of 2 and anti-aliasing of 3 on a transparent ground."""
    rng = np.random.default_rng(seed)
    picture = np.zeros((height, width), np.uint8)
    for _ in range(max(1, width // 40)):
        top = int(rng.integers(0, max(1, height - 8)))
        left = int(rng.integers(0, max(1, width - 12)))
        picture[top : top + 8, left : left + 12] = 2
        picture[top + 2 : top + 6, left + 2 : left + 10] = 1
        picture[top + 1 : top + 2, left + 1 : left + 11] = 3
    return picture


@pytest.fixture
def picture() -> np.ndarray:
    return text_like(80, 720)
