; The setup of vexa: installs the engine, its library and the hosts into one
; program folder, with a Start menu folder, the Explorer's "Scan with vexa"
; entry and the entry in the list of installed programs.
;
; makensis -DPAYLOAD=FILE [-DVERSION=A.B.C.D] [-DOUTFILE=FILE] vexa-setup.nsi
; PAYLOAD is the file the build generates (installer/CMakeLists.txt): the
; version, the files and the desktop host's name.
;
; What belongs to the user is never removed: the setup and the uninstaller
; delete only the files a setup listed in the program folder's setup-files.txt
; as it installed them, so a repair journal, quarantined files and libraries
; the user put there stay, through upgrades and the uninstall.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef PAYLOAD
  !error "PAYLOAD (the generated payload file) is not defined"
!endif
!include "${PAYLOAD}"

!include MUI2.nsh
!include LogicLib.nsh
!include WordFunc.nsh

!define PRODUCT "vexa"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\vexa"
!define FILE_CONTEXT_KEY "Software\Classes\*\shell\vexa"
!define FOLDER_CONTEXT_KEY "Software\Classes\Directory\shell\vexa"
!define MANIFEST "setup-files.txt"
!define UNINSTALLER "uninstall.exe"
!define MENU_FOLDER "$SMPROGRAMS\vexa"

Name "${PRODUCT}"
!ifdef OUTFILE
  OutFile "${OUTFILE}"
!else
  OutFile "vexa-setup-${VERSION}.exe"
!endif
InstallDir "$PROGRAMFILES\vexa"
; An upgrade goes where the installed version is, unless /D says otherwise.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
; A file that cannot be written (a program still running) fails the setup
; instead of leaving an old file beside new ones.
AllowSkipFiles off

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PRODUCT}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString ScanWith ${LANG_ENGLISH} "Scan with vexa"
LangString ScanWith ${LANG_SIMPCHINESE} "用 vexa 扫描"
LangString UninstallLink ${LANG_ENGLISH} "Uninstall vexa"
LangString UninstallLink ${LANG_SIMPCHINESE} "卸载 vexa"
LangString NewerInstalled ${LANG_ENGLISH} "vexa $InstalledVersion is installed in $InstalledFolder, newer than this setup (${VERSION}). Nothing was changed."
LangString NewerInstalled ${LANG_SIMPCHINESE} "$InstalledFolder 中已安装 vexa $InstalledVersion，比本安装程序 (${VERSION}) 更新。没有做任何更改。"
LangString InUse ${LANG_ENGLISH} "$Text is in use. Close vexa and run the setup again. Nothing was changed."
LangString InUse ${LANG_SIMPCHINESE} "$Text 正在使用中。请关闭 vexa 后重新运行安装程序。没有做任何更改。"
LangString KeptJournal ${LANG_ENGLISH} "Kept: the repair journal $0. With it vexascan undo puts back what repairs changed."
LangString KeptJournal ${LANG_SIMPCHINESE} "已保留修复日志 $0。vexascan undo 可以用它恢复修复所做的更改。"
LangString KeptFolder ${LANG_ENGLISH} "Kept: $INSTDIR, with the files the setup did not install (libraries you added, a repair journal, quarantined files)."
LangString KeptFolder ${LANG_SIMPCHINESE} "已保留 $INSTDIR，其中是安装程序没有安装的文件（您添加的病毒库、修复日志、隔离的文件）。"
LangString KeptQuarantine ${LANG_ENGLISH} "Quarantined files stay where they were found, renamed *.malicious."
LangString KeptQuarantine ${LANG_SIMPCHINESE} "隔离的文件仍在原处，名为 *.malicious。"

Var InstalledVersion
Var InstalledFolder
Var Manifest
; Arguments of RemoveListedFiles and Contains.
Var ListFolder
Var ListKeep
Var Text
Var Part
Var Found

; Found = 1 when Part occurs in Text (letter case ignored, as file names).
!macro CONTAINS_FUNCTION UN
Function ${UN}Contains
  Push $0
  Push $1
  Push $2
  StrCpy $Found 0
  StrLen $0 $Part
  StrCpy $1 0
  ${Do}
    StrCpy $2 $Text $0 $1
    ${If} $2 == ""
      ${Break}
    ${EndIf}
    ${If} $2 == $Part
      StrCpy $Found 1
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend

; Deletes from ListFolder every file that its setup-files.txt lists, except
; the names in ListKeep ("|a|b|"), and then the list itself. A line that is
; not a plain file name (a path, a wildcard) is skipped: only the folder's
; own listed files can go.
!macro REMOVE_LISTED_FILES_FUNCTION UN
Function ${UN}RemoveListedFiles
  Push $0
  Push $1
  Push $2
  ClearErrors
  FileOpen $0 "$ListFolder\${MANIFEST}" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $0 $1
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ${Do}
        StrCpy $2 $1 1 -1
        ${If} $2 == "$\r"
        ${OrIf} $2 == "$\n"
          StrCpy $1 $1 -1
        ${Else}
          ${Break}
        ${EndIf}
      ${Loop}
      ${If} $1 == ""
      ${OrIf} $1 == "."
      ${OrIf} $1 == ".."
        ${Continue}
      ${EndIf}
      StrCpy $Text $1
      StrCpy $Found 0
      StrCpy $2 0
      ${Do}
        StrCpy $Part '\/:*?' 1 $2
        ${If} $Part == ""
        ${OrIf} $Found == 1
          ${Break}
        ${EndIf}
        Call ${UN}Contains
        IntOp $2 $2 + 1
      ${Loop}
      ${If} $Found == 1
        ${Continue}
      ${EndIf}
      StrCpy $Text $ListKeep
      StrCpy $Part "|$1|"
      Call ${UN}Contains
      ${If} $Found == 0
        Delete "$ListFolder\$1"
      ${EndIf}
    ${Loop}
    FileClose $0
    StrCpy $Text $ListKeep
    StrCpy $Part "|${MANIFEST}|"
    Call ${UN}Contains
    ${If} $Found == 0
      Delete "$ListFolder\${MANIFEST}"
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend

; The Start menu folder and the context-menu entries, of any earlier setup.
!macro REMOVE_SHELL_ENTRIES_FUNCTION UN
Function ${UN}RemoveShellEntries
  Delete "${MENU_FOLDER}\vexa.lnk"
  ; The uninstaller's link has the name of the setup's language.
  Delete "${MENU_FOLDER}\Uninstall vexa.lnk"
  Delete "${MENU_FOLDER}\卸载 vexa.lnk"
  RMDir "${MENU_FOLDER}"
  DeleteRegKey HKLM "${FILE_CONTEXT_KEY}"
  DeleteRegKey HKLM "${FOLDER_CONTEXT_KEY}"
FunctionEnd
!macroend

!insertmacro CONTAINS_FUNCTION ""
!insertmacro CONTAINS_FUNCTION "un."
!insertmacro REMOVE_LISTED_FILES_FUNCTION ""
!insertmacro REMOVE_LISTED_FILES_FUNCTION "un."
!insertmacro REMOVE_SHELL_ENTRIES_FUNCTION ""
!insertmacro REMOVE_SHELL_ENTRIES_FUNCTION "un."

; Before anything changes: every file of the payload that is there already
; must be writable. A program of the installed version still running (or a
; file held open) would otherwise fail the setup halfway through, and a
; silent setup would retry for ever.
!macro VEXA_INSTALL_FILE NAME SOURCE
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${NAME}" a
    ${If} ${Errors}
      StrCpy $Text "$INSTDIR\${NAME}"
      MessageBox MB_OK|MB_ICONSTOP "$(InUse)" /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
    FileClose $0
  ${EndIf}
!macroend
Function CheckPayloadWritable
  !insertmacro VEXA_PAYLOAD
FunctionEnd
!macroundef VEXA_INSTALL_FILE

; One file of the payload: installed and listed as the setup's.
!macro VEXA_INSTALL_FILE NAME SOURCE
  File "/oname=${NAME}" "${SOURCE}"
  FileWrite $Manifest "${NAME}$\r$\n"
!macroend

Function .onInit
  SetShellVarContext all
  ReadRegStr $InstalledVersion HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $InstalledFolder HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $InstalledVersion != ""
    ${VersionCompare} "${VERSION}" "$InstalledVersion" $0
    ${If} $0 == 2
      MessageBox MB_OK|MB_ICONSTOP "$(NewerInstalled)" /SD IDOK
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "vexa" SectionMain
  SectionIn RO
  Call CheckPayloadWritable
  SetOutPath "$INSTDIR"
  ClearErrors
  FileOpen $Manifest "$INSTDIR\${MANIFEST}.new" w
  ${If} ${Errors}
    Abort "Cannot write to $INSTDIR."
  ${EndIf}
  !insertmacro VEXA_PAYLOAD
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  FileWrite $Manifest "${UNINSTALLER}$\r$\n"
  FileWrite $Manifest "${MANIFEST}$\r$\n"
  FileClose $Manifest

  ; The earlier installation's program files that this version does not
  ; have (all of them when it was in another folder), then its list.
  ${If} $InstalledFolder != ""
    StrCpy $ListFolder $InstalledFolder
    StrCpy $ListKeep ""
    ${If} $InstalledFolder == $INSTDIR
      StrCpy $ListKeep "${VEXA_PAYLOAD_NAMES}|${UNINSTALLER}|${MANIFEST}.new|"
    ${EndIf}
    Call RemoveListedFiles
    ${If} $InstalledFolder != $INSTDIR
      RMDir "$InstalledFolder"
    ${EndIf}
    Call RemoveShellEntries
  ${EndIf}
  Delete "$INSTDIR\${MANIFEST}"
  Rename "$INSTDIR\${MANIFEST}.new" "$INSTDIR\${MANIFEST}"

  CreateDirectory "${MENU_FOLDER}"
!ifdef VEXA_DESKTOP_HOST
  CreateShortcut "${MENU_FOLDER}\vexa.lnk" "$INSTDIR\${VEXA_DESKTOP_HOST}"
  WriteRegStr HKLM "${FILE_CONTEXT_KEY}" "" "$(ScanWith)"
  WriteRegStr HKLM "${FILE_CONTEXT_KEY}" "Icon" "$INSTDIR\${VEXA_DESKTOP_HOST}"
  WriteRegStr HKLM "${FILE_CONTEXT_KEY}\command" "" '"$INSTDIR\${VEXA_DESKTOP_HOST}" "%1"'
  WriteRegStr HKLM "${FOLDER_CONTEXT_KEY}" "" "$(ScanWith)"
  WriteRegStr HKLM "${FOLDER_CONTEXT_KEY}" "Icon" "$INSTDIR\${VEXA_DESKTOP_HOST}"
  WriteRegStr HKLM "${FOLDER_CONTEXT_KEY}\command" "" '"$INSTDIR\${VEXA_DESKTOP_HOST}" "%1"'
  !define ICON_FILE "$INSTDIR\${VEXA_DESKTOP_HOST}"
!else
  !define ICON_FILE "$INSTDIR\${UNINSTALLER}"
!endif
  CreateShortcut "${MENU_FOLDER}\$(UninstallLink).lnk" "$INSTDIR\${UNINSTALLER}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "${ICON_FILE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; The payload's size in KiB: what the program files take, not the user's files beside them.
  SectionGetSize ${SectionMain} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  StrCpy $ListFolder $INSTDIR
  StrCpy $ListKeep ""
  Call un.RemoveListedFiles
  ; Only when nothing of the user's is left in it.
  RMDir "$INSTDIR"
  Call un.RemoveShellEntries
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The journal is the user's (%APPDATA%, or the program folder on a system without one).
  SetShellVarContext current
  StrCpy $1 ""
  ${If} ${FileExists} "$APPDATA\vexa\repair-journal.txt"
    StrCpy $0 "$APPDATA\vexa\repair-journal.txt"
    StrCpy $1 "$(KeptJournal)"
  ${EndIf}
  SetShellVarContext all
  ${If} ${FileExists} "$INSTDIR\*.*"
    StrCpy $1 "$1$\r$\n$\r$\n$(KeptFolder)"
  ${EndIf}
  StrCpy $1 "$1$\r$\n$\r$\n$(KeptQuarantine)"
  DetailPrint "$1"
  MessageBox MB_OK|MB_ICONINFORMATION "$1" /SD IDOK
SectionEnd
