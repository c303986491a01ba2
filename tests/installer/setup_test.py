#!/usr/bin/env python3
"""The setup as a user and an administrator run it, under Wine in a
throwaway prefix of its own (scripts/with-wine-prefix, under a virtual
display so that the desktop host can open its window): silent install,
what it installs where, an upgrade by a newer setup, a refused older one and
the silent uninstall. Each test starts and ends without an installation."""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
EICAR = rb"X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\vexa"
FILE_CONTEXT_KEY = r"HKLM\Software\Classes\*\shell\vexa"
FOLDER_CONTEXT_KEY = r"HKLM\Software\Classes\Directory\shell\vexa"
SETUP_KEYS = (UNINSTALL_KEY, FILE_CONTEXT_KEY, FOLDER_CONTEXT_KEY)
SCAN_WITH = {"Scan with vexa", "用 vexa 扫描"}  # the setup's language decides


def wine(*args, timeout=120):
    r = subprocess.run([ARGS.wine_exec, *args], capture_output=True, timeout=timeout)
    return r.returncode, r.stdout, r.stderr


def probe(*args, timeout=120):
    """setup_probe's answer: its exit code and its UTF-16 output."""
    rc, out, err = wine(ARGS.probe, *args, timeout=timeout)
    return rc, out.decode("utf-16-le", "replace") + err.decode("utf-8", "replace")


def unix(windows_path):
    """The Linux path of a path on the prefix's C: drive."""
    assert windows_path[:3].upper() == "C:\\", windows_path
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *windows_path[3:].split("\\"))


def windows(unix_path):
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def run_setup(setup, *args):
    """Runs a setup or an uninstaller to its end (the uninstaller's copy
    included); its exit code."""
    rc, out = probe("run", setup, *args, timeout=300)
    assert rc == 0, out
    return int(re.search(r"exit\t(\d+)", out).group(1))


def full_key_name(key):
    return key.replace("HKLM\\", "HKEY_LOCAL_MACHINE\\", 1)


def registry_key(key):
    """A key and its subkeys as {(key name, value name): value} ("" the
    default value), or None when the key does not exist."""
    with tempfile.TemporaryDirectory() as folder:
        exported = os.path.join(folder, "key.reg")
        rc, _, _ = wine("reg", "export", key, windows(exported), "/y")
        if rc != 0:
            return None
        text = read(exported).decode("utf-16")
    values = {}
    head = None
    for line in text.splitlines():
        if line.startswith("["):
            head = line.strip("[]")
            continue
        m = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
        if m and head is not None:
            name = "" if m.group(1) == "@" else re.sub(r"\\(.)", r"\1", m.group(2))
            data = m.group(3)
            if data.startswith('"'):
                data = re.sub(r"\\(.)", r"\1", data[1:-1])
            elif data.startswith("dword:"):
                data = int(data[6:], 16)
            values[(head, name)] = data
    return values


def key_values(key):
    """The values of the key itself: {value name: value}, or None."""
    values = registry_key(key)
    if values is None:
        return None
    wanted = full_key_name(key).lower()
    return {name: data for (head, name), data in values.items() if head.lower() == wanted}


def tree(folder):
    """Every file below a folder with the hash of its bytes."""
    found = {}
    for d, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(d, name)
            found[os.path.relpath(path, folder)] = hashlib.sha256(read(path)).hexdigest()
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class SetupTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One Wine session for the whole test, not one per program started.
        # Its own processes (services, the desktop) start with the first
        # program, without the pipes of the programs the test reads.
        subprocess.run(["wineserver", "-p"], check=True)
        subprocess.run([ARGS.wine_exec, ARGS.probe, "desktop"],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=120)
        cls.work = tempfile.mkdtemp(prefix="vexa-setup-test-")
        rc, out, err = wine("cmd", "/c", "echo %APPDATA%")
        assert rc == 0, err
        cls.appdata = out.decode("gbk").strip()
        cls.program_files = "C:\\Program Files"
        cls.menu = unix("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\vexa")
        cls.names = read(ARGS.names).decode("utf-8").split()
        cls.newer_setup = cls.build_newer_setup()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
        subprocess.run(["wineserver", "-k"])

    @classmethod
    def build_newer_setup(cls):
        """The same setup with a higher version, a changed README and
        without vexasig.exe: an upgrade that replaces one file and drops
        another."""
        major, minor, patch, tweak = (int(p) for p in ARGS.version.split("."))
        cls.newer_version = f"{major}.{minor}.{patch}.{tweak + 1}"
        readme = os.path.join(cls.work, "README-newer.txt")
        write(readme, b"the newer README\r\n")
        cls.newer_readme = read(readme)
        payload = open(ARGS.payload, encoding="utf-8").read()
        payload = re.sub(r'(VEXA_INSTALL_FILE "README.txt" )"[^"]*"', lambda m: f'{m.group(1)}"{readme}"', payload)
        payload = re.sub(r'.*VEXA_INSTALL_FILE "vexasig.exe".*\n', "", payload)
        payload = payload.replace("|vexasig.exe|", "|")
        newer_payload = os.path.join(cls.work, "newer-payload.nsh")
        write(newer_payload, payload.encode("utf-8"))
        setup = os.path.join(cls.work, f"vexa-setup-{cls.newer_version}.exe")
        subprocess.run([ARGS.makensis, "-V2", f"-DPAYLOAD={newer_payload}", f"-DVERSION={cls.newer_version}",
                        f"-DOUTFILE={setup}", ARGS.script], check=True, timeout=300)
        return setup

    def setUp(self):
        self.assertIsNone(registry_key(UNINSTALL_KEY), "an installation is left from before")

    def tearDown(self):
        location = (key_values(UNINSTALL_KEY) or {}).get("InstallLocation")
        if location:  # what a failed test left installed
            run_setup(location + "\\uninstall.exe", "/S")

    def install(self, setup, *args):
        self.assertEqual(run_setup(setup, "/S", *args), 0)
        return key_values(UNINSTALL_KEY)

    def uninstall(self, folder):
        self.assertEqual(run_setup(folder + "\\uninstall.exe", "/S"), 0)

    def links(self):
        """The Start menu folder's links: {file name: (target, arguments)}."""
        found = {}
        for name in sorted(os.listdir(self.menu)):
            rc, out = probe("link", windows(os.path.join(self.menu, name)))
            self.assertEqual(rc, 0, f"{name}: {out}")
            target, arguments = out.rstrip("\n").split("\t")
            found[name] = (target, arguments)
        return found

    def assert_nothing_installed(self, folder):
        left = [n for n in self.names + ["uninstall.exe", "setup-files.txt"]
                if os.path.exists(os.path.join(unix(folder), n))]
        self.assertEqual(left, [], "program files left")
        for key in SETUP_KEYS:
            self.assertIsNone(registry_key(key), key)
        self.assertFalse(os.path.exists(self.menu), "the Start menu folder is left")

    def test_silent_install_puts_everything_in_place_and_the_uninstall_takes_it_away(self):
        folder = self.program_files + "\\vexa"
        entry = self.install(ARGS.setup)
        installed = unix(folder)

        # Every file of the payload, with the one version in each binary.
        self.assertEqual(sorted(os.listdir(installed)), sorted(self.names + ["uninstall.exe", "setup-files.txt"]))
        for name in self.names:
            if name.endswith((".exe", ".dll")):
                rc, out = probe("version", folder + "\\" + name)
                self.assertEqual((rc, out), (0, f"{ARGS.version}\t{ARGS.version}\t{'dll' if name.endswith('.dll') else 'app'}\n"), name)
        rc, out = probe("version", windows(ARGS.setup))
        self.assertEqual((rc, out.split("\t")[:2]), (0, [ARGS.version, ARGS.version]))
        self.assertEqual(read(os.path.join(installed, "README.txt")), read(ARGS.readme))

        # The installed scanner works from where it was installed.
        eicar = os.path.join(self.work, "eicar.com")
        write(eicar, EICAR)
        rc, out, err = wine(folder + "\\vexascan.exe", "scan", windows(eicar))
        self.assertEqual(rc, 1, out + err)
        self.assertIn(b"EICAR-Test-File FOUND", out)

        # The installed-programs entry.
        size = sum(os.path.getsize(os.path.join(installed, n)) for n in self.names)
        self.assertEqual(entry["DisplayName"], "vexa")
        self.assertEqual(entry["DisplayVersion"], ARGS.version)
        self.assertEqual(entry["Publisher"], "vexa")
        self.assertEqual(entry["InstallLocation"], folder)
        self.assertEqual(entry["UninstallString"], f'"{folder}\\uninstall.exe"')
        self.assertEqual(entry["QuietUninstallString"], f'"{folder}\\uninstall.exe" /S')
        icon = ARGS.desktop_host or "uninstall.exe"
        self.assertEqual(entry["DisplayIcon"], f"{folder}\\{icon},0")
        self.assertTrue(size // 1024 <= entry["EstimatedSize"] <= size // 1024 + 64, (size, entry["EstimatedSize"]))

        # The Start menu: the uninstaller, and the desktop host when there is one.
        targets = sorted(target for target, _ in self.links().values())
        expected = [folder + "\\uninstall.exe"] + ([folder + "\\" + ARGS.desktop_host] if ARGS.desktop_host else [])
        self.assertEqual(targets, sorted(expected))

        # The repair journal, in both of its places, and a file of the user's.
        journal = unix(self.appdata + "\\vexa\\repair-journal.txt")
        write(journal, b"journal\r\n")
        write(os.path.join(installed, "vexa", "repair-journal.txt"), b"journal without APPDATA\r\n")
        write(os.path.join(installed, "mine.lib"), b"TGTL the user's\r\n")
        # Lines of a damaged list that are not plain file names remove nothing.
        outside = unix(self.program_files + "\\outside.txt")
        write(outside, b"not the setup's\r\n")
        with open(os.path.join(installed, "setup-files.txt"), "ab") as f:
            f.write(b"*\r\n*.lib\r\n..\\outside.txt\r\n" + self.program_files.encode() + b"\\outside.txt\r\n")

        self.uninstall(folder)
        self.assertEqual(read(outside), b"not the setup's\r\n")
        os.remove(outside)
        self.assert_nothing_installed(folder)
        self.assertEqual(read(journal), b"journal\r\n")
        self.assertEqual(tree(installed), {os.path.join("vexa", "repair-journal.txt"): hashlib.sha256(b"journal without APPDATA\r\n").hexdigest(),
                                           "mine.lib": hashlib.sha256(b"TGTL the user's\r\n").hexdigest()})
        shutil.rmtree(installed)
        os.remove(journal)

    def test_the_desktop_host_is_in_the_start_menu_and_the_context_menu_and_starts(self):
        if not ARGS.desktop_host:
            self.skipTest("this build has no desktop host")
        folder = self.program_files + "\\vexa"
        self.install(ARGS.setup)
        host = folder + "\\" + ARGS.desktop_host
        self.assertIn((host, ""), self.links().values())
        for key in (FILE_CONTEXT_KEY, FOLDER_CONTEXT_KEY):
            values = key_values(key)
            self.assertIn(values[""], SCAN_WITH, key)
            self.assertEqual(key_values(key + "\\command"), {"": f'"{host}" "%1"'}, key)
        # Started as the context menu starts it, on a folder.
        target = os.path.join(self.work, "to-scan")
        write(os.path.join(target, "clean.txt"), b"hello\r\n")
        rc, out = probe("window", host, windows(target), timeout=120)
        self.assertEqual(rc, 0, out)
        self.assertRegex(out, r"exit\t0\n")
        self.uninstall(folder)
        self.assert_nothing_installed(folder)

    def test_a_newer_setup_upgrades_in_place_keeping_the_users_files_and_an_older_one_changes_nothing(self):
        folder = "C:\\Tools\\vexa scan"  # a folder of the user's choice, with a blank
        self.assertEqual(self.install(ARGS.setup, "/D=" + folder)["InstallLocation"], folder)
        installed = unix(folder)
        self.assertFalse(os.path.exists(unix(self.program_files + "\\vexa")))
        users = {
            os.path.join("vexa", "repair-journal.txt"): b"journal without APPDATA\r\n",
            "found.exe.malicious": b"a quarantined file\r\n",
            "mine.lib": b"TGTL the user's\r\n",
        }
        for name, data in users.items():
            write(os.path.join(installed, name), data)
        journal = unix(self.appdata + "\\vexa\\repair-journal.txt")
        write(journal, b"journal\r\n")

        # A program of the installed version in use: the upgrade says so and
        # changes nothing, where it would otherwise stop halfway.
        def state():
            return (tree(installed), tree(self.menu), [registry_key(k) for k in SETUP_KEYS])
        before = state()
        holder = subprocess.Popen([ARGS.wine_exec, ARGS.hold_file, folder + "\\vexascan.exe"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            self.assertEqual(run_setup(self.newer_setup, "/S"), 2)
        finally:
            holder.stdin.close()
            holder.stdout.close()
            holder.wait(timeout=60)
        self.assertEqual(state(), before)

        # The upgrade goes where the installation is, without /D.
        entry = self.install(self.newer_setup)
        self.assertEqual(entry["DisplayVersion"], self.newer_version)
        self.assertEqual(entry["InstallLocation"], folder)
        self.assertFalse(os.path.exists(unix(self.program_files + "\\vexa")))
        self.assertEqual(read(os.path.join(installed, "README.txt")), self.newer_readme)
        self.assertFalse(os.path.exists(os.path.join(installed, "vexasig.exe")), "the older version's file stays")
        for name, data in users.items():
            self.assertEqual(read(os.path.join(installed, name)), data, name)
        self.assertEqual(read(journal), b"journal\r\n")
        rc, out = probe("version", windows(self.newer_setup))
        self.assertEqual(out.split("\t")[:2], [self.newer_version, self.newer_version])

        # The older setup says so and changes nothing.
        before = state()
        self.assertEqual(run_setup(ARGS.setup, "/S"), 2)
        self.assertEqual(run_setup(ARGS.setup, "/S", "/D=C:\\elsewhere"), 2)
        self.assertEqual(state(), before)
        self.assertFalse(os.path.exists(unix("C:\\elsewhere")))

        self.uninstall(folder)
        self.assert_nothing_installed(folder)
        self.assertEqual(tree(installed), {n: hashlib.sha256(d).hexdigest() for n, d in users.items()})
        self.assertEqual(read(journal), b"journal\r\n")
        shutil.rmtree(unix("C:\\Tools"))
        os.remove(journal)


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--setup", required=True)
    p.add_argument("--makensis", required=True)
    p.add_argument("--script", required=True)
    p.add_argument("--payload", required=True)
    p.add_argument("--names", required=True)
    p.add_argument("--readme", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--desktop-host", default="")
    p.add_argument("--probe", required=True)
    p.add_argument("--hold-file", required=True)
    p.add_argument("--wine-exec", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
