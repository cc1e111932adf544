; The Windows installer of lumora, one for each build (x86, x64):
;   makensis -DVERSION=1.0.0 -DARCH=x64 -DFILES=files.nsh -DICON=plug.ico
;            -DOUTFILE=lumora-1.0.0-x64-setup.exe lumora.nsi
; FILES defines the macros InstallFiles and UninstallFiles, made by
; scripts/package-windows.sh from the build's installation, so that the
; uninstaller removes exactly what was installed.
;
; It installs for every user, into %ProgramFiles%\Lumora, with two Start menu
; entries, one that opens a console there and one, "Lumora simulated display",
; that shows the default screens (screens.toml, beside lumora.exe) in the
; simulated display's window, and an entry in Apps and Features. The option
; "Start with Windows" (off unless chosen, /STARTUP when silent) runs that
; display at the installing person's logon. /S runs it without questions, and
; so its uninstaller. A person's settings (HKCU\Software\Lumora) are never
; touched by either.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!ifndef VERSION | ARCH | FILES | ICON | OUTFILE
  !error "define VERSION, ARCH, FILES, ICON and OUTFILE (see the head of this file)"
!endif
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumora"
!define SHORTCUT "$SMPROGRAMS\Lumora\Lumora console (${ARCH}).lnk"
!define DISPLAY_SHORTCUT "$SMPROGRAMS\Lumora\Lumora simulated display (${ARCH}).lnk"
; The simulated display with the default screens, for the Start menu and the logon.
!define DISPLAY_ARGUMENTS "--driver mirage serve --screens default"
; The logon's command: a value of the current user's Run key.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Lumora"

Name "Lumora ${VERSION} (${ARCH})"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
!if "${ARCH}" == "x64"
  InstallDir "$PROGRAMFILES64\Lumora"
!else
  InstallDir "$PROGRAMFILES\Lumora"
!endif
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Lumora"
VIAddVersionKey /LANG=1033 "CompanyName" "lumora"
VIAddVersionKey /LANG=1033 "FileDescription" "Lumora ${VERSION} setup (${ARCH})"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "lumora developers"

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Installing into Program Files and writing HKLM needs an administrator; a
; person without those rights is told so before anything is changed. The
; exit status is then 740 (ERROR_ELEVATION_REQUIRED), also under /S.
!macro RequireAdministrator what
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "Lumora is ${what} for every user of this computer, which needs administrator \
      rights. Nothing was changed.$\r$\n$\r$\nRun this program again as an administrator (right click, \
      Run as administrator)." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
!macroend

; The x64 build runs on 64-bit Windows alone; its files and registry entries
; are the 64-bit ones (the x86 build's land under WOW6432Node).
!macro UseThisBuildsView
  !if "${ARCH}" == "x64"
    ${IfNot} ${RunningX64}
      MessageBox MB_OK|MB_ICONSTOP "This is Lumora for 64-bit Windows. On this computer use \
        lumora-${VERSION}-x86-setup.exe." /SD IDOK
      SetErrorLevel 1
      Quit
    ${EndIf}
    SetRegView 64
  !endif
!macroend


Section "Lumora" Main
  SectionIn RO
  SetShellVarContext all
  ; An earlier version is removed first by its own uninstaller, so that none
  ; of its files stays behind; files of the person's own in the folder stay.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    DetailPrint "Removing the earlier installation in $INSTDIR"
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  ${EndIf}

  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; A console in the program's folder (the shortcut's working folder is the
  ; output path set above).
  CreateDirectory "$SMPROGRAMS\Lumora"
  CreateShortCut "${SHORTCUT}" "$SYSDIR\cmd.exe" \
    "/K lumora.exe --version & echo Type lumora --help for the options." "$INSTDIR\lumora.exe" 0 \
    SW_SHOWNORMAL "" "A console in the Lumora folder"
  ; The default screens in the simulated display's window; its console stays
  ; minimised (Ctrl+C there, or closing the window, ends it).
  CreateShortCut "${DISPLAY_SHORTCUT}" "$INSTDIR\lumora.exe" "${DISPLAY_ARGUMENTS}" "$INSTDIR\lumora.exe" 0 \
    SW_SHOWMINIMIZED "" "The machine's values in Lumora's simulated display"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Lumora ${VERSION} (${ARCH})"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "lumora"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lumora.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Start with Windows" StartWithWindows
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\lumora.exe" ${DISPLAY_ARGUMENTS}'
SectionEnd

; (After the sections, whose names it uses.)
Function .onInit
  !insertmacro UseThisBuildsView
  !insertmacro RequireAdministrator "installed"
  ; An earlier installation is upgraded where it is, unless /D names a folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  !if "${ARCH}" == "x64"
    StrCpy $1 "$PROGRAMFILES64\Lumora"
  !else
    StrCpy $1 "$PROGRAMFILES\Lumora"
  !endif
  ${If} $0 != ""
  ${AndIf} $INSTDIR == $1
    StrCpy $INSTDIR $0
  ${EndIf}
  ; Start with Windows: chosen with /STARTUP, and kept when an installation
  ; that started with Windows is upgraded (its uninstaller removes the
  ; command first).
  ${GetParameters} $2
  ClearErrors
  ${GetOptions} $2 "/STARTUP" $3
  ${IfNot} ${Errors}
    SectionSetFlags ${StartWithWindows} ${SF_SELECTED}
  ${EndIf}
  ReadRegStr $3 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 != ""
  ${AndIf} $3 == '"$0\lumora.exe" ${DISPLAY_ARGUMENTS}'
    SectionSetFlags ${StartWithWindows} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro UseThisBuildsView
  !insertmacro RequireAdministrator "uninstalled"
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ; A file in use (a running lumora.exe) goes when Windows restarts. The
  ; uninstaller itself and the folder do not wait for a restart: run in place
  ; by a newer installer (_?=), they are that installer's again.
  !insertmacro UninstallFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  Delete "${DISPLAY_SHORTCUT}"
  RMDir "$SMPROGRAMS\Lumora"
  ; The logon's command, where it is this installation's.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 == '"$INSTDIR\lumora.exe" ${DISPLAY_ARGUMENTS}'
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} ${RebootFlag}
    MessageBox MB_OK|MB_ICONINFORMATION "Some of Lumora's files are in use (is lumora running?): they are \
      removed when Windows restarts." /SD IDOK
  ${EndIf}
SectionEnd
