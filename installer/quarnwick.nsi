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
!include "texts.nsh"
!include "command_line.nsh"
!include "wizard_pages.nsh"
!include "registry.nsh"
!include "context.nsh"
!include "digest.nsh"
!include "install_files.nsh"
!include "player.nsh"
!include "player_ini.nsh"

; ---- This player's entry ------------------------------------------------------------------

; What an entry says of its install beside its files' notes, which come from the list.
!define ENTRY_VALUES "InstallLocation MadeFolder IniFile MadeIni WroteIni PreviousVisPlugin PreviousVisNum"
; For the list: the note of a file carried over from the entry $0 in the other part ($1).
!macro CarryListedNote NAME NOTE KIND LABEL SOURCE
  !insertmacro CarryValue "${NOTE}"
  !if "${KIND}" == "by content"
    !insertmacro CarryValue "${NOTE}Sha256"
  !endif
!macroend
!macro CarryValue NAME
  ${ReadRegIn} $1 $2 "${UNINST_ROOT}\$0" "${NAME}"
  ${IfThen} $2 != "" ${|} WriteRegStr SHCTX "${OWN_KEY}" "${NAME}" $2 ${|}
!macroend

; $Entry: this player's entry in the install's context. An earlier install of this player in
; the other context (for everyone, then for this user alone, or back) becomes this one: its
; notes are carried over and its key goes, so that one entry describes the player's files.
Function FindOwnEntry
  ${FindEntryIn} $Context "PlayerFolder" $INSTDIR "" $Entry
  ${IfThen} $Entry != "" ${|} Return ${|}
  ; The first name free for everyone and for this user alone both: the entry's command names
  ; its key alone (/ENTRY=), which must not be another player's in the other part.
  StrCpy $0 1
  ${Do}
    StrCpy $Entry "${ENTRY}"
    ${IfThen} $0 > 1 ${|} StrCpy $Entry "${ENTRY}-$0" ${|}
    EnumRegValue $1 HKLM "${OWN_KEY}" 0
    EnumRegKey $2 HKLM "${OWN_KEY}" 0
    EnumRegValue $3 HKCU "${OWN_KEY}" 0
    EnumRegKey $4 HKCU "${OWN_KEY}" 0
    ${IfThen} "$1$2$3$4" == "" ${|} ${ExitDo} ${|}
    IntOp $0 $0 + 1
  ${Loop}
  ${If} $Context == "HKLM"
    StrCpy $1 "HKCU"
  ${Else}
    StrCpy $1 "HKLM"
  ${EndIf}
  ${FindEntryIn} $1 "PlayerFolder" $INSTDIR "" $0
  ${IfThen} $0 == "" ${|} Return ${|}
  ${WordFind} "${ENTRY_VALUES}" " " "#" $3
  ${For} $4 1 $3
    ${WordFind} "${ENTRY_VALUES}" " " "+$4" $5
    !insertmacro CarryValue $5
  ${Next}
  !insertmacro InstallFiles CarryListedNote
  ${DeleteRegKeyIn} $1 "${UNINST_ROOT}\$0"
FunctionEnd

; The player's visualization folder moved since the last install (VisDir set or changed): the
; earlier folder's files of ours go, by the rule, so that nothing is left without an entry,
; unless another player's install uses that folder too: then they stay, and its entry takes over
; the notes of them.
Function MoveEarlierInstall
  ReadRegStr $0 SHCTX "${OWN_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIf} $0 == $VisDir
    Return
  ${EndIf}
  DetailPrint "Winamp's visualization folder is now:"
  DetailPrint "  $VisDir"
  ${OtherEntryOfFolder} $0 $1 $2
  ${If} $2 != ""
    ${HandOverFolderNotes} $1 $2
    ${ReadRegIn} $1 $3 "${UNINST_ROOT}\$2" "PlayerFolder"
    DetailPrint "The plug-in's earlier copy stays in:"
    DetailPrint "  $0"
    DetailPrint "The Winamp in this folder uses it too:"
    DetailPrint "  $3"
    Return
  ${EndIf}
  DetailPrint "The plug-in's earlier copy is removed from:"
  DetailPrint "  $0"
  !insertmacro InstallFiles RemoveListedFile
  Delete "$0\${UNINSTALLER}"
  ; A folder an earlier install made goes with it, when nothing else is in it.
  ReadRegStr $1 SHCTX "${OWN_KEY}" "MadeFolder"
  ${If} $1 == $0
    RMDir $0
    DeleteRegValue SHCTX "${OWN_KEY}" "MadeFolder"
  ${EndIf}
FunctionEnd

; ${MayPut} NAME NOTE LABEL OUT: whether the file NAME of the list may go into the visualization
; folder: where none is, or over the one this installer put there ("put"); else "kept", and
; the details say so.
!macro MayPutCall NAME NOTE LABEL OUT
  Push `${LABEL}`
  Push `${NOTE}`
  Push `${NAME}`
  Call MayPut
  Pop ${OUT}
!macroend
!define MayPut "!insertmacro MayPutCall"
Function MayPut
  Exch $0  ; the name
  Exch
  Exch $1  ; the note
  Exch 2
  Exch $2  ; its words
  Push $3
  Push $4
  ${If} ${FileExists} "$VisDir\$0"
    ${NotedFile} $1 "by content" $3 $4
    ${If} $3 != "$VisDir\$0"
    ${OrIf} $4 != "ours"
      DetailPrint "$0 is not the $2 this installer put there; it is kept."
      StrCpy $0 "kept"
    ${EndIf}
  ${EndIf}
  ${IfThen} $0 != "kept" ${|} StrCpy $0 "put" ${|}
  Pop $4
  Pop $3
  Pop $2
  Exch
  Pop $1
  Exch $0
FunctionEnd

; For the list, in the plug-in's section: each file known by its name, put there and noted.
!macro PutFileByName NAME NOTE KIND LABEL SOURCE
  !if "${KIND}" == "by name"
    File "/oname=${NAME}" "${SOURCE}"
    WriteRegStr SHCTX "${OWN_KEY}" "${NOTE}" "$VisDir\${NAME}"
  !endif
!macroend
; For the list, in the stand-in's section: each file known by its content, where it may go,
; noted with its digest; the settings only with the stand-in they belong to ($Put).
!macro PutFileByContent NAME NOTE KIND LABEL SOURCE
  !if "${KIND}" == "by content"
    ${If} $Put == "put"
      ${MayPut} "${NAME}" "${NOTE}" "${LABEL}" $Put
      ${If} $Put == "put"
        File "/oname=${NAME}" "${SOURCE}"
        ${FileSha256} "$VisDir\${NAME}" $0
        WriteRegStr SHCTX "${OWN_KEY}" "${NOTE}" "$VisDir\${NAME}"
        WriteRegStr SHCTX "${OWN_KEY}" "${NOTE}Sha256" $0
      ${EndIf}
    ${EndIf}
  !endif
!macroend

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
  ; Each player's install a line of its own in Add/Remove Programs, told apart early in the line,
  ; which the list cuts: the player's folder's name first, then the whole folder.
  ${GetFileName} $INSTDIR $0
  WriteRegStr SHCTX "${OWN_KEY}" "DisplayName" "Quarnwick plug-in for $0 ($INSTDIR)"
  WriteRegStr SHCTX "${OWN_KEY}" "Comments" "The plug-in is in $VisDir, for the Winamp in $INSTDIR."
  WriteRegStr SHCTX "${OWN_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${OWN_KEY}" "Publisher" "${PUBLISHER}"
  ; The command names its entry: players whose VisDir is one folder share one uninstaller.
  WriteRegStr SHCTX "${OWN_KEY}" "UninstallString" '"$VisDir\${UNINSTALLER}" /ENTRY=$Entry'
  WriteRegStr SHCTX "${OWN_KEY}" "DisplayIcon" '"$VisDir\${UNINSTALLER}",0'
  WriteRegStr SHCTX "${OWN_KEY}" "QuietUninstallString" '"$VisDir\${UNINSTALLER}" /ENTRY=$Entry /S'
  WriteRegStr SHCTX "${OWN_KEY}" "InstallLocation" "$VisDir"
  WriteRegDWORD SHCTX "${OWN_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${OWN_KEY}" "NoRepair" 1
  ; Which player this install is of; what the uninstaller may remove, and nothing else.
  WriteRegStr SHCTX "${OWN_KEY}" "PlayerFolder" "$INSTDIR"
  WriteRegStr SHCTX "${OWN_KEY}" "IniFile" "$IniFile"
  ; The folder the plug-in went to, when an install made it: the uninstall takes it back once
  ; nothing else is in it. An earlier install's note of it stays.
  ${If} $MadeFolder != ""
    WriteRegStr SHCTX "${OWN_KEY}" "MadeFolder" "$MadeFolder"
  ${EndIf}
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

; For the list: the size of the file noted as NOTE, added to $1.
!macro AddListedSize NAME NOTE KIND LABEL SOURCE
  ReadRegStr $3 SHCTX "${OWN_KEY}" "${NOTE}"
  !insertmacro AddSize $3
!macroend
!macro AddSize PATH
  ${If} ${PATH} != ""
    ClearErrors
    FileOpen $4 ${PATH} r
    ${IfNot} ${Errors}
      FileSeek $4 0 END $5
      FileClose $4
      IntOp $1 $1 + $5
    ${EndIf}
  ${EndIf}
!macroend

; The size Add/Remove Programs shows: the files this install put there, in KB.
Function .onInstSuccess
  StrCpy $1 0
  !insertmacro InstallFiles AddListedSize
  StrCpy $3 "$VisDir\${UNINSTALLER}"
  !insertmacro AddSize $3
  IntOp $1 $1 + 1023
  IntOp $1 $1 / 1024
  WriteRegDWORD SHCTX "${OWN_KEY}" "EstimatedSize" $1
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPlugin} "${TEXT_ABOUT_PLUGIN}"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStandIn} "${TEXT_ABOUT_STANDIN}"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDefault} "${TEXT_ABOUT_DEFAULT}"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  Call ReadCommandLine
  ${IfThen} ${HasOption} "/S" ${|} SetSilent silent ${|}
  ${If} ${HasOption} "/?"
  ${AndIf} $LineFault == ""
    ${ShowOptions}
    SetErrorLevel 0
    Quit
  ${EndIf}
  ${If} $LineFault != ""
    ${SayToTheUser} "${TEXT_BAD_COMMAND_LINE}"
    SetErrorLevel ${EXIT_BAD_COMMAND_LINE}
    Quit
  ${EndIf}
  ; A /D= that is wrong is never taken for a player found elsewhere: silent, nothing is
  ; installed; with pages, the folder page starts empty.
  ${If} $FolderFault != ""
  ${AndIf} ${Silent}
    ${SayToTheUser} "${TEXT_BAD_FOLDER_SILENT}"
    SetErrorLevel ${EXIT_BAD_COMMAND_LINE}
    Quit
  ${ElseIf} $FolderFault != ""
    ${SayToTheUser} "${TEXT_BAD_FOLDER}"
  ${EndIf}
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

; Run from its entry, the uninstaller hands the work to a copy of itself in a folder of the
; temporary folder (~nsuN.tmp), which NSIS has Windows remove at its next start, the folder
; before the file in it: the folder, not yet empty then, stays. So this copy asks again, the
; file first, then its folder, once it is empty; nothing else of that folder is named.
Function un.RemoveTemporaryCopyAtRestart
  ${GetFileName} $EXEDIR $0
  StrCpy $1 $0 4
  StrCpy $2 $0 "" -4
  ${If} $1 == "~nsu"
  ${AndIf} $2 == ".tmp"
  ${AndIf} $EXEDIR != $INSTDIR
    Delete /REBOOTOK "$EXEPATH"
    RMDir /REBOOTOK "$EXEDIR"
  ${EndIf}
FunctionEnd

; Its entry is the one its command names (/ENTRY=), if that is one of its folder's, else one
; that names the folder it runs from ($INSTDIR, also when run in place with _?=), the
; machine's or the user's; another player's install is not its to touch.
Function un.onInit
  Call un.RemoveTemporaryCopyAtRestart
  ${WithoutClosingSlash} $INSTDIR
  StrCpy $Entry ""
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ENTRY=" $1
  ${IfNot} ${Errors}
    ReadRegStr $2 HKLM "${UNINST_ROOT}\$1" "InstallLocation"
    ReadRegStr $3 HKCU "${UNINST_ROOT}\$1" "InstallLocation"
    ${If} $2 == $INSTDIR
      StrCpy $Entry $1
      StrCpy $Context "HKLM"
    ${ElseIf} $3 == $INSTDIR
      StrCpy $Entry $1
      StrCpy $Context "HKCU"
    ${EndIf}
  ${EndIf}
  ; Else by its folder; an earlier version's entry by its uninstaller's bare command.
  ${ForEach} $0 0 3 + 1
    ${IfThen} $Entry != "" ${|} ${ExitFor} ${|}
    ${If} $0 < 2
      StrCpy $1 "HKLM"
    ${Else}
      StrCpy $1 "HKCU"
    ${EndIf}
    IntOp $2 $0 % 2
    ${If} $2 == 0
      ${un.FindEntryIn} $1 "InstallLocation" $INSTDIR "" $3
    ${Else}
      ${un.FindEntryIn} $1 "UninstallString" '"$INSTDIR\${UNINSTALLER}"' "" $3
    ${EndIf}
    ${If} $3 != ""
      StrCpy $Entry $3
      StrCpy $Context $1
    ${EndIf}
  ${Next}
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
  ; Another player's install that uses the same folder keeps the files, and takes over this
  ; entry's notes of what it put there, so that its own uninstall removes them.
  ${un.OtherEntryOfFolder} $INSTDIR $0 $SharedWith
  ${If} $SharedWith != ""
    ${un.HandOverFolderNotes} $0 $SharedWith
    ${ReadRegIn} $0 $1 "${UNINST_ROOT}\$SharedWith" "PlayerFolder"
    DetailPrint "The plug-in's files stay: the Winamp in this folder uses them too:"
    DetailPrint "  $1"
  ${Else}
    !insertmacro InstallFiles RemoveListedFile
  ${EndIf}
  Call un.GiveIniBack
  ${If} $SharedWith == ""
    Delete "$INSTDIR\${UNINSTALLER}"
    ; Run in place (_?=), it cannot remove itself while it runs.
    ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
      DetailPrint "${UNINSTALLER} stays while it runs, in:"
      DetailPrint "  $INSTDIR"
      DetailPrint "Delete it there once it has ended."
    ${EndIf}
    ; The folder the install made, once nothing is left in it (RMDir removes no folder that
    ; holds anything).
    ReadRegStr $0 SHCTX "${OWN_KEY}" "MadeFolder"
    ${If} $0 == $INSTDIR
      RMDir $INSTDIR
      ${IfNot} ${FileExists} "$INSTDIR\*.*"
        DetailPrint "Removed the folder that the install made:"
        DetailPrint "  $INSTDIR"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  DeleteRegKey SHCTX "${OWN_KEY}"
  Call un.FitDetails
SectionEnd
