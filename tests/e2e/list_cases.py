"""Lists the test methods of end-to-end test files as unittest loads them
(a module's own load_tests has its say), one "file class method" a line, so
that the build can give each method a ctest entry of its own.

A file that cannot be loaded is listed as "file - -": its entry then runs
the whole file, which reports what is wrong with it."""

import importlib
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def cases(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from cases(test)
        else:
            yield test


def main(paths):
    sys.path.insert(0, HERE)
    for path in paths:
        name = os.path.splitext(os.path.basename(path))[0]
        try:
            tests = list(cases(unittest.defaultTestLoader.loadTestsFromModule(
                importlib.import_module(name))))
        except Exception:  # pylint: disable=broad-except
            tests = None
        # The loader stands in a test of its own for what it could not load.
        if tests is None or any(t.id().startswith("unittest.loader.") for t in tests):
            print(name, "-", "-")
            continue
        for test in tests:
            _, cls, method = test.id().rsplit(".", 2)
            print(name, cls, method)


if __name__ == "__main__":
    main(sys.argv[1:])
