#!/usr/bin/env python3
"""GNU Parallel sending greylab-batch's work over ssh, as the README shows it, to an sshd
that the test starts on a free port of 127.0.0.1 with its own host key, a client key made
for the test and its own known_hosts, and stops by its process id. Two logins to that
"remote" machine each take two runs at a time: every picture is copied to a separate
remote folder, processed there by the greylab-batch that the remote side's PATH finds, and
its result brought back; then both are removed there. Each result is byte for byte a local
run's, and parallel's status is the number of runs that failed: one, the damaged file's.

Needs root (sshd switches to the user who logs in); reports itself skipped otherwise.

Usage: test_parallel_ssh.py PATH/TO/greylab-batch [unittest arguments]"""

import os
import pwd
import subprocess
import time

import cluster
import support
from support import BatchTest

OPTIONS = ["--steps", "grey,threshold=100"]

# sshd allows only the test's key, for the user who runs the test, and gives the session a
# PATH that starts with the folder of the greylab-batch under test (and the test's own
# sanitizer options, if any); nothing of the machine's own ssh configuration is read.
# SHLVL=1 keeps bash, which reads the user's ~/.bashrc for a command that sshd starts at
# the top level, from reading it: the sessions neither depend on the machine's shell set-up
# nor change what it keeps (tools that rehash their shims at every start).
SSHD_CONFIG = """\
ListenAddress 127.0.0.1:{port}
HostKey {folder}/host_key
PidFile none
AuthorizedKeysFile {folder}/authorized_keys
AuthenticationMethods publickey
PermitRootLogin prohibit-password
AllowUsers {user}
UsePAM no
StrictModes no
PermitUserRC no
PrintMotd no
PrintLastLog no
AllowTcpForwarding no
X11Forwarding no
MaxStartups 64
SetEnv {environment}
"""

# node1 and node2: two logins to that sshd, as two machines would be named.
SSH_CONFIG = """\
Host node1 node2
  HostName 127.0.0.1
  Port {port}
  User {user}
  IdentityFile {folder}/client_key
  IdentitiesOnly yes
  UserKnownHostsFile {folder}/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
"""


class SshServer(cluster.Service):
    """An sshd of the test's own in `folder` (made here), until the with block ends. ssh
    reaches it as node1 and node2 through `ssh -F {folder}/ssh_config`."""

    def __init__(self, folder, remote_path):
        self.folder = folder
        self.remote_path = remote_path
        self.ssh = ["ssh", "-F", str(folder / "ssh_config")]
        self.log = folder / "sshd.log"
        super().__init__()

    def start(self):
        folder = self.folder
        folder.mkdir()
        for key in ("host_key", "client_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", key,
                            "-f", folder / key], check=True, timeout=60)
        (folder / "authorized_keys").write_bytes((folder / "client_key.pub").read_bytes())
        port = cluster.free_port()
        (folder / "known_hosts").write_text(
            f"[127.0.0.1]:{port} {(folder / 'host_key.pub').read_text()}")
        user = pwd.getpwuid(os.getuid()).pw_name
        environment = {"PATH": self.remote_path, "SHLVL": "1",
                       **{name: value for name, value in os.environ.items()
                          if name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS")}}
        (folder / "sshd_config").write_text(SSHD_CONFIG.format(
            port=port, folder=folder, user=user,
            environment=" ".join(f'"{name}={value}"' for name, value in environment.items())))
        (folder / "ssh_config").write_text(SSH_CONFIG.format(port=port, folder=folder,
                                                             user=user))
        # sshd running as root insists on /run/sshd, an empty folder it shuts its
        # unprivileged half into; the path is built in, and no option moves it. The test's
        # sshd gets a /run of its own in a mount namespace of its own, and the machine's
        # /run is left as it is. unshare and sh exec in place: the process id is sshd's.
        self.daemons.start("sshd", [
            "unshare", "--mount", "--propagation", "private", "sh", "-c",
            "mount -t tmpfs -o mode=755 greylab-test-sshd /run && mkdir -m 755 /run/sshd"
            f" && exec /usr/sbin/sshd -D -e -f '{folder}/sshd_config'"], self.log)
        cluster.wait_until(self._answers, "sshd let the test's key in", 30, [self.log])

    def _answers(self):
        self.daemons.check_running([self.log])
        return self.run("node1", "true", timeout=30).returncode == 0

    def run(self, *command, timeout):
        return subprocess.run([*self.ssh, *command], stdin=subprocess.DEVNULL, text=True,
                              capture_output=True, timeout=timeout)


class ParallelOverSshTest(BatchTest):
    def test_parallel_sends_the_work_over_ssh_and_brings_the_results_back(self):
        damaged = cluster.write_scans(self.dir / "here")
        pictures = cluster.listing(self.dir / "here")
        expected = cluster.local_results(self.dir / "here", pictures, OPTIONS)
        remote = self.dir / "remote"
        started = time.monotonic()
        with SshServer(self.dir / "ssh", f"{os.path.dirname(support.EXE)}:/usr/bin:/bin") as sshd:
            up = time.monotonic()
            found = sshd.run("node1", "command -v greylab-batch", timeout=30)
            self.assertEqual(found.stdout.strip(), support.EXE, found.stderr)
            env = dict(os.environ, PARALLEL_SSH=" ".join(sshd.ssh))
            # The README's check that every machine has the same version.
            versions = subprocess.run(
                ["parallel", "--will-cite", "--nonall", "--sshlogin", "node1,node2",
                 "greylab-batch", "--version"], env=env, capture_output=True, text=True,
                timeout=120, preexec_fn=cluster.die_with_the_test)
            self.assertEqual(versions.stdout, 2 * support.run_batch("--version").stdout.decode(),
                             versions.stderr)
            result = subprocess.run(
                ["parallel", "--will-cite", "--sshlogin", "2/node1,2/node2", "--workdir", remote,
                 "--trc", "out/{//}/{/}", "--joblog", "jobs.log",
                 "greylab-batch", *OPTIONS, "-d", "out/{//}", "{}"],
                input="".join(f"{name}\n" for name in pictures), cwd=self.dir / "here", env=env,
                capture_output=True, text=True, timeout=300, preexec_fn=cluster.die_with_the_test)
            ran = time.monotonic()
        print(f"sshd up in {up - started:.1f} s, both parallel runs done in {ran - up:.1f} s")

        # parallel's own status is the number of runs that failed.
        self.assertEqual(result.returncode, 1, result.stderr)
        # The damaged file's line, and rsync's about the result it could not bring back.
        said = result.stderr.splitlines()
        self.assertEqual([line for line in said if not line.startswith("rsync")],
                         [f"{damaged}: PNG: file is truncated."], result.stderr)
        log = (self.dir / "here/jobs.log").read_text().splitlines()
        columns = log[0].split("\t")
        runs = {fields[columns.index("Command")].split()[-1]:
                (fields[columns.index("Host")], int(fields[columns.index("Exitval")]))
                for fields in (line.split("\t") for line in log[1:])}
        self.assertEqual(sorted(runs), sorted(pictures))
        for picture, (host, status) in runs.items():
            self.assertIn(host, ("node1", "node2"), picture)
            self.assertEqual(status, 1 if picture == damaged else 0, picture)
        self.assertEqual(cluster.files_under(self.dir / "here/out"), expected)
        # Nothing is left on the remote side.
        self.assertEqual(cluster.files_under(remote) if remote.exists() else {}, {})


if __name__ == "__main__":
    cluster.skip_unless_root("An sshd of the test's own")
    cluster.stop_on_sigterm()
    support.main()
