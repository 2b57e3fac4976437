"""The Windows DLL through the Wine bridge against the native library. `make test-bridge` sets
the environment: the native debug build's module and command, the Windows build's DLL (with its
bridge beside it) and that build's Wine prefix."""

import os

import pytest

COMPARISONS = []


def need(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run these tests with make test-bridge")
    return value


def pytest_terminal_summary(terminalreporter):
    if not COMPARISONS:
        return
    write = terminalreporter.write_line
    write("")
    write("DLL through the Wine bridge against the native library, frame by frame:")
    write("| scene | method | layout | cepstral | frames | identical | largest difference (deg) |")
    write("|---|---|---|---|---|---|---|")
    for row in COMPARISONS:
        write("| {scene} | {method} | {layout} | {cepstral} | {frames} | {identical} | "
              "{largest:.2g} |".format(**row))
