; The Windows installer: a per-user install that needs no administrator, into the user's own
; programs folder, with a Start-menu entry and an uninstaller. The notes in %APPDATA%\Wispen are
; the user's and stay when the program goes.
;
; makensis -DVERSION=<x.y.z> -DPORTABLE=<portable folder> -DOUTFILE=<setup.exe> wispen.nsi

; 64-bit, as the program is: Wine set up for 64-bit programs alone cannot run a 32-bit installer.
Target amd64-unicode
!include "MUI2.nsh"

Name "Wispen"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Wispen"
InstallDirRegKey HKCU "Software\Wispen" "InstallDir"
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Wispen"
VIAddVersionKey "FileDescription" "Wispen sticky notes installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Wispen developers"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Wispen"
!define MUI_ICON "${PORTABLE}\assets\icon.ico"
!define MUI_UNICON "${PORTABLE}\assets\icon.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Wispen"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${PORTABLE}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Wispen.lnk" "$INSTDIR\wispen.exe" "" "$INSTDIR\wispen.exe" 0
  WriteRegStr HKCU "Software\Wispen" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Wispen"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\wispen.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Wispen developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Wispen.lnk"
  ; A Run value left behind would start a program that is gone at every log-in.
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "Wispen"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Wispen"
  RMDir /r "$INSTDIR"
SectionEnd
