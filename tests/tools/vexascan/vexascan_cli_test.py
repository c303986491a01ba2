#!/usr/bin/env python3
"""vexascan.exe end to end under Wine, against fixtures made here.

Runs inside the throwaway prefix of scripts/with-wine-prefix (through
scripts/wine-exec). Fixture files live under /tmp, which Wine sees on Z:.
The fixture library is built with vexasig from a source that names a GBK
detection name, so the test sees GBK -> UTF-8 end to end.
"""
import argparse
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ARGS = None
EICAR = rb"X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
GBK_NAME = "木马.测试"           # detection name of the flagged fixture entry
LIB_DESCRIPTION = "vexascan 测试库"
GBK_MARK = b"VEXASCAN-GBK-NAME-FIXTURE"
FULL_ONLY_MARK = b"VEXASCAN-FULL-ONLY-FIXTURE"


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def gbk_quoted(text):
    return '"' + "".join(ch if ord(ch) < 0x80 else "".join("\\x%02X" % b for b in ch.encode("gbk"))
                         for ch in text) + '"'


def run(program, *args, timeout=120, cwd=None):
    r = subprocess.run([ARGS.wine_exec, program, *args], capture_output=True, timeout=timeout, cwd=cwd)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")


LAUNCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../vexa")


def launcher_arguments(cwd, *args, env=None):
    """The arguments ./vexa gives vexascan.exe for ARGS typed in CWD."""
    script = 'source "$1"; shift; convert_arguments "$@"; printf "%s\\0" "${args[@]}"'
    out = subprocess.run(["bash", "-c", script, "launcher", LAUNCHER, *args], capture_output=True, check=True, cwd=cwd,
                         env=env).stdout
    return out.decode("utf-8").split("\0")[:-1]


def without_time(text):
    """Output lines but the summary's time, which differs between runs."""
    lines = []
    for line in text.splitlines():
        if line.startswith("Time: "):
            continue
        if line.startswith("{") and '"summary"' in line:
            o = json.loads(line)
            o.pop("seconds")
            line = json.dumps(o)
        lines.append(line)
    return lines


class HeldFile:
    """Holds a file open with no sharing, from a Wine process, so that no
    other program can open it: what root's file permissions cannot show."""

    def __init__(self, path, *flags):
        self.process = subprocess.Popen([ARGS.wine_exec, ARGS.hold_file, *flags, wine_path(path)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        assert self.process.stdout.readline().strip() == b"held", "hold_file did not open " + path

    def release(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.process.stdout.close()


def vexascan(*args, timeout=120):
    return run(ARGS.vexascan, *args, timeout=timeout)


def start_wine_session():
    """Starts the prefix's session with no pipe attached. The Wine system
    processes that the first program of a session starts inherit its standard
    handles and outlive it by seconds, so without this every captured run
    would wait for them to let go of its pipes."""
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], **quiet)  # the throwaway prefix's script ends it
    subprocess.run([ARGS.wine_exec, ARGS.vexascan, "--version"], **quiet, check=True)


def lanes():
    """The ways a parallel scan starts its workers: in this Wine session, or
    each in a session of its own through the launcher ./vexa gives."""
    return ([], ["--worker-launcher", wine_path(ARGS.wine_lane)])


def json_lines(stdout):
    return [json.loads(line) for line in stdout.splitlines() if line.strip()]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def lane_processes():
    """The live processes of the lanes of this prefix: lane scripts, workers
    and the lanes' wineservers (zombies are no processes here: whoever
    adopted them may never take note of them)."""
    prefix = os.environ["WINEPREFIX"]
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace")
        except (OSError, IndexError):
            continue
        home = env.get(b"WINEPREFIX", b"").decode(errors="replace")
        if home.startswith(prefix + "/vexa-lanes/") or (home == prefix and "wine-lane run " in command):
            found.append(f"{pid} {command}")
    return found


def lanes_left(seconds=15):
    """The lane processes still there after a few seconds: a wineserver
    takes a moment to leave after its last process."""
    deadline = time.time() + seconds
    while (left := lane_processes()) and time.time() < deadline:
        time.sleep(0.2)
    return left


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class VexascanTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vexascan-test-")
        r = cls.root
        write(f"{r}/clean/a.txt", b"hello\n")
        write(f"{r}/clean/sub/b.bin", bytes(range(256)))
        write(f"{r}/clean/empty.dat", b"")
        write(f"{r}/infected/readme.txt", b"nothing here\n")
        write(f"{r}/infected/deep/eicar.com", EICAR)
        write(f"{r}/marked/样本.bin", GBK_MARK + b"\n")
        write(f"{r}/marked/full-only.bin", FULL_ONLY_MARK + b"\n")
        # The mail check's two phrases: a fixed Chinese name of the engine's own.
        write(f"{r}/mail/message.eml", b"Content-Type: audio/x-wav\r\nContent-Transfer-Encoding: base64\r\n\r\nAAAA\r\n")
        source = "\n".join([
            "block",
            f"header 7 {gbk_quoted(LIB_DESCRIPTION)} \"2026-01-02\"",
            "byterun",
            f"  entry {gbk_quoted(GBK_NAME)} flagged offset 0 \"{GBK_MARK.decode()}\"",
            f"  entry \"Full.Only.Test\" full offset 0 \"{FULL_ONLY_MARK.decode()}\"",
            "end", ""])
        write(f"{r}/fixture.vsig", source.encode("ascii"))
        rc, out, err = run(ARGS.vexasig, "build", wine_path(f"{r}/fixture.vsig"),
                           "-o", wine_path(f"{r}/fixture.lib"))
        assert rc == 0, f"vexasig build failed: {rc} {out} {err}"
        cls.lib = wine_path(f"{r}/fixture.lib")
        write(f"{r}/empty.vsig", b'block\nheader 1 "no entries" "2026-01-02"\n')
        rc, out, err = run(ARGS.vexasig, "build", wine_path(f"{r}/empty.vsig"), "-o", wine_path(f"{r}/empty.lib"))
        assert rc == 0, f"vexasig build failed: {rc} {out} {err}"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, rel):
        return wine_path(f"{self.root}/{rel}")

    def test_clean_folder_exits_0_and_lists_each_file(self):
        rc, out, err = vexascan("scan", "-r", self.path("clean"))
        self.assertEqual(rc, 0, err)
        for name in ("a.txt", "sub\\b.bin", "empty.dat"):
            self.assertIn(self.path("clean") + "\\" + name + ": OK", out)
        self.assertIn("Files scanned: 3", out)
        self.assertIn("Found: 0", out)
        self.assertIn("Errors: 0", out)
        self.assertNotIn("\r", out, "no progress line when output is redirected")

    def test_subfolders_only_with_r(self):
        rc, out, err = vexascan("scan", "--json", self.path("infected"))
        self.assertEqual(rc, 0, err)
        self.assertEqual(json_lines(out)[-1]["files"], 1)

    def test_eicar_is_found_with_its_name(self):
        rc, out, err = vexascan("scan", "-r", "--infected", self.path("infected"))
        self.assertEqual(rc, 1, err)
        self.assertIn(self.path("infected/deep/eicar.com") + ": EICAR-Test-File FOUND", out)
        self.assertNotIn(": OK", out, "--infected prints findings only")
        self.assertIn("Files scanned: 2", out)
        self.assertIn("Found: 1", out)

    def test_json_lines_parse_and_add_up(self):
        rc, out, err = vexascan("scan", "-r", "--json", "--lib", self.lib,
                                self.path("infected"), self.path("marked"), self.path("clean"))
        self.assertEqual(rc, 1, err)
        objects = json_lines(out)
        found = {o["path"]: o["name"] for o in objects if o["event"] == "found"}
        self.assertEqual(found, {
            self.path("infected/deep/eicar.com"): "EICAR-Test-File",
            self.path("marked/样本.bin"): GBK_NAME,
            self.path("marked/full-only.bin"): "Full.Only.Test",
        })
        summary = objects[-1]
        self.assertEqual(summary["event"], "summary")
        self.assertEqual((summary["files"], summary["found"], summary["errors"], summary["stopped"]),
                         (7, 3, 0, False))
        self.assertGreaterEqual(summary["seconds"], 0)

    def test_gbk_name_reads_right_in_text_output_too(self):
        rc, out, err = vexascan("scan", "--infected", "--lib", self.lib, self.path("marked/样本.bin"))
        self.assertEqual(rc, 1, err)
        self.assertIn(self.path("marked/样本.bin") + ": " + GBK_NAME + " FOUND", out)

    def test_profile_flagged_leaves_out_full_only_entries(self):
        for profile, expected_rc in (("full", 1), ("flagged", 0)):
            rc, out, err = vexascan("scan", "--json", "--lib", self.lib, "--profile", profile,
                                    self.path("marked/full-only.bin"))
            self.assertEqual(rc, expected_rc, f"--profile {profile}: {out} {err}")

    def test_quiet_prints_nothing_but_keeps_the_exit_code(self):
        rc, out, err = vexascan("scan", "-q", "-r", self.path("infected"))
        self.assertEqual((rc, out, err), (1, "", ""))

    def test_errors_exit_2_with_a_message(self):
        cases = [
            (["scan", "--bogus", self.path("clean")], "unknown option '--bogus'"),
            (["scan", "--profile", "fast", self.path("clean")], "--profile"),
            (["check", "7"], "MODE"),
            (["scan"], "at least one"),
            (["scan", "--lib", self.path("no-such.lib"), self.path("clean")], "no-such.lib"),
            # A library that adds nothing says why.
            (["scan", "--lib", self.path("clean/a.txt"), self.path("clean")], "a.txt: not a signature library"),
            (["scan", "--lib", self.path("clean"), self.path("clean")], "library is a folder"),
            (["scan", "--lib", self.path("no-such.lib"), self.path("clean")], "library could not be read"),
            (["scan", "--lib", self.lib, "--lib", self.path("sub/../fixture.lib"), self.path("clean")],
             "fixture.lib: library already loaded"),
            (["info", "--lib", wine_path(os.path.join(os.path.dirname(ARGS.vexascan), "trojan.lib"))],
             "trojan.lib: library already loaded"),
            (["info", "--lib", self.path("empty.lib")], "library added no signatures"),
            (["scan", "-j", "0", self.path("clean")], "-j takes"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                rc, out, err = vexascan(*args)
                self.assertEqual(rc, 2, out + err)
                self.assertIn(message, err)

    def test_missing_path_is_an_error_but_the_rest_is_scanned(self):
        missing = self.path("no-such-folder")
        rc, out, err = vexascan("scan", "--json", missing, self.path("infected/deep"))
        self.assertEqual(rc, 2, out + err)
        self.assertIn(missing, err)
        objects = json_lines(out)
        self.assertEqual([o["name"] for o in objects if o["event"] == "found"], ["EICAR-Test-File"])
        self.assertEqual((objects[-1]["files"], objects[-1]["errors"]), (1, 1))

    def test_info_shows_the_last_header_and_the_running_total(self):
        rc, out, err = vexascan("info", "--json")
        self.assertEqual(rc, 0, err)
        default = json_lines(out)[0]
        self.assertGreaterEqual(default["Total"], 1, "trojan.lib holds the EICAR signature")
        rc, out, err = vexascan("info", "--json", "--lib", self.lib)
        self.assertEqual(rc, 0, err)
        info = json_lines(out)[0]
        self.assertEqual((info["Version"], info["Description"], info["ReleaseDate"], info["Total"]),
                         (7, LIB_DESCRIPTION, "2026-01-02", default["Total"] + 2))
        rc, out, err = vexascan("info")
        self.assertEqual(rc, 0, err)
        for name in ("Version: ", "Description: ", "ReleaseDate: ", "Total: "):
            self.assertIn(name, out)

    def test_errors_are_json_lines_too_in_their_place(self):
        missing = self.path("no-such-folder")
        rc, out, err = vexascan("scan", "--json", "-j", "1", self.path("infected/deep"), missing)
        self.assertEqual(rc, 2, out + err)
        objects = json_lines(out)
        self.assertEqual([o["event"] for o in objects], ["found", "error", "summary"])
        self.assertEqual(objects[1]["path"], missing)
        self.assertIn("vexascan: " + missing + ": ", err, "the text goes to standard error as well")
        rc, out, err = vexascan("scan", "--json", "--lib", self.path("clean/a.txt"), self.path("clean"))
        self.assertEqual(rc, 2)
        self.assertEqual(json_lines(out), [{"event": "error", "path": self.path("clean/a.txt"),
                                            "message": "not a signature library"}])

    def test_system_texts_come_in_the_language_asked_for(self):
        missing = self.path("no-such-file")
        for lang, text in (("en_US.UTF-8", "File not found."), ("C", "File not found."),
                           ("zh_CN.UTF-8", "找不到文件")):
            with self.subTest(lang=lang):
                rc, out, err = vexascan("scan", "--lang", lang, missing)
                self.assertEqual(rc, 2)
                self.assertIn(missing + ": " + text, err)
        rc, out, err = vexascan("scan", missing)
        self.assertIn("找不到文件", err, "without --lang the system chooses: this prefix's is Chinese")

    def test_engine_names_come_with_an_english_rendering_beside_them(self):
        mail = self.path("mail/message.eml")
        for lang, shown in (("en_US.UTF-8", "E-mail trojan found (发现邮件型木马)"), ("C", "E-mail trojan found (发现邮件型木马)"),
                            ("zh_CN.UTF-8", "发现邮件型木马")):
            with self.subTest(lang=lang):
                rc, out, err = vexascan("scan", "--lang", lang, mail)
                self.assertEqual(rc, 1, out + err)
                self.assertIn(mail + ": " + shown + " FOUND", out.splitlines())
        rc, out, err = vexascan("scan", "--json", "--lang", "zh_CN.UTF-8", mail)
        self.assertEqual(json_lines(out)[0], {"event": "found", "path": mail, "name": "发现邮件型木马",
                                              "name_english": "E-mail trojan found"})
        rc, out, err = vexascan("scan", "--json", "--lang", "en_US.UTF-8", self.path("infected/deep/eicar.com"))
        self.assertNotIn("name_english", json_lines(out)[0], "a library's names are its own")


class ShownPathTest(unittest.TestCase):
    """Paths as the user wrote them: the launcher's conversion, run from its
    own script, and vexascan's way back. Names the code page cannot hold and
    names with control characters."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vexascan-shown-")
        r = cls.root
        write(f"{r}/a b/sub/eicar.com", EICAR)
        write(f"{r}/a b/样本.txt", b"plain\n")
        write(f"{r}/a b/NetLock_Arany_=Class_Gold=_Főtanúsítvány.crt", EICAR)
        write(f"{r}/a b/new\nline\x1b.txt", b"plain\n")
        write(f"{r}/-r/x.bin", EICAR)
        os.symlink(f"{r}/a b/sub", f"{r}/link")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_results_show_linux_paths_for_linux_arguments_and_windows_paths_for_windows_ones(self):
        args = launcher_arguments(self.root, "scan", "-r", "--json", "a b", "--", "-r", "link/",
                                  wine_path(f"{self.root}/-r"))
        rc, out, err = vexascan(*args)
        self.assertEqual(rc, 2, out + err)  # the name with a line break cannot be opened under Wine
        objects = json_lines(out)
        found = sorted(o["path"] for o in objects if o["event"] == "found")
        self.assertEqual(found, sorted([
            "a b/sub/eicar.com",
            "a b/NetLock_Arany_=Class_Gold=_Főtanúsítvány.crt",  # scanned through its short name
            "-r/x.bin",
            "link/eicar.com",
            wine_path(f"{self.root}/-r") + "\\x.bin",
        ]))
        errors = [o for o in objects if o["event"] == "error"]
        self.assertEqual([o["path"] for o in errors], ["a b/new\nline\x1b.txt"])
        self.assertEqual(objects[-1]["files"] + objects[-1]["errors"], 7)

    def test_a_control_character_never_splits_a_text_line(self):
        rc, out, err = vexascan("scan", "--show-as", "a b", wine_path(f"{self.root}/a b"))
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith("vexascan: a b/new\\nline\\u001b.txt: "), lines[0])
        self.assertNotIn("\x1b", out + err)
        self.assertIn("a b/样本.txt: OK", out)
        self.assertIn("a b/NetLock_Arany_=Class_Gold=_Főtanúsítvány.crt: EICAR-Test-File FOUND", out)


class CommandLineTest(unittest.TestCase):
    """What a shell hands over: names like options among glob operands,
    options with their values in both forms through ./vexa, combined short
    options, standard input."""

    NAMES = ("-h", "--help", "--action=delete", "evil.com")

    MARK = b"VEXASCAN-CLI-FULL-FIXTURE"

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vexascan-cli-")
        for name in self.NAMES:
            write(f"{self.root}/d/{name}", EICAR)
        write(f"{self.root}/d/sub/plain.txt", b"plain\n")
        write(f"{self.root}/marked.bin", self.MARK)
        write(f"{self.root}/fixture.vsig",
              b'block\nheader 1 "cli" "2026-01-02"\nbyterun\n  entry "Cli.Full" full offset 0 "%s"\nend\n' % self.MARK)
        rc, out, err = run(ARGS.vexasig, "build", wine_path(f"{self.root}/fixture.vsig"),
                           "-o", wine_path(f"{self.root}/fixture.lib"))
        assert rc == 0, f"vexasig build failed: {rc} {out} {err}"

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def found(self, out):
        return sorted(o["path"] for o in json_lines(out) if o["event"] == "found")

    def test_names_like_options_are_scanned_not_obeyed(self):
        d = f"{self.root}/d"
        names = sorted(os.listdir(d))  # what `-- *` gives
        through_launcher = launcher_arguments(d, "scan", "--json", "--", *names)
        for args in (["scan", "--json", "--", *names], through_launcher):
            with self.subTest(args=args):
                rc, out, err = run(ARGS.vexascan, *args, cwd=d)
                self.assertEqual(rc, 1, out + err)
                self.assertEqual(self.found(out), sorted(self.NAMES))
                self.assertEqual(sorted(os.listdir(d)), names, "--action=delete is a name: nothing deleted")

    def test_every_value_option_in_both_forms_through_the_launcher(self):
        d, journal = f"{self.root}/d", f"{self.root}/j/journal.txt"
        os.makedirs(os.path.dirname(journal))
        for equals in (False, True):
            def opt(name, value):
                return [f"{name}={value}"] if equals else [name, value]
            with self.subTest(equals=equals):
                args = launcher_arguments(self.root, "scan", "--json", *opt("--lib", "fixture.lib"),
                                          *opt("--profile", "full"), *opt("--jobs", "2"),
                                          *opt("--action", "rename"), *opt("--journal", "j/journal.txt"),
                                          "d/evil.com", "marked.bin")
                rc, out, err = run(ARGS.vexascan, *args, cwd=self.root)
                self.assertEqual(rc, 1, out + err)
                self.assertEqual(self.found(out), ["d/evil.com", "marked.bin"])
                os.rename(f"{self.root}/marked.bin.malicious", f"{self.root}/marked.bin")
                self.assertTrue(os.path.exists(f"{d}/evil.com.malicious"), out + err)
                self.assertTrue(os.path.exists(journal), "the journal is where --journal says")
                self.assertEqual(os.listdir(self.root).count("--show-as"), 0)
                rc, out, err = run(ARGS.vexascan, *launcher_arguments(self.root, "undo", "--json",
                                                                      *opt("--journal", "j/journal.txt")),
                                   cwd=self.root)
                self.assertEqual(rc, 0, out + err)
                self.assertEqual(json_lines(out)[-1]["restored"], 1, out)
                self.assertTrue(os.path.exists(f"{d}/evil.com"))

    def test_undo_answers_in_the_users_language(self):
        english = dict(os.environ, LC_ALL="en_US.UTF-8")
        rc, out, err = run(ARGS.vexascan, *launcher_arguments(self.root, "undo", "--journal", "d", env=english))
        self.assertEqual(rc, 2, out + err)
        self.assertIn("cannot open the repair journal", err)
        self.assertIn("Access denied.", err, "the journal is a folder; the system's text in English")

    def test_short_options_combine(self):
        d = wine_path(f"{self.root}/d")
        rc1, out1, err1 = vexascan("scan", "-r", "-i", "-j", "2", d)
        self.assertEqual(rc1, 1, err1)
        for args in (["-ri", "-j2"], ["-rij", "2"], ["-irj2"]):
            with self.subTest(args=args):
                rc, out, err = vexascan("scan", *args, d)
                self.assertEqual((rc, without_time(out)), (rc1, without_time(out1)), err)
        self.assertNotIn(": OK", out1)
        self.assertIn("Files scanned: 5", out1)

    def test_standard_input_is_scanned_as_stdin(self):
        temp = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c/users/*/Temp"))
        self.assertTrue(temp, "the prefix has a temporary folder")
        before = {p for t in temp for p in os.listdir(t)}
        for data, rc_expected, line in ((EICAR, 1, "stdin: EICAR-Test-File FOUND"), (b"plain\n", 0, "stdin: OK"),
                                        (b"", 0, "stdin: OK")):
            for args in (["scan", "-"], launcher_arguments(self.root, "scan", "-rj2", "-", "d/sub")):
                with self.subTest(data=data[:5], args=args):
                    r = subprocess.run([ARGS.wine_exec, ARGS.vexascan, *args], input=data, capture_output=True,
                                       timeout=120, cwd=self.root)
                    out = r.stdout.decode("utf-8")
                    self.assertEqual(r.returncode, rc_expected, out + r.stderr.decode("utf-8"))
                    self.assertIn(line, out.splitlines())
        self.assertEqual({p for t in temp for p in os.listdir(t)}, before, "the copy of standard input is removed")


class ParallelScanTest(unittest.TestCase):
    """-j N against -j 1 on a tree of findings, errors and files nothing can
    open; Ctrl+C during a parallel scan."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vexascan-parallel-")
        r = cls.root
        for i in range(60):
            write(f"{r}/tree/d{i % 3}/f{i:03}.bin", EICAR if i % 7 == 0 else b"plain %d\n" % i)
        write(f"{r}/tree/d1/held.bin", EICAR)
        write(f"{r}/tree/aux.c", EICAR)  # a device name: scanned by its verbatim path
        os.mkfifo(f"{r}/tree/d2/fifo")
        write(f"{r}/tree/d0/new\nline.txt", b"plain\n")
        cls.held = HeldFile(f"{r}/tree/d1/held.bin")
        for i in range(6000):
            write(f"{r}/many/d{i // 300}/f{i:04}.txt", EICAR if i % 10 == 0 else b"plain\n" * (i % 50))

    @classmethod
    def tearDownClass(cls):
        cls.held.release()
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_every_j_prints_what_j_1_prints(self):
        tree = wine_path(f"{self.root}/tree")
        for form in ([], ["--json"]):
            rc1, out1, err1 = vexascan("scan", "-r", "-j", "1", *form, tree)
            self.assertEqual(rc1, 2, err1)
            for jobs in ("4", "3"):
                with self.subTest(form=form, jobs=jobs):
                    rc, out, err = vexascan("scan", "-r", "-j", jobs, *form, tree)
                    self.assertEqual(rc, rc1)
                    self.assertEqual(without_time(out), without_time(out1))
                    self.assertEqual(err.splitlines(), err1.splitlines())
                with self.subTest(form=form, jobs=jobs, lane="own sessions"):
                    rc, out, err = vexascan("scan", "-r", "-j", jobs, *lanes()[1], *form, tree)
                    self.assertEqual(rc, rc1)
                    # A session of its own does not see the share mode of the
                    # program that holds held.bin: its worker reads the file,
                    # and finds what is in it, where -j 1 could not open it.
                    self.assertEqual(self.apart_from_held(out), self.apart_from_held(out1))
                    self.assertEqual(self.apart_from_held(err), self.apart_from_held(err1))
                    if form:
                        objects = json_lines(out)
                        self.assertIn({"event": "found", "path": tree + "\\d1\\held.bin", "name": "EICAR-Test-File"},
                                      objects)
                        self.assertEqual([objects[-1][k] for k in ("files", "found", "errors")], [62, 11, 2])
                    else:
                        self.assertIn(tree + "\\d1\\held.bin: EICAR-Test-File FOUND", out.splitlines())
        objects = json_lines(out1)
        summary = objects[-1]
        self.assertEqual((summary["files"], summary["found"], summary["errors"]), (61, 10, 3))
        errors = {o["path"].rsplit("\\", 1)[1]: o["message"] for o in objects if o["event"] == "error"}
        self.assertEqual(sorted(errors), ["fifo", "held.bin", "new\nline.txt"])
        self.assertIn("not a regular file", errors["fifo"])
        self.assertIn("could not be read", errors["held.bin"])

    @staticmethod
    def apart_from_held(text):
        """The lines of every file but held.bin, without the summary."""
        summary = ("Files scanned:", "Found:", "Errors:", "Links skipped:", "Time:", '{"event":"summary"')
        return [line for line in text.splitlines() if "held.bin" not in line and not line.startswith(summary)]

    def interrupt(self, *args):
        p = subprocess.Popen([ARGS.wine_exec, ARGS.vexascan, "scan", "-r", "--json", *args,
                              wine_path(f"{self.root}/many")], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            first = p.stdout.readline()
            p.send_signal(signal.SIGINT)
            # Through the same buffered reader: communicate() would skip
            # what readline() has buffered already.
            rest = p.stdout.read()
            p.wait(timeout=60)
            err = p.stderr.read()
        finally:
            if p.poll() is None:
                p.kill()
        return p.returncode, json_lines((first + rest).decode("utf-8")), err.decode("utf-8")

    def test_ctrl_c_during_a_parallel_scan_ends_with_the_summary_and_130(self):
        for args in (["-j", "8"], ["-j", "8", *lanes()[1]], ["-j", "1"]):
            with self.subTest(args=args):
                rc, objects, err = self.interrupt(*args)
                self.assertEqual(rc, 130, err)
                summary = objects[-1]
                self.assertEqual(summary["event"], "summary")
                self.assertTrue(summary["stopped"])
                self.assertLess(summary["files"], 6000)
                self.assertEqual(summary["errors"], 0, err)
                found = [o for o in objects if o["event"] == "found"]
                self.assertEqual(summary["found"], len(found), "every finding counted is printed")


class WorkerListingTest(unittest.TestCase):
    """The workers of a parallel scan list the walk's folders ahead of it:
    what they list must be what the walk's own listing gives, over a tree of
    many folders with the names that need care. A folder that a program of
    this session holds open without sharing proves that a worker in a session
    of its own listed it: this session cannot."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vexascan-listing-")
        r = cls.root
        for i in range(1500):  # long enough a walk that the listing workers are up before its end
            a, b = i // 100, i // 10 % 10
            write(f"{r}/tree/a{a:02}/b{b}/c{i % 10}/f{i}.txt", EICAR if i % 97 == 0 else b"plain %d\n" % i)
        os.makedirs(f"{r}/tree/a03/empty")
        write(f"{r}/tree/a07/b2/new\nline.txt", b"plain\n")
        write(f"{r}/tree/a09/b9/NetLock_Arany_=Class_Gold=_Főtanúsítvány.crt", EICAR)  # only a short name opens it
        write(f"{r}/tree/a11/aux.c", EICAR)
        os.mkfifo(f"{r}/tree/a12/b0/fifo")
        for i in range(4200):  # more entries than a worker lists: the walk lists this one itself
            write(f"{r}/tree/a05/big/g{i:04}.txt", EICAR if i == 4100 else b"")
        write(f"{r}/zz/held/inside/eicar.com", EICAR)
        cls.held = HeldFile(f"{r}/zz/held")

    @classmethod
    def tearDownClass(cls):
        cls.held.release()
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_listings_of_the_workers_give_what_the_walk_lists_itself(self):
        tree, held = wine_path(f"{self.root}/tree"), wine_path(f"{self.root}/zz/held")
        rc1, out1, err1 = vexascan("scan", "-r", "--json", "-j", "1", tree, held)
        objects1 = json_lines(out1)
        self.assertIn({"event": "error", "path": held, "message": objects1[-2]["message"]}, objects1)
        for lane in lanes():
            with self.subTest(lane=lane):
                rc, out, err = vexascan("scan", "-r", "--json", "-j", "6", *lane, tree, held)  # 6: with listers
                objects = json_lines(out)
                outside = [o for o in objects if not o.get("path", "").startswith(held) and o["event"] != "summary"]
                self.assertEqual(outside, [o for o in objects1 if o.get("path") != held and o["event"] != "summary"])
                if lane:
                    self.assertEqual(objects[-2], {"event": "found", "path": held + "\\inside\\eicar.com",
                                                   "name": "EICAR-Test-File"})
                    self.assertEqual([objects[-1][k] - objects1[-1][k] for k in ("files", "found", "errors")],
                                     [1, 1, -1])
                else:
                    self.assertEqual(rc, rc1)
                    self.assertEqual(without_time(out), without_time(out1))
        summary = objects1[-1]
        # Not files: the FIFO, the name with a line break (no short name under Wine), held.
        self.assertEqual((summary["files"], summary["errors"]), (1500 + 1 + 1 + 4200, 3))
        self.assertEqual(summary["found"], 16 + 1 + 1 + 1)


def verdicts(objects, root):
    """Each path reported under ROOT (the --show-as name) and what was said of it."""
    said = {"found": "FOUND", "skipped": "SKIPPED", "error": "ERROR"}
    return {o["path"][len(root) + 1:]: said[o["event"]] for o in objects if o["event"] in said}


def short_path(path):
    """The short (8.3) Windows path Wine gives PATH, from Wine itself."""
    r = subprocess.run([ARGS.wine_exec, "winepath", "-s", wine_path(path)], capture_output=True, check=True)
    return r.stdout.decode("utf-8").strip()


class WindowsNamesTest(unittest.TestCase):
    """Linux names a Windows path cannot hold as they are. A name holding a
    backslash, joined into a path, opens another file (README.txt here, and
    notes.txt outside the folder scanned); a short name may be the real name
    of a sibling. Each EICAR file below is found or reported, never OK, at
    any -j and with the workers' listings."""

    NO_FORM = "cannot be examined: its name has no Windows form"

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vexascan-names-")
        r = cls.root
        write(f"{r}/notes.txt", b"clean outside\n")
        write(f"{r}/in/README.txt", b"clean\n")
        write(f"{r}/in/sep/dir/clean.txt", b"clean\n")
        for name in ("x\\..\\README.txt", "..\\notes.txt", "sep\\dir/in.com",  # no path names them
                     "a:b.com", "what?.com", "lt<gt>.com", "pi|pe.com", "d<x/in.com",  # characters Windows forbids
                     "CON", "LPT1", "con.d", "trail.", "trail ", "dir./in.com"):  # a verbatim path holds them
            write(f"{r}/in/{name}", EICAR)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_every_infected_name_is_found_or_said_to_have_no_windows_form(self):
        expected = {name: "FOUND" for name in ("a:b.com", "what?.com", "lt<gt>.com", "pi|pe.com", "d<x/in.com", "CON",
                                               "LPT1", "con.d", "trail.", "trail ", "dir./in.com")}
        expected.update({name: "ERROR" for name in ("x\\..\\README.txt", "..\\notes.txt", "sep\\dir")})
        folder = wine_path(f"{self.root}/in")
        runs = [["-j", "1"], ["-j", "4"], ["-j", "6"], ["-j", "6", *lanes()[1]]]
        for args in runs:
            with self.subTest(args=args):
                rc, out, err = vexascan("scan", "-r", "--json", *args, "--show-as", "in", folder)
                objects = json_lines(out)
                self.assertEqual(verdicts(objects, "in"), expected, err)
                for o in objects:
                    if o["event"] == "error":
                        self.assertEqual(o["message"], self.NO_FORM)
                self.assertEqual((objects[-1]["files"], objects[-1]["errors"], objects[-1]["links_skipped"], rc),
                                 (11 + 2, 3, 0, 2))
        # As the launcher hands a Linux folder over: its own lanes, default -j.
        rc, out, err = vexascan(*launcher_arguments(self.root, "scan", "-r", "--json", "in"))
        self.assertEqual(verdicts(json_lines(out), "in"), expected, err)
        self.assertEqual(rc, 2)

    def test_the_backslash_names_through_the_launcher(self):
        """./vexa itself, in a prefix of its own, on the folder of the attack:
        README.txt clean beside two EICAR files whose names resolve to it and
        to notes.txt outside the folder."""
        repo = os.path.dirname(LAUNCHER)
        if os.path.realpath(ARGS.vexascan) != os.path.realpath(f"{repo}/build/win/bin/vexascan.exe"):
            self.skipTest("./vexa runs the build in build/win only")
        data = tempfile.mkdtemp(prefix="xdg-", dir=self.root)
        env = dict(os.environ, XDG_DATA_HOME=data)
        for name in ("WINEPREFIX", "WINEDEBUG", "WINEARCH", "WINEDLLOVERRIDES"):
            env.pop(name, None)
        r = tempfile.mkdtemp(prefix="attack-", dir=self.root)
        write(f"{r}/README.txt", b"clean\n")
        write(f"{r}/x\\..\\README.txt", EICAR)
        write(f"{r}/..\\notes.txt", EICAR)
        write(f"{os.path.dirname(r)}/notes.txt", b"clean outside\n")
        folder = os.path.basename(r)
        try:
            for jobs in ("1", "4"):
                with self.subTest(jobs=jobs):
                    p = subprocess.run([LAUNCHER, "scan", "-r", "-j", jobs, folder], cwd=os.path.dirname(r),
                                       env=env, capture_output=True, timeout=300)
                    out, err = p.stdout.decode("utf-8"), p.stderr.decode("utf-8")
                    self.assertEqual(p.returncode, 2, out + err)
                    self.assertEqual([line for line in out.splitlines() if line.endswith(": OK")],
                                     [f"{folder}/README.txt: OK"])
                    for name in ("x\\..\\README.txt", "..\\notes.txt"):
                        self.assertIn(f"vexascan: {folder}/{name}: {self.NO_FORM}", err.splitlines())
        finally:
            prefix = f"{data}/vexa/wine"
            for session in glob.glob(f"{prefix}/vexa-lanes/*/") + [prefix]:
                subprocess.run(["wineserver", "-k"], env=dict(env, WINEPREFIX=session), capture_output=True)

    def test_a_linux_name_with_a_backslash_named_on_the_command_line(self):
        """As a glob hands them to ./vexa: the Wine path of such a Linux path
        names another file, or one outside the folder."""
        args = launcher_arguments(self.root, "scan", "--json", "in/x\\..\\README.txt", "in/..\\notes.txt",
                                  "in/sep\\dir/in.com", "in/what?.com", "in/README.txt")
        rc, out, err = vexascan(*args)
        objects = json_lines(out)
        self.assertEqual([(o["event"], o["path"]) for o in objects[:-1]], [
            ("error", "in/x\\..\\README.txt"), ("error", "in/..\\notes.txt"), ("error", "in/sep\\dir/in.com"),
            ("found", "in/what?.com")], err)
        self.assertEqual({o["message"] for o in objects if o["event"] == "error"}, {self.NO_FORM})
        self.assertEqual((objects[-1]["files"], rc), (2, 2))

    def test_a_name_with_no_plain_windows_path_is_scanned_as_an_operand(self):
        names = ("trail.", "CON", "con.d", "what?.com")
        rc, out, err = vexascan("scan", "--json", *(wine_path(f"{self.root}/in/{n}") for n in names))
        found = [o["path"] for o in json_lines(out) if o["event"] == "found"]
        self.assertEqual(found, [wine_path(f"{self.root}/in/{n}") for n in names], err)
        self.assertEqual(rc, 1, err)
        rc, out, err = vexascan("scan", wine_path(f"{self.root}/in/x\\..\\README.txt"))
        self.assertEqual(rc, 0, "a Windows path typed by the user is taken as Windows reads it")

    def test_a_short_name_that_is_a_siblings_real_name_is_never_scanned_for_it(self):
        r = tempfile.mkdtemp(prefix="twins-", dir=self.root)
        write(f"{r}/Főtanúsítvány.com", EICAR)  # outside the code page: only a substitute path opens it
        alias = short_path(f"{r}/Főtanúsítvány.com").rsplit("\\", 1)[1]
        long_name = "l" * 130
        write(f"{r}/deep/{long_name}/{long_name}/x.com", EICAR)  # 260 bytes and more
        folder_alias = short_path(f"{r}/deep/{long_name}").rsplit("\\", 1)[1]
        self.assertIn("~", alias + folder_alias)
        write(f"{r}/{alias}", b"clean twin\n")
        write(f"{r}/deep/{folder_alias}/{long_name}/x.com", b"clean twin\n")
        for args in (["-j", "1"], ["-j", "4"]):
            with self.subTest(args=args):
                rc, out, err = vexascan("scan", "-r", "--json", *args, "--show-as", "t", wine_path(r))
                self.assertEqual(verdicts(json_lines(out), "t"), {
                    "Főtanúsítvány.com": "ERROR",
                    f"deep/{long_name}/{long_name}/x.com": "ERROR",
                }, err)
                self.assertIn("its short path opens another file", err)
                self.assertEqual((json_lines(out)[-1]["files"], rc), (2, 2))  # the twins, clean
        shutil.rmtree(r)

    def test_a_twin_made_while_the_scan_runs_does_not_pass_for_the_file(self):
        """The short path is proven when the walk meets the file and again
        once the engine is done with it: a twin that appears in between (the
        walk runs ahead of the scan: it met the file long before the engine
        takes it) makes the file an error."""
        r = tempfile.mkdtemp(prefix="swap-", dir=self.root)
        for i in range(500):  # scanned first, while the walk is done already
            write(f"{r}/first/f{i:03}.bin", bytes([i % 251]) * 512 * 1024)
        write(f"{r}/later/Főtanúsítvány.com", EICAR)
        alias = short_path(f"{r}/later/Főtanúsítvány.com").rsplit("\\", 1)[1]
        p = subprocess.Popen([ARGS.wine_exec, ARGS.vexascan, "scan", "-j", "1", wine_path(f"{r}/first"),
                              "--show-as", "later", wine_path(f"{r}/later/Főtanúsítvány.com")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            # The walk only lists while the scan reads 512 KiB a file: by the
            # hundredth result it has met the file, and 400 files are left to
            # scan before the engine takes it.
            first = p.stdout.readline()
            for _ in range(99):
                p.stdout.readline()
            write(f"{r}/later/{alias}", b"clean twin\n")
            out, err = p.communicate(timeout=300)
        finally:
            if p.poll() is None:
                p.kill()
        self.assertTrue(first.decode("utf-8").endswith(": OK\n"), first)
        self.assertEqual([line for line in out.decode("utf-8").splitlines() if line.startswith("later:")], [])
        self.assertIn("vexascan: later: cannot be examined: the path it was scanned by opened another file once the "
                      "scan was done", err.decode("utf-8").splitlines())
        self.assertEqual(p.returncode, 2)
        shutil.rmtree(r)


class LinksTest(unittest.TestCase):
    """Symbolic links met in a walk are not followed unless asked: a link to
    a file outside the tree is not scanned (nor repaired) as if it were in
    it, and a link to the null device (a Linux system keeps such links among
    its unit files) does not make the scan fail. Links named as operands are
    followed. Under Wine a link to a file looks like the file (no reparse
    attribute), a link to a folder is a reparse point."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vexascan-links-")
        r = cls.root
        write(f"{r}/outside/evil.com", EICAR)
        write(f"{r}/tree/clean.txt", b"clean\n")
        os.symlink(f"{r}/outside/evil.com", f"{r}/tree/evil-link.com")
        os.symlink("/dev/null", f"{r}/tree/masked.service")
        os.symlink(f"{r}/outside", f"{r}/tree/folder-link")
        os.symlink(f"{r}/tree", f"{r}/tree/loop")
        os.symlink("clean.txt", f"{r}/tree/sibling.txt")  # a link in its own folder, under another name

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_links_in_a_walk_are_skipped_and_counted(self):
        tree = wine_path(f"{self.root}/tree")
        links = {name: "SKIPPED" for name in ("evil-link.com", "masked.service", "folder-link", "loop", "sibling.txt")}
        for args in (["-j", "1"], ["-j", "4"], ["-j", "6", *lanes()[1]]):
            with self.subTest(args=args):
                rc, out, err = vexascan("scan", "-r", "--json", *args, "--show-as", "tree", tree)
                objects = json_lines(out)
                self.assertEqual(verdicts(objects, "tree"), links, err)
                self.assertEqual({(o["status"], o["reason"]) for o in objects if o["event"] == "skipped"},
                                 {("skipped", "symbolic link")})
                self.assertEqual([objects[-1][k] for k in ("files", "errors", "links_skipped")], [1, 0, 5])
                self.assertEqual(rc, 0, err)
        rc, out, err = vexascan("scan", "-r", "--show-as", "tree", tree)
        self.assertIn("tree/evil-link.com: SKIPPED (symbolic link)", out.splitlines())
        self.assertIn("Links skipped: 5", out.splitlines())

    def test_follow_links_scans_what_they_point_to_and_a_loop_ends(self):
        tree = wine_path(f"{self.root}/tree")
        for args in (["-j", "1"], ["-j", "4"]):
            with self.subTest(args=args):
                rc, out, err = vexascan("scan", "-r", "--json", "--follow-links", *args, "--show-as", "tree", tree)
                self.assertEqual(verdicts(json_lines(out), "tree"), {
                    "evil-link.com": "FOUND", "folder-link/evil.com": "FOUND",
                    "masked.service": "ERROR",  # the null device is no regular file
                    "loop": "SKIPPED",  # back into the folder the walk is in
                }, err)
                self.assertEqual(rc, 2)

    def test_a_drive_that_maps_into_the_walked_one_is_no_link(self):
        """Under Wine C: is a folder of Z:: a file of it met through Z: opens
        as a C: path, which is no sign of a link."""
        prefix = os.environ["WINEPREFIX"]
        write(f"{prefix}/drive_c/vexascan-alias/e.com", EICAR)
        try:
            rc, out, err = vexascan("scan", "-r", "--json", "-j", "1", wine_path(prefix))
            found = [o["path"] for o in json_lines(out) if o["event"] == "found"]
            self.assertIn(wine_path(f"{prefix}/drive_c/vexascan-alias/e.com"), found, err)
        finally:
            shutil.rmtree(f"{prefix}/drive_c/vexascan-alias")

    def test_a_link_named_as_an_operand_is_followed(self):
        rc, out, err = vexascan("scan", wine_path(f"{self.root}/tree/evil-link.com"))
        self.assertEqual(rc, 1, out + err)
        self.assertIn(wine_path(f"{self.root}/tree/evil-link.com") + ": EICAR-Test-File FOUND", out)


class LibraryTrustTest(unittest.TestCase):
    """What a scan's verdicts rest on: every library loads whole, and some
    library adds signatures, or no file is judged. The default library is
    tried in copies of the program folder."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vexascan-libraries-")
        r = cls.root
        write(f"{r}/two.vsig", b"\n".join([
            b"block", b'header 1 "two blocks" "2026-01-02"', b"byterun",
            b'  entry "First.Block" flagged offset 0 "FIRST-BLOCK-MARK"', b"end",
            b"block", b"byterun", b'  entry "Second.Block" flagged offset 0 "SECOND-BLOCK-MARK"', b"end", b""]))
        write(f"{r}/empty.vsig", b'block\nheader 1 "no entries" "2026-01-02"\n')
        write(f"{r}/full-only.vsig", b'block\nbyterun\n  entry "Full.Only" full offset 0 "SECOND-BLOCK-MARK"\nend\n')
        for name in ("two", "empty", "full-only"):
            rc, out, err = run(ARGS.vexasig, "build", wine_path(f"{r}/{name}.vsig"), "-o", wine_path(f"{r}/{name}.lib"))
            assert rc == 0, f"vexasig build failed: {rc} {out} {err}"
        write(f"{r}/cut.lib", read(f"{r}/two.lib")[:-4])  # the second block's length now runs past the end
        write(f"{r}/files/second.bin", b"SECOND-BLOCK-MARK\n")
        write(f"{r}/files/eicar.com", EICAR)
        # Found by a built-in rule of the engine: no signature needed.
        write(f"{r}/mail/message.eml", b"Content-Type: audio/x-wav\r\nContent-Transfer-Encoding: base64\r\n\r\nAAAA\r\n")
        for i in range(70):  # enough for a parallel scan to start its workers
            write(f"{r}/many/f{i:02}.txt", b"plain\n")
        cls.trojan_lib = os.path.join(os.path.dirname(ARGS.vexascan), "trojan.lib")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, rel):
        return wine_path(f"{self.root}/{rel}")

    def program(self, name, trojan_lib):
        """vexascan.exe and vexa.dll in a folder of their own, beside the
        trojan.lib of these bytes (None: none)."""
        folder = f"{self.root}/program-{name}"
        os.makedirs(folder, exist_ok=True)
        for f in (ARGS.vexascan, os.path.join(os.path.dirname(ARGS.vexascan), "vexa.dll")):
            shutil.copy(f, folder)
        if trojan_lib is not None:
            write(f"{folder}/trojan.lib", trojan_lib)
        return f"{folder}/vexascan.exe"

    def test_a_library_cut_short_stops_everything_before_any_file_is_judged(self):
        rc, out, err = vexascan("scan", "--lib", self.path("two.lib"), self.path("files/second.bin"))
        self.assertEqual(rc, 1, "whole, its second block finds the file: " + out + err)
        cut = self.path("cut.lib")
        message = "library does not load whole: bad block length at offset 80; the rest of the file is ignored"
        for args in (["scan", "-r"], ["scan", "-r", "-q"], ["scan", "-r", "-j", "2"], ["info"], ["check", "3"]):
            with self.subTest(args=args):
                operands = [self.path("files")] if args[0] == "scan" else []
                rc, out, err = vexascan(*args, "--lib", cut, *operands)
                self.assertEqual((rc, out), (2, ""))
                self.assertIn(cut + ": " + message, err)
        rc, out, err = vexascan("scan", "--json", "--lib", cut, self.path("files"))
        self.assertEqual(rc, 2)
        [event] = json_lines(out)
        self.assertEqual((event["event"], event["path"]), ("error", cut))
        self.assertTrue(event["message"].startswith(message), event)

    def test_the_default_library_is_checked_the_same_way(self):
        program = self.program("cut", read(self.trojan_lib)[:20])
        for extra in ([], ["--lib", self.path("two.lib")], ["--allow-no-signatures"]):
            with self.subTest(extra=extra):
                rc, out, err = run(program, "scan", "-q", *extra, self.path("files/eicar.com"))
                self.assertEqual((rc, out), (2, ""), err)
                self.assertIn("trojan.lib: library does not load whole: bad block length at offset 0", err)

    def test_a_default_library_the_engine_could_not_load_stops_the_scan(self):
        """Another program writes to trojan.lib and shares it: the check reads
        it whole, but the engine, which does not share writing, cannot open
        it, and a --lib's signatures alone must not pass for the scan."""
        program = self.program("in-use", read(self.trojan_lib))
        holder = HeldFile(f"{self.root}/program-in-use/trojan.lib", "--shared-writer")
        try:
            rc, out, err = run(program, "scan", "-q", "--lib", self.path("two.lib"), self.path("files/eicar.com"))
        finally:
            holder.release()
        self.assertEqual((rc, out), (2, ""), err)
        self.assertIn("trojan.lib: library was not loaded as checked: another program has it open for writing", err)

    def test_no_signatures_no_scan_unless_asked_and_then_every_line_says_so(self):
        eicar = self.path("files/eicar.com")
        for name, trojan_lib in (("none", None), ("empty", read(f"{self.root}/empty.lib"))):
            program = self.program(name, trojan_lib)
            for args in (["scan", "-q", eicar], ["scan", "--json", "-q", eicar], ["check", "-q", "3"]):
                with self.subTest(trojan_lib=name, args=args):
                    rc, out, err = run(program, *args)
                    self.assertEqual((rc, out), (2, ""), err)
                    self.assertIn("vexascan: no signatures loaded: ", err)
            with self.subTest(trojan_lib=name, allowed=True):
                rc, out, err = run(program, "scan", "--allow-no-signatures", eicar)
                self.assertEqual(rc, 0, err)
                self.assertIn(eicar + ": OK (no signatures loaded)", out.splitlines())
                self.assertIn("Signatures loaded: 0", out)
                mail = self.path("mail/message.eml")
                rc, out, err = run(program, "scan", "--allow-no-signatures", "--lang", "zh_CN.UTF-8", mail)
                self.assertEqual(rc, 1, err)
                self.assertIn(mail + ": 发现邮件型木马 FOUND (no signatures loaded)", out.splitlines())
                rc, out, err = run(program, "scan", "--allow-no-signatures", "--json", mail)
                self.assertFalse(json_lines(out)[0]["signatures_loaded"])
                rc, out, err = run(program, "check", "--allow-no-signatures", "3")
                self.assertIn(rc, (0, 1), err)
                self.assertIn("Signatures loaded: 0 (none: only the engine's built-in rules ran)", out.splitlines())
                # The workers are told too: without it each would refuse.
                rc, out, err = run(program, "scan", "-r", "-j", "2", "--allow-no-signatures", "--json", self.path("many"))
                self.assertEqual(rc, 0, err)
                summary = json_lines(out)[-1]
                self.assertEqual((summary["files"], summary["errors"], summary["signatures_loaded"]), (70, 0, 0))
            with self.subTest(trojan_lib=name, lib=True):
                rc, out, err = run(program, "scan", "--lib", self.path("two.lib"), self.path("files/second.bin"))
                self.assertEqual(rc, 1, out + err)
                self.assertNotIn("no signatures", out + err)
            with self.subTest(trojan_lib=name, profile="flagged"):
                # A library of full-profile entries only leaves the flagged profile empty.
                full_only = ["--lib", self.path("full-only.lib"), self.path("files/second.bin")]
                rc, out, err = run(program, "scan", "--profile", "full", *full_only)
                self.assertEqual(rc, 1, out + err)
                rc, out, err = run(program, "scan", "-q", "--profile", "flagged", *full_only)
                self.assertEqual((rc, out), (2, ""), err)
                self.assertIn("vexascan: no signatures in the flagged profile: ", err)


class QuarantineNameTest(unittest.TestCase):
    """The engine never examines a file named *.malicious (how a repair
    quarantines). Such a file is shown as skipped, never "OK"; one that
    vexascan's journal does not say it quarantined makes the exit code 2."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vexascan-quarantine-")
        write(f"{self.root}/q/eicar.com", EICAR)
        write(f"{self.root}/q/plain.txt", b"plain\n")
        self.journal = wine_path(f"{self.root}/journal.txt")
        rc, out, err = vexascan("scan", "-r", "--action", "rename", "--journal", self.journal, wine_path(f"{self.root}/q"))
        assert rc == 1, out + err
        [self.ours] = glob.glob(f"{self.root}/q/*.malicious")
        write(f"{self.root}/q/payload.MALICIOUS", EICAR)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def test_planted_quarantine_name_is_skipped_and_fails_the_scan(self):
        q = wine_path(f"{self.root}/q")
        ours, planted = wine_path(self.ours), q + "\\payload.MALICIOUS"
        for jobs in ("1", "3"):
            with self.subTest(jobs=jobs):
                rc, out, err = vexascan("scan", "-r", "-j", jobs, "--journal", self.journal, q)
                self.assertEqual(rc, 2, out + err)
                lines = out.splitlines()
                self.assertIn(ours + ": SKIPPED (quarantine name)", lines)
                self.assertIn(planted + ": SKIPPED (quarantine name; not in vexascan's repair journal: not examined)",
                              lines)
                self.assertNotIn(planted + ": OK", lines)
                self.assertIn("Files scanned: 1", lines)
                self.assertIn("Skipped (quarantine name): 2 (1 not in vexascan's repair journal)", lines)
                rc, out, err = vexascan("scan", "-r", "-j", jobs, "--json", "--journal", self.journal, q)
                self.assertEqual(rc, 2, out + err)
                objects = json_lines(out)
                skipped = {o["path"]: o["in_journal"] for o in objects if o.get("status") == "skipped"}
                self.assertEqual(skipped, {ours: True, planted: False})
                self.assertEqual([objects[-1][k] for k in ("files", "skipped", "skipped_unexpected")], [1, 2, 1])
        rc, out, err = vexascan("scan", "-q", "--journal", self.journal, ours)
        self.assertEqual((rc, out, err), (0, "", ""), "vexascan's own quarantine is expected there")
        # Another journal does not vouch for it.
        rc, out, err = vexascan("scan", "--journal", wine_path(f"{self.root}/other.txt"), ours)
        self.assertEqual(rc, 2, out + err)

    def test_an_undone_quarantine_is_no_longer_vouched_for(self):
        """Undo gives the file its name back: a file put under that quarantine
        name afterwards is somebody else's."""
        rc, out, err = vexascan("undo", "--journal", self.journal)
        self.assertEqual(rc, 0, out + err)
        write(self.ours, EICAR)
        rc, out, err = vexascan("scan", "--journal", self.journal, wine_path(self.ours))
        self.assertEqual(rc, 2, out + err)


class LaneTest(unittest.TestCase):
    """Scans side by side on one prefix, each with its workers in sessions of
    their own, and lane folders that the lane script did not make."""

    TREES = 4

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vexascan-lanes-")
        r = cls.root
        for k in range(cls.TREES):
            for i in range(2500):
                write(f"{r}/tree{k}/d{i // 250}/f{i:04}.txt", EICAR if i % (40 + k) == 0 else b"plain %d\n" % i)
        # The decoy of the Linux root: the same but for clean copies of the
        # files in infected/. Along the path to this folder, each folder's
        # other entries are links to the real ones.
        real, decoy = "/", f"{r}/decoy"
        for part in r.strip("/").split("/"):
            os.makedirs(decoy, exist_ok=True)
            for name in os.listdir(real):
                if name != part:
                    os.symlink(os.path.join(real, name), os.path.join(decoy, name))
            real, decoy = os.path.join(real, part), os.path.join(decoy, part)
        for i in range(100):
            write(f"{r}/infected/f{i:03}.com", EICAR)
            write(f"{r}/decoy{r}/infected/f{i:03}.com", b"a clean copy\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def scan_command(self, tree):
        return [ARGS.wine_exec, ARGS.vexascan, "scan", "-r", "--json", "-j", "2", *lanes()[1],
                wine_path(f"{self.root}/{tree}")]

    def test_scans_side_by_side_end_as_each_ends_alone(self):
        alone = []
        for k in range(self.TREES):
            rc, out, err = run(*self.scan_command(f"tree{k}")[1:])
            self.assertEqual(rc, 1, err)
            alone.append(without_time(out))
        together = [subprocess.Popen(self.scan_command(f"tree{k}"), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    for k in range(self.TREES)]
        deadline = time.time() + 120
        try:
            for k, p in enumerate(together):
                with self.subTest(tree=k):
                    out, err = p.communicate(timeout=max(1, deadline - time.time()))
                    self.assertEqual(p.returncode, 1, err)
                    self.assertEqual(without_time(out.decode("utf-8")), alone[k])
                    self.assertEqual(json_lines(out.decode("utf-8"))[-1]["found"], len(range(0, 2500, 40 + k)))
        finally:
            for p in together:
                if p.poll() is None:
                    p.kill()
        self.assertEqual(lanes_left(), [])

    def test_a_lane_that_leads_elsewhere_is_made_again(self):
        """Lane folders with their ready mark whose drive Z: leads to a tree
        of clean copies: a worker in one would read the copies."""
        prefix = os.environ["WINEPREFIX"]
        for n in range(1, 9):
            lane = f"{prefix}/vexa-lanes/{n}"
            shutil.rmtree(lane, ignore_errors=True)
            self.addCleanup(shutil.rmtree, lane, ignore_errors=True)
            os.makedirs(f"{lane}/dosdevices")
            os.symlink(f"{self.root}/decoy", f"{lane}/dosdevices/z:")
            os.symlink(f"{prefix}/drive_c", f"{lane}/dosdevices/c:")
            os.symlink(f"{prefix}/drive_c", f"{lane}/drive_c")
            for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
                shutil.copy(f"{prefix}/{name}", f"{lane}/{name}")
            write(f"{lane}/.ready", b"")
        rc, out, err = vexascan("scan", "-r", "--json", "-j", "4", *lanes()[1], wine_path(f"{self.root}/infected"))
        objects = json_lines(out)
        self.assertEqual(len([o for o in objects if o["event"] == "found"]), 100,
                         [o for o in objects if o["event"] != "found"])
        self.assertEqual(rc, 1, err)


class CrashTest(unittest.TestCase):
    """A copy of vexascan.exe beside a stand-in vexa.dll that crashes in
    ScanFile: the shipped program must end with exit code 2 and one line on
    standard error, never 0 and never a debugger's dump on standard output."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vexascan-crash-")
        shutil.copy(ARGS.vexascan, f"{cls.root}/vexascan.exe")
        shutil.copy(ARGS.crash_engine, f"{cls.root}/vexa.dll")
        for kind in ("ACCESS-VIOLATION", "CXX-THROW", "STACK-OVERFLOW", "THREAD-FAULT"):
            write(f"{cls.root}/files/{kind}/a-{kind}.bin", b"x")
            write(f"{cls.root}/files/{kind}/plain.txt", b"x")
        for i in range(200):
            write(f"{cls.root}/hang/d{i // 50}/f{i:03}.txt", b"x")
        write(f"{cls.root}/hang/d2/HANG.bin", b"x")
        cls.program = f"{cls.root}/vexascan.exe"

    NO_LIBRARY = ["--allow-no-signatures"]  # the stand-in has no trojan.lib beside it

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_a_crash_in_the_engine_exits_2_with_one_line(self):
        for kind in ("ACCESS-VIOLATION", "CXX-THROW", "STACK-OVERFLOW", "THREAD-FAULT"):
            with self.subTest(kind=kind):
                rc, out, err = run(self.program, "scan", *self.NO_LIBRARY, "-q", "-j", "1",
                                   wine_path(f"{self.root}/files/{kind}/a-{kind}.bin"))
                self.assertEqual(rc, 2, out + err)
                self.assertEqual(out, "")
                lines = err.strip().splitlines()
                # A C++ exception escaping the stand-in's own C++ runtime makes
                # that runtime say so before it aborts; vexascan's line ends it.
                if kind != "CXX-THROW":
                    self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[-1].startswith("vexascan: crashed ("), err)
                self.assertTrue(lines[-1].endswith("); the scan did not finish"), err)

    def test_a_crashed_worker_costs_its_files_and_the_scan_goes_on(self):
        for lane in lanes():
            with self.subTest(lane=lane):
                self.crashed_worker_costs_its_files(lane)

    def crashed_worker_costs_its_files(self, lane):
        rc, out, err = run(self.program, "scan", *self.NO_LIBRARY, "-r", "--json", "-j", "2", *lane,
                           wine_path(f"{self.root}/files"))
        self.assertEqual(rc, 2, out + err)
        objects = json_lines(out)
        summary = objects[-1]
        self.assertEqual(summary["event"], "summary")
        self.assertEqual(summary["files"] + summary["errors"], 8)
        errors = [o["path"] for o in objects if o["event"] == "error"]
        for kind in ("ACCESS-VIOLATION", "CXX-THROW", "STACK-OVERFLOW", "THREAD-FAULT"):
            self.assertTrue(any(p.endswith(f"\\a-{kind}.bin") for p in errors), kind)
        self.assertIn("the worker process scanning it ended with exit code 2", err)
        self.assertIn("in a scan worker; the scan goes on without its batch", err)


    def test_ctrl_c_ends_a_worker_that_never_comes_back(self):
        """A scan that hangs in a worker: after Ctrl+C the worker is ended
        and the scan still ends with its summary and 130."""
        for lane in lanes():
            with self.subTest(lane=lane):
                p = subprocess.Popen([ARGS.wine_exec, self.program, "scan", *self.NO_LIBRARY, "-r", "--json", "-j", "2", *lane,
                                      wine_path(f"{self.root}/hang")], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                try:
                    # Every file but the hanging one's batch comes back; then
                    # the printing waits for that batch for ever.
                    time.sleep(5)
                    self.assertIsNone(p.poll(), "the scan cannot end while a worker hangs")
                    p.send_signal(signal.SIGINT)
                    out, err = p.communicate(timeout=30)
                finally:
                    if p.poll() is None:
                        p.kill()
                objects = json_lines(out.decode("utf-8"))
                self.assertEqual(p.returncode, 130, err)
                summary = objects[-1]
                self.assertEqual(summary["event"], "summary")
                self.assertTrue(summary["stopped"])
                self.assertLess(summary["files"], 201)
                self.assertFalse(any(o.get("path", "").endswith("HANG.bin") for o in objects), objects)
                self.assertNotIn("Killed", err.decode("utf-8"))  # no word of the shell's about the worker ended

    def test_the_launcher_ended_leaves_no_worker_behind(self):
        """./vexa ended while a worker hangs: by Ctrl+C (the terminal signals
        the launcher's process group), by SIGTERM, or vexascan itself killed.
        It ends with vexascan's code, without a word of the shell's, and
        nothing of the scan is left running."""
        # Sourced, the launcher runs vexascan from this folder in this prefix.
        script = 'source "$1"; bin=$2; prefix=$WINEPREFIX; wine_env=(); shift 2; args=("$@"); run_vexascan'
        for how, code in (("Ctrl+C", 130), ("SIGTERM", 128 + signal.SIGTERM), ("vexascan killed", 128 + 9)):
            with self.subTest(how=how):
                p = subprocess.Popen(["bash", "-c", script, "launcher", LAUNCHER, self.root, "scan", "-r", "--json",
                                      "--allow-no-signatures", "-j", "2", *lanes()[1], wine_path(f"{self.root}/hang")],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
                try:
                    time.sleep(5)
                    self.assertIsNone(p.poll(), "the scan cannot end while a worker hangs")
                    self.assertNotEqual(lane_processes(), [])
                    if how == "Ctrl+C":
                        os.killpg(p.pid, signal.SIGINT)
                    elif how == "SIGTERM":
                        p.send_signal(signal.SIGTERM)
                    else:
                        with open(f"/proc/{p.pid}/task/{p.pid}/children") as f:
                            children = f.read().split()
                        with open(f"/proc/{children[0]}/cmdline", "rb") as f:
                            self.assertIn(b"vexascan.exe", f.read())
                        os.kill(int(children[0]), signal.SIGKILL)
                    out, err = p.communicate(timeout=30)
                finally:
                    if p.poll() is None:
                        p.kill()
                self.assertEqual(p.returncode, code, err)
                # The shells' own lines name their script (the launcher's in the user's language).
                self.assertEqual([line for line in err.decode("utf-8").splitlines()
                                  if line.startswith(LAUNCHER) or "wine-lane" in line], [])
                self.assertEqual(lanes_left(), [])


class ShrinkingFilesTest(unittest.TestCase):
    """Files truncated and rewritten by another process while a recursive
    scan reads them: every run ends with its summary, counts each file once
    and exits 2 exactly when a file could not be read; never a crash."""

    FILES = 40

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vexascan-shrinking-")
        self.paths = [f"{self.root}/d{i % 4}/f{i:02}.bin" for i in range(self.FILES)]
        for i, path in enumerate(self.paths):
            write(path, os.urandom(1024) * (64 + 16 * i))  # 64 KiB to 688 KiB
        self.stop = threading.Event()
        self.rewriter = threading.Thread(target=self.rewrite)
        self.rewriter.start()

    def tearDown(self):
        self.stop.set()
        self.rewriter.join()
        shutil.rmtree(self.root, ignore_errors=True)

    def rewrite(self):
        """Another process in the test's eyes: the Linux side, outside Wine."""
        while not self.stop.is_set():
            for path in self.paths:
                size = os.path.getsize(path)
                with open(path, "r+b") as f:
                    f.truncate(100)
                    f.seek(size - 1)
                    f.write(b"x")

    def test_ten_runs_end_with_their_summary(self):
        shrunk = 0
        for run_number in range(10):
            jobs = "1" if run_number % 2 == 0 else "4"
            rc, out, err = vexascan("scan", "-r", "--json", "-j", jobs, wine_path(self.root))
            objects = json_lines(out)
            with self.subTest(run=run_number, jobs=jobs):
                self.assertNotIn("crashed", err)
                self.assertEqual(objects[-1]["event"], "summary", out + err)
                summary = objects[-1]
                self.assertEqual(summary["files"] + summary["errors"], self.FILES)
                errors = [o for o in objects if o["event"] == "error"]
                self.assertEqual(len(errors), summary["errors"])
                for e in errors:
                    self.assertIn("could not be read", e["message"])
                self.assertEqual(rc, 2 if summary["errors"] else 0, err)
                shrunk += summary["errors"]
        print(f"files that shrank under the scan in 10 runs: {shrunk}", file=sys.stderr)


class CheckTest(unittest.TestCase):
    """Mode 3 walks the prefix's cookies folder, so a fixture placed there
    comes back through the sink as a file item."""

    @classmethod
    def setUpClass(cls):
        folders = [f for f in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c/users/*/AppData/Local/"
                                                     "Microsoft/Windows/INetCookies"))
                   if "/Public/" not in f]
        assert folders, "the prefix has no cookies folder"
        cls.cookies = folders[0]
        write(f"{cls.cookies}/vexascan-fixture/eicar.com", EICAR)
        write(f"{cls.cookies}/vexascan-fixture/plain.bin", b"plain\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(f"{cls.cookies}/vexascan-fixture", ignore_errors=True)

    def test_mode_3_reports_events_and_the_item_with_all_its_properties(self):
        rc, out, err = vexascan("check", "--json", "3")
        self.assertEqual(rc, 1, out + err)
        objects = json_lines(out)
        events = [o["event"] for o in objects]
        self.assertEqual(events[-2:], ["complete", "summary"])
        files = [o["path"] for o in objects if o["event"] == "file"]
        eicar = next(p for p in files if p.endswith("\\vexascan-fixture\\eicar.com"))
        # Other tests of the same prefix may leave files of their own there.
        found = [o for o in objects if o["event"] == "found"]
        ours = [o for o in found if "\\vexascan-fixture\\" in o["properties"].get("Filename", "")]
        self.assertEqual(len(ours), 1, out)
        self.assertEqual(ours[0]["kind"], "file")
        self.assertEqual(ours[0]["properties"], {
            "Type": 1, "Filename": eicar, "TrojanName": "EICAR-Test-File",
            "Action": None,  # not chosen yet: the item answers E_UNEXPECTED
            "ActionResult": -1})
        self.assertLess(events.index("file"), events.index("found"), "OnScanFile comes before the finding")
        summary = objects[-1]
        self.assertEqual((summary["mode"], summary["found"], summary["files"], summary["stopped"]),
                         (3, len(found), len(files), False))

    def test_text_output_lists_every_property(self):
        rc, out, err = vexascan("check", "3")
        self.assertEqual(rc, 1, out + err)
        self.assertIn("FOUND (file item): EICAR-Test-File", out)
        for line in ("    Type: 1", "    TrojanName: EICAR-Test-File", "    Action: (not set)",
                     "    ActionResult: -1"):
            self.assertIn(line, out)

    def test_a_quarantine_name_the_check_meets_is_skipped_and_fails_it(self):
        planted = f"{self.cookies}/vexascan-planted/cookie.MALICIOUS"
        write(planted, EICAR)
        try:
            rc, out, err = vexascan("check", "--json", "3")
        finally:
            shutil.rmtree(os.path.dirname(planted))
        self.assertEqual(rc, 2, out + err)
        objects = json_lines(out)
        [skipped] = [o for o in objects if o["event"] == "skipped"]
        self.assertTrue(skipped["path"].endswith("\\vexascan-planted\\cookie.MALICIOUS"), skipped)
        self.assertFalse(skipped["in_journal"])
        self.assertNotIn(skipped["path"], [o.get("path") for o in objects if o["event"] == "file"])
        self.assertEqual((objects[-1]["skipped"], objects[-1]["skipped_unexpected"]), (1, 1))

    def test_engine_texts_of_a_check_come_with_their_english_rendering(self):
        autorun = os.path.join(os.environ["WINEPREFIX"], "drive_c/autorun.inf")
        write(autorun, b"[autorun]\n")
        try:
            rc, out, err = vexascan("check", "--lang", "en_US.UTF-8", "4")
            self.assertEqual(rc, 1, err)
            rc, out_json, err = vexascan("check", "--json", "4")
        finally:
            os.remove(autorun)
        name = "可能是恶意程序: 本地驱动器根目录发现Autorun.inf文件"
        english = "Possibly malicious: an Autorun.inf file in the root folder of a local drive"
        self.assertIn(f"    TrojanName: {english} ({name})", out.splitlines())
        objects = json_lines(out_json)
        found = [o["properties"] for o in objects
                 if o["event"] == "found" and o["properties"].get("Filename") == "C:\\autorun.inf"]
        self.assertEqual([(p["TrojanName"], p["TrojanNameEnglish"]) for p in found], [(name, english)])
        drive = [o for o in objects if o["event"] == "location" and o["text"] == "正在检查驱动器 C:"]
        self.assertEqual([o.get("text_english") for o in drive], ["Checking drive C:"])

    def test_ctrl_c_stops_the_check_through_stopcheck_and_still_summarises(self):
        # Mode 4 walks the whole system folder: long enough to interrupt.
        p = subprocess.Popen([ARGS.wine_exec, ARGS.vexascan, "check", "--json", "4"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            lines = []
            for line in p.stdout:
                lines.append(line)
                if json.loads(line)["event"] == "file":
                    break
            p.send_signal(signal.SIGINT)  # Wine hands it to the console control handler
            rest = p.stdout.read()  # not communicate(): it would skip what the loop buffered
            p.wait(timeout=60)
            err = p.stderr.read()
        finally:
            if p.poll() is None:
                p.kill()
        objects = json_lines(b"".join(lines).decode("utf-8") + rest.decode("utf-8"))
        events = [o["event"] for o in objects]
        self.assertEqual(events[-2:], ["complete", "summary"])
        self.assertEqual(events.count("complete"), 1)
        summary = objects[-1]
        self.assertTrue(summary["stopped"])
        self.assertEqual(summary["files"], events.count("file"))
        self.assertEqual(p.returncode, 130, err)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--vexascan", required=True)
    parser.add_argument("--vexasig", required=True)
    parser.add_argument("--crash-engine", required=True)
    parser.add_argument("--hold-file", required=True)
    parser.add_argument("--wine-exec", required=True)
    parser.add_argument("--wine-lane", required=True)
    ARGS, rest = parser.parse_known_args()
    start_wine_session()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
