#!/usr/bin/env python3
"""vexascan check 2 over startup state built in the throwaway prefix.

The registry holds Run keys with subkeys, a Run value starting a file that
carries the EICAR test bytes, a running FOO.EXE in the Windows folder named
by a Run value, a win.ini "load" entry and a system.ini shell line. What
vexascan prints must be its own: with --json every line of standard output
is one JSON object, and each finding comes with all its properties.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

ARGS = None
EICAR = rb"X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
RUN = r"SOFTWARE\Microsoft\Windows\CurrentVersion\Run"
# Where the system keeps win.ini's [windows] section (IniFileMapping): the
# profile functions read "load" from here.
WIN_INI_WINDOWS = r"HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows"
SUSPICIOUS = "可疑的自动运行程序!"
INFECTED = "自动运行的木马程序!"


QUIET = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wine(*args):
    return subprocess.run([ARGS.wine_exec, *args], capture_output=True, timeout=120)


def reg(*args):
    # No pipes: the Wine system processes a session's first program starts
    # inherit its standard handles and outlive it.
    r = subprocess.run([ARGS.wine_exec, "reg", *args, "/f"], timeout=120, **QUIET)
    assert r.returncode == 0, args


def drive_c(*parts):
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *parts)


def windows_folder():
    # The prefix's Windows folder, whatever the letter case on the Linux side.
    for name in os.listdir(drive_c()):
        if name.lower() == "windows":
            return drive_c(name)
    raise AssertionError("the prefix has no Windows folder")


class CheckTwoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run(["wineserver", "-p"], **QUIET)  # the throwaway prefix's script ends it
        os.makedirs(drive_c("vexa-check2"), exist_ok=True)
        with open(drive_c("vexa-check2", "evil.exe"), "wb") as f:
            f.write(EICAR)
        cls.foo = os.path.join(windows_folder(), "FOO.EXE")
        shutil.copyfile(ARGS.idle_program, cls.foo)
        reg("add", rf"HKCU\{RUN}", "/v", "evil", "/d", r"C:\vexa-check2\evil.exe /quiet")
        reg("add", rf"HKLM\{RUN}", "/v", "foo", "/d", r"C:\WINDOWS\FOO.EXE")
        for root in ("HKLM", "HKCU"):
            reg("add", rf"{root}\{RUN}\vexa-check2-subkey\deeper", "/v", "x", "/d", "y")
        reg("add", WIN_INI_WINDOWS, "/v", "load", "/d", "foo.exe")
        cls.system_ini = os.path.join(windows_folder(), "system.ini")
        cls.saved_system_ini = None
        if os.path.exists(cls.system_ini):
            with open(cls.system_ini, "rb") as f:
                cls.saved_system_ini = f.read()
        with open(cls.system_ini, "wb") as f:
            f.write(b"[boot]\r\nshell=c:\\windows\\foo.exe\r\n")
        cls.program = subprocess.Popen([ARGS.wine_exec, r"C:\windows\FOO.EXE"], **QUIET)
        time.sleep(2)  # until it shows in the process list

    @classmethod
    def tearDownClass(cls):
        cls.program.kill()
        cls.program.wait()
        for root in ("HKLM", "HKCU"):
            reg("delete", rf"{root}\{RUN}\vexa-check2-subkey")
        reg("delete", rf"HKCU\{RUN}", "/v", "evil")
        reg("delete", rf"HKLM\{RUN}", "/v", "foo")
        reg("delete", WIN_INI_WINDOWS, "/v", "load")
        if cls.saved_system_ini is None:
            os.remove(cls.system_ini)
        else:
            with open(cls.system_ini, "wb") as f:
                f.write(cls.saved_system_ini)
        shutil.rmtree(drive_c("vexa-check2"), ignore_errors=True)
        os.remove(cls.foo)

    def check(self, *args):
        r = wine(ARGS.vexascan, "check", *args, "2")
        return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")

    def test_json_output_holds_only_json_lines_and_every_property(self):
        rc, out, err = self.check("--json")
        self.assertEqual(rc, 1, out + err)
        objects = [json.loads(line) for line in out.splitlines()]  # fails on any line that is not JSON
        events = [o["event"] for o in objects]
        self.assertEqual(events[-2:], ["complete", "summary"])
        locations = [o["text"] for o in objects if o["event"] == "location"]
        self.assertIn("HKLM/SOFTWARE/Microsoft/Windows/CurrentVersion/Run", locations)
        self.assertIn("System.ini/Boot/Shell", locations)
        found = [o["properties"] for o in objects if o["event"] == "found"]
        self.assertIn({"Type": 1, "Filename": r"C:\VEXA-CHECK2\EVIL.EXE", "TrojanName": "EICAR-Test-File",
                       "Action": None, "ActionResult": -1}, found)
        # The engine's fixed descriptions come with their English rendering beside them.
        self.assertIn({"Type": 0, "TrojanName": "", "Description": INFECTED,
                       "DescriptionEnglish": "Trojan program run at startup!", "Key": RUN,
                       "Value": r"C:\VEXA-CHECK2\EVIL.EXE /QUIET", "ValueName": "evil", "Root": -2147483647,
                       "SubType": 8}, found)
        self.assertIn({"Type": 0, "TrojanName": "", "Description": SUSPICIOUS,
                       "DescriptionEnglish": "Suspicious program run at startup!", "Key": RUN,
                       "Value": r"C:\WINDOWS\FOO.EXE", "ValueName": "foo", "Root": -2147483646, "SubType": 8}, found)
        self.assertIn({"Type": 2, "IniFileName": r"C:\WINDOWS\win.ini", "SecName": "windows", "ValueName": "load",
                       "OldValue": "FOO.EXE ", "NewValue": "", "Description": "Win.ini被修改",
                       "DescriptionEnglish": "Win.ini was changed"}, found)
        self.assertIn({"Type": 2, "IniFileName": "system.ini", "SecName": "boot", "ValueName": "shell",
                       "OldValue": r"C:\WINDOWS\FOO.EXE ", "NewValue": "Explorer.exe",
                       "Description": "System.ini被修改", "DescriptionEnglish": "System.ini was changed"}, found)

    def test_text_output_lists_the_key_value_and_ini_entry(self):
        rc, out, err = self.check()
        self.assertEqual(rc, 1, out + err)
        self.assertIn("FOUND (registry item): " + SUSPICIOUS, out)
        for line in ("    Key: " + RUN, "    ValueName: foo", r"    Value: C:\WINDOWS\FOO.EXE",
                     "    Root: 0x80000002 (HKEY_LOCAL_MACHINE)", "    SubType: 8",
                     "    IniFileName: system.ini", "    SecName: boot", "    ValueName: shell",
                     r"    OldValue: C:\WINDOWS\FOO.EXE ", "    NewValue: Explorer.exe"):
            self.assertIn(line, out)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--vexascan", required=True)
    parser.add_argument("--idle-program", required=True)
    parser.add_argument("--wine-exec", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
