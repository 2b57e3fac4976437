"""Helpers for the module's tests: the built command (to hold the module against it) and float
WAV files read and written with numpy alone."""

import csv
import os
import struct
import subprocess

import numpy as np
import pytest


def command(*args):
    path = os.environ.get("BEARINGSCAN")
    if not path:
        pytest.fail("BEARINGSCAN is not set: run these tests through ctest")
    done = subprocess.run([path, *map(str, args)], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    return done


def read_float_wav(path):
    """(rate, samples shaped (channels, frames)) of a 32-bit float WAV."""
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    position, channels, rate, samples = 12, None, None, None
    while position + 8 <= len(data):
        name, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if name == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            assert bits == 32
        elif name == b"data":
            samples = np.frombuffer(body, dtype="<f4").reshape(-1, channels).T
        position += 8 + size + (size & 1)
    return rate, samples


def write_float_wav(path, rate, x):
    """x shaped (channels, frames) as a 32-bit float WAV (format 3)."""
    x = np.asarray(x, dtype="<f4")
    channels = x.shape[0]
    body = x.T.tobytes()
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * 4 * channels, 4 * channels, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(body)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(body)) + body)


def read_results_csv(path):
    """(times, directions shaped (blocks, sources), NaN for an empty cell) of a results CSV."""
    with open(path) as f:
        rows = list(csv.DictReader(f))
    columns = [k for k in rows[0] if k.startswith("source")]
    times = np.array([float(r["time_s"]) for r in rows])
    directions = np.array([[float(r[c]) if r[c] else np.nan for c in columns] for r in rows])
    return times, directions
