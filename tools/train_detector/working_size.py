"""The working size the network sees, the same rule as the tracker's (detect/learned_detector)."""


def working_scale(width, height, min_radius):
    """Scale from clip to working pixels: the smallest ball keeps a radius of 2 px,
    the frame is never shrunk below 320 px on its long side, and never enlarged."""
    return min(1.0, max(2.0 / max(min_radius, 0.5), 320.0 / max(width, height)))


def working_size(width, height, min_radius):
    """Working width and height, multiples of 8 (the network halves them three times)."""
    s = working_scale(width, height, min_radius)
    return max(8, int(round(width * s / 8.0)) * 8), max(8, int(round(height * s / 8.0)) * 8)
