"""The module's results for the byte table (tests/bytetable): every committed input and
step list, written in every output format by greylab.write (after greylab.run on the file)
and by greylab.dask.write (after greylab.dask.run on greylab.dask.read in bands of 7 rows),
each result's bytes equal to the recorded ones. Run as a script with `--record` to write
the table anew (only when a change of the results is intended):

    PYTHONPATH=build/release/python /usr/bin/python3 tests/python/test_byte_table.py --record
"""

import sys
import tempfile
from pathlib import Path

import dask

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "bytetable"))
import greylab  # noqa: E402
import greylab.dask  # noqa: E402
import table  # noqa: E402


def refusal(error):
    return "refused:" + str(error).replace(" ", "_")


def module_result(path, steps, output_format, folder):
    target = Path(folder) / f"module.{table.EXTENSIONS[output_format]}"
    try:
        picture = greylab.run(path, [] if steps == "-" else steps.split(","))
        greylab.write(target, picture, format=output_format)
    except greylab.Error as error:
        return refusal(error)
    return table.digest(target.read_bytes())


def dask_result(path, steps, output_format, folder):
    target = Path(folder) / f"dask.{table.EXTENSIONS[output_format]}"
    try:
        picture = greylab.dask.read(path, chunks=7)
        if steps != "-":
            picture = greylab.dask.run(picture, steps)
        with dask.config.set(scheduler="synchronous"):
            greylab.dask.write(target, picture, format=output_format)
    except greylab.Error as error:
        return refusal(error)
    return table.digest(target.read_bytes())


def lines(front_end, result_of):
    found = []
    with tempfile.TemporaryDirectory() as folder:
        for path in table.inputs():
            for steps in table.STEP_LISTS:
                for output_format in table.FORMATS:
                    found.append(table.row(front_end, path.name, steps, output_format,
                                           result_of(path, steps, output_format, folder)))
    return found


def test_write_after_run_gives_the_recorded_bytes():
    problems = table.differences("module", lines("module", module_result))
    assert not problems, "\n".join(problems[:40])


def test_dask_gives_the_recorded_bytes():
    problems = table.differences("dask", lines("dask", dask_result))
    assert not problems, "\n".join(problems[:40])


if __name__ == "__main__" and "--record" in sys.argv:
    table.record("module", lines("module", module_result))
    table.record("dask", lines("dask", dask_result))
