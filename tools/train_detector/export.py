"""Writes the trained network as one ONNX file and its SHA-256 beside it, and checks
that OpenCV's DNN module reads it and gives the same heat map as torch.

    export.py WEIGHTS.pt OUT.onnx
"""
import hashlib
import os
import sys

import cv2
import numpy as np
import torch

from model import HeatmapNet


def main():
    weights, out = sys.argv[1], sys.argv[2]
    net = HeatmapNet()
    net.load_state_dict(torch.load(weights)["net"])
    net.eval()
    example = torch.rand(1, 9, 184, 320) * 255
    torch.onnx.export(net, example, out, opset_version=11, input_names=["frames"], output_names=["heat"],
                      dynamic_axes={"frames": {2: "height", 3: "width"}, "heat": {2: "h2", 3: "w2"}})
    digest = hashlib.sha256(open(out, "rb").read()).hexdigest()
    with open(out + ".sha256", "w") as f:
        f.write(f"{digest}  {os.path.basename(out)}\n")
    reader = cv2.dnn.readNetFromONNX(out)
    for h, w in ((184, 320), (272, 480)):
        x = (torch.rand(1, 9, h, w) * 255)
        reader.setInput(x.numpy())
        got = reader.forward()
        want = net(x).detach().numpy()
        diff = float(np.abs(got - want).max())
        print(f"export: {out} {os.path.getsize(out)} bytes, OpenCV vs torch at {w}x{h}: max difference {diff:.2e}")
        if diff > 1e-3:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
