"""Validation figures of trained weights at a few heat thresholds, on the held-out
generated frames that make_data.py wrote.

    validate.py WEIGHTS.pt DATA_DIR [--threads T]
"""
import argparse
import pickle

import torch

from model import HeatmapNet
from train import validate


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("weights")
    ap.add_argument("data")
    ap.add_argument("--threads", type=int, default=6)
    a = ap.parse_args()
    torch.set_num_threads(a.threads)
    state = torch.load(a.weights)
    net = HeatmapNet()
    net.load_state_dict(state["net"])
    with open(f"{a.data}/val.pkl", "rb") as f:
        val = pickle.load(f)
    print(f"validate: weights of step {state['step']}, {len(val)} held-out frames")
    for threshold in (0.2, 0.3, 0.4, 0.5, 0.6, 0.7):
        p, r, f1 = validate(net, val, threshold)
        print(f"validate: threshold {threshold:.1f}  P {p:.3f}  R {r:.3f}  F1 {f1:.3f}")


if __name__ == "__main__":
    main()
