#!/usr/bin/python3
"""Runs a command (a download test program under Wine) against local servers
that stand in for GitHub: run_with_servers.py COMMAND [ARGS...]

The plug-in reaches GitHub under fixed names ("api.github.com", "github.com")
on the HTTPS port, and WinHTTP as Wine implements it goes there directly (the
automatic proxy type uses no proxy at all). So the names are pointed at a
loopback address of this run's own, only for the command: it runs in a
private mount namespace whose /etc/hosts maps them, and the servers listen on
that address on ports 443 and 80. Their certificates come from a test
certificate authority made for this run, which the test program adds to the
Wine prefix's root store (and removes again); nothing else trusts it.

The command gets in its environment:
    PARLIX_TEST_SERVER_STATE  the servers' state directory (Windows path)
    PARLIX_TEST_CA            the authority's certificate, DER (Windows path)
    PARLIX_TEST_CA_PEM        the same as PEM (Unix path, for Unix clients such as curl)
    PARLIX_TEST_SERVER_IP     the loopback address

Needs root (the mount namespace and the privileged ports); otherwise it exits
with 77, which CTest reports as a skipped test.
"""

import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import local_servers  # noqa: E402

SKIPPED = 77
SANDBOX_MARK = "PARLIX_NET_SANDBOX"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def pick_address():
    """A loopback address nobody else uses, so concurrent runs never meet."""
    for _ in range(50):
        address = "127.%d.%d.%d" % (random.randint(64, 250), random.randint(1, 250),
                                    random.randint(2, 250))
        try:
            for port in local_servers.PORTS.values():
                with socket.socket() as probe:
                    probe.bind((address, port))
            return address
        except OSError:
            continue
    raise RuntimeError("no free loopback address")


def point_names_at(address, work_dir):
    hosts = os.path.join(work_dir, "hosts")
    with open("/etc/hosts") as original:
        text = original.read()
    with open(hosts, "w") as f:
        f.write(text.rstrip("\n") + "\n")
        for name in local_servers.SERVER_NAMES[:-1]:
            f.write(f"{address} {name}\n")
    subprocess.run(["mount", "--bind", hosts, "/etc/hosts"], check=True)


def run_sandboxed(command):
    address = pick_address()
    work_dir = tempfile.mkdtemp(prefix="parlix-net-")
    try:
        cert_dir = os.path.join(work_dir, "certs")
        state_dir = os.path.join(work_dir, "state")
        os.makedirs(cert_dir)
        os.makedirs(state_dir)
        local_servers.make_certificates(cert_dir, address)
        point_names_at(address, work_dir)
        servers = local_servers.LocalServers(address, cert_dir, state_dir)
        servers.start()
        env = dict(os.environ)
        env.pop(SANDBOX_MARK, None)
        env["PARLIX_TEST_SERVER_STATE"] = windows_path(state_dir)
        env["PARLIX_TEST_CA"] = windows_path(os.path.join(cert_dir, "ca.der"))
        env["PARLIX_TEST_CA_PEM"] = os.path.join(cert_dir, "ca.pem")
        env["PARLIX_TEST_SERVER_IP"] = address
        try:
            return subprocess.call(command, env=env)
        finally:
            servers.stop()
    finally:
        shutil.rmtree(work_dir, ignore_errors=True)


def main():
    command = sys.argv[1:]
    if command and command[0] == "--":
        command = command[1:]
    if not command:
        print(__doc__)
        return 2
    if os.environ.get(SANDBOX_MARK) == "1":
        return run_sandboxed(command)
    if os.geteuid() != 0:
        print("run_with_servers.py: needs root for its private /etc/hosts and ports 80/443; "
              "skipped", file=sys.stderr)
        return SKIPPED
    env = dict(os.environ, **{SANDBOX_MARK: "1"})
    return subprocess.call(["unshare", "--mount", "--propagation", "private",
                            sys.executable, os.path.abspath(__file__), "--", *command], env=env)


if __name__ == "__main__":
    sys.exit(main())
