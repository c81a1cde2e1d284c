"""greylab-batch's results for the byte table (tests/bytetable): every committed input,
every step list, every output format and the input's own format, each result's bytes equal
to the recorded ones. `--record` after the executable writes the table anew (only when a
change of the results is intended)."""

import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import support

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "bytetable"))
import table  # noqa: E402

FRONT_END = "batch"


def result_of(input_path, steps, output_format):
    with tempfile.TemporaryDirectory() as folder:
        step_args = [] if steps == "-" else ["--steps", steps]
        if output_format == "own":
            run = support.run_batch(*step_args, "-d", folder, input_path)
            produced = list(Path(folder).iterdir())
        else:
            target = Path(folder) / f"out.{table.EXTENSIONS[output_format]}"
            run = support.run_batch(*step_args, "--format", output_format, "-o", target,
                                    input_path)
            produced = [target] if target.exists() else []
        if run.returncode != 0:
            message = run.stderr.decode(errors="replace").strip().splitlines()[0]
            # The input's folder differs from run to run; the message after it does not.
            return f"exit{run.returncode}:" + message.split(": ", 1)[-1].replace(" ", "_")
        assert len(produced) == 1, produced
        return table.digest(produced[0].read_bytes())


def lines():
    cases = [(path, steps, output_format) for path in table.inputs()
             for steps in table.STEP_LISTS for output_format in table.FORMATS + ["own"]]
    with ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda case: result_of(*case), cases))
    return [table.row(FRONT_END, path.name, steps, output_format, result)
            for (path, steps, output_format), result in zip(cases, results)]


class ByteTableTest(support.BatchTest):
    def test_every_result_is_the_recorded_one(self):
        problems = table.differences(FRONT_END, lines())
        self.assertEqual(problems, [], "\n".join(problems[:40]))


if __name__ == "__main__":
    if "--record" in sys.argv:
        sys.argv.remove("--record")
        support.EXE = str(Path(sys.argv[1]).resolve())
        table.record(FRONT_END, lines())
    else:
        support.main()
