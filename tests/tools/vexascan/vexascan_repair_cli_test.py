#!/usr/bin/env python3
"""vexascan's repairs and undo end to end under Wine: scan --action,
check --repair and undo, on files, a held file and a hijacked association
of the throwaway prefix (through scripts/wine-exec). Fixture files live
under /tmp, which Wine sees on Z:; each test has a journal of its own."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from vexascan_cli_test import EICAR, json_lines, wine_path, write

ARGS = None
EXE_COMMAND_KEY = r"HKEY_CLASSES_ROOT\exefile\shell\open\command"


def run(program, *args, timeout=120, encoding="utf-8"):
    r = subprocess.run([ARGS.wine_exec, program, *args], capture_output=True, timeout=timeout)
    return r.returncode, r.stdout.decode(encoding), r.stderr.decode(encoding)


def reg(*args):
    """reg.exe, which writes in the console's code page (936 here)."""
    return run("reg", *args, encoding="gbk")


def vexascan(*args):
    return run(ARGS.vexascan, *args)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def default_value(key):
    """The key's default value as reg.exe shows it, or None."""
    rc, out, _ = reg("query", key, "/ve")
    if rc != 0:
        return None
    for line in out.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            return parts[2]
    return None


def set_default_value(key, text):
    rc, out, err = reg("add", key, "/ve", "/d", text, "/f")
    assert rc == 0, out + err


class RepairTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vexascan-repair-")
        self.journal = wine_path(f"{self.root}/journal.txt")
        write(f"{self.root}/files/eicar.com", EICAR)
        write(f"{self.root}/files/clean.txt", b"hello\n")
        write(f"{self.root}/files/sub/clean.bin", bytes(range(256)))

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def files(self):
        return sorted(os.path.relpath(os.path.join(d, f), f"{self.root}/files")
                      for d, _, names in os.walk(f"{self.root}/files") for f in names)

    def test_rename_quarantines_the_finding_a_rescan_skips_it_and_undo_brings_it_back(self):
        folder = wine_path(f"{self.root}/files")
        rc, out, err = vexascan("scan", "-r", "--action", "rename", "--journal", self.journal, folder)
        self.assertEqual(rc, 1, out + err)
        eicar = folder + "\\eicar.com"
        self.assertIn(f"REPAIRED {eicar}: renamed to {eicar}.malicious", out)
        self.assertIn("Repaired: 1", out)
        self.assertEqual(self.files(), ["clean.txt", "eicar.com.malicious", "sub/clean.bin"])
        self.assertEqual(read(f"{self.root}/files/clean.txt"), b"hello\n")
        self.assertEqual(read(f"{self.root}/files/eicar.com.malicious"), EICAR)

        # The journal that records the rename vouches for the quarantine name.
        rc, out, err = vexascan("scan", "-r", "--json", "--journal", self.journal, folder)
        self.assertEqual(rc, 0, out + err)
        self.assertIn({"event": "skipped", "path": eicar + ".malicious", "status": "skipped",
                       "reason": "quarantine name", "in_journal": True}, json_lines(out))
        self.assertEqual(json_lines(out)[-1]["found"], 0)

        rc, out, err = vexascan("undo", "--journal", self.journal)
        self.assertEqual(rc, 0, out + err)
        self.assertIn(f"UNDONE {eicar}: renamed back from {eicar}.malicious", out)
        self.assertEqual(self.files(), ["clean.txt", "eicar.com", "sub/clean.bin"])
        self.assertEqual(read(f"{self.root}/files/eicar.com"), EICAR)
        self.assertFalse(os.path.exists(f"{self.root}/journal.txt"), "nothing is left to undo")

    def test_nothing_changes_unless_asked(self):
        rc, out, err = vexascan("scan", "--journal", self.journal, wine_path(f"{self.root}/files"))
        self.assertEqual(rc, 1, out + err)
        self.assertNotIn("REPAIRED", out)
        self.assertIn("eicar.com", self.files())
        self.assertFalse(os.path.exists(f"{self.root}/journal.txt"))

    def test_delete_in_json_and_undo_says_it_cannot(self):
        folder = wine_path(f"{self.root}/files")
        rc, out, err = vexascan("scan", "--json", "--action", "delete", "--journal", self.journal, folder)
        self.assertEqual(rc, 1, out + err)
        repairs = [o for o in json_lines(out) if o["event"] == "repair"]
        self.assertEqual(repairs, [{"event": "repair", "kind": "file", "target": folder + "\\eicar.com",
                                    "result": "done", "text": "deleted"}])
        self.assertEqual(json_lines(out)[-1]["repaired"], 1)
        self.assertNotIn("eicar.com", self.files())
        rc, out, err = vexascan("undo", "--json", "--journal", self.journal)
        self.assertEqual(rc, 0, out + err)
        undo = [o for o in json_lines(out) if o["event"] == "undo"]
        self.assertEqual([o["result"] for o in undo], ["cannot"])
        self.assertIn("deleted", undo[0]["text"])

    def test_file_in_use_is_scheduled_for_the_next_restart(self):
        path = f"{self.root}/files/eicar.com"
        holder = subprocess.Popen([ARGS.wine_exec, ARGS.hold_file, wine_path(path), f"vexascan-hold-{os.getpid()}"],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            rc, out, err = vexascan("scan", "--action", "rename", "--journal", self.journal, wine_path(path))
            self.assertEqual(rc, 1, out + err)
            self.assertIn(f"SCHEDULED {wine_path(path)}: to be renamed to {wine_path(path)}.malicious at the next "
                          "restart (the file is in use; under Wine only a restart of the prefix, wineboot -r, "
                          "carries it out)", out)
            self.assertIn("Repairs at the next restart: 1", out)
            rc, out, err = vexascan("undo", "--journal", self.journal)
            self.assertIn("to be renamed at the next restart", out)
            self.assertIn("Repairs kept in the journal: 1", out)
        finally:
            holder.kill()
            holder.wait()
            holder.stdout.close()
            # The restart this schedule waits for never comes in this prefix.
            reg("delete", r"HKLM\System\CurrentControlSet\Control\Session Manager",
                "/v", "PendingFileRenameOperations", "/f")

    def test_failed_repair_is_an_error_with_its_reason(self):
        journal = wine_path(f"{self.root}/no such folder/journal.txt")
        rc, out, err = vexascan("scan", "--action", "rename", "--journal", journal, wine_path(f"{self.root}/files"))
        self.assertEqual(rc, 2, out + err)
        self.assertIn("REPAIR FAILED", err)
        self.assertIn("cannot open the repair journal", err)
        self.assertIn("eicar.com", self.files(), "nothing is changed without its journal entry")


class FileRepairRulesTest(unittest.TestCase):
    """What a file repair through vexascan never does: follow a link out of
    the scanned folder, replace an earlier quarantined copy, or take a name
    other than the file's own."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vexascan-repair-")
        self.journal = wine_path(f"{self.root}/journal.txt")
        write(f"{self.root}/elsewhere/target.com", EICAR)
        os.makedirs(f"{self.root}/scanned")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def test_a_link_to_a_file_elsewhere_is_never_followed(self):
        os.symlink(f"{self.root}/elsewhere/target.com", f"{self.root}/scanned/link.com")
        for action in ("delete", "rename"):
            # The walk does not follow it: not scanned, so not repaired.
            rc, out, err = vexascan("scan", "--action", action, "--journal", self.journal,
                                    "--show-as", "scanned", wine_path(f"{self.root}/scanned"))
            self.assertEqual(rc, 0, out + err)
            self.assertIn("scanned/link.com: SKIPPED (symbolic link)", out.splitlines())
            # Followed when asked, the repair still refuses it.
            rc, out, err = vexascan("scan", "--follow-links", "--action", action, "--journal", self.journal,
                                    "--show-as", "scanned", wine_path(f"{self.root}/scanned"))
            self.assertEqual(rc, 2, out + err)
            self.assertIn("REPAIR FAILED scanned/link.com: not repaired: it is reached through a link", err)
            # Named as an operand it is scanned by the path it leads to, and
            # still never repaired.
            rc, out, err = vexascan("scan", "--action", action, "--journal", self.journal,
                                    "--show-as", "scanned/link.com", wine_path(f"{self.root}/scanned/link.com"))
            self.assertEqual(rc, 2, out + err)
            self.assertIn("scanned/link.com: EICAR-Test-File FOUND", out)
            self.assertIn("REPAIR FAILED scanned/link.com: not repaired: it is reached through a link", err)
            self.assertEqual(read(f"{self.root}/elsewhere/target.com"), EICAR)
            self.assertTrue(os.path.islink(f"{self.root}/scanned/link.com"))
            self.assertEqual(os.listdir(f"{self.root}/scanned"), ["link.com"])

    def test_undo_never_moves_what_a_link_in_place_of_the_quarantined_file_leads_to(self):
        write(f"{self.root}/scanned/e.com", EICAR)
        rc, out, err = vexascan("scan", "--action", "rename", "--journal", self.journal,
                                wine_path(f"{self.root}/scanned"))
        self.assertEqual(rc, 1, out + err)
        victim = f"{self.root}/elsewhere/target.com"
        os.remove(f"{self.root}/scanned/e.com.malicious")
        os.symlink(victim, f"{self.root}/scanned/e.com.malicious")
        rc, out, err = vexascan("undo", "--journal", self.journal)
        self.assertEqual(rc, 2, out + err)
        self.assertIn("UNDO REFUSED", err)
        self.assertEqual(read(victim), EICAR)
        self.assertEqual(os.listdir(f"{self.root}/scanned"), ["e.com.malicious"])
        self.assertTrue(os.path.islink(f"{self.root}/scanned/e.com.malicious"))
        self.assertIn("Repairs kept in the journal: 1", out)

    def test_an_older_quarantined_copy_is_never_replaced(self):
        write(f"{self.root}/scanned/e.com", EICAR)
        write(f"{self.root}/scanned/e.com.malicious", b"older copy")
        rc, out, err = vexascan("scan", "--action", "rename", "--journal", self.journal,
                                "--show-as", "scanned", wine_path(f"{self.root}/scanned"))
        self.assertEqual(rc, 2, out + err)
        self.assertIn("REPAIR FAILED scanned/e.com: not repaired: scanned/e.com.malicious already exists", err)
        self.assertNotIn("SCHEDULED", out)
        self.assertEqual(read(f"{self.root}/scanned/e.com.malicious"), b"older copy")
        self.assertEqual(read(f"{self.root}/scanned/e.com"), EICAR)

    def test_a_file_that_cannot_be_changed_is_a_failure_with_its_reason(self):
        # The tests may run as root, whom permissions do not stop: an
        # immutable file does.
        path = f"{self.root}/scanned/stuck.com"
        write(path, EICAR)
        if subprocess.run(["chattr", "+i", path], capture_output=True).returncode != 0:
            self.skipTest("chattr +i is not possible here")
        try:
            for action in ("delete", "rename"):
                rc, out, err = vexascan("scan", "--action", action, "--journal", self.journal,
                                        "--show-as", "scanned", wine_path(f"{self.root}/scanned"))
                self.assertEqual(rc, 2, out + err)
                self.assertIn("REPAIR FAILED scanned/stuck.com: not repaired: ", err)
                self.assertNotIn("REPAIRED", out)
                self.assertNotIn("SCHEDULED", out)
                self.assertIn("Repairs failed: 1", out)
                self.assertEqual(os.listdir(f"{self.root}/scanned"), ["stuck.com"])
        finally:
            subprocess.run(["chattr", "-i", path])

    def test_a_name_outside_the_code_page_or_reserved_keeps_its_name(self):
        # The second is the name of a device, which only a verbatim path reaches.
        for name in ("F\u0151tan\u00fas\u00edtv\u00e1ny.com", "aux.com"):
            with self.subTest(name=name):
                write(f"{self.root}/scanned/{name}", EICAR)
                rc, out, err = vexascan("scan", "--action", "rename", "--journal", self.journal,
                                        "--show-as", "scanned", wine_path(f"{self.root}/scanned"))
                self.assertEqual(rc, 1, out + err)
                self.assertIn(f"REPAIRED scanned/{name}: renamed to scanned/{name}.malicious", out)
                self.assertEqual(os.listdir(f"{self.root}/scanned"), [name + ".malicious"])
                rc, out, err = vexascan("undo", "--journal", self.journal)
                self.assertEqual(rc, 0, out + err)
                self.assertEqual(os.listdir(f"{self.root}/scanned"), [name])
                self.assertEqual(read(f"{self.root}/scanned/{name}"), EICAR)
                os.remove(f"{self.root}/scanned/{name}")


IFEO_KEY = r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Image File Execution Options"


class DebuggerHijackRepairTest(unittest.TestCase):
    """A Debugger value under Image File Execution Options is a heuristic
    finding: --repair removes the value (undo puts it back) and leaves the
    program it names, clean or a system program, whatever --action says."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vexascan-repair-")
        self.journal = wine_path(f"{self.root}/journal.txt")
        self.key = IFEO_KEY + rf"\vexa-test-{os.getpid()}.exe"

    def tearDown(self):
        reg("delete", self.key, "/f")
        shutil.rmtree(self.root, ignore_errors=True)

    def debugger(self):
        rc, out, _ = reg("query", self.key, "/v", "Debugger")
        return out if rc == 0 else None

    def repair(self, debugger):
        rc, out, err = reg("add", self.key, "/v", "Debugger", "/d", debugger, "/f")
        self.assertEqual(rc, 0, out + err)
        rc, out, err = vexascan("check", "4", "--repair", "--action", "delete", "--json", "--journal", self.journal)
        repairs = [o for o in json_lines(out) if o["event"] == "repair"]
        mine = [o for o in repairs if f"vexa-test-{os.getpid()}.exe" in o["target"]]
        self.assertEqual([o["result"] for o in mine], ["done"], out + err)
        self.assertIsNone(self.debugger(), "the hijack is gone")
        return repairs

    def test_the_value_goes_and_the_clean_program_stays(self):
        write(f"{self.root}/dbg/important.exe", b"MZ a program the user needs")
        repairs = self.repair(wine_path(f"{self.root}/dbg/important.exe"))
        self.assertEqual(read(f"{self.root}/dbg/important.exe"), b"MZ a program the user needs")
        self.assertFalse(any("important.exe" in o["target"].lower() for o in repairs), repairs)
        rc, out, err = vexascan("undo", "--journal", self.journal)
        self.assertEqual(rc, 0, out + err)
        self.assertIn("important.exe", self.debugger() or "")

    def test_names_that_differ_only_in_case_are_both_left(self):
        write(f"{self.root}/dbg/Tool.exe", b"named by the value")
        write(f"{self.root}/dbg/tool.exe", b"unrelated")
        self.repair(wine_path(f"{self.root}/dbg/Tool.exe"))
        self.assertEqual(read(f"{self.root}/dbg/Tool.exe"), b"named by the value")
        self.assertEqual(read(f"{self.root}/dbg/tool.exe"), b"unrelated")

    def test_a_program_that_does_not_exist_is_not_scheduled(self):
        repairs = self.repair(wine_path(f"{self.root}/missing/ghost.exe"))
        self.assertFalse(any(o["result"] == "scheduled" for o in repairs), repairs)

    def test_a_system_program_is_never_changed(self):
        cmd = f"{os.environ['WINEPREFIX']}/drive_c/windows/system32/cmd.exe"
        before = read(cmd)
        self.repair("cmd.exe")
        self.assertEqual(read(cmd), before)
        self.assertFalse(os.path.exists(cmd + ".malicious"))


class HeuristicFileRepairTest(unittest.TestCase):
    """A file that only a heuristic of mode 4 reported (an autorun.inf in a
    drive root) is renamed at most, whatever --action says, and undo gives
    it back."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vexascan-repair-")
        self.journal = wine_path(f"{self.root}/journal.txt")
        self.drive = f"{os.environ['WINEPREFIX']}/dosdevices/r:"
        os.makedirs(f"{self.root}/drive")
        os.symlink(f"{self.root}/drive", self.drive)

    def tearDown(self):
        os.unlink(self.drive)
        shutil.rmtree(self.root, ignore_errors=True)

    def test_a_heuristic_finding_is_renamed_never_deleted(self):
        write(f"{self.root}/drive/autorun.inf", b"[autorun]\r\nopen=setup.exe\r\n")
        rc, out, err = vexascan("check", "4", "--repair", "--action", "delete", "--json", "--journal", self.journal)
        mine = [o for o in json_lines(out) if o["event"] == "repair" and o["target"].upper() == r"R:\AUTORUN.INF"]
        self.assertEqual([o["result"] for o in mine], ["done"], out + err)
        self.assertIn("not deleted", mine[0]["text"])
        self.assertEqual(os.listdir(f"{self.root}/drive"), ["autorun.inf.malicious"])
        rc, out, err = vexascan("undo", "--journal", self.journal)
        self.assertEqual(rc, 0, out + err)
        self.assertEqual(read(f"{self.root}/drive/autorun.inf"), b"[autorun]\r\nopen=setup.exe\r\n")


class JournalFileTest(unittest.TestCase):
    """The journal option names a file: one that is no journal, or a link in
    place of the journal or of its temporary file, is never written to or
    removed."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vexascan-journal-")
        write(f"{self.root}/files/eicar.com", EICAR)
        self.journal = f"{self.root}/journal.txt"

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def rename_repair(self, *names, journal=None):
        return vexascan("scan", "--action", "rename", "--journal", wine_path(journal or self.journal),
                        *[wine_path(f"{self.root}/files/{n}") for n in names])

    def test_file_that_is_no_journal_is_refused_for_a_repair_and_for_undo(self):
        notes = f"{self.root}/notes.txt"
        write(notes, b"my notes\r\n")
        rc, out, err = self.rename_repair("eicar.com", journal=notes)
        self.assertEqual(rc, 2, out + err)
        self.assertIn("is not a repair journal", err)
        self.assertTrue(os.path.exists(f"{self.root}/files/eicar.com"), "nothing is repaired without a journal")
        rc, out, err = vexascan("undo", "--journal", wine_path(notes))
        self.assertEqual(rc, 2, out + err)
        self.assertIn("is not a repair journal", err)
        self.assertEqual(read(notes), b"my notes\r\n")

    def test_undo_of_a_journal_that_does_not_exist_is_an_error(self):
        rc, out, err = vexascan("undo", "--journal", wine_path(self.journal))
        self.assertEqual(rc, 2, out + err)
        self.assertIn("no repair journal", err)
        self.assertFalse(os.path.exists(self.journal + ".lock"), "a look for no journal leaves no lock file")

    def test_link_in_place_of_the_journal_is_not_followed(self):
        # Even a link to a journal: what it points at is not this journal.
        victim = f"{self.root}/victim.txt"
        write(victim, b"vexascan repair journal 2\r\n")
        os.symlink(victim, self.journal)
        rc, out, err = self.rename_repair("eicar.com")
        self.assertEqual(rc, 2, out + err)
        self.assertIn("is a link", err)
        self.assertTrue(os.path.exists(f"{self.root}/files/eicar.com"))
        rc, out, err = vexascan("undo", "--journal", wine_path(self.journal))
        self.assertEqual(rc, 2, out + err)
        self.assertEqual(read(victim), b"vexascan repair journal 2\r\n")
        self.assertTrue(os.path.islink(self.journal))

    def test_link_in_place_of_the_temporary_file_is_not_written_through(self):
        write(f"{self.root}/files/other.com", EICAR)
        rc, out, err = self.rename_repair("eicar.com", "other.com")
        self.assertEqual(rc, 1, out + err)
        # One repair cannot be undone yet (its name is taken), so undo
        # writes the journal anew, through its temporary file.
        write(f"{self.root}/files/other.com", b"took the name")
        victim = f"{self.root}/victim.txt"
        write(victim, b"a user's file")
        os.symlink(victim, self.journal + ".new")
        rc, out, err = vexascan("undo", "--journal", wine_path(self.journal))
        self.assertEqual(rc, 0, out + err)
        self.assertTrue(os.path.exists(victim), "removed through the link")
        self.assertEqual(read(victim), b"a user's file")
        self.assertEqual(read(f"{self.root}/files/eicar.com"), EICAR)
        os.remove(f"{self.root}/files/other.com")
        rc, out, err = vexascan("undo", "--journal", wine_path(self.journal))
        self.assertEqual(rc, 0, out + err)
        self.assertEqual(read(f"{self.root}/files/other.com"), EICAR, "the kept repair is still in the journal")


class CheckRepairTest(unittest.TestCase):
    """Mode 2 reports a hijacked EXE association; --repair restores the
    system's command and undo puts the hijack back as it was."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vexascan-repair-")
        self.journal = wine_path(f"{self.root}/journal.txt")
        self.original = default_value(EXE_COMMAND_KEY)

    def tearDown(self):
        if self.original is not None:
            set_default_value(EXE_COMMAND_KEY, self.original)
        shutil.rmtree(self.root, ignore_errors=True)

    def test_check_repair_and_undo(self):
        hijack = r'C:\evil.exe "%1" %*'
        set_default_value(EXE_COMMAND_KEY, hijack)
        rc, out, err = vexascan("check", "2", "--json", "--repair", "--journal", self.journal)
        repairs = [o for o in json_lines(out) if o["event"] == "repair"]
        exe = [o for o in repairs if o["target"] == EXE_COMMAND_KEY]
        self.assertEqual(len(exe), 1, out + err)
        self.assertEqual(exe[0]["result"], "done")
        self.assertEqual(default_value(EXE_COMMAND_KEY), '"%1" %*')
        self.assertEqual(rc, 2 if any(o["result"] == "failed" for o in repairs) else 1, out + err)

        rc, out, err = vexascan("undo", "--journal", self.journal)
        self.assertEqual(rc, 0, out + err)
        self.assertEqual(default_value(EXE_COMMAND_KEY), hijack)

    def test_infected_run_entry_and_its_file_are_repaired_and_undone(self):
        run_key = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run"
        target = f"{self.root}/startup/evil.exe"
        write(target, EICAR)
        rc, out, err = reg("add", run_key, "/v", "vexa-repair-test", "/d", wine_path(target), "/f")
        self.assertEqual(rc, 0, out + err)
        backup_before = reg("query", run_key + r"\kestoTRQua")[0] == 0
        try:
            rc, out, err = vexascan("check", "2", "--json", "--repair", "--journal", self.journal)
            # The engine's items carry upper-cased paths.
            results = {o["target"].upper(): o["result"] for o in json_lines(out) if o["event"] == "repair"}
            self.assertEqual(results.get((run_key + r" [vexa-repair-test]").upper()), "done", out + err)
            self.assertEqual(results.get(wine_path(target).upper()), "done", out + err)
            self.assertNotEqual(reg("query", run_key, "/v", "vexa-repair-test")[0], 0)
            self.assertEqual(reg("query", run_key + r"\kestoTRQua", "/v", "vexa-repair-test")[0], 0)
            self.assertEqual([n.lower() for n in os.listdir(f"{self.root}/startup")], ["evil.exe.malicious"])

            rc, out, err = vexascan("undo", "--journal", self.journal)
            self.assertEqual(rc, 0, out + err)
            rc, out, _ = reg("query", run_key, "/v", "vexa-repair-test")
            self.assertEqual(rc, 0)
            self.assertIn(wine_path(target), out)
            self.assertEqual(reg("query", run_key + r"\kestoTRQua")[0] == 0, backup_before)
            self.assertEqual(os.listdir(f"{self.root}/startup"), ["evil.exe"], "its own name back, case and all")
            self.assertEqual(read(target), EICAR)
        finally:
            reg("delete", run_key, "/v", "vexa-repair-test", "/f")

    def test_mode_2_journals_the_reg_and_hlp_commands_it_restores_and_undo_puts_them_back(self):
        tampered = {r"HKEY_CLASSES_ROOT\regfile\shell\open\command": r"C:\tools\myreg.exe",
                    r"HKEY_CLASSES_ROOT\hlpfile\shell\open\command": r"C:\tools\myhelp.exe %1"}
        restored = {r"HKEY_CLASSES_ROOT\regfile\shell\open\command": 'REGEDIT.EXE "%1"',
                    r"HKEY_CLASSES_ROOT\hlpfile\shell\open\command": "WINHLP32.EXE %1"}
        originals = {key: default_value(key) for key in tampered}
        # Wine has no REG open command: the key this test makes must go again,
        # or every later mode 2 check of the prefix finds it empty and fills it.
        existed = {key: reg("query", key)[0] == 0 for key in tampered}
        try:
            for key, command in tampered.items():
                set_default_value(key, command)
            rc, out, err = vexascan("check", "2", "--journal", self.journal)  # no --repair: the check does it
            for key, command in tampered.items():
                self.assertIn(f"RESTORED {key}: {restored[key]} (was: {command})", out, err)
                self.assertEqual(default_value(key), restored[key])
            rc, out, err = vexascan("undo", "--journal", self.journal)
            self.assertEqual(rc, 0, out + err)
            for key, command in tampered.items():
                self.assertEqual(default_value(key), command)
        finally:
            for key, original in originals.items():
                if not existed[key]:
                    reg("delete", key, "/f")
                elif original is None:
                    reg("delete", key, "/ve", "/f")
                else:
                    set_default_value(key, original)

    def test_check_action_needs_repair(self):
        rc, out, err = vexascan("check", "2", "--action", "delete")
        self.assertEqual(rc, 2)
        self.assertIn("--repair", err)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--vexascan", required=True)
    parser.add_argument("--hold-file", required=True)
    parser.add_argument("--wine-exec", required=True)
    ARGS, rest = parser.parse_known_args()
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], **quiet)  # the throwaway prefix's script ends it
    subprocess.run([ARGS.wine_exec, ARGS.vexascan, "--version"], **quiet, check=True)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
