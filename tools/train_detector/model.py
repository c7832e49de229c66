"""The three-frame heatmap network: a small fully convolutional U-Net.

Input: 1 x 9 x H x W, frames t-1, t, t+1, each blue, green, red in 0..255, H and W
multiples of 8. Output: 1 x 2 x H/2 x W/2: channel 0 the chance that a ball's centre
lies in the cell (0..1), channel 1 the log of its radius in working pixels.
"""
import torch
from torch import nn


def block(cin, cout, stride=1):
    return nn.Sequential(nn.Conv2d(cin, cout, 3, stride, 1, bias=False), nn.BatchNorm2d(cout), nn.ReLU(inplace=True))


class HeatmapNet(nn.Module):
    def __init__(self):
        super().__init__()
        self.full = block(9, 16)                                   # working size
        self.by2 = nn.Sequential(block(16, 16, 2), block(16, 16))  # /2
        self.by4 = nn.Sequential(block(16, 24, 2), block(24, 24))  # /4
        self.by8 = nn.Sequential(block(24, 32, 2), block(32, 32))   # /8
        self.up = nn.Upsample(scale_factor=2, mode="nearest")
        self.merge4 = block(32 + 24, 24)
        self.merge2 = block(24 + 16, 16)
        self.head = nn.Conv2d(16, 2, 1)

    def forward(self, x):
        x = x / 255.0 - 0.5
        h = self.by2(self.full(x))
        q = self.by4(h)
        e = self.by8(q)
        q = self.merge4(torch.cat([self.up(e), q], 1))
        h = self.merge2(torch.cat([self.up(q), h], 1))
        out = self.head(h)
        return torch.cat([torch.sigmoid(out[:, :1]), out[:, 1:]], 1)


def parameter_count(net):
    return sum(p.numel() for p in net.parameters())
