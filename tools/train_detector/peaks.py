"""Heatmap peaks to balls, as the tracker reads them (detect/heatmap_peaks)."""
import numpy as np


def peaks(out, threshold, limit=8):
    """[(x, y, radius, score)] in working pixels from a 2 x h x w network output."""
    heat, size = out[0], out[1]
    h, w = heat.shape
    padded = np.pad(heat, 1, constant_values=-1.0)
    neighbours = np.max(np.stack([padded[dy:dy + h, dx:dx + w] for dy in range(3) for dx in range(3)]), axis=0)
    ys, xs = np.nonzero((heat >= neighbours) & (heat >= threshold))
    order = np.argsort(-heat[ys, xs])[:limit]
    found = []
    for y, x in zip(ys[order], xs[order]):
        y0, y1, x0, x1 = max(0, y - 1), min(h, y + 2), max(0, x - 1), min(w, x + 2)
        patch = heat[y0:y1, x0:x1]
        gy, gx = np.mgrid[y0:y1, x0:x1]
        cx, cy = (patch * gx).sum() / patch.sum(), (patch * gy).sum() / patch.sum()
        # Output cells are two working pixels wide.
        found.append(((cx + 0.5) * 2 - 0.5, (cy + 0.5) * 2 - 0.5, float(np.exp(size[y, x])), float(heat[y, x])))
    return found
