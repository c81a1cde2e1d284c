#!/usr/bin/env python3
"""scripts/slurm-greylab-batch.sh submitted, as the README shows it, to a real Slurm
cluster of one node that the test brings up on this machine and takes down again: Debian's
munged, slurmctld and slurmd, on free ports of 127.0.0.1, with their key, socket,
configuration, state, spool and logs in the test's folder, each stopped by its process id.
The array job goes over a folder that holds one damaged file: every result is byte for
byte a local run's, and the damaged file's task failed with 1 while the others succeeded,
as Slurm records each task and as sbatch --wait reports the whole array.

The task shares are checked outside Slurm too, with the array variables that Slurm sets for
a range with steps and for a list of indices.

Needs root (slurmd runs jobs as their users); reports itself skipped otherwise.

Usage: test_slurm.py PATH/TO/greylab-batch [unittest arguments]"""

import os
import pwd
import re
import socket
import subprocess
import time
from pathlib import Path

import cluster
import support
from support import BatchTest

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts/slurm-greylab-batch.sh"
OPTIONS = ["--steps", "grey,filter=smooth,threshold=128", "--format", "png"]
TASKS = 3

# Everything a daemon keeps, writes or reads lives in {folder}; the clients find it through
# SLURM_CONF. Processes are tracked through their parents, without cgroups, and no
# accounting database runs: Slurm's controller keeps each task's state and exit code.
SLURM_CONF = """\
ClusterName=greylab
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={controller_port}
SlurmdPort={node_port}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={folder}/munge/munge.socket
StateSaveLocation={folder}/state
SlurmdSpoolDir={folder}/spool
SlurmctldPidFile={folder}/slurmctld.pid
SlurmdPidFile={folder}/slurmd.pid
SlurmctldLogFile={folder}/slurmctld.log
SlurmdLogFile={folder}/slurmd.log
PlugStackConfig={folder}/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MailProg=/bin/true
NodeName={host} NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=10 State=UP
"""


class SlurmCluster(cluster.Service):
    """munged, slurmctld and slurmd in `folder` (made here), until the with block ends."""

    def __init__(self, folder):
        self.folder = folder
        self.conf = folder / "slurm.conf"
        self.logs = [folder / name for name in ("munged.log", "slurmctld.log", "slurmd.log",
                                                "daemons.out")]
        super().__init__()

    def stop(self):
        try:
            # A job still queued or running (a test that failed or timed out) ends first,
            # so that slurmd leaves no job processes behind.
            if "slurmctld" in (name for name, _ in self.daemons.started):
                self.run("scancel", "--user", pwd.getpwuid(os.getuid()).pw_name, timeout=30)
        finally:
            super().stop()

    def start(self):
        folder = self.folder
        # munged wants every folder above its socket open to everyone (not readable: 0711),
        # and its key readable by no one else.
        folder.parent.chmod(0o711)
        folder.mkdir(mode=0o711)
        (folder / "munge").mkdir(mode=0o755)
        for name in ("state", "spool"):
            (folder / name).mkdir()
        key = folder / "munge.key"
        key.touch(mode=0o600)
        key.write_bytes(os.urandom(128))
        (folder / "plugstack.conf").touch()
        self.conf.write_text(SLURM_CONF.format(
            folder=folder, host=socket.gethostname().split(".")[0],
            controller_port=cluster.free_port(), node_port=cluster.free_port()))
        out = folder / "daemons.out"
        self.daemons.start("munged", [
            "munged", "--foreground", f"--key-file={key}",
            f"--socket={folder}/munge/munge.socket", f"--pid-file={folder}/munged.pid",
            f"--log-file={folder}/munged.log", f"--seed-file={folder}/munged.seed"], out)
        cluster.wait_until(lambda: self._running() and (folder / "munge/munge.socket").exists(),
                           "munged made its socket", 30, self.logs)
        self.daemons.start("slurmctld", ["slurmctld", "-D", "-f", self.conf], out)
        self.daemons.start("slurmd", ["slurmd", "-D", "-f", self.conf], out)
        cluster.wait_until(self._node_idle, "the node came up idle", 60, self.logs)

    def _running(self):
        self.daemons.check_running(self.logs)
        return True

    def _node_idle(self):
        self._running()
        states = self.run("sinfo", "--noheader", "--Node", "--format=%T", timeout=30)
        return states.stdout.split() == ["idle"]

    def run(self, *command, cwd=None, path=None, timeout):
        env = dict(os.environ, SLURM_CONF=str(self.conf))
        if path:
            env["PATH"] = f"{path}{os.pathsep}{env['PATH']}"
        return subprocess.run([str(part) for part in command], cwd=cwd, env=env, text=True,
                              capture_output=True, timeout=timeout,
                              preexec_fn=cluster.die_with_the_test)


def task_records(scontrol_output):
    """Array task index → (state, exit code) from `scontrol --oneliner show job`."""
    records = {}
    for line in scontrol_output.splitlines():
        fields = dict(field.split("=", 1) for field in line.split() if "=" in field)
        records[int(fields["ArrayTaskId"])] = (fields["JobState"], fields["ExitCode"])
    return records


class SlurmArrayJobTest(BatchTest):
    def setUp(self):
        super().setUp()
        self.damaged = cluster.write_scans(self.dir)
        self.pictures = cluster.listing(self.dir)
        self.write("pictures.txt", "".join(f"{name}\n" for name in self.pictures).encode())
        self.expected = cluster.local_results(self.dir, self.pictures, OPTIONS)
        self.assertEqual(len(self.expected), len(self.pictures) - 1)

    def test_array_job_over_a_folder_with_a_damaged_file(self):
        started = time.monotonic()
        with SlurmCluster(self.dir / "slurm") as slurm:
            up = time.monotonic()
            submitted = slurm.run("sbatch", "--wait", f"--array=0-{TASKS - 1}",
                                  "--cpus-per-task=1", SCRIPT, "pictures.txt", "out", *OPTIONS,
                                  cwd=self.dir, path=os.path.dirname(support.EXE), timeout=180)
            ran = time.monotonic()
            job = re.search(r"Submitted batch job (\d+)", submitted.stdout)
            self.assertTrue(job, submitted.stderr)
            job = job.group(1)
            shown = slurm.run("scontrol", "--oneliner", "show", "job", job, timeout=30)
        print(f"cluster up in {up - started:.1f} s, array job done in {ran - up:.1f} s, "
              f"down in {time.monotonic() - ran:.1f} s")

        # sbatch --wait ends with the highest exit status of the array's tasks.
        self.assertEqual(submitted.returncode, 1, submitted.stderr)
        failing = self.pictures.index(self.damaged) % TASKS
        self.assertEqual(task_records(shown.stdout),
                         {task: ("FAILED", "1:0") if task == failing else ("COMPLETED", "0:0")
                          for task in range(TASKS)}, shown.stdout + shown.stderr)
        for task in range(TASKS):
            said = (self.dir / f"greylab-batch-{job}_{task}.out").read_text()
            self.assertEqual(said, f"{self.damaged}: PNG: file is truncated.\n"
                             if task == failing else "", task)
        self.assertEqual(cluster.files_under(self.dir / "out"), self.expected)

    def test_task_shares_as_slurm_numbers_the_tasks(self):
        # The variables Slurm 22.05 sets for --array=0-4:2 (tasks 0, 2, 4) and for
        # --array=1,5,7.
        def run_task(task_id, first, last, step, out):
            env = dict(os.environ, GREYLAB_BATCH=support.EXE, SLURM_ARRAY_TASK_ID=str(task_id),
                       SLURM_ARRAY_TASK_MIN=str(first), SLURM_ARRAY_TASK_MAX=str(last),
                       SLURM_ARRAY_TASK_STEP=str(step), SLURM_ARRAY_TASK_COUNT="3",
                       SLURM_CPUS_PER_TASK="1")
            return subprocess.run(["bash", SCRIPT, "pictures.txt", out, *OPTIONS], cwd=self.dir,
                                  env=env, capture_output=True, text=True, timeout=120)

        taken, shares = [], {}
        for task_id in (0, 2, 4):
            result = run_task(task_id, 0, 4, 2, f"out-{task_id}")
            self.assertIn(result.returncode, (0, 1), result.stderr)
            share = cluster.files_under(self.dir / f"out-{task_id}")
            taken += share
            shares.update(share)
        # Every picture by exactly one task.
        self.assertEqual(sorted(taken), sorted(self.expected))
        self.assertEqual(shares, self.expected)

        for task_id in (1, 5, 7):
            result = run_task(task_id, 1, 7, 1, "out-list")
            self.assertEqual(result.returncode, 2)
            self.assertIn("the array must be one range", result.stderr)
        self.assertFalse((self.dir / "out-list").exists())


if __name__ == "__main__":
    cluster.skip_unless_root("A Slurm cluster of one node")
    cluster.stop_on_sigterm()
    support.main()
