"""Makes the training and validation data: generated scenes from the sample-clip tool
and, when given, labelled clips, reduced to frame triplets at the working size.

    make_data.py TOOL OUT_DIR [--clips DIR] [--scenes N] [--seed S] [--jobs J]

OUT_DIR/train.pkl holds crops around the ball (or anywhere, when it is not in view);
OUT_DIR/val.pkl whole working frames of held-out scenes. Each sample is frames t-1, t,
t+1 and up to two balls (x, y, radius in working pixels; radius 0 for none).
"""
import argparse
import os
import pickle
import random
import subprocess
import sys
import tempfile
from multiprocessing import Pool

import cv2
import numpy as np

from working_size import working_size

CROP = 144
TRIPLETS_PER_CLIP = 8
# Clips of ../shared used for training; the other half is held out for evaluation.
TRAIN_CLIPS = ["dayan_redball.mkv", "pendulum_necro.mp4", "izhan_ball.mp4",
               "samaretas_rolling.mp4", "yilight_multi.mp4", "steed_blueball.mp4"]


def tool_keys(tool):
    """What this build of the sample-clip tool offers: each key tried on a tiny clip."""
    def accepts(arg):
        with tempfile.TemporaryDirectory() as tmp:
            cmd = [tool, os.path.join(tmp, "probe.avi"), "width=64", "height=48", "radius=4", arg]
            return subprocess.run(cmd, capture_output=True).returncode == 0
    return {"scenes": accepts("scene=walker"), "shading": accepts("shading=lit"),
            "background": accepts("background=plain")}


def scene_args(rng, keys):
    """Random keys for one generated clip, and the second ball's path if there is one."""
    w, h = rng.choice([(640, 360)] * 6 + [(480, 270), (960, 540), (360, 640)])
    radius = round(float(np.exp(rng.uniform(np.log(3), np.log(60)))), 1)
    radius = min(radius, h / 5)
    args = {"width": w, "height": h, "radius": radius, "truth": "labels", "seed": rng.randint(1000, 10**6)}
    if keys["shading"]:
        args["shading"] = rng.choice(["flat", "lit"])
    if keys["background"]:
        args["background"] = rng.choice(["textured"] * 3 + ["plain"])
    args["noise"] = rng.choice([0, 0, 3, 6, 12])
    if rng.random() < 0.3:
        args["flicker"] = round(rng.uniform(0, 0.15), 3)
    args["codec"] = rng.choice(["FFV1", "MJPG"])
    twin = None
    scenes = ["rim", "foliage", "shuttle", "walker", "rest", "throws", "bounces", "pendulum", "rolling"]
    if keys["scenes"] and rng.random() < 0.55:
        scene = rng.choice(scenes + ["shuttle", "walker"])
        args["scene"] = scene
        args["blur"] = rng.choice([1, 2, 4, 8, 16, 24])
        if scene == "shuttle":
            args["radius"] = rng.choice([3, 3.5, 4, 4.5, 5.5, 6, 7, 8])
            args["blur"] = rng.choice([8, 16, 24])
    else:
        frames = 30
        args.update({"frames": frames, "enter": rng.randint(0, 6), "exit": frames - rng.randint(1, 6)})
        args["path"] = rng.choice(["line", "ballistic", "straight", "bounce", "pendulum"])
        if args["path"] == "straight":
            for k, lim in (("x0", w), ("y0", h), ("x1", w), ("y1", h)):
                args[k] = rng.randint(0, lim)
        args["blur"] = rng.choice([1, 1, 2, 4, 8, 16])
        d = rng.random()
        if d < 0.2:
            args["distractor"] = "slab"
        elif d < 0.35:
            args["distractor"] = "ball"
            args["blur"] = 1
            twin = [(rng.randint(0, w), rng.randint(0, h)), (rng.randint(0, w), rng.randint(0, h))]
            args.update({"d_x0": twin[0][0], "d_y0": twin[0][1], "d_x1": twin[1][0], "d_y1": twin[1][1]})
            args["d_size"] = radius
        if rng.random() < 0.15:
            args.update({"occ_x": rng.randint(0, w // 2), "occ_y": rng.randint(0, h // 2),
                         "occ_w": rng.randint(20, w // 3), "occ_h": rng.randint(20, h // 3)})
        if rng.random() < 0.08:
            args["ball"] = 0
    return args, twin


def read_frames(path):
    cap = cv2.VideoCapture(path)
    frames = []
    while True:
        ok, frame = cap.read()
        if not ok:
            break
        frames.append(frame)
    return frames


def read_labels(path):
    """frame -> (x, y, r) of the visible ball."""
    labels = {}
    with open(path) as f:
        header = f.readline().strip().split(",")
        for line in f:
            cols = line.strip().split(",")
            row = dict(zip(header, cols))
            if "visible" in row:
                if row["visible"] == "1" and row["x"]:
                    labels[int(row["frame"])] = (float(row["x"]), float(row["y"]), float(row.get("r") or 0))
            else:
                labels[int(row["frame"])] = (float(row["x"]), float(row["y"]), 0.0)
    return labels


def compress(frame, rng):
    """JPEG artefacts now and then, like a phone's or a broadcast's."""
    if rng.random() < 0.35:
        ok, buf = cv2.imencode(".jpg", frame, [cv2.IMWRITE_JPEG_QUALITY, rng.randint(35, 90)])
        frame = cv2.imdecode(buf, cv2.IMREAD_COLOR)
    return frame


def triplets(frames, labels, twin_at, min_radius, rng, count, crop):
    """Samples (frames 9 x H x W, balls 2 x 3) from one clip."""
    h0, w0 = frames[0].shape[:2]
    ww, wh = working_size(w0, h0, min_radius)
    sx, sy = ww / w0, wh / h0
    out = []
    centres = list(range(1, len(frames) - 1))
    rng.shuffle(centres)
    for t in centres[:count]:
        stack = [compress(cv2.resize(frames[i], (ww, wh), interpolation=cv2.INTER_AREA), rng) for i in (t - 1, t, t + 1)]
        balls = np.zeros((2, 3), np.float32)
        found = []
        if t in labels:
            found.append(labels[t])
        if twin_at is not None and twin_at(t) is not None:
            found.append(twin_at(t))
        for k, (x, y, r) in enumerate(found[:2]):
            balls[k] = ((x + 0.5) * sx - 0.5, (y + 0.5) * sy - 0.5, max(r * sx, 0.5))
        image = np.concatenate(stack, axis=2)  # H x W x 9
        if crop:
            image, balls = crop_around(image, balls, rng)
        out.append((image.transpose(2, 0, 1).copy(), balls))
    return out


def crop_around(image, balls, rng):
    h, w = image.shape[:2]
    if h < CROP or w < CROP:
        image = np.pad(image, ((0, max(0, CROP - h)), (0, max(0, CROP - w)), (0, 0)), mode="reflect")
        h, w = image.shape[:2]
    if balls[0, 2] > 0 and rng.random() < 0.8:
        cx, cy = balls[0, 0], balls[0, 1]
        x0 = int(np.clip(cx - rng.uniform(8, CROP - 8), 0, w - CROP))
        y0 = int(np.clip(cy - rng.uniform(8, CROP - 8), 0, h - CROP))
    else:
        x0, y0 = rng.randint(0, w - CROP), rng.randint(0, h - CROP)
    balls = balls.copy()
    for b in balls:
        if b[2] > 0:
            b[0] -= x0
            b[1] -= y0
            if not (0 <= b[0] < CROP and 0 <= b[1] < CROP):
                b[:] = 0
    return image[y0:y0 + CROP, x0:x0 + CROP], balls


def generated_clip(job):
    tool, keys, seed, crop = job
    rng = random.Random(seed)
    args, twin = scene_args(rng, keys)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "clip.avi")
        cmd = [tool, path] + [f"{k}={v}" for k, v in args.items()]
        if subprocess.run(cmd, capture_output=True).returncode != 0:
            return []
        frames = read_frames(path)
        labels = read_labels(path + ".csv")
    if len(frames) < 3:
        return []
    twin_at = None
    if twin is not None:
        enter, leave = args["enter"], args["exit"]

        def twin_at(f):
            if f < enter or f > leave:
                return None
            u = (f - enter) / max(1, leave - enter)
            return (twin[0][0] + (twin[1][0] - twin[0][0]) * u, twin[0][1] + (twin[1][1] - twin[0][1]) * u, args["radius"])
    # Sized for this clip's own ball, as the tracker is when told the smallest ball.
    return triplets(frames, labels, twin_at, args["radius"], rng, TRIPLETS_PER_CLIP, crop)


def real_clip(job):
    path, seed = job
    rng = random.Random(seed)
    frames = read_frames(path)
    labels = read_labels(path + ".csv")
    count = min(len(frames) // 3, 60)
    return triplets(frames, labels, None, 4.0, rng, count, True)


def save(path, samples):
    """Crops of one size as two arrays; whole frames of many sizes as a list."""
    if not samples:
        return
    with open(path, "wb") as f:
        pickle.dump(samples, f, protocol=pickle.HIGHEST_PROTOCOL)
    print(f"make_data: {path}: {len(samples)} samples", flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("out")
    ap.add_argument("--clips", default="")
    ap.add_argument("--scenes", type=int, default=600)
    ap.add_argument("--val-scenes", type=int, default=60)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=6)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    cv2.setNumThreads(1)
    keys = tool_keys(a.tool)
    print(f"make_data: tool offers {keys}", flush=True)
    base = a.seed * 1000003
    with Pool(a.jobs) as pool:
        val = [s for part in pool.imap(generated_clip, [(a.tool, keys, base + 500000 + i, False) for i in range(a.val_scenes)]) for s in part]
        save(os.path.join(a.out, "val.pkl"), val)
        del val
        train = []
        jobs = [(a.tool, keys, base + i, True) for i in range(a.scenes)]
        for n, part in enumerate(pool.imap(generated_clip, jobs, chunksize=4)):
            train.extend(part)
            if n % 100 == 99:
                print(f"make_data: {n + 1}/{a.scenes} scenes, {len(train)} samples", flush=True)
        if a.clips and os.path.isdir(a.clips):
            real = [os.path.join(a.clips, c) for c in TRAIN_CLIPS if os.path.exists(os.path.join(a.clips, c + ".csv"))]
            for part in pool.imap(real_clip, [(p, base + 900000 + i) for i, p in enumerate(real)]):
                train.extend(part)
            print(f"make_data: {len(real)} labelled clips added", flush=True)
    save(os.path.join(a.out, "train.pkl"), train)


if __name__ == "__main__":
    sys.exit(main())
