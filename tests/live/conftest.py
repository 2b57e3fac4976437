"""A JACK server with the dummy driver for the live input tests, started here and stopped at the
end, under a name of its own so that runs in parallel never share a server."""

import contextlib
import os
import signal
import subprocess
import tempfile

import pytest

RATE = 48000
PERIOD = 1024


def tool(name):
    path = os.environ.get(name)
    if not path:
        pytest.fail(f"{name} is not set: run these tests through ctest")
    return path


@contextlib.contextmanager
def jack_server_at(rate, period, tag="main"):
    """A dummy-driver jackd named for this test run; yields the environment for its clients."""
    name = f"bs-live-{os.getpid()}-{tag}"
    log = tempfile.TemporaryFile(mode="w+")
    server = subprocess.Popen(
        [tool("JACKD"), "-n", name, "--no-realtime", "-d", "dummy",
         "-C", "8", "-P", "8", "-r", str(rate), "-p", str(period)],
        stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    env = dict(os.environ, JACK_DEFAULT_SERVER=name)
    try:
        ready = subprocess.run(["jack_wait", "-s", name, "-w", "-t", "20"], env=env,
                               capture_output=True, text=True, timeout=30)
        if ready.returncode != 0 or server.poll() is not None:
            # jackd's own words say why (a machine holds at most eight servers, for instance).
            log.seek(0)
            said = [line for line in log.read().splitlines() if line.strip()][-3:]
            pytest.fail(f"jackd did not start: {' / '.join(said)}")
        yield env
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        log.close()


@pytest.fixture(scope="session")
def jack_server():
    with jack_server_at(RATE, PERIOD) as env:
        yield env


class ScenePlayer:
    """A JACK client playing a recording in a loop on ports NAME:out_1 .. NAME:out_M."""

    def __init__(self, env, name, recording):
        self.name = name
        self.process = subprocess.Popen([tool("JACK_SCENE_PLAYER"), name, str(recording)],
                                        env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if line.strip() != "ready":
            self.process.kill()
            pytest.fail(f"the scene player did not start: {self.process.stderr.read()}")

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=10)


@pytest.fixture
def player_factory(jack_server):
    players = []

    def start(name, recording):
        players.append(ScenePlayer(jack_server, name, recording))
        return players[-1]

    yield start
    for p in players:
        p.stop()
