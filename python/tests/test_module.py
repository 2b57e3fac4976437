"""The Python module against the command: the same scene analysed both ways gives the same
frames, streamed in any pieces; bad input raises the errors Python users expect."""

import json
import threading
import time

import numpy as np
import pytest

import bearingscan
from conftest import command, read_float_wav, read_results_csv, write_float_wav

RATE = 48000


@pytest.fixture(scope="module")
def scene(tmp_path_factory):
    """A two-source scene written by the command and the same scene made by the module."""
    folder = tmp_path_factory.mktemp("scene")
    wav = folder / "scene.wav"
    command("simulate", "-o", wav, "--mics", 4, "--spacing", 0.05, "--rate", RATE, "--seconds", 3,
            "--source", 25, "--source=-40:-10", "--seed", 5)
    signals, truth = bearingscan.simulate(mics=4, spacing=0.05, rate=RATE, seconds=3,
                                          sources=[25, (-40, -10)], seed=5)
    return wav, signals, truth


def command_truth(wav):
    """(times, degrees, active) of the truth file beside a recording: '#' lines describing the
    scene, a header, then rows; columns by name, active 1 where the column is absent."""
    with open(str(wav).replace(".wav", ".truth.csv")) as file:
        rows = [line for line in file if not line.startswith("#")]
    header = rows[0].strip().split(",")
    table = np.loadtxt(rows[1:], delimiter=",", ndmin=2)
    sources = [name[:-4] for name in header if name.endswith("_deg")]
    degrees = table[:, [header.index(f"{s}_deg") for s in sources]]
    active = np.ones_like(degrees, dtype=bool)
    for j, s in enumerate(sources):
        if f"{s}_active" in header:
            active[:, j] = table[:, header.index(f"{s}_active")] != 0
    return table[:, header.index("time_s")], degrees, active


def test_simulate_makes_the_commands_scene_and_truth(scene):
    wav, signals, truth = scene
    rate, recorded = read_float_wav(wav)
    assert rate == RATE and signals.shape == recorded.shape == (4, 3 * RATE)
    assert np.array_equal(signals.astype(np.float32), recorded)
    want = command_truth(wav)
    assert np.allclose(truth[0], want[0]) and np.allclose(truth[1], want[1])
    assert truth[2].dtype == bool and np.array_equal(truth[2], want[2]) and truth[2].all()


@pytest.mark.parametrize("flags,settings", [
    (["--bursts", "--rt60", 0.3, "--array-position", "2.5,2,1.2", "--array-yaw", 15],
     dict(bursts=True, rt60=0.3, array_position=(2.5, 2, 1.2), array_yaw=15)),
    (["--absorption", "0.2,0.3,0.4,0.5,0.6,0.7", "--max-order", 12],
     dict(absorption=(0.2, 0.3, 0.4, 0.5, 0.6, 0.7), max_order=12)),
])
def test_simulate_a_room_as_the_command_does(tmp_path, flags, settings):
    """Talk-spurts, a placed and turned array, walls by absorption: the module's recording and
    truth (with its pauses) are the command's."""
    wav = tmp_path / "room.wav"
    command("simulate", "-o", wav, "--mics", 4, "--spacing", 0.05, "--rate", 16000, "--seconds", 3,
            "--source", 20, "--source=-35", "--signal", "speech", "--room", "6x5x3", "--seed", 4,
            "-q", *flags)
    signals, truth = bearingscan.simulate(mics=4, spacing=0.05, rate=16000, seconds=3,
                                          sources=[20, -35], signal="speech", room=(6, 5, 3),
                                          seed=4, **settings)
    _, recorded = read_float_wav(wav)
    assert np.array_equal(signals.astype(np.float32), recorded)
    want = command_truth(wav)
    assert np.allclose(truth[0], want[0]) and np.allclose(truth[1], want[1])
    assert np.array_equal(truth[2], want[2])
    if settings.get("bursts"):
        assert 0.3 < truth[2].mean() < 0.95  # pauses and talk both


def test_simulate_places_each_source_as_the_command_does(tmp_path):
    """A distance and a height per source, as --source ANGLE@DISTANCE,HEIGHT gives them."""
    wav = tmp_path / "placed.wav"
    command("simulate", "-o", wav, "--mics", 4, "--spacing", 0.05, "--rate", 16000, "--seconds", 2,
            "--source", "20@1.5,0.9", "--source=-35@2.5,2.1", "--room", "6x5x3", "--rt60", 0.3,
            "--seed", 4, "-q")
    signals, truth = bearingscan.simulate(mics=4, spacing=0.05, rate=16000, seconds=2,
                                          sources=[20, -35], room=(6, 5, 3), rt60=0.3, seed=4,
                                          distance=(1.5, 2.5), height=(0.9, 2.1))
    _, recorded = read_float_wav(wav)
    assert np.array_equal(signals.astype(np.float32), recorded)
    want = command_truth(wav)
    assert np.allclose(truth[0], want[0]) and np.allclose(truth[1], want[1])
    level, _ = bearingscan.simulate(mics=4, spacing=0.05, rate=16000, seconds=2, sources=[20, -35],
                                    room=(6, 5, 3), rt60=0.3, seed=4, distance=(1.5, 2.5))
    assert not np.allclose(level, signals)  # the heights moved the sources


def test_simulate_plays_a_recording_as_the_command_does(tmp_path):
    """signal= a mono recording: every source plays it, looped, as --signal FILE makes them."""
    t = np.arange(8000) / 16000
    write_float_wav(tmp_path / "voice.wav", 16000, [0.3 * np.sin(2 * np.pi * 440 * t) * (t < 0.3)])
    wav = tmp_path / "played.wav"
    command("simulate", "-o", wav, "--mics", 4, "--spacing", 0.05, "--rate", 16000, "--seconds", 2,
            "--source", 30, "--signal", tmp_path / "voice.wav", "--seed", 2, "-q")
    signals, truth = bearingscan.simulate(mics=4, spacing=0.05, rate=16000, seconds=2, sources=[30],
                                          signal=str(tmp_path / "voice.wav"), seed=2)
    _, recorded = read_float_wav(wav)
    assert np.array_equal(signals.astype(np.float32), recorded)
    assert np.allclose(truth[1], command_truth(wav)[1])
    with pytest.raises(ValueError, match="signal .*voice.wav is at 16000 Hz, the scene at 48000 Hz \\(rate\\)"):
        bearingscan.simulate(rate=48000, signal=str(tmp_path / "voice.wav"))
    write_float_wav(tmp_path / "stereo.wav", 16000, np.zeros((2, 100)) + 0.1)
    with pytest.raises(ValueError, match="has 2 channels; a mono recording is needed"):
        bearingscan.simulate(rate=16000, signal=str(tmp_path / "stereo.wav"))


@pytest.mark.parametrize("options", [
    dict(method="gcc"),
    dict(method="phat", layout="serial", buffer=1024),
    dict(method="mccc", sources=2, block=512, update_interval=4),
    dict(method="tde", cepstral=True, full_scale=32, smoothing=0.5),
    dict(method="entropy", prewhiten=True, sources=2, source=2),
])
def test_analyze_gives_the_commands_frames(scene, tmp_path, options):
    wav, _, _ = scene
    _, recorded = read_float_wav(wav)
    flags = []
    for key, value in options.items():
        name = "--" + key.replace("_", "-")
        flags += [name] if value is True else [name, value]
    command("analyze", wav, "--spacing", 0.05, *flags, "-o", tmp_path / "frames.csv")
    want_times, want = read_results_csv(tmp_path / "frames.csv")
    times, got = bearingscan.analyze(recorded, RATE, 0.05, **options)
    assert np.array_equal(times, want_times)
    assert np.array_equal(got, want, equal_nan=True)


def test_streaming_in_any_pieces_gives_the_same_frames(scene):
    _, signals, _ = scene
    whole = bearingscan.analyze(signals, RATE, 0.05, method="phat", sources=2)
    analyzer = bearingscan.Analyzer(4, 0.05, RATE, method="phat", sources=2)
    pieces, start = [], 0
    for length in [1, 4095, 777, 10000, 0, 3]:
        pieces.append(analyzer.process(signals[:, start:start + length]))
        start += length
    pieces.append(analyzer.process(signals[:, start:]))
    pieces.append(analyzer.flush())
    times = np.concatenate([p[0] for p in pieces])
    directions = np.concatenate([p[1] for p in pieces])
    assert np.array_equal(times, whole[0])
    assert np.array_equal(directions, whole[1], equal_nan=True)
    # The array need not be contiguous: every other sample of a 96 kHz view is the same scene.
    doubled = np.repeat(signals, 2, axis=1)[:, ::2]
    assert not doubled.flags.c_contiguous or doubled.strides[1] != 8
    again = bearingscan.analyze(doubled, RATE, 0.05, method="phat", sources=2)
    assert np.array_equal(again[1], whole[1], equal_nan=True)


def test_reset_starts_the_stream_again(scene):
    _, signals, _ = scene
    analyzer = bearingscan.Analyzer(4, 0.05, RATE, method="mccc")
    first = analyzer.process(signals)
    analyzer.process(signals[:, :5000])
    analyzer.reset()
    second = analyzer.process(signals)
    assert np.array_equal(first[0], second[0])
    assert np.array_equal(first[1], second[1], equal_nan=True)
    assert analyzer.settings["method"] == "mccc" and analyzer.settings["mics"] == 4
    assert analyzer.direction_text


def test_nan_samples_are_handled_as_the_plugin_handles_them(scene, tmp_path):
    _, signals, _ = scene
    x = signals.astype(np.float32)
    x[1, 20000:20100] = np.nan
    write_float_wav(tmp_path / "nan.wav", RATE, x)
    command("analyze", tmp_path / "nan.wav", "--spacing", 0.05, "-o", tmp_path / "nan.csv")
    _, want = read_results_csv(tmp_path / "nan.csv")
    _, got = bearingscan.analyze(x, RATE, 0.05)
    assert np.array_equal(got, want, equal_nan=True)


def test_the_gil_is_released_while_the_plugin_works(scene):
    _, signals, _ = scene
    x = np.tile(signals, 4)
    analyzer = bearingscan.Analyzer(4, 0.05, RATE, method="mccc")
    span = {}

    def work():
        span["start"] = time.perf_counter()
        analyzer.process(x)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=work)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    # Held, the GIL would stop this thread for the whole call; the middle half of it must
    # have seen this thread run.
    quarter = (span["end"] - span["start"]) / 4
    middle = [t for t in ticks if span["start"] + quarter < t < span["end"] - quarter]
    assert len(middle) > 100


@pytest.mark.parametrize("call,error,message", [
    (lambda a: a.process(np.zeros((4, 100), dtype=np.int16)), TypeError, "float32 or float64"),
    (lambda a: a.process(np.zeros(100)), ValueError, "shaped (channels, samples)"),
    (lambda a: a.process(np.zeros((3, 100))), ValueError, "3 channels (rows); the analyzer has 4"),
    (lambda a: (a.close(), a.process(np.zeros((4, 10)))), ValueError, "closed"),
    (lambda a: (a.close(), a.flush()), ValueError, "closed"),
    (lambda a: a.process([[0.0] * 10] * 4), TypeError, "a numpy array of float32 or float64 shaped (channels, samples), not list"),
    (lambda a: bearingscan.analyze(np.zeros((1, 5000)), RATE, 0.05), ValueError, "mics 1 is outside 2..500"),
    (lambda a: bearingscan.Analyzer(4, 0.05, 500), ValueError, "rate 500 Hz is outside the 1000..768000 Hz"),
])
def test_bad_samples_raise_clear_errors(call, error, message):
    analyzer = bearingscan.Analyzer(4, 0.05, RATE)
    with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
        call(analyzer)


@pytest.mark.parametrize("arguments,error,message", [
    (dict(method="music"), ValueError, "'music' is not known \\(gcc, scot, phat, eckart, tde, mccc, entropy, srp\\)"),
    (dict(sources=5), ValueError, "^sources 5 is outside 1..4"),
    (dict(block=8192), ValueError, "^block 8192 is outside 16..4096, the plug-in's range for a 4096-sample host buffer \\(buffer\\)"),
    (dict(update_interval=0), ValueError, "^update_interval 0 is outside 1..200"),
    (dict(smoothing="high"), TypeError, "smoothing must be a number"),
    (dict(colour="red"), TypeError, "unknown setting 'colour'"),
    (dict(plugin="/nonexistent/Bearingscan.so"), RuntimeError, "cannot load the plug-in"),
])
def test_bad_settings_raise_clear_errors(arguments, error, message):
    with pytest.raises(error, match=message):
        bearingscan.Analyzer(4, 0.05, RATE, **arguments)


def test_the_module_documents_itself():
    assert "process(x)" in bearingscan.Analyzer.process.__doc__
    assert "simulate(" in bearingscan.simulate.__doc__
    assert bearingscan.METHODS == ("gcc", "scot", "phat", "eckart", "tde", "mccc", "entropy", "srp")
    assert bearingscan.PLUGIN_METHODS == bearingscan.METHODS[:7]
    assert "method='srp'" in bearingscan.Analyzer.__doc__


@pytest.mark.parametrize("options", [
    dict(),
    dict(sources=2, average=1.0, band=(300, 6000), grid=0.5, min_separation=15, block=512),
])
def test_srp_gives_the_commands_frames(scene, tmp_path, options):
    wav, _, _ = scene
    _, recorded = read_float_wav(wav)
    flags = []
    for key, value in options.items():
        value = f"{value[0]}:{value[1]}" if isinstance(value, tuple) else value
        flags += ["--" + key.replace("_", "-"), value]
    command("analyze", wav, "--spacing", 0.05, "--method", "srp", *flags, "-o", tmp_path / "srp.csv")
    want_times, want = read_results_csv(tmp_path / "srp.csv")
    times, got = bearingscan.analyze(recorded, RATE, 0.05, method="srp", **options)
    assert np.array_equal(times, want_times)
    assert np.array_equal(got, want, equal_nan=True)


def test_srp_streams_in_any_pieces_and_shows_its_map(scene):
    _, signals, _ = scene
    whole = bearingscan.analyze(signals, RATE, 0.05, method="srp", sources=2)
    analyzer = bearingscan.Analyzer(4, 0.05, RATE, method="srp", sources=2)
    pieces, start = [], 0
    for length in [1, 1023, 777, 10000, 0, 3]:
        pieces.append(analyzer.process(signals[:, start:start + length]))
        start += length
    pieces.append(analyzer.process(signals[:, start:]))
    pieces.append(analyzer.flush())
    assert np.array_equal(np.concatenate([p[0] for p in pieces]), whole[0])
    assert np.array_equal(np.concatenate([p[1] for p in pieces]), whole[1], equal_nan=True)
    directions, values = analyzer.map()
    assert directions.shape == values.shape == (181,)
    assert directions[0] == -90 and directions[-1] == 90
    # Both sources stand out of the map: the static one at 25 degrees and the one that has swept
    # to -10 by the end, each a local maximum within a few degrees of it.
    peaks = [directions[g] for g in range(1, 180) if values[g - 1] < values[g] >= values[g + 1]]
    for truth in (25, -10):
        assert min(abs(p - truth) for p in peaks) < 4, peaks
    settings = analyzer.settings
    assert settings["method"] == "srp" and settings["band"] == (200.0, 8000.0)
    assert settings["average"] == 0.7 and settings["grid"] == 1.0
    assert "|" in analyzer.direction_text


@pytest.mark.parametrize("arguments,message", [
    (dict(method="srp", smoothing=0.5), "smoothing belongs to the plug-in's methods"),
    (dict(method="srp", layout="serial"), "layout belongs to the plug-in's methods"),
    (dict(method="phat", average=1.0), "average is a setting of method 'srp' only"),
    (dict(method="srp", band=(100, 30000)), "upper edge 30000 Hz lies above the Nyquist"),
    (dict(method="srp", grid=0), "grid step must be 0.1 to 10 degrees"),
    (dict(method="srp", average=0.001), "at least one block"),
])
def test_srp_refuses_what_it_cannot_take(arguments, message):
    with pytest.raises(ValueError, match=message):
        bearingscan.Analyzer(4, 0.05, RATE, **arguments)
    if arguments["method"] != "srp":
        return
    with pytest.raises(ValueError, match="only method 'srp' has a spatial map"):
        bearingscan.Analyzer(4, 0.05, RATE).map()


def test_simulate_a_room():
    room = dict(mics=4, spacing=0.05, rate=16000, seconds=3, sources=[30], signal="speech",
                room=(6, 5, 3), rt60=0.3, seed=2)
    signals, (times, truth, active) = bearingscan.simulate(**room)
    again, _ = bearingscan.simulate(**room)
    free, _ = bearingscan.simulate(**{k: v for k, v in room.items() if k not in ("room", "rt60")})
    assert signals.shape == free.shape == (4, 3 * 16000)
    assert np.array_equal(signals, again) and not np.allclose(signals, free)
    assert np.abs(signals).max() == pytest.approx(0.5)
    assert times[-1] == pytest.approx(3.0) and np.all(truth == 30.0) and active[-1].all()
    # Reverberation pulls the phase transform a little, not far.
    _, directions = bearingscan.analyze(signals, 16000, 0.05, method="phat")
    assert np.nanmedian(directions[:, 0]) == pytest.approx(30.0, abs=5.0)


@pytest.mark.parametrize("arguments,message", [
    (dict(room=(6, 5)), "room is \\(length, width, height\\) in metres"),
    (dict(room=(0.5, 0.5, 0.5)), "outside the room"),
    (dict(rt60=0.4), "rt60, absorption, array_position, array_yaw, max_order and height belong to a room"),
    (dict(height=1.5), "belong to a room"),
    (dict(room=(6, 5, 3), sources=[20, -35], height=(1.5,)), "height gives 1 values for 2 sources"),
    (dict(room=(6, 5, 3), height=9.0), "height cannot be reached"),
    (dict(room=(6, 5, 3), rt60=0.4, absorption=0.5), "rt60 and absorption both set the walls"),
    (dict(room=(6, 5, 3), absorption=(0.5, 0.5)), "one share for every wall or six"),
    (dict(room=(6, 5, 3), absorption=0.0), "absorption lies in \\(0, 1\\]"),
    (dict(room=(6, 5, 3), max_order=-1), "max_order must be 0..1000"),
    (dict(array_yaw=10), "belong to a room"),
    (dict(room=(6, 5, 3), array_position=(1, 1)), "array_position is \\(x, y, z\\)"),
    (dict(room=(6, 5, 3), array_position=(9, 1, 1)), "a microphone lies outside the room"),
    (dict(signal="music"), "signal music is not a signal \\(noise, speech, tone\\) nor a recording"),
    (dict(sources=[95]), "-90..90 degrees"),
])
def test_bad_scenes_raise_clear_errors(arguments, message):
    with pytest.raises(ValueError, match=message):
        bearingscan.simulate(**arguments)


def test_score_gives_the_commands_score(scene, tmp_path):
    """The module's score of its own analysis is the score command's of the same table, whether
    the truth comes from simulate or from the command's truth file."""
    wav, signals, truth = scene
    _, recorded = read_float_wav(wav)
    command("analyze", wav, "--spacing", 0.05, "--method", "mccc", "--sources", 2,
            "-o", tmp_path / "frames.csv")
    done = command("score", tmp_path / "frames.csv", "--truth", str(wav).replace(".wav", ".truth.csv"),
                   "--skip", 0.5, "--json")
    want = json.loads(done.stdout)
    times, directions = bearingscan.analyze(recorded, RATE, 0.05, method="mccc", sources=2)
    for given in (truth, str(wav).replace(".wav", ".truth.csv")):
        got = bearingscan.score(times, directions, given, length=1024 / RATE, skip=0.5)
        assert got["blocks"] == want["blocks"] and got["found"] == want["found"] == 2
        for mine, theirs in zip(got["sources"], want["sources"]):
            assert mine == pytest.approx(theirs, abs=5e-5)  # the command writes four decimals
    # Source 2 silent after 2 s: only the blocks that end by then count for it (blocks of
    # 1024 / 48000 s, the truth every 10 ms: the 93 blocks ending at or before 1.984 s).
    active = np.ones_like(truth[1])
    active[truth[0] > 2.0, 1] = 0
    quiet = bearingscan.score(times, directions, (truth[0], truth[1], active), length=1024 / RATE)
    assert quiet["sources"][0]["blocks"] == len(times) and quiet["sources"][1]["blocks"] == 93


@pytest.mark.parametrize("arguments,error,message", [
    (dict(times=np.zeros(3), directions=np.zeros(3)), ValueError, "directions \\(blocks, sources\\)"),
    (dict(truth=(np.zeros(2),)), ValueError, "truth is \\(times, degrees\\)"),
    (dict(truth=(np.array([0.0, 0.0]), np.zeros((2, 1)))), ValueError, "finite and increase"),
    (dict(truth=(np.array([0.0, 1.0]), np.full((2, 1), 95.0))), ValueError, "-90..90"),
    (dict(truth=42), TypeError, "truth is \\(times, degrees\\[, active\\]\\)"),
    (dict(truth="/nonexistent/scene.truth.csv"), ValueError, "/nonexistent/scene.truth.csv"),
    (dict(length=np.ones(2)), ValueError, "one number or one per block"),
    (dict(length=0.0), ValueError, "lengths positive"),
    (dict(skip=-1.0), ValueError, "skip must be 0 or more"),
])
def test_score_refuses_what_it_cannot_score(arguments, error, message):
    given = dict(times=np.arange(3) * 0.02, directions=np.zeros((3, 1)),
                 truth=(np.array([0.0, 1.0]), np.zeros((2, 1))), length=0.02)
    given.update(arguments)
    with pytest.raises(error, match=message):
        bearingscan.score(**given)
