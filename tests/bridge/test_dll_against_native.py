"""The shipped 32-bit DLL, run under Wine through the bridge, gives the native library's frames:
every method, both layouts, with and without the cepstral pre-filter, over a few scenes."""

import os
import subprocess

import numpy as np
import pytest

import bearingscan
from conftest import COMPARISONS, need

RATE = 48000
SCENES = {
    "noise, 4 mics, +30": dict(mics=4, spacing=0.05, seconds=1.5, sources=[30]),
    "speech, 6 mics, -40 and +20": dict(mics=6, spacing=0.04, seconds=1.5, sources=[-40, 20],
                                        signal="speech", seed=4),
    "tones, 3 mics, -60 to 0": dict(mics=3, spacing=0.08, seconds=1.5, sources=[(-60, 0)],
                                    signal="tone", seed=2),
}
# Both builds compile the same sources with SSE2 double arithmetic and the engine's own
# elementary functions, not the C libraries', so the DLL's frames are the native ones to the bit.


@pytest.fixture(scope="module")
def scenes():
    return {name: (bearingscan.simulate(rate=RATE, **s)[0], s) for name, s in SCENES.items()}


@pytest.mark.parametrize("cepstral", [False, True])
@pytest.mark.parametrize("layout", ["parallel", "serial"])
@pytest.mark.parametrize("method", bearingscan.PLUGIN_METHODS)
@pytest.mark.parametrize("scene", SCENES)
def test_the_dll_gives_the_native_frames(scenes, scene, method, layout, cepstral):
    x, s = scenes[scene]
    settings = dict(method=method, layout=layout, cepstral=cepstral, sources=len(s["sources"]))
    native_times, native = bearingscan.analyze(x, RATE, s["spacing"], **settings)
    dll_times, dll = bearingscan.analyze(x, RATE, s["spacing"], plugin=need("BEARINGSCAN_DLL"),
                                         **settings)
    assert np.array_equal(dll_times, native_times)
    assert np.array_equal(np.isnan(dll), np.isnan(native))
    difference = np.nan_to_num(np.abs(dll - native))
    same = (dll == native) | (np.isnan(dll) & np.isnan(native))
    COMPARISONS.append(dict(scene=scene, method=method, layout=layout,
                            cepstral="on" if cepstral else "off", frames=len(native),
                            identical=int(np.all(same, axis=1).sum()),
                            largest=float(difference.max(initial=0.0))))
    assert np.array_equal(dll, native, equal_nan=True), difference.max(initial=0.0)


def command(*args, env=None):
    return subprocess.run([need("BEARINGSCAN"), *map(str, args)], capture_output=True, text=True,
                          timeout=300, env=env)


def test_analyze_runs_the_dll_over_a_recording(tmp_path):
    wav = tmp_path / "scene.wav"
    assert command("simulate", "-o", wav, "--spacing", 0.05, "--seconds", 2, "--source",
                   25).returncode == 0
    native = command("analyze", wav, "--spacing", 0.05, "--method", "mccc", "--sources", 2)
    dll = command("analyze", wav, "--spacing", 0.05, "--method", "mccc", "--sources", 2,
                  "--plugin", need("BEARINGSCAN_DLL"))
    assert native.returncode == 0 and dll.returncode == 0, dll.stderr
    # The same table to the last digit, and the same summary.
    assert len(native.stdout.splitlines()) > 80
    assert dll.stdout == native.stdout
    assert dll.stderr.splitlines()[-1] == native.stderr.splitlines()[-1]


def test_without_wine_the_dll_is_one_clear_line(tmp_path):
    wav = tmp_path / "scene.wav"
    command("simulate", "-o", wav, "--spacing", 0.05, "--seconds", 1, "--source", 10)
    done = command("analyze", wav, "--spacing", 0.05, "--plugin", need("BEARINGSCAN_DLL"),
                   env=dict(os.environ, PATH=str(tmp_path)))
    assert done.returncode == 1
    assert done.stderr.splitlines() == [
        f"bearingscan: cannot load the plug-in '{need('BEARINGSCAN_DLL')}': the Windows DLL "
        f"'{need('BEARINGSCAN_DLL')}' runs under Wine, which is not installed (Debian package "
        "wine)"]


def test_a_dll_that_is_not_the_plugin_is_refused_by_name(tmp_path, monkeypatch):
    # Another bridge than the one beside the DLL is named by BEARINGSCAN_BRIDGE.
    bridge = os.path.join(os.path.dirname(need("BEARINGSCAN_DLL")), "bearingscan-bridge.exe")
    monkeypatch.setenv("BEARINGSCAN_BRIDGE", bridge)
    other = need("NOT_A_PLUGIN_DLL")
    with pytest.raises(RuntimeError, match="cannot load the plug-in .*QVKARBDefProps"):
        bearingscan.Analyzer(4, 0.05, RATE, plugin=other)
    fake = tmp_path / "Bearingscan.dll"
    fake.write_text("not a library\n")
    with pytest.raises(RuntimeError, match=f"cannot load the plug-in '{fake}': .*"):
        bearingscan.Analyzer(4, 0.05, RATE, plugin=str(fake))
    monkeypatch.delenv("BEARINGSCAN_BRIDGE")
    with pytest.raises(RuntimeError, match="no Wine bridge .*bearingscan-bridge.exe"):
        bearingscan.Analyzer(4, 0.05, RATE, plugin=str(fake))
