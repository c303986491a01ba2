// The win.ini and system.ini checks through a full system check, over
// entries written through the profile functions and a system.ini file.
#include <gmock/gmock.h>

#include "tests/checks/startup/startup_fixture.h"

namespace vexa::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(StartupCheckTest, WinIniLoadTokensInTheWindowsFolderOrWithoutFolder) {
  Run(WindowsFolder() + "\\FOO.EXE");
  ini_.SetWinIni("load", "c:\\windows\\foo.exe  FOO.EXE d:\\apps\\foo.exe x.com");
  const std::string before = ini_.WinIniState();
  const std::string joined = "C:\\WINDOWS\\FOO.EXE FOO.EXE D:\\APPS\\FOO.EXE X.COM ";
  // Tokens from the last: D:\APPS is no finding, then FOO.EXE, then the
  // Windows folder; every item carries the whole list.
  EXPECT_THAT(Items(RunStartupCheck()), ElementsAre(WinIniEntry("load", joined), WinIniEntry("load", joined)));
  EXPECT_EQ(ini_.WinIniState(), before) << "the snapshot writes nothing";
}

TEST_F(StartupCheckTest, WinIniRunTakesTheTokensWithoutExeOfRunThenLoad) {
  Run("C:\\tools\\FOO.EXE");
  Run("C:\\tools\\B.COM");  // base name B.COM: its file name holds no .EXE
  ini_.SetWinIni("run", "  foo  c:\\x\\y.exe b.com ");
  ini_.SetWinIni("load", "a.exe b.com");
  const std::string joined = "FOO B.COM B.COM ";
  // FOO.EXE's FOO, then B.COM's two tokens (load's and run's); the load
  // check sees its own B.COM once.
  EXPECT_THAT(Items(RunStartupCheck()),
              ElementsAre(WinIniEntry("run", joined), WinIniEntry("run", joined), WinIniEntry("run", joined),
                          WinIniEntry("load", "A.EXE B.COM ")));
}

TEST_F(StartupCheckTest, WinIniEntryOfAProgramThatDoesNotRunOrRunsElsewhere) {
  Run("C:\\tools\\FOO.EXE");
  ini_.SetWinIni("load", "d:\\apps\\foo.exe bar.exe");
  ini_.SetWinIni("run", "c:\\windows\\system32\\foo");
  EXPECT_THAT(Items(RunStartupCheck()), ElementsAre(WinIniEntry("run", "C:\\WINDOWS\\SYSTEM32\\FOO ")));
}

TEST_F(StartupCheckTest, ShellLinesOfEverySectionAndComment) {
  // The list is sorted by path and visited from the last: ZFOO, EVIL, BAR;
  // the EXPLORER.EXE between them is the shell itself and never compared.
  Run("C:\\tools\\BAR.EXE");
  Run(SystemFolder() + "\\vexa\\a\\EXPLORER.EXE");
  Run(SystemFolder() + "\\vexa\\b\\EVIL.EXE");
  Run(WindowsFolder() + "\\ZFOO.EXE");
  ini_.SetSystemIni(
      "[boot]\r\nshell=Explorer.exe\r\n[386Enh]\r\nSHELL=evil.exe\r\n; old: shell=c:\\windows\\zfoo.exe\r\n"
      "[other]\nshell=bar.exe\nshell = spaced.exe\n");
  const std::string joined = "EXPLORER.EXE EVIL.EXE C:\\WINDOWS\\ZFOO.EXE BAR.EXE ";
  EXPECT_THAT(Items(RunStartupCheck()),
              ElementsAre(SystemIniShell(joined), SystemIniShell(joined), SystemIniShell(joined)));
}

TEST_F(StartupCheckTest, ShellProgramWhosePathSortsBeforeTheExplorerIsFound) {
  // C:\WINDOWS\EVIL.EXE sorts before C:\WINDOWS\VEXA\EXPLORER.EXE: a check that
  // ended at the explorer would never reach it.
  Run(WindowsFolder() + "\\vexa\\EXPLORER.EXE");
  Run(WindowsFolder() + "\\EVIL.EXE");
  ini_.SetSystemIni("[boot]\r\nshell=Explorer.exe\r\nshell=evil.exe\r\n");
  EXPECT_THAT(Items(RunStartupCheck()), ElementsAre(SystemIniShell("EXPLORER.EXE EVIL.EXE ")));
}

TEST_F(StartupCheckTest, ExplorerAloneAsTheShellIsNoFinding) {
  Run(WindowsFolder() + "\\vexa\\EXPLORER.EXE");
  ini_.SetSystemIni("[boot]\r\nshell=Explorer.exe\r\n");
  EXPECT_THAT(Items(RunStartupCheck()), IsEmpty());
}

TEST_F(StartupCheckTest, ShellValueWithAFolderOutsideWindowsIsNoFinding) {
  Run(SystemFolder() + "\\vexa\\EVIL.EXE");
  ini_.SetSystemIni("[boot]\r\nshell=c:\\windows\\system32\\vexa\\evil.exe\r\n");
  EXPECT_THAT(Items(RunStartupCheck()), IsEmpty());
  ini_.RemoveSystemIni();
  EXPECT_THAT(Items(RunStartupCheck()), IsEmpty());
}

TEST_F(StartupCheckTest, LongShellLineArrivesInPieces) {
  Run(SystemFolder() + "\\vexa\\EVIL.EXE");  // visited before Wine's explorer.exe
  // The second piece of the line starts with its own shell=.
  ini_.SetSystemIni(std::string(1023, ';') + "shell=evil.exe\r\n");
  EXPECT_THAT(Items(RunStartupCheck()), ElementsAre(SystemIniShell("EVIL.EXE ")));
}

}  // namespace
}  // namespace vexa::test
