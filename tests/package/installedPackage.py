"""Unpacks the Debian package into a throw-away root, checks what it carries,
and starts the program from there on the simulated instrument until it
connects, asked through the packaged vantor-simctl."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from vantor_e2e import JourneyFailed, Session  # noqa: E402

MULTIARCH = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], check=True, capture_output=True,
                           text=True).stdout.strip()

EXPECTED = [
    "usr/bin/vantor",
    "usr/bin/vantor-simctl",
    "usr/lib/%s/vantor/libvantorapi.so" % MULTIARCH,
    "usr/lib/%s/vantor/libvantor_updatecheck.so" % MULTIARCH,
    "usr/share/doc/vantor/copyright",
    "usr/share/doc/vantor/changelog.gz",
    "usr/share/applications/vantor.desktop",
    "usr/share/metainfo/org.vantor.vantor.metainfo.xml",
    "usr/share/man/man1/vantor.1.gz",
    "usr/share/man/man1/vantor-simctl.1.gz",
    "usr/share/icons/hicolor/scalable/apps/vantor.svg",
] + ["usr/share/icons/hicolor/%dx%d/apps/vantor.png" % (n, n) for n in (16, 32, 48, 64, 128, 256)]


def check_contents(deb, root):
    missing = [path for path in EXPECTED if not os.path.isfile(os.path.join(root, path))]
    if missing:
        raise JourneyFailed("the package lacks %s" % ", ".join(missing))
    depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True, capture_output=True,
                             text=True).stdout
    # Read from the linked libraries, so the toolkit and the C++ runtime are there.
    for library in ("libwxgtk3.2", "libstdc++6", "libglu1"):
        if library not in depends:
            raise JourneyFailed("Depends lacks %s: %s" % (library, depends.strip()))


def check_runs(root, artifacts):
    program = os.path.join(root, "usr/bin/vantor")
    with Session(program, artifacts, sim_options="") as session:
        session.wait_for_socket()
        simctl = os.path.join(root, "usr/bin/vantor-simctl")

        def state():
            result = subprocess.run([simctl, "state"],
                                    env=dict(session.env, VANTOR_SIM_CONTROL=session.socket_path),
                                    capture_output=True,
                                    text=True,
                                    timeout=60)
            if result.returncode != 0:
                raise JourneyFailed("vantor-simctl state: %s" % result.stderr.strip())
            return json.loads(result.stdout)

        session.wait_for(lambda: (lambda st: st["open"] and st["channels"][0]["on"])(state()),
                         "the installed program to open the instrument and switch channel 1 on")
        with open("/proc/%d/maps" % session.app.pid) as maps:
            libraries = {line.split()[-1] for line in maps if "libvantorapi" in line}
        wanted = os.path.realpath(os.path.join(root, "usr/lib/%s/vantor/libvantorapi.so" % MULTIARCH))
        if {os.path.realpath(lib) for lib in libraries} != {wanted}:
            raise JourneyFailed("the program loaded %s, not the packaged library" % sorted(libraries))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--deb", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="vantor-deb-")
    try:
        subprocess.run(["dpkg", "-x", args.deb, root], check=True)
        check_contents(args.deb, root)
        check_runs(root, args.artifacts)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("package: installed program connected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
