"""Shared fixtures: the build's programs and the source tree, as CTest passes them."""
import os
import pathlib

import pytest


@pytest.fixture(scope="session")
def bin_dir():
    return pathlib.Path(os.environ["ZENTA_BIN_DIR"])


@pytest.fixture(scope="session")
def source_dir():
    return pathlib.Path(os.environ["ZENTA_SOURCE_DIR"])
