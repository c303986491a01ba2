/*
 * Answers whether a module or process is one the checks already know, from a constant table whose
 * rows pair a kind and a folder rule with a file name. LookupKnownProgram walks the rows from the
 * top and skips those of the wrong kind; the folder rule then decides whether the full path or
 * just the file name is compared. IsKnownProgramName walks the same rows but looks at names alone.
 * Both walks end at the closing row, and names and folders are compared without regard to letter
 * case, in the code page the caller passes.
 */
#include "checks/processes/known_programs.h"

namespace vexa::checks {

namespace {

// Stand for folders that differ between machines; RowMatches replaces them with the folders given
// in the query. A token has to be the row's entire folder text: "%SYSTEM%\drivers" would equal
// neither token, and such a row could not match.
constexpr char kSystemToken[] = "%SYSTEM%";
constexpr char kWindowsToken[] = "%WINDOWS%";

// These builders make one row each at compile time: M("ntdll.dll") becomes {KnownModule,
// "%SYSTEM%", "ntdll.dll"}. A row keeps the pointer it is given rather than a copy, so the name
// must live as long as the table, as a string literal does.
constexpr KnownProgramEntry M(const char* name) { return {KnownModule, kSystemToken, name}; }
constexpr KnownProgramEntry P(const char* name) { return {KnownProcess, kSystemToken, name}; }
// Sets both kind bits, so that the row counts whether the caller's mask asks for processes or for
// modules.
constexpr KnownProgramEntry B(const char* name) { return {KnownProcess | KnownModule, kSystemToken, name}; }
// The empty folder tells RowMatches to compare the file name and leave the path out of it.
constexpr KnownProgramEntry N(const char* name) { return {KnownProcess, "", name}; }

}  // namespace

// The order of the rows does not change an answer, since the lookups only report whether some row
// matches; a repeated row costs time and nothing else. New rows must go before the closing one,
// because whatever follows it is not reached. The letter case of a name is free.
const KnownProgramEntry KnownProgramTable[] = {
    // System modules, directly in the system folder.
    M("ntdll.dll"), M("USER32.dll"), M("GDI32.dll"), M("ADVAPI32.dll"), M("CSRSRV.dll"), M("basesrv.dll"),
    M("winsrv.dll"), M("RPCRT4.dll"), M("LPK.DLL"), M("USP10.dll"), M("sxs.dll"), M("msvcrt.dll"),
    M("USERENV.dll"), M("NDdeApi.dll"), M("CRYPT32.dll"), M("MSASN1.dll"), M("Secur32.dll"), M("WINSTA.dll"),
    M("PROFMAP.dll"), M("NETAPI32.dll"), M("REGAPI.dll"), M("WS2_32.dll"), M("WS2HELP.dll"), M("AUTHZ.dll"),
    M("PSAPI.DLL"), M("VERSION.dll"), M("SETUPAPI.dll"), M("IMM32.DLL"), M("MSGINA.dll"), M("SHELL32.dll"),
    M("SHLWAPI.dll"), M("COMCTL32.dll"), M("ODBC32.dll"), M("comdlg32.dll"), M("odbcint.dll"), M("SHSVCS.dll"),
    M("sfc.dll"), M("sfc_os.dll"), M("WINTRUST.dll"), M("ole32.dll"), M("IMAGEHLP.dll"), M("msctfime.ime"),
    M("WINSCARD.DLL"), M("WTSAPI32.dll"), M("cscdll.dll"), M("WlNotify.dll"), M("WINMM.dll"),
    M("WINSPOOL.DRV"), M("MPR.dll"), M("rsaenh.dll"), M("UxTheme.dll"), M("wldap32.dll"), M("msv1_0.dll"),
    M("SAMLIB.dll"), M("cscui.dll"), M("wdmaud.drv"), M("NavLogon.dll"), M("msacm32.drv"), M("MSACM32.dll"),
    M("COMRes.dll"), M("OLEAUT32.dll"), M("CLBCATQ.DLL"), M("midimap.dll"), M("NTMARTA.DLL"), M("SCESRV.dll"),
    M("umpnpmgr.dll"), M("NCObjAPI.DLL"), M("eventlog.dll"), M("Apphelp.dll"), M("LSASRV.dll"),
    M("SAMSRV.dll"), M("cryptdll.dll"), M("DNSAPI.dll"), M("NTDSAPI.dll"), M("msprivs.dll"), M("kerberos.dll"),
    M("netlogon.dll"), M("w32time.dll"), M("MSVCP60.dll"), M("iphlpapi.dll"), M("schannel.dll"),
    M("wdigest.dll"), M("scecli.dll"), M("mswsock.dll"), M("wshtcpip.dll"), M("ipsecsvc.dll"), M("oakley.DLL"),
    M("WINIPSEC.DLL"), M("dssenh.dll"), M("pstorsvc.dll"), M("psbase.dll"), M("rpcss.dll"), M("winrnr.dll"),
    M("rasadhlp.dll"), M("msi.dll"), M("dhcpcsvc.dll"), M("schedsvc.dll"), M("MSIDLE.DLL"), M("audiosrv.dll"),
    M("wkssvc.dll"), M("cryptsvc.dll"), M("certcli.dll"), M("ATL.DLL"), M("CRYPTUI.dll"), M("WININET.dll"),
    M("ESENT.dll"), M("msgsvc.dll"), M("srvsvc.dll"), M("es.dll"), M("ersvc.dll"), M("dmserver.dll"),
    M("seclogon.dll"), M("sens.dll"), M("srsvc.dll"), M("POWRPROF.dll"), M("trkwks.dll"), M("browser.dll"),
    M("wuauserv.dll"), M("VSSAPI.DLL"), M("wuaueng.dll"), M("ADVPACK.dll"), M("comsvcs.dll"), M("MTXCLU.DLL"),
    M("WSOCK32.dll"), M("colbact.DLL"), M("CLUSAPI.DLL"), M("RESUTILS.DLL"), M("mtxoci.dll"), M("NETRAP.dll"),
    M("termsrv.dll"), M("ICAAPI.dll"), M("mstlsapi.dll"), M("ACTIVEDS.dll"), M("adsldpc.dll"), M("rdpwsx.dll"),
    M("winhttp.dll"), M("tapisrv.dll"), M("rtutils.dll"), M("rasmans.dll"), M("netcfgx.dll"), M("MPRAPI.dll"),
    M("rastapi.dll"), M("TAPI32.dll"), M("unimdm.tsp"), M("uniplat.dll"), M("kmddsp.tsp"), M("ndptsp.tsp"),
    M("ipconf.tsp"), M("h323.tsp"), M("hidphone.tsp"), M("HID.DLL"), M("rasppp.dll"), M("ntlsapi.dll"),
    M("RASAPI32.dll"), M("rasman.dll"), M("raschap.dll"), M("rastls.dll"), M("netman.dll"), M("WZCSvc.DLL"),
    M("WMI.dll"), M("NETSHELL.dll"), M("credui.dll"), M("upnp.dll"), M("SSDPAPI.dll"), M("hnetcfg.dll"),
    M("RASDLG.dll"), M("dnsrslvr.dll"), M("lmhsvc.dll"), M("regsvc.dll"), M("ssdpsrv.dll"), M("SPOOLSS.DLL"),
    M("localspl.dll"), M("cnbjmon.dll"), M("HPDCMON.DLL"), M("pjlmon.dll"), M("tcpmon.dll"), M("tcpmib.dll"),
    M("mgmtapi.dll"), M("snmpapi.dll"), M("wsnmp32.dll"), M("usbmon.dll"), M("win32spl.dll"), M("inetpp.dll"),
    M("icmp.dll"), M("MFC42.DLL"), M("MFC42LOC.DLL"), M("CTL3D32.dll"), M("shfolder.dll"),
    // System processes; explorer.exe and soundman.exe by name alone; kernel32.dll either way.
    P("wmiexe.exe"), P("smss.exe"), P("csrss.exe"), P("winlogon.exe"), P("services.exe"), P("lsass.exe"),
    P("svchost.exe"), P("spoolsv.exe"), N("explorer.exe"), P("mstask.exe"), P("regsvc.exe"), P("winmgmt.exe"),
    P("inetinfo.exe"), P("tlntsvr.exe"), P("tftpd.exe"), P("termsrv.exe"), P("dns.exe"), P("tcpsvcs.exe"),
    P("ismserv.exe"), P("ups.exe"), P("wins.exe"), P("llssrv.exe"), P("ntfrs.exe"), P("rssub.exe"),
    P("locator.exe"), P("lserver.exe"), P("dfssvc.exe"), P("clipsrv.exe"), P("msdtc.exe"), P("faxsvc.exe"),
    P("cisvc.exe"), P("dmadmin.exe"), P("mnmsrvc.exe"), P("netdde.exe"), P("smlogsvc.exe"), P("rsvp.exe"),
    P("rsneg.exe"), P("rsfsa.exe"), P("grovel.exe"), P("scardsvr.exe"), P("snmp.exe"), P("snmptrap.exe"),
    P("utilman.exe"), P("msiexec.exe"), P("ctfmon.exe"), P("nvsvc32.exe"), P("rundll32.exe"), P("stisvc.exe"),
    P("userinit.exe"), P("ddhelp.exe"), P("internat.exe"), B("kernel32.dll"), P("mmtask.tsk"), P("mprexe.exe"),
    P("msgsrv32.exe"), N("soundman.exe"), P("systray.exe"),
    // Harmless programs, by name alone (a few rows are no file names).
    N("NVSRC32.EXE"), N("ATI2EVXX.EXE"), N("MQSVC.EXE"), N("FXSSVC.EXE"), N("MQTGSVC.EXE"), N("STUZW.EXE"),
    N("ALG.EXE"), N("CTSVCCDA.EXE"), N("MSPMSPSV.EXE"), N("CDRMTOOL.EXE"), N("TASKMON.EXE"), N("IRMON.EXE"),
    N("SYSTEM10.EXE"), N("MIXER.EXE"), N("IGFXTRAY.EXE"), N("SMENU.EXE"), N("CCPROXY.EXE"), N("PWSTRAY.EXE"),
    N("RNAAPP.EXE"), N("MOBSYNC.EXE"), N("HKCMD.EXE"), N("SURFPLUS.EXE"), N("STIMON.EXE"), N("GSICON.EXE"),
    N("LOADQM.EXE"), N("ICSMGR.EXE"), N("ATI2SGAG.EXE"), N("ATI2MDXX.EXE"), N("SSDPSRV.EXE"),
    N("PELMICED.EXE"), N("LOCKDOWN2000.EXE"), N("CTHELPER.EXE"), N("DSLAGENT.EXE"), N("NWTRAY.EXE"),
    N("MSDG.EXE"), N("WINTASKMSDBF.EXE"), N("DPMW32.EXE"), N("LEXBCES.EXE"), N("SLSERV.EXE"), N("NMSSVC.EXE"),
    N("CRYPSERV.EXE"), N("VLPF.EXE"), N("CNXDSLTB.EXE"), N("KHOOKER.EXE"), N("ATIPTAXX.EXE"),
    N("OSSPROXY.EXE"), N("LXSUPMON.EXE"), N("NDSRVW.EXE"), N("MASTER.EXE"), N("FILMSG.EXE"), N("POINT32.EXE"),
    N("XQLEARNP4"), N("WF2K.EXE"), N("TBPANEL.EXE"), N("WTMPAN.EXE"), N("COPYINF.EXE"), N("DXDLLREG.EXE"),
    N("HCONTROL.EXE"), N("LTSMMSG.EXE"), N("SYSEXPLERS.EXE"), N("INTELDLL.EXE"), N("SYSEXPLER.EXE"),
    N("XFILTER.EXE"), N("WINNT32.EXE"), N("SCROLL.EXE"), N("VM_STI.EXE"), N("QUICKTIME"), N("XPLAN"),
    N("VCDPLAYX.EXE"), N("CLINET.EXE"), N("CAPP.EXE"), N("ZHIMING"), N("AOL.EXE"), N("DIGITALMASTER.EXE"),
    N("SDAEMON.EXE"), N("DYNSITE.EXE"), N("DSENTRY.EXE"), N("PRPCUI.EXE"), N("LIVENOTE.EXE"), N("INSTALL.EXE"),
    N("STARTER.EXE"), N("NWIZ.EXE"), N("SCANREGW.EXE"), N("LOGI_MWX.EXE"), N("TABSEVER.EXE"),
    N("AMOUMAIN.EXE"), N("XFIRE.EXE"), N("EROCHECK.EXE"), N("DEVLDR16.EXE"), N("UPDREG.EXE"),
    N("REGSVR32.EXE"), N("AGRSMMSG.EXE"), N("TP4EX.EXE"), N("TINTSETP.EXE"), N("IMSCINST.EXE"), N("NVCPL.DLL"),
    N("MSCONFIG.EXE"), N("IMJPMIG.EXE"), N("USBMONIT.EXE"), N("THOTKEY.EXE"), N("00THOTKEY.EXE"),
    N("PCTPTT.EXE"), N("PTSNOOP.EXE"), N("CUSTOM.EXE"), N("PROGRAM"), N("SISUSBRG.EXE"), N("ANVSHELL.EXE"),
    N("ANVCINST.EXE"), N("TASKSWITCH.EXE"), N("V38SHELL.EXE"), N("IMEKRMIG.EXE"), N("MZRPLEXE"),
    N("S3APPHK.EXE"), N("NVSVC.EXE"), N("SSTRAY.EXE"), N("ATI2S9AG.EXE"), N("S3TRAY2.EXE"), N("FPDISP5A.EXE"),
    N("TCAUDIAG.EXE"), N("IMSTART.EXE"), N("SENTSTRT.EXE"), N("TFSWCTRL.EXE"), N("\\IME\\"),
    N("POPKILLER.EXE"), N("CTREGRUN.EXE"), N("TVREMOTE.EXE"), N("WFXSNT40.EXE"), N("PROCESSDIR.EXE"),
    N("FPPDIS2A.EXE"), N("PROMON.EXE"), N("TFMON.EXE"), N("PCHSCHD.EXE"), N("STATEMGR.EXE"), N("E_S10IC2.EXE"),
    N("MDM.EXE"), N("EZSP_PX.EXE"), N("VSMON.EXE"), N("LOGWAT95.EXE"), N("TP4SERV.EXE"), N("XDESKWEATHER.EXE"),
    N("EZSP_PXENGINE.EXE"), N("RAINY.EXE"), N("KAVRUN.EXE"), N("KXMIXER.EXE"), N("ANTICIH.EXE"),
    N("ALISNDMG.EXE"), N("TFNCKY.EXE"), N("TFNF5.EXE"), N("TPWRTRAY.EXE"), N("WELCOME.EXE"), N("TOXPDLL.EXE"),
    N("TRAN.EXE"), N("RAVMON.EXE"), N("HPZTSB09.EXE"), N("PCTSPK.EXE"), N("PDESK.EXE"), N("STDSB.EXE"),
    {0, nullptr, nullptr},
};

// The extra one is the closing row. Adding or removing a row therefore stops the build until
// kKnownProgramRows is changed to match.
static_assert(sizeof(KnownProgramTable) / sizeof(KnownProgramTable[0]) == kKnownProgramRows + 1);

namespace {

// The null test has to come first, as the closing row has no name to look into. An empty name ends
// the walk as well, so a row with "" in the middle would cut off all rows behind it.
bool EndOfTable(const KnownProgramEntry& row) { return row.fileName == nullptr || row.fileName[0] == '\0'; }

// The path is folder followed directly by the row's file name.
bool DirectlyIn(std::string_view path, std::string_view folder, const char* fileName, const text::CodePage& cp) {
  // No separator is added between the two parts, so folder must bring its own trailing backslash.
  // With "C:\Windows\System32\" the path "C:\Windows\System32\lsass.exe" leaves "lsass.exe", which
  // matches its row; "C:\Windows\System32\drivers\lsass.exe" leaves "drivers\lsass.exe", which
  // does not. The prefix test also guards substr, which throws when its start lies beyond the end
  // of the path.
  return text::StartsWithIgnoringCase(path, folder, cp) &&
         text::EqualsIgnoringCase(path.substr(folder.size()), fileName, cp);
}

bool RowMatches(const KnownProgramEntry& row, const KnownProgramQuery& module, const text::CodePage& cp) {
  // A string_view must not be built from a null pointer, so a null folder is treated like an empty
  // one.
  const std::string_view folder = row.folder ? row.folder : "";
  // Uses the file name from the query, not the path, so the caller has to fill in both fields.
  if (folder.empty()) return text::EqualsIgnoringCase(module.fileName, row.fileName, cp);
  if (text::EqualsIgnoringCase(folder, kSystemToken, cp)) {
    return DirectlyIn(module.path, module.systemFolder, row.fileName, cp);
  }
  if (text::EqualsIgnoringCase(folder, kWindowsToken, cp)) {
    return DirectlyIn(module.path, module.windowsFolder, row.fileName, cp);
  }
  // A folder that is neither empty nor a token, such as a literal path, matches nothing.
  return false;
}

}  // namespace

// True when the module fits a row that shares at least one kind bit with kindMask. Asking for
// KnownModule alone passes over a process row such as "smss.exe", even if the path is right.
bool LookupKnownProgram(const KnownProgramQuery& module, std::uint32_t kindMask, const text::CodePage& cp) {
  if (text::StartsWithIgnoringCase(module.path, "\\??\\", cp) ||
      text::StartsWithIgnoringCase(module.path, "\\SystemRoot\\", cp)) {
    return true;
  }
  for (const KnownProgramEntry* row = KnownProgramTable; !EndOfTable(*row); ++row) {
    // The kind is tested first because it is cheap and spares the text comparison for rows that
    // cannot count. A mask of zero rules out every row.
    if ((row->kind & kindMask) != 0 && RowMatches(*row, module, cp)) return true;
  }
  return false;
}

// Ignores both kind and folder, so "svchost.exe" is found although its row is bound to the system
// folder. The name is compared whole: pass a bare file name, since "C:\Windows\svchost.exe" equals
// no row.
bool IsKnownProgramName(std::string_view name, const text::CodePage& cp) {
  for (const KnownProgramEntry* row = KnownProgramTable; !EndOfTable(*row); ++row) {
    if (text::EqualsIgnoringCase(name, row->fileName, cp)) return true;
  }
  return false;
}

}  // namespace vexa::checks
