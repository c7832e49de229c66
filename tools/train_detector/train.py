"""Trains the heatmap network on data from make_data.py, on the CPU.

    train.py DATA_DIR RUN_DIR [--steps N] [--minutes M] [--threads T] [--seed S]

Resumes from RUN_DIR/checkpoint.pt when it is there, so a run may be stopped and
started again; keeps the best validation figures' weights in RUN_DIR/best.pt.
"""
import argparse
import math
import os
import pickle
import time

import numpy as np
import torch

from model import HeatmapNet, parameter_count
from peaks import peaks

CROP = 128


def targets(balls, size):
    """Heat and radius maps at the output's size (half the crop) for a batch's balls."""
    n = balls.shape[0]
    heat = np.zeros((n, size, size), np.float32)
    logr = np.zeros((n, size, size), np.float32)
    grid = np.arange(size, dtype=np.float32)
    for i in range(n):
        for x, y, r in balls[i]:
            if r <= 0:
                continue
            cx, cy = (x + 0.5) / 2 - 0.5, (y + 0.5) / 2 - 0.5
            sigma = max(0.8, 0.2 * r)
            g = np.exp(-((grid[None, :] - cx) ** 2 + (grid[:, None] - cy) ** 2) / (2 * sigma * sigma))
            # The cell holding the centre is the peak the focal loss pulls up.
            px, py = int(round(cx)), int(round(cy))
            if 0 <= px < size and 0 <= py < size:
                g[py, px] = 1.0
            heat[i] = np.maximum(heat[i], g)
            logr[i][g > 0.5] = math.log(r)
    return heat, logr


def batch(images, balls, rng, count):
    idx = rng.integers(0, len(images), count)
    x = np.empty((count, 9, CROP, CROP), np.float32)
    b = balls[idx].copy()
    for k, i in enumerate(idx):
        ox, oy = rng.integers(0, images.shape[3] - CROP + 1), rng.integers(0, images.shape[2] - CROP + 1)
        img = images[i, :, oy:oy + CROP, ox:ox + CROP].astype(np.float32)
        bb = b[k]
        bb[:, 0] -= ox
        bb[:, 1] -= oy
        outside = (bb[:, 0] < 0) | (bb[:, 0] >= CROP) | (bb[:, 1] < 0) | (bb[:, 1] >= CROP)
        bb[outside] = 0
        img = img.reshape(3, 3, CROP, CROP)
        if rng.random() < 0.5:  # mirrored
            img = img[:, :, :, ::-1]
            bb[:, 0] = np.where(bb[:, 2] > 0, CROP - 1 - bb[:, 0], 0)
        if rng.random() < 0.5:  # time reversed: the middle frame stays
            img = img[::-1]
        img = img[:, rng.permutation(3)]  # other ball and scene colours
        if rng.random() < 0.15:
            img = np.repeat(img.mean(axis=1, keepdims=True), 3, axis=1)
        gain, offset = rng.uniform(0.6, 1.4), rng.uniform(-30, 30)
        x[k] = np.clip(img * gain + offset, 0, 255).reshape(9, CROP, CROP)
    heat, logr = targets(b, CROP // 2)
    return torch.from_numpy(x), torch.from_numpy(heat), torch.from_numpy(logr)


def focal_loss(pred, heat):
    """Penalty-reduced focal loss on the heat channel, per ball."""
    p = pred.clamp(1e-4, 1 - 1e-4)
    pos = heat > 0.99
    pos_loss = (torch.log(p) * (1 - p) ** 2)[pos].sum()
    neg_loss = (torch.log(1 - p) * p ** 2 * (1 - heat) ** 4)[~pos].sum()
    return -(pos_loss + neg_loss) / max(1, int(pos.sum()))


def validate(net, samples, threshold=0.3):
    """Precision, recall and F1 of the best peak per frame on whole working frames."""
    net.eval()
    points = hits = visible = 0
    with torch.no_grad():
        for image, balls in samples:
            h, w = image.shape[1:]
            out = net(torch.from_numpy(image[None].astype(np.float32)))[0].numpy()
            found = peaks(out, threshold, 1)
            truth = balls[0]
            visible += truth[2] > 0
            if found:
                points += 1
                x, y = found[0][:2]
                # A hit within max(5 px, r/2) of the clip, at half the clip's size here.
                if truth[2] > 0 and math.hypot(x - truth[0], y - truth[1]) <= max(2.5, truth[2] / 2):
                    hits += 1
    net.train()
    p = hits / points if points else 0.0
    r = hits / visible if visible else 0.0
    return p, r, (2 * p * r / (p + r) if p + r else 0.0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("data")
    ap.add_argument("run")
    ap.add_argument("--steps", type=int, default=2000)
    ap.add_argument("--minutes", type=float, default=110)
    ap.add_argument("--threads", type=int, default=6)
    ap.add_argument("--batch", type=int, default=16)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--every", type=int, default=250)
    a = ap.parse_args()
    torch.set_num_threads(a.threads)
    torch.manual_seed(a.seed)
    os.makedirs(a.run, exist_ok=True)
    with open(os.path.join(a.data, "train.pkl"), "rb") as f:
        train = pickle.load(f)
    with open(os.path.join(a.data, "val.pkl"), "rb") as f:
        val = pickle.load(f)
    images = np.stack([s[0] for s in train])
    balls = np.stack([s[1] for s in train])
    del train
    net = HeatmapNet()
    opt = torch.optim.Adam(net.parameters(), lr=2e-3)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=3e-3, total_steps=a.steps, pct_start=0.05)
    step, best = 0, -1.0
    rng = np.random.default_rng(a.seed)
    ckpt = os.path.join(a.run, "checkpoint.pt")
    if os.path.exists(ckpt):
        state = torch.load(ckpt)
        net.load_state_dict(state["net"])
        opt.load_state_dict(state["opt"])
        sched.load_state_dict(state["sched"])
        step, best = state["step"], state["best"]
        rng.bit_generator.state = state["rng"]
        torch.set_rng_state(state["torch_rng"])
        print(f"train: resumed at step {step}, best F1 {best:.3f}", flush=True)
    print(f"train: {parameter_count(net)} parameters, {len(images)} training crops, {len(val)} validation frames",
          flush=True)
    start, last = time.time(), time.time()
    running = 0.0
    while step < a.steps:
        x, heat, logr = batch(images, balls, rng, a.batch)
        out = net(x)
        mask = heat > 0.5
        size_loss = (out[:, 1][mask] - logr[mask]).abs().mean() if mask.any() else out.sum() * 0
        loss = focal_loss(out[:, 0], heat) + 0.2 * size_loss
        opt.zero_grad()
        loss.backward()
        opt.step()
        sched.step()
        step += 1
        running = 0.98 * running + 0.02 * float(loss) if step > 1 else float(loss)
        if step % 50 == 0:
            now = time.time()
            print(f"train: step {step}/{a.steps} loss {running:.3f} {((now - last) / 50):.2f} s/step", flush=True)
            last = now
        timed_out = (time.time() - start) / 60 > a.minutes
        if step % a.every == 0 or step == a.steps or timed_out:
            p, r, f1 = validate(net, val)
            print(f"train: step {step} validation P {p:.3f} R {r:.3f} F1 {f1:.3f}", flush=True)
            if f1 > best:
                best = f1
                torch.save({"net": net.state_dict(), "step": step, "val": (p, r, f1)}, os.path.join(a.run, "best.pt"))
            torch.save({"net": net.state_dict(), "opt": opt.state_dict(), "sched": sched.state_dict(), "step": step,
                        "best": best, "rng": rng.bit_generator.state, "torch_rng": torch.get_rng_state()}, ckpt + ".tmp")
            os.replace(ckpt + ".tmp", ckpt)
        if timed_out:
            print(f"train: time is up at step {step}; run again to resume", flush=True)
            return 3
    print(f"train: done, best validation F1 {best:.3f}", flush=True)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
