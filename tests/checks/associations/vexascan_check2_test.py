#!/usr/bin/env python3
"""vexascan check 2 end to end under Wine: what it reports about the file
associations of the prefix, and the REG and HLP commands it puts right.

Runs inside the throwaway prefix of scripts/with-wine-prefix (through
scripts/wine-exec). The association keys it changes are exported first and
imported again afterwards, so later tests of the prefix find them as Wine
made them.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest

ARGS = None
CLASSES = ["chm.file", "scrfile", "exefile", "comfile", "batfile", "piffile",
           "txtfile", "htafile", "regfile", "hlpfile"]
COMMAND = "\\shell\\open\\command"


def wine(*args, timeout=120):
    r = subprocess.run([ARGS.wine_exec, *args], capture_output=True, timeout=timeout)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def reg(*args):
    rc, out, err = wine("reg", *args)
    return rc, out


def default_command(cls):
    """The key's default value as reg shows it, or None without one."""
    rc, out = reg("query", f"HKCR\\{cls}{COMMAND}", "/ve")
    if rc != 0:
        return None
    for line in out.splitlines():
        if "REG_SZ" in line:
            return line.split("REG_SZ", 1)[1].strip()
    return None


def reg_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def import_reg(body_lines):
    """Imports registry lines (the format of reg export) in one reg call."""
    with tempfile.NamedTemporaryFile("wb", suffix=".reg", delete=False) as f:
        f.write("\r\n".join(["Windows Registry Editor Version 5.00", "", *body_lines, ""]).encode("utf-16"))
    try:
        rc, out = reg("import", "Z:" + f.name.replace("/", "\\"))
        assert rc == 0, out
    finally:
        os.unlink(f.name)


def plant(commands):
    """Gives each class's open command exactly the default value named."""
    lines = []
    for cls, command in commands.items():
        key = f"HKEY_CLASSES_ROOT\\{cls}{COMMAND}"
        lines += [f"[-{key}]", f"[{key}]", "@=" + reg_text(command), ""]
    import_reg(lines)


def check_2(fresh_prefix=False):
    """Runs vexascan check --json 2, in this prefix or in a fresh one of its own."""
    command = [ARGS.wine_exec, ARGS.vexascan, "check", "--json", "2"]
    if fresh_prefix:
        command.insert(0, os.path.join(os.path.dirname(ARGS.wine_exec), "with-wine-prefix"))
    r = subprocess.run(command, capture_output=True, timeout=300)
    rc, out, err = r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8", "replace")
    objects = [json.loads(line) for line in out.splitlines() if line.strip()]
    assert objects and objects[-1]["event"] == "summary", (rc, out, err)
    found = [o["properties"] for o in objects if o["event"] == "found" and o["kind"] == "registry"]
    associations = {p["Key"]: p for p in found if p["Key"].endswith(COMMAND)}
    locations = [o["text"] for o in objects if o["event"] == "location" and o["text"].startswith("HKEY_CLASSES_ROOT\\")]
    return rc, associations, locations


def system_commands(system_root):
    return {
        "chm.file": f'"{system_root}\\hh.exe" %1',
        "scrfile": '"%1" /S',
        "exefile": '"%1" %*', "comfile": '"%1" %*', "batfile": '"%1" %*', "piffile": '"%1" %*',
        "txtfile": f'"{system_root}\\Notepad.exe" %1',
        "htafile": f'{system_root}\\system32\\mshta.exe "%1" %*',
        "regfile": 'REGEDIT.EXE "%1"',
        "hlpfile": "WINHLP32.EXE %1",
    }


class CheckTwoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The ten class keys as Wine made them, each after a line that
        # removes it: restoring is one import.
        cls.saved = [f"[-HKEY_CLASSES_ROOT\\{name}]" for name in CLASSES]
        cls.existed = {}
        with tempfile.TemporaryDirectory() as folder:
            for name in CLASSES:
                path = os.path.join(folder, name + ".reg")
                rc, _ = reg("export", f"HKCR\\{name}", "Z:" + path.replace("/", "\\"), "/y")
                cls.existed[name] = rc == 0
                if rc == 0:
                    with open(path, "rb") as f:
                        cls.saved += f.read().decode("utf-16").splitlines()[1:]

    @classmethod
    def restore(cls):
        import_reg(cls.saved)

    @classmethod
    def tearDownClass(cls):
        cls.restore()

    def setUp(self):
        # Each case starts from the keys as Wine made them.
        self.restore()

    def test_a_fresh_prefix_reports_only_wines_quoted_chm_command(self):
        # In a prefix of its own: what other tests did to this one plays no part.
        rc, found, locations = check_2(fresh_prefix=True)
        self.assertEqual(list(found), ["chm.file" + COMMAND])
        self.assertEqual(found["chm.file" + COMMAND]["SubType"], 0)
        self.assertEqual(found["chm.file" + COMMAND]["Description"], "修改CHM文件关联的可疑程序")
        self.assertEqual(rc, 1)
        self.assertEqual(len(locations), 6)

    def test_the_systems_own_commands_give_no_association_finding(self):
        commands = system_commands("C:\\windows")
        plant(commands)
        _, found, locations = check_2()
        self.assertEqual(found, {})
        self.assertEqual(locations, ["HKEY_CLASSES_ROOT\\" + c + COMMAND
                                     for c in ["exefile", "comfile", "batfile", "piffile", "txtfile", "htafile"]])
        for cls in ("exefile", "regfile", "hlpfile"):
            self.assertEqual(default_command(cls), commands[cls], cls)

    def test_a_tampered_exefile_is_reported_and_reg_and_hlp_are_restored(self):
        commands = system_commands("C:\\windows")
        commands.update({"exefile": 'C:\\EVIL.EXE "%1" %*', "regfile": "C:\\X\\EVIL.EXE",
                         "hlpfile": "C:\\EVIL.EXE %1"})
        plant(commands)
        self.assertEqual(default_command("regfile"), "C:\\X\\EVIL.EXE")
        rc, found, _ = check_2()
        self.assertEqual(rc, 1)
        self.assertEqual(list(found), ["exefile" + COMMAND])
        item = found["exefile" + COMMAND]
        self.assertEqual((item["SubType"], item["Root"], item["Description"]),
                         (2, -0x80000000, "EXE文件关联被修改!"))
        self.assertEqual(default_command("exefile"), 'C:\\EVIL.EXE "%1" %*', "left for the repair")
        self.assertEqual(default_command("regfile"), 'REGEDIT.EXE "%1"')
        self.assertEqual(default_command("hlpfile"), "WINHLP32.EXE %1")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--vexascan", required=True)
    parser.add_argument("--wine-exec", required=True)
    ARGS, rest = parser.parse_known_args()
    # The session starts without pipes attached: Wine's own processes that
    # its first program starts would hold them open for seconds.
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], **quiet)
    subprocess.run([ARGS.wine_exec, ARGS.vexascan, "--version"], **quiet, check=True)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
