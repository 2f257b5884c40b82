"""Fixtures of the browser tests: the server (web/servir.sh), a Chromium of each test's own,
and the page of the web edition with the probes installed before it loads."""

import pytest

pytest.register_assert_rewrite("navegador")
import navegador  # noqa: E402

def pytest_sessionstart(session):
    try:
        navegador.chromium()
        navegador.chromedriver()
    except navegador.Falta as e:
        raise pytest.UsageError(str(e))


_pasaron = []


def pytest_runtest_logreport(report):
    if report.when == "call" and report.passed:
        _pasaron.append(report.nodeid)


# Skipped whole, the suite would pass in pytest's eyes; here it fails.
def pytest_sessionfinish(session, exitstatus):
    if exitstatus == pytest.ExitCode.OK and not _pasaron:
        session.exitstatus = pytest.ExitCode.TESTS_FAILED
        print("\nninguna prueba del navegador llegó a pasar")


@pytest.fixture(scope="session")
def servidor():
    with navegador.servir() as direccion:
        yield direccion


@pytest.fixture
def chromium():
    with navegador.abrir_chromium() as driver:
        yield driver


@pytest.fixture
def pagina(chromium, servidor):
    """The page, not yet loaded: pagina.abrir("?reloj=...") loads it."""
    return navegador.Pagina(chromium, servidor)
