"""bearingscan live against a real JACK server (dummy driver) fed by a test client that plays a
simulated scene; its directions are held against analyze on the same recording."""

import csv
import fcntl
import json
import os
import re
import signal
import statistics
import subprocess
import time

import pytest

from conftest import RATE, ScenePlayer, jack_server_at, tool


def run(args, env=None, **kw):
    return subprocess.run([tool("BEARINGSCAN"), *args], env=env, capture_output=True, text=True,
                          timeout=120, **kw)


def start_live(args, env, pipe_size=None):
    """bearingscan live in the background, returned once it has started taking input (its first
    line), so that what a test does next happens while it runs, however slowly it started."""
    process = subprocess.Popen([tool("BEARINGSCAN"), "live", *args], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if pipe_size:
        fcntl.fcntl(process.stdout, fcntl.F_SETPIPE_SZ, pipe_size)
    first = process.stderr.readline()
    if not first.startswith("bearingscan: live from"):
        process.kill()
        pytest.fail(f"bearingscan live did not start: {first}{process.stderr.read()}")
    return process, first


def finish_live(process, first):
    """(stdout, stderr) of a run started by start_live, waiting for its end."""
    out, err = process.communicate(timeout=60)
    return out, first + err


def simulate(path, sources, mics=4, spacing=0.05, seconds=4):
    args = ["simulate", "-o", str(path), "--mics", str(mics), "--spacing", str(spacing),
            "--rate", str(RATE), "--seconds", str(seconds), "--seed", "3"]
    for s in sources:
        args += ["--source", str(s)]
    done = run(args)
    assert done.returncode == 0, done.stderr
    return path


def directions(csv_path):
    """Rows of the results CSV as (time, [direction or None per source])."""
    with open(csv_path) as f:
        rows = list(csv.DictReader(f))
    columns = sorted(k for k in rows[0] if k.startswith("source"))
    return [(float(r["time_s"]), [float(r[c]) if r[c] else None for c in columns]) for r in rows]


def last_second_medians(rows):
    end = rows[-1][0]
    recent = [d for t, d in rows if t > end - 1.0]
    return [statistics.median(d[j] for d in recent if d[j] is not None)
            for j in range(len(recent[0]))]


@pytest.mark.parametrize("method,sources", [("phat", [30]), ("tde", [-45]),
                                            ("gcc", [12]), ("srp", [-25])])
def test_live_directions_match_analyze_on_the_same_scene(tmp_path, player_factory, jack_server,
                                                         method, sources):
    scene = simulate(tmp_path / "scene.wav", sources)
    offline = run(["analyze", str(scene), "--spacing", "0.05", "--method", method,
                   "-o", str(tmp_path / "offline.csv")])
    assert offline.returncode == 0, offline.stderr
    player_factory("scene", scene)

    live = run(["live", "--ports", "scene:out_.*", "--spacing", "0.05", "--method", method,
                "--seconds", "3", "--display", "lines", "-o", str(tmp_path / "live.csv")],
               env=jack_server)
    assert live.returncode == 0, live.stderr
    lines = live.stdout.splitlines()
    live_rows = directions(tmp_path / "live.csv")
    # One printed line per block, each the block's time and its direction.
    assert len(lines) == len(live_rows) >= 3 * RATE // 1024 - 1
    for line, (t, d) in zip(lines, live_rows):
        fields = line.split()
        assert float(fields[0]) == pytest.approx(t, abs=1e-3)
        assert [f == "-" for f in fields[1:]] == [x is None for x in d]
        assert [float(f) for f in fields[1:] if f != "-"] == pytest.approx(
            [x for x in d if x is not None], abs=0.006)
    assert "xruns" in live.stderr and "ring overflow" in live.stderr
    if method == "srp":
        assert "srp (steered response power over 6 microphone pairs, from analysis" in live.stderr

    want = last_second_medians(directions(tmp_path / "offline.csv"))
    got = last_second_medians(live_rows)
    assert got == pytest.approx(want, abs=1.0)
    assert got == pytest.approx(sources, abs=3.0)


def test_json_output_and_the_bar_display(tmp_path, player_factory, jack_server):
    scene = simulate(tmp_path / "scene.wav", [-20, 40])
    player_factory("pair", scene)
    live = run(["live", "--connect", ",".join(f"pair:out_{i}" for i in range(1, 5)),
                "--spacing", "0.05", "--method", "mccc", "--sources", "2", "--seconds", "1",
                "--display", "bars", "-o", str(tmp_path / "live.json")], env=jack_server)
    assert live.returncode == 0, live.stderr
    table = json.loads((tmp_path / "live.json").read_text())
    assert table["sample_rate"] == RATE and table["sources"] == 2 and table["method"] == "mccc"
    assert len(table["blocks"]) >= RATE // 1024 - 1
    # The display redraws in place: the time, the scale and one bar per source each time.
    assert "\x1b[4A" in live.stdout
    assert live.stdout.count("source 2 ") == live.stdout.count("source 1 ") > 1


def test_the_bars_on_a_narrow_terminal_stay_in_place(tmp_path, player_factory, jack_server):
    """On a real terminal (tmux, 50 columns): one drawing, redrawn in place, no line wrapped, the
    markers where the sources are."""
    scene = simulate(tmp_path / "scene.wav", [-45, 30])
    player_factory("screen", scene)
    server = f"bs-live-tmux-{os.getpid()}"
    shell = (f"env JACK_DEFAULT_SERVER={jack_server['JACK_DEFAULT_SERVER']} {tool('BEARINGSCAN')} "
             "live --ports 'screen:out_.*' --spacing 0.05 --method mccc --sources 2 --seconds 2 "
             f"2>{tmp_path / 'err.txt'}; echo done >{tmp_path / 'done'}; sleep 60")
    subprocess.run(["tmux", "-L", server, "new-session", "-d", "-x", "50", "-y", "12", shell],
                   check=True, env=dict(os.environ, TERM="xterm"))
    try:
        for _ in range(300):
            if (tmp_path / "done").exists():
                break
            time.sleep(0.1)
        screen = subprocess.run(["tmux", "-L", server, "capture-pane", "-p"], check=True,
                                capture_output=True, text=True).stdout.splitlines()
    finally:
        subprocess.run(["tmux", "-L", server, "kill-server"], capture_output=True)
    assert (tmp_path / "done").exists(), (tmp_path / "err.txt").read_text()
    drawn = [line for line in screen if line.strip()]
    assert len(drawn) == 4, screen  # the time, the scale, two bars: drawn over, never scrolled
    assert re.fullmatch(r" +\d+\.\d\d s", drawn[0].rstrip()) and float(drawn[0].split()[0]) >= 1.9
    assert drawn[1].split() == ["-90", "0", "+90"]
    for line, truth in zip(drawn[2:], [-45, 30]):
        assert len(line) < 50
        bar = line[line.index("|") + 1:line.rindex("|")]
        assert len(bar) == 31 and bar.count("#") == 1
        # 31 columns over 180 degrees: six degrees a column, 0 in the middle.
        assert abs(bar.index("#") - (truth + 90) / 6) <= 1.5, line


@pytest.mark.parametrize("display", ["bars", "lines"])
def test_a_stalled_reader_overflows_the_ring_and_is_told(tmp_path, player_factory, jack_server,
                                                          display):
    """Nobody reads the output for a while: the worker blocks on it, the ring fills and the
    audio that does not fit is counted, shown while running and summed at the end."""
    player_factory("stall", simulate(tmp_path / "scene.wav", [30]))
    process, first = start_live(["--ports", "stall:out_.*", "--spacing", "0.05", "--seconds", "5",
                                 "--display", display, "--buffer", "1024", "--block", "64"],
                                jack_server, pipe_size=4096)
    time.sleep(4.5)  # the pipe fills within a second, the ring two seconds later
    out, err = finish_live(process, first)
    assert process.returncode == 0, err
    lost = re.search(r"(\d+) frames lost to ring overflow in (\d+) periods", err)
    assert lost and int(lost.group(1)) > 0 and int(lost.group(2)) > 0, err
    running = re.findall(r"so far \d+ xruns?, (\d+) frames \(\d+\.\d\d s\) lost to ring overflow",
                         out if display == "bars" else err)
    assert running and int(running[-1]) > 0


def test_xruns_are_told_while_running(tmp_path, player_factory, jack_server):
    player = player_factory("late", simulate(tmp_path / "scene.wav", [30]))
    process, first = start_live(["--ports", "late:out_.*", "--spacing", "0.05", "--seconds", "3",
                                 "--display", "none"], jack_server)
    time.sleep(1.0)
    # A client of the graph that misses its periods: the server counts xruns.
    player.process.send_signal(signal.SIGSTOP)
    time.sleep(0.3)
    player.process.send_signal(signal.SIGCONT)
    out, err = finish_live(process, first)
    assert process.returncode == 0, err
    assert re.search(r"bearingscan: so far [1-9]\d* xruns?, 0 frames", err), err
    assert re.search(r"; [1-9]\d* xruns?, 0 frames lost", err.splitlines()[-1]), err


def test_the_server_going_away_stops_the_run_and_keeps_the_output(tmp_path):
    scene = simulate(tmp_path / "scene.wav", [30])
    output = tmp_path / "live.csv"
    with jack_server_at(RATE, 1024, tag="ending") as env:
        player = ScenePlayer(env, "ending", scene)
        process, first = start_live(["--ports", "ending:out_.*", "--spacing", "0.05",
                                     "--display", "none", "-o", str(output)], env)
        time.sleep(1.5)
    out, err = finish_live(process, first)
    player.stop()
    # jackd 1.9 dies of SIGPIPE when a client it is still telling about the shutdown has already
    # gone, and leaves its entry in the machine's table of servers, which holds eight. A server
    # of the same name takes the dead one's entry and gives it up when it stops.
    with jack_server_at(RATE, 1024, tag="ending"):
        pass
    assert process.returncode == 1, err
    assert err.splitlines()[-1] == "bearingscan: stopped: the JACK server shut down"
    assert len(directions(output)) >= RATE // 1024


def test_ctrl_c_stops_with_the_output_complete(tmp_path, player_factory, jack_server):
    scene = simulate(tmp_path / "scene.wav", [30])
    player_factory("scene", scene)
    output = tmp_path / "live.csv"
    process, first = start_live(["--ports", "scene:out_.*", "--spacing", "0.05",
                                 "--display", "none", "-o", str(output)], jack_server)
    time.sleep(1.5)
    assert not output.exists()  # written whole at the end, never half
    process.send_signal(signal.SIGINT)
    out, err = finish_live(process, first)
    assert process.returncode == 128 + signal.SIGINT, err
    rows = directions(output)
    assert len(rows) >= RATE // 1024
    assert [t for t, _ in rows] == sorted(t for t, _ in rows)
    assert f"{len(rows)} blocks" in err
    assert [p for p in os.listdir(tmp_path) if p.startswith(".")] == []


def test_a_port_that_goes_away_stops_the_run_and_keeps_the_output(tmp_path, player_factory,
                                                                  jack_server):
    scene = simulate(tmp_path / "scene.wav", [30])
    player = player_factory("going", scene)
    output = tmp_path / "live.csv"
    process, first = start_live(["--ports", "going:out_.*", "--spacing", "0.05",
                                 "--display", "none", "-o", str(output)], jack_server)
    time.sleep(1.5)
    player.stop()
    out, err = finish_live(process, first)
    assert process.returncode == 1, err
    assert "the JACK port 'going:out_1' went away" in err
    assert len(directions(output)) >= RATE // 1024


@pytest.mark.parametrize("args,message", [
    (["--ports", "few:out_.*", "--mics", "4"],
     "--ports 'few:out_.*' gives 2 JACK output port(s), fewer than the 4 microphones needed"
     " (--mics)"),
    (["--ports", "nothing:.*"],
     "--ports 'nothing:.*' gives 0 JACK output port(s), fewer than the 2 microphones needed"),
    (["--connect", "few:out_1,few:out_9"], "--connect: there is no JACK port 'few:out_9'"),
])
def test_too_few_or_unknown_ports_are_named(tmp_path, player_factory, jack_server, args, message):
    player_factory("few", simulate(tmp_path / "pair.wav", [10], mics=2))
    done = run(["live", "--spacing", "0.05", "--seconds", "1", *args], env=jack_server)
    assert done.returncode == 1
    assert done.stderr.strip().splitlines() == [f"bearingscan: {message}"]


def test_no_jack_server_is_one_line_and_status_1(tmp_path):
    env = dict(os.environ, JACK_DEFAULT_SERVER=f"bs-live-absent-{os.getpid()}")
    done = run(["live", "--ports", "system:capture_.*", "--spacing", "0.05"], env=env)
    assert done.returncode == 1
    lines = done.stderr.strip().splitlines()
    assert len(lines) == 1 and "no JACK server" in lines[0], done.stderr


def test_a_rate_or_buffer_the_plugin_cannot_take_is_named(tmp_path, player_factory, jack_server):
    with jack_server_at(800, 256, tag="slow") as slow:
        done = run(["live", "--ports", "system:capture_.*", "--spacing", "0.05"], env=slow)
    assert done.returncode == 1
    assert done.stderr.strip().splitlines() == [
        "bearingscan: the JACK server runs at 800 Hz, outside the 1000..768000 Hz the command "
        "analyses"]
    # Settings the plug-in takes at 48 kHz need more work than real time allows at 768 kHz.
    with jack_server_at(768000, 1024, tag="fast") as fast:
        done = run(["live", "--ports", "system:capture_.*", "--mics", "8", "--spacing", "0.15",
                    "--method", "mccc", "--sources", "4", "--block", "16"], env=fast)
    assert done.returncode == 2
    assert done.stderr.strip().splitlines() == [
        "bearingscan: at the JACK server's 768000 Hz, the settings need more computation than "
        "real time allows; choose fewer microphones, a smaller spacing, a longer update interval "
        "or a lighter method"]
    player_factory("few", simulate(tmp_path / "pair.wav", [10], mics=2))
    done = run(["live", "--ports", "few:out_.*", "--spacing", "0.05", "--buffer", "1000"],
               env=jack_server)
    assert done.returncode == 2
    assert len(done.stderr.strip().splitlines()) == 1
    assert done.stderr.startswith("bearingscan: --buffer 1000 must be a power of two")
