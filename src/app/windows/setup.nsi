; The Windows setup program: a per-user installation (no administrator rights) into
; %LOCALAPPDATA%\Programs\Vellumbox with a Start-menu shortcut, an entry under the user's
; Uninstall key, and an uninstaller that keeps the history unless asked to delete it.
; makensis gets VERSION (x.y.z), EXE (the program), ICON and OUTFILE as /D defines.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define NAME "Vellumbox"
!define PUBLISHER "The Vellumbox developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellumbox"
; The program's open-at-login entry, which must not outlive it.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define RUN_VALUE "vellumbox"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vellumbox"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "GNU General Public License, version 3 or later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\vellumbox.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_COMPONENTSPAGE_TEXT_TOP "Vellumbox will be removed. Your clipboard history and settings are kept unless you tick the box."
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Asks a running copy of this installation's program to quit the way the system asks
; programs at the end of a session (which the program answers with its ordinary quit, so a
; pending save is written), and ends it only if it is still there after about twelve
; seconds: its executable cannot be replaced or deleted while it runs. The messages go out
; again every few seconds while it runs: a window search cut short by another program's
; window closing, or a message that never arrived, must not cost the user a pending copy.
!macro STOP_RUNNING prefix
Function ${prefix}StopRunning
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $4 0   ; the process of this installation's program
  StrCpy $5 0   ; rounds of messages sent
  ${Do}
    StrCpy $0 0   ; window
    ${Do}
      System::Call 'user32::FindWindowExW(p 0, p r0, p 0, p 0) p .r0'
      ${IfThen} $0 P= 0 ${|} ${ExitDo} ${|}
      System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r1) i'
      ; PROCESS_QUERY_LIMITED_INFORMATION
      System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r1) p .r2'
      ${If} $2 P<> 0
        System::Call 'kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r3, *i ${NSIS_MAX_STRLEN}) i'
        System::Call 'kernel32::CloseHandle(p r2)'
        ${If} $3 == "$INSTDIR\vellumbox.exe"
          StrCpy $4 $1
          ; WM_QUERYENDSESSION, then WM_ENDSESSION, with ENDSESSION_CLOSEAPP; SMTO_ABORTIFHUNG
          System::Call 'user32::SendMessageTimeoutW(p r0, i 0x11, p 0, p 1, i 2, i 5000, *p 0) p'
          System::Call 'user32::SendMessageTimeoutW(p r0, i 0x16, p 1, p 1, i 2, i 5000, *p 0) p'
        ${EndIf}
      ${EndIf}
    ${Loop}
    ${IfThen} $4 = 0 ${|} ${ExitDo} ${|}
    ; SYNCHRONIZE | PROCESS_TERMINATE
    System::Call 'kernel32::OpenProcess(i 0x100001, i 0, i r4) p .r2'
    ${IfThen} $2 P= 0 ${|} ${ExitDo} ${|}
    IntOp $5 $5 + 1
    ${If} $5 < 3
      System::Call 'kernel32::WaitForSingleObject(p r2, i 3500) i .r1'
    ${Else}
      System::Call 'kernel32::WaitForSingleObject(p r2, i 5000) i .r1'
      ${If} $1 <> 0
        DetailPrint "Vellumbox did not quit within 12 seconds; ending it"
        System::Call 'kernel32::TerminateProcess(p r2, i 1)'
        System::Call 'kernel32::WaitForSingleObject(p r2, i 5000) i'
      ${EndIf}
      StrCpy $1 0
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r2)'
    ${IfThen} $1 = 0 ${|} ${ExitDo} ${|}
  ${Loop}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro STOP_RUNNING ""
!insertmacro STOP_RUNNING "un."

Section "Vellumbox"
  SectionIn RO
  Call StopRunning
  SetOutPath "$INSTDIR"
  File "/oname=vellumbox.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Vellumbox.lnk" "$INSTDIR\vellumbox.exe" "" "$INSTDIR\vellumbox.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vellumbox.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.Vellumbox"
  SectionIn RO
  Call un.StopRunning
  Delete "$INSTDIR\vellumbox.exe"
  ; An update's leftovers beside the program (the new, previous and failed versions).
  Delete "$INSTDIR\vellumbox.exe.*"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Vellumbox.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  DeleteRegValue HKCU "${APPROVED_KEY}" "${RUN_VALUE}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Delete my clipboard history and settings"
  RMDir /r "$APPDATA\Vellumbox"
  RMDir /r "$LOCALAPPDATA\Vellumbox"
SectionEnd
