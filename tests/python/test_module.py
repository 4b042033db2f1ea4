import zenta


def test_error_is_a_value_error():
    assert issubclass(zenta.Error, ValueError)
