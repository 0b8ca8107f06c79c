; The installer of the Quarnwick visualization plug-in, as the player's plug-in installers
; behave: it finds the player's folder, puts the plug-in in the player's visualization folder,
; optionally adds the stand-in device library and makes the plug-in the player's
; visualization, and registers an uninstaller that removes only what it put there.
;
; The rule, for the installer and the uninstaller alike: a file is replaced or removed only
; when it is the one this release put there (install_files.nsh lists them and says how each is
; known). Each install of one player has one entry, found by the player's folder; its
; uninstaller acts on the entry that its command names, or that names its own folder, and on
; no other.
;
; makensis -DVERSION=x.y.z -DPLUGIN=WinAmpQuarnPlugin.dll -DSTANDIN=qapi.dll
;          -DSTANDIN_SETTINGS=qapi-standin.txt -DLICENSE=LICENSE -DOUTFILE=setup.exe
;          [-DSIGN=scripts/lib/sign_pe] quarnwick.nsi
;
; Silent use: setup.exe /S [/STANDIN] [/DEFAULTVIS] [/CURRENTUSER] [/D=player folder]; /? lists
; the options (command_line.nsh reads them, and refuses any other).
; Exit codes: 0 done, 1 cancelled, 2 a wrong command line or no player (winamp.exe) in the
; folder, 3 the player is
; running, 4 the visualization folder cannot be written, 5 the player's install is for
; everyone and this account may not change it; the uninstaller's: 0 done, 1 cancelled, 2
; nothing of the plug-in is installed, 3 the player is running. The uninstaller runs a copy of
; itself and returns 0 at once, unless it is run in place with _?=FOLDER.

Unicode true
!ifndef VERSION | PLUGIN | STANDIN | STANDIN_SETTINGS | LICENSE | OUTFILE
  !error "give -DVERSION, -DPLUGIN, -DSTANDIN, -DSTANDIN_SETTINGS, -DLICENSE and -DOUTFILE (see the head of this file)"
!endif
!addincludedir "${__FILEDIR__}"

!define PRODUCT "Quarnwick Spectrum Analyzer"
!define PUBLISHER "Quarnwick"
!define PLUGIN_FILE "vis_quarnwick.dll"
!define UNINSTALLER "uninstall-quarnwick-vis.exe"
!define UNINST_ROOT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
; One entry an install: this name, or this name and "-2", "-3"... for the next players.
!define ENTRY "QuarnwickVis"
!define PLAYER_KEY "${UNINST_ROOT}\Winamp"
; This install's own entry, once $Entry names it; in SHCTX.
!define OWN_KEY "${UNINST_ROOT}\$Entry"
!define PLAYER_CLASS "Winamp v1.x"
!define EXIT_NO_PLAYER 2
!define EXIT_BAD_COMMAND_LINE 2
!define EXIT_PLAYER_RUNNING 3
!define EXIT_NOT_WRITABLE 4
!define EXIT_EVERYONES_INSTALL 5
!define EXIT_NOT_INSTALLED 2

; With a signing command (scripts/package --sign gives scripts/lib/sign_pe), the uninstaller is
; signed before it goes into the installer, and the installer once it is made; a failure to sign
; fails the build.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Found in .onInit from the player's uninstall entry, unless /D= gives it.
InstallDir ""
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
; Drawn sharp on a high-DPI screen, at its size, rather than scaled up as a bitmap.
ManifestDPIAware true
; The installer of one source has the same bytes whenever it is built: the files' own dates are
; not stored (an installed file has the date of its install).
SetDateSave off
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"

Var VisDir   ; where the plug-in goes
Var MadeFolder  ; the visualization folder when this install made it, else empty
Var SharedWith  ; the uninstaller's: another entry of its folder, whose player still uses it
Var IniFile  ; the player's winamp.ini
Var Context  ; HKLM or HKCU: where this install's entry is (SHCTX)
Var Entry    ; the key of this install's entry, below UNINST_ROOT
Var StartNote          ; the finish page: how the visualization starts
Var DeviceLibraryNote  ; the finish page's last paragraph: with the stand-in or without it
Var Put      ; whether a file of the list went in: "put", or "kept" when the user's stays

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "Sections.nsh"
; What the user meets: every text, the command line and its options, the pages.
!include "texts.nsh"
!include "command_line.nsh"
!include "wizard_pages.nsh"
; Where things are: the uninstall entries, for everyone or for this user, the player's folder,
; its visualization folder and its winamp.ini.
!include "registry.nsh"
!include "context.nsh"
!include "player.nsh"
!include "player_ini.nsh"
; What is ours: the files of an install and how each is known, this player's entry, and the
; uninstaller's copy of itself.
!include "digest.nsh"
!include "install_files.nsh"
!include "own_entry.nsh"
!include "temporary_copy.nsh"

; ---- What is installed --------------------------------------------------------------------

Section "!Quarnwick plug-in" SecPlugin
  SectionIn RO
  StrCpy $StartNote "${TEXT_START_BY_HAND}"
  StrCpy $DeviceLibraryNote "${TEXT_DEVICES_MAKERS}"
  Call WaitForPlayerClosed
  Call RefuseEveryonesInstall
  Call FindVisDir
  Call EnsureWritable
  Call FindOwnEntry
  Call MoveEarlierInstall
  SetOutPath $VisDir
  !insertmacro InstallFiles PutFileByName
  WriteUninstaller "$VisDir\${UNINSTALLER}"
  Call WriteOwnEntry
SectionEnd

Section /o "Stand-in device library" SecStandIn
  ; Never over a device library that is not the stand-in this installer put there.
  SetOutPath $VisDir
  StrCpy $Put "put"
  !insertmacro InstallFiles PutFileByContent
  ; Whether the stand-in is in place decides the note; its settings file may be the user's.
  ${NotedFile} "StandInFile" "by content" $0 $1
  ${If} $0 == "$VisDir\qapi.dll"
  ${AndIf} $1 == "ours"
    StrCpy $DeviceLibraryNote "${TEXT_DEVICES_STANDIN}"
  ${Else}
    StrCpy $DeviceLibraryNote "${TEXT_DEVICES_KEPT}"
  ${EndIf}
SectionEnd

Section /o "Default visualization" SecDefault
  Call MakeDefaultVis
  StrCpy $StartNote "${TEXT_START_DEFAULT}"
SectionEnd

; Last, whatever was chosen: every line of the details is in.
Section "-Details"
  Call FitDetails
SectionEnd

Function .onInstSuccess
  Call WriteEstimatedSize
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPlugin} "${TEXT_ABOUT_PLUGIN}"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStandIn} "${TEXT_ABOUT_STANDIN}"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDefault} "${TEXT_ABOUT_DEFAULT}"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  Call TakeCommandLine
  Call ChooseContext
  StrCpy $INSTDIR $GivenFolder
  ${If} $INSTDIR == ""
  ${AndIf} $FolderFault == ""
    Call FindPlayer
  ${EndIf}
  ${IfThen} ${HasOption} "/STANDIN" ${|} !insertmacro SelectSection ${SecStandIn} ${|}
  ${IfThen} ${HasOption} "/DEFAULTVIS" ${|} !insertmacro SelectSection ${SecDefault} ${|}
  ${If} ${Silent}
  ${AndIfNot} ${FileExists} "$INSTDIR\winamp.exe"
    ${SayToTheUser} "${TEXT_NO_PLAYER_HERE}"
    SetErrorLevel ${EXIT_NO_PLAYER}
    Quit
  ${EndIf}
  ; Before any page: nothing can be done while the player runs, and an install for everyone
  ; that this account may not change is said before anything is asked.
  Call WaitForPlayerClosed
  Call RefuseEveryonesInstall
FunctionEnd

; ---- The uninstaller ----------------------------------------------------------------------

; The uninstaller acts on one entry, its own (own_entry.nsh), or on nothing.
Function un.onInit
  Call un.RemoveTemporaryCopyAtRestart
  ${WithoutClosingSlash} $INSTDIR
  Call un.FindOwnEntry
  ; Run a second time (a copy, or after the entry went), there is nothing left to remove.
  ${If} $Entry == ""
    ${IfNot} ${Silent}
      MessageBox MB_ICONINFORMATION|MB_OK "${TEXT_NOT_INSTALLED}"
    ${EndIf}
    SetErrorLevel ${EXIT_NOT_INSTALLED}
    Quit
  ${EndIf}
  ${UseContext}
  Call un.WaitForPlayerClosed
FunctionEnd

Section "Uninstall"
  Call un.WaitForPlayerClosed
  Call un.TakeBackFiles
  Call un.GiveIniBack
  Call un.TakeBackUninstallerAndFolder
  DeleteRegKey SHCTX "${OWN_KEY}"
  Call un.FitDetails
SectionEnd
