; The Wendrel installer and its uninstaller.
;
; Installs for the current user alone, without administrator rights, into
; %LOCALAPPDATA%\Programs\Wendrel: the program, its help, its licence
; (LICENSE.txt) and the uninstaller, a Start-menu shortcut, an entry in Apps &
; features and, when chosen (it is by default), a per-user Run entry that
; starts Wendrel with Windows.  The uninstaller ends a running Wendrel and
; removes exactly those again.
;
; Built by scripts/package-windows.sh:
;   makensis -DARCH=x64|x86 -DVERSION=1.1.0 -DSHORT_VERSION=1.1 -DICON=<wendrel.ico>
;            -DSRC=<folder of Wendrel.exe and WRHelp.chm> -DLICENSE=<LICENSE.txt>
;            -DOUTFILE=<setup.exe> wendrel.nsi

!macro REQUIRE name
  !ifndef ${name}
    !error "${name} is not defined (see scripts/package-windows.sh)"
  !endif
!macroend
!insertmacro REQUIRE ARCH
!insertmacro REQUIRE VERSION
!insertmacro REQUIRE SHORT_VERSION
!insertmacro REQUIRE SRC
!insertmacro REQUIRE LICENSE
!insertmacro REQUIRE ICON
!insertmacro REQUIRE OUTFILE

Unicode true
!if ${ARCH} == x64
  Target amd64-unicode
!else if ${ARCH} == x86
  Target x86-unicode
!else
  !error "ARCH is x64 or x86"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WinMessages.nsh

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Wendrel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The level window: Wendrel ends when it is asked to close, as by Exit.
!define WINDOW_CLASS "WendrelWindow"
!define WINDOW_TITLE "WendrelForm"
; The HTML Help viewer's window on WRHelp.chm carries the file's title.
!define HELP_TITLE "Wendrel Help"

Name "Wendrel"
Caption "Wendrel ${SHORT_VERSION} Setup"
UninstallCaption "Wendrel ${SHORT_VERSION} Uninstall"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Wendrel"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all
BrandingText "Wendrel ${SHORT_VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_TITLE "Wendrel is running"
!define MUI_FINISHPAGE_TEXT "Its loudspeaker icon is in the notification area. Rest the pointer on it and turn the mouse wheel, or press Alt + keypad plus or minus anywhere.$\r$\n$\r$\nDouble-click the icon for its menu, with Help and Exit."
!define MUI_FINISHPAGE_NOREBOOTSUPPORT

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The same version information as Wendrel.exe carries; the uninstaller is
; written from this installer and carries it too.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Wendrel"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Wendrel developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) 2026 Wendrel developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Wendrel Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${SHORT_VERSION}"

; Ends a running Wendrel, so that its files can be replaced or removed:
; closes the help viewer on WRHelp.chm (it holds the file open), asks the
; level window to close, gives it five seconds, then ends the process.
; Returns once the program file can be written again (at most five more
; seconds), that is once the process is gone.
!macro DEFINE_CLOSE_WENDREL un
Function ${un}CloseWendrel
  ${For} $1 1 10
    FindWindow $0 "" "${HELP_TITLE}"
    ${IfThen} $0 = 0 ${|} ${Break} ${|}
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
    Sleep 100
  ${Next}
  FindWindow $0 "${WINDOW_CLASS}" "${WINDOW_TITLE}"
  ${If} $0 = 0
    Return
  ${EndIf}
  DetailPrint "Ending the running Wendrel"
  SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  ${For} $1 1 50
    FindWindow $0 "${WINDOW_CLASS}" "${WINDOW_TITLE}"
    ${IfThen} $0 = 0 ${|} ${Break} ${|}
    Sleep 100
  ${Next}
  ${If} $0 <> 0
    nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM Wendrel.exe'
    Pop $1
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\Wendrel.exe"
    ${For} $1 1 50
      ClearErrors
      FileOpen $2 "$INSTDIR\Wendrel.exe" a
      ${IfNot} ${Errors}
        FileClose $2
        ${Break}
      ${EndIf}
      Sleep 100
    ${Next}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_WENDREL ""
!insertmacro DEFINE_CLOSE_WENDREL "un."

Section "Wendrel" SecProgram
  SectionIn RO
  Call CloseWendrel
  SetOutPath "$INSTDIR"
  File "${SRC}/Wendrel.exe"
  File "${SRC}/WRHelp.chm"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Wendrel.lnk" "$INSTDIR\Wendrel.exe" "" "$INSTDIR\Wendrel.exe" 0 \
    SW_SHOWNORMAL "" "Changes the master volume from the notification area"

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "Wendrel"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "Wendrel developers"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Wendrel.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKCU "${UNINST_KEY}" "URLInfoAbout" "https://wendrel.example.org/"
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Section "Start Wendrel when Windows starts" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "Wendrel" '"$INSTDIR\Wendrel.exe"'
SectionEnd

Section "-Start Wendrel"
  ; Installed again without the choice: the entry of the last time goes.
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue HKCU "${RUN_KEY}" "Wendrel"
  ${EndIf}
  FindWindow $0 "${WINDOW_CLASS}" "${WINDOW_TITLE}"
  ${If} $0 = 0
    Exec '"$INSTDIR\Wendrel.exe"'
  ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Wendrel.exe, its help, its licence and a Start-menu shortcut."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "Starts Wendrel each time you sign in to Windows."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Removes a file, waiting up to five seconds for whatever holds it open.
!macro REMOVE_FILE path
  ${For} $1 1 50
    Delete "${path}"
    ${IfNotThen} ${FileExists} "${path}" ${|} ${Break} ${|}
    Sleep 100
  ${Next}
  ${If} ${FileExists} "${path}"
    DetailPrint "Could not remove ${path}: it is in use"
  ${EndIf}
!macroend

Section "Uninstall"
  Call un.CloseWendrel
  !insertmacro REMOVE_FILE "$INSTDIR\Wendrel.exe"
  !insertmacro REMOVE_FILE "$INSTDIR\WRHelp.chm"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$SMPROGRAMS\Wendrel.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "Wendrel"
  DeleteRegKey HKCU "${UNINST_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only the files named above: the folder goes only when nothing else is
  ; in it, so a folder chosen by hand never loses what was there before.
  RMDir "$INSTDIR"
SectionEnd
