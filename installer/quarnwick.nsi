; The installer of the Quarnwick visualization plug-in, as the player's plug-in installers
; behave: it finds the player's folder, puts the plug-in in the player's visualization folder,
; optionally adds the stand-in device library and makes the plug-in the player's
; visualization, and registers an uninstaller that removes only what it put there.
;
; The rule, for the installer and the uninstaller alike: a file is replaced or removed only
; when it is the one this release put there. The plug-in and the uninstaller have names of
; their own; the stand-in (qapi.dll) and its settings file have names the maker's library and
; the user share, so for them "the one put there" is decided by content: the entry keeps the
; SHA-256 of what was installed, and a file whose bytes differ now is the user's and stays.
; Each install of one player has one entry, found by the player's folder; its uninstaller
; acts on the entry that names its own folder and on no other.
;
; makensis -DVERSION=x.y.z -DPLUGIN=WinAmpQuarnPlugin.dll -DSTANDIN=qapi.dll
;          -DSTANDIN_SETTINGS=qapi-standin.txt -DLICENSE=LICENSE -DOUTFILE=setup.exe
;          quarnwick.nsi
;
; Silent use: setup.exe /S [/STANDIN] [/DEFAULTVIS] [/CURRENTUSER] [/D=player folder]
; Exit codes: 0 done, 1 cancelled, 2 no player (winamp.exe) in the folder, 3 the player is
; running, 4 the visualization folder cannot be written; the uninstaller's: 0 done, 1
; cancelled, 2 nothing of the plug-in is installed, 3 the player is running. The uninstaller
; runs a copy of itself and returns 0 at once, unless it is run in place with _?=FOLDER.

Unicode true
!ifndef VERSION | PLUGIN | STANDIN | STANDIN_SETTINGS | LICENSE | OUTFILE
  !error "give -DVERSION, -DPLUGIN, -DSTANDIN, -DSTANDIN_SETTINGS, -DLICENSE and -DOUTFILE (see the head of this file)"
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "Sections.nsh"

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
!define EXIT_PLAYER_RUNNING 3
!define EXIT_NOT_WRITABLE 4
!define EXIT_EVERYONES_INSTALL 5
!define EXIT_NOT_INSTALLED 2

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Per machine when the user may (the player usually lives in Program Files), else, or with
; /CURRENTUSER, per user.
RequestExecutionLevel highest
; Found in .onInit from the player's uninstall entry, unless /D= gives it.
InstallDir ""
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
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

; Cancel, Escape among its ways, asks first.
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Nothing is installed yet. Do you want to quit the installer?"
!define MUI_UNABORTWARNING
!define MUI_UNABORTWARNING_TEXT "Nothing is removed yet. Do you want to quit the uninstaller?"

!define MUI_WELCOMEPAGE_TITLE "${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This installs the Quarnwick visualization plug-in for Winamp. Every frame it draws the music's spectrum as coloured bars and sends each bar's colour to the colour LEDs of Quarn-Color modules.$\r$\n$\r$\nThe plug-in drives the modules through the maker's device library, qapi.dll. It comes with the modules' own software and is not part of this installer. The plug-in looks for it in Winamp's visualization folder, where the plug-in goes, then on Windows' search path. To try the plug-in without modules, tick $\"Stand-in device library$\" on the Components page.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
; The player's folder, not an install folder: the plug-in goes into the player's.
!define MUI_PAGE_HEADER_TEXT "Winamp's folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where Winamp is, so that the plug-in goes where Winamp finds it."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Choose the folder that holds winamp.exe. The plug-in goes into its visualization folder: Plugins, or the VisDir that Winamp's winamp.ini names."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Winamp is in this folder"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The details stay on the progress page until the user goes on, so what was done can be read.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_TITLE "The plug-in is installed"
!define MUI_FINISHPAGE_TEXT "It is in $VisDir.$\r$\n$\r$\n$StartNote$\r$\n$\r$\n$DeviceLibraryNote"
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "This removes the Quarnwick plug-in from $INSTDIR and what its installer put beside it. The maker's qapi.dll, a stand-in or settings file that was changed since, and Winamp's other plug-ins stay where they are."
!insertmacro MUI_UNPAGE_CONFIRM
; The details stay too: what was removed and what was kept.
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "The plug-in is removed"
!define MUI_FINISHPAGE_TEXT "The Quarnwick plug-in is removed. If its installer had made it Winamp's visualization, Winamp's earlier choice is back."
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

; ---- Shared by the installer and the uninstaller --------------------------------------------

; Each function is needed under both names: NSIS keeps the uninstaller's apart.
!macro SharedFunctions un
  ; In: the path on the stack. Out: its SHA-256 in lower-case hex on the stack, or "" when it
  ; cannot be read. Through Windows' own CryptoAPI.
  Function ${un}FileSha256
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    ; GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING
    System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 1, p 0, i 3, i 0, p 0) p.r1'
    StrCpy $0 ""
    ${If} $1 P<> -1
      ; PROV_RSA_AES, CRYPT_VERIFYCONTEXT; CALG_SHA_256
      System::Call 'advapi32::CryptAcquireContextW(*p .r2, p 0, p 0, i 24, i 0xF0000000) i.r3'
      ${If} $3 <> 0
        System::Call 'advapi32::CryptCreateHash(p r2, i 0x800C, p 0, i 0, *p .r4) i.r3'
        ${If} $3 <> 0
          System::Alloc 65536
          Pop $5
          ${Do}
            System::Call 'kernel32::ReadFile(p r1, p r5, i 65536, *i .r6, p 0) i.r3'
            ${If} $3 = 0
            ${OrIf} $6 = 0
              ${ExitDo}
            ${EndIf}
            System::Call 'advapi32::CryptHashData(p r4, p r5, i r6, i 0) i.r3'
            ${IfThen} $3 = 0 ${|} ${ExitDo} ${|}
          ${Loop}
          ; HP_HASHVAL; a failed read or hash leaves no digest rather than a wrong one.
          ${If} $3 <> 0
            System::Call 'advapi32::CryptGetHashParam(p r4, i 2, p r5, *i 32, i 0) i.r3'
          ${EndIf}
          ${If} $3 <> 0
            ${For} $6 0 31
              IntOp $7 $5 + $6
              System::Call '*$7(&i1 .r7)'
              IntOp $7 $7 & 0xFF
              IntFmt $7 "%02x" $7
              StrCpy $0 "$0$7"
            ${Next}
          ${EndIf}
          System::Free $5
          System::Call 'advapi32::CryptDestroyHash(p r4)'
        ${EndIf}
        System::Call 'advapi32::CryptReleaseContext(p r2, i 0)'
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd

  ; In: $R0 HKLM or HKCU, $R1 a value's name, $R2 what it must be. Out: $R3 the key of the
  ; first of this installer's entries there whose value is that, "" when none.
  Function ${un}FindEntryIn
    StrCpy $R3 ""
    StrCpy $R4 0
    ${Do}
      ${If} $R0 == "HKLM"
        EnumRegKey $R5 HKLM "${UNINST_ROOT}" $R4
      ${Else}
        EnumRegKey $R5 HKCU "${UNINST_ROOT}" $R4
      ${EndIf}
      ${IfThen} $R5 == "" ${|} ${ExitDo} ${|}
      IntOp $R4 $R4 + 1
      StrLen $R6 "${ENTRY}"
      StrCpy $R7 $R5 $R6
      StrCpy $R8 $R5 1 $R6
      ${IfThen} $R7 != "${ENTRY}" ${|} ${Continue} ${|}
      ${If} $R8 == ""
      ${OrIf} $R8 == "-"
        ${If} $R0 == "HKLM"
          ReadRegStr $R7 HKLM "${UNINST_ROOT}\$R5" $R1
        ${Else}
          ReadRegStr $R7 HKCU "${UNINST_ROOT}\$R5" $R1
        ${EndIf}
        ${If} $R7 != ""
        ${AndIf} $R7 == $R2
          StrCpy $R3 $R5
          ${ExitDo}
        ${EndIf}
      ${EndIf}
    ${Loop}
  FunctionEnd

  ; The rule's one test: whether the file this entry notes as $R0 (StandInFile,
  ; StandInSettings) is still the one this installer put there. Out: $R2 its path ("" when none
  ; is noted), $R3 "ours" when it is there with the bytes whose digest the entry keeps ($R0 with
  ; Sha256), else "".
  Function ${un}NotedFile
    ReadRegStr $R2 SHCTX "${OWN_KEY}" $R0
    ReadRegStr $R4 SHCTX "${OWN_KEY}" "$R0Sha256"
    StrCpy $R3 ""
    ${If} $R2 != ""
    ${AndIf} $R4 != ""
    ${AndIf} ${FileExists} $R2
      Push $R2
      Call ${un}FileSha256
      Pop $R5
      ${IfThen} $R5 == $R4 ${|} StrCpy $R3 "ours" ${|}
    ${EndIf}
  FunctionEnd

  ; Removes the file this entry notes as $R0 if it is still ours; else says it is kept ($R1
  ; names what it is for the details). The note goes.
  Function ${un}RemoveIfOurs
    Call ${un}NotedFile
    ${If} $R3 == "ours"
      Delete $R2
    ${ElseIf} ${FileExists} $R2
      ${GetFileName} $R2 $R4
      DetailPrint "$R4 is not the $R1 this installer put there; it is kept."
    ${EndIf}
    DeleteRegValue SHCTX "${OWN_KEY}" $R0
    DeleteRegValue SHCTX "${OWN_KEY}" "$R0Sha256"
  FunctionEnd

  ; Nothing is changed while the player runs: it holds its plug-ins open and rewrites its ini
  ; when it closes.
  Function ${un}WaitForPlayerClosed
    ${Do}
      FindWindow $0 "${PLAYER_CLASS}"
      ${IfThen} $0 == 0 ${|} ${ExitDo} ${|}
      ${If} ${Silent}
        SetErrorLevel ${EXIT_PLAYER_RUNNING}
        Quit
      ${EndIf}
      MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL "Winamp is running. Close it, then choose Retry." IDRETRY +3
      SetErrorLevel 1
      Quit
    ${Loop}
  FunctionEnd
!macroend
!insertmacro SharedFunctions ""
!insertmacro SharedFunctions "un."

; ---- Where the player is ------------------------------------------------------------------

; $0: a command line ("C:\...\UninstWA.exe" /x, or a bare path); out $0: the program's path.
Function ProgramOfCommand
  StrCpy $1 $0 1
  ${If} $1 == '"'
    StrCpy $0 $0 "" 1
    StrCpy $2 0
    ${Do}
      StrCpy $1 $0 1 $2
      ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
      ${IfThen} $1 == '"' ${|} ${ExitDo} ${|}
      IntOp $2 $2 + 1
    ${Loop}
    StrCpy $0 $0 $2
  ${EndIf}
FunctionEnd

Function FindPlayer
  ReadRegStr $0 HKLM "${PLAYER_KEY}" "UninstallString"
  ${If} $0 == ""
    ReadRegStr $0 HKCU "${PLAYER_KEY}" "UninstallString"
  ${EndIf}
  ${If} $0 != ""
    Call ProgramOfCommand
    ${GetParent} $0 $INSTDIR
  ${EndIf}
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR "$PROGRAMFILES\Winamp"
  ${EndIf}
FunctionEnd

; The player's ini (beside it, or where its paths.ini points with inidir, where {26} stands
; for the user's application data), and its visualization folder: VisDir when set and
; existing, else Plugins. The folder is kept in its full form, without a closing backslash,
; so that an uninstaller can find its entry by the folder it runs from.
Function FindVisDir
  StrCpy $IniFile "$INSTDIR\winamp.ini"
  ReadINIStr $0 "$INSTDIR\paths.ini" "Winamp" "inidir"
  ${If} $0 != ""
    SetShellVarContext current
    ${WordReplace} $0 "{26}" "$APPDATA" "+" $0
    Call UseInstallContext
    StrCpy $1 $0 1 1
    StrCpy $2 $0 2
    ${If} $1 == ":"
    ${OrIf} $2 == "\\"
      StrCpy $IniFile "$0\winamp.ini"
    ${Else}
      StrCpy $IniFile "$INSTDIR\$0\winamp.ini"
    ${EndIf}
  ${EndIf}
  StrCpy $VisDir "$INSTDIR\Plugins"
  ReadINIStr $0 $IniFile "Winamp" "VisDir"
  ${If} $0 != ""
    ${If} ${FileExists} "$0\*.*"
      StrCpy $VisDir $0
    ${Else}
      ; Short lines, a folder alone on its own: the details list cuts what does not fit.
      DetailPrint "Winamp's VisDir does not exist:"
      DetailPrint "  $0"
      DetailPrint "The plug-in goes into its Plugins folder instead."
    ${EndIf}
  ${EndIf}
  ${If} ${FileExists} "$VisDir\*.*"
    GetFullPathName $VisDir $VisDir
  ${Else}
    ; Plugins, still to be made: GetFullPathName gives nothing for a folder that does not exist,
    ; so the player's folder, which does, is made full.
    GetFullPathName $VisDir $INSTDIR
    ${Do}
      StrCpy $0 $VisDir 1 -1
      ${IfThen} $0 != "\" ${|} ${ExitDo} ${|}
      StrCpy $VisDir $VisDir -1
    ${Loop}
    StrCpy $VisDir "$VisDir\Plugins"
  ${EndIf}
  ${Do}
    StrCpy $0 $VisDir 1 -1
    ${IfThen} $0 != "\" ${|} ${ExitDo} ${|}
    StrCpy $VisDir $VisDir -1
  ${Loop}
FunctionEnd

; Before anything is written: the visualization folder must exist or be made, and take a file.
; Otherwise nothing is changed and the user is told what to do.
Function EnsureWritable
  ; The installer's own check: not in the user's list of what it did.
  SetDetailsPrint none
  StrCpy $MadeFolder ""
  ${IfNot} ${FileExists} "$VisDir\*.*"
    StrCpy $MadeFolder $VisDir
  ${EndIf}
  CreateDirectory $VisDir
  ClearErrors
  FileOpen $0 "$VisDir\quarnwick-setup.tmp" w
  ${If} ${Errors}
    ${IfThen} $MadeFolder != "" ${|} RMDir $MadeFolder ${|}
    ${If} ${Silent}
      SetErrorLevel ${EXIT_NOT_WRITABLE}
      Quit
    ${EndIf}
    MessageBox MB_ICONSTOP|MB_OK "The plug-in cannot be written into $VisDir. Nothing was changed.$\n$\nRun the installer again as an administrator, or make that folder writable."
    Quit
  ${EndIf}
  FileClose $0
  Delete "$VisDir\quarnwick-setup.tmp"
  SetDetailsPrint both
FunctionEnd

; Out: $R9, the account's type ("Admin", "User", ...). The tests, which run as an administrator,
; may ask for another through QUARN_INSTALLER_ACCOUNT_TYPE: it can only take rights away.
Function AccountType
  UserInfo::GetAccountType
  Pop $R9
  ReadEnvStr $R8 QUARN_INSTALLER_ACCOUNT_TYPE
  ${IfThen} $R8 != "" ${|} StrCpy $R9 $R8 ${|}
FunctionEnd

; An install of this player for everyone is the administrators' to change: an account that may
; not install for everyone (and so cannot remove that entry) changes nothing and says so.
Function RefuseEveryonesInstall
  ${IfThen} $Context != "HKCU" ${|} Return ${|}
  Call AccountType
  ${IfThen} $R9 == "Admin" ${|} Return ${|}
  StrCpy $R0 "HKLM"
  StrCpy $R1 "PlayerFolder"
  StrCpy $R2 $INSTDIR
  Call FindEntryIn
  ${IfThen} $R3 == "" ${|} Return ${|}
  SetErrorLevel ${EXIT_EVERYONES_INSTALL}
  ${IfNot} ${Silent}
    MessageBox MB_ICONSTOP|MB_OK "The Quarnwick plug-in of the Winamp in $INSTDIR is installed for everyone, and only an administrator can change that install. Nothing was changed.$\n$\nRun the installer again as an administrator."
  ${EndIf}
  Quit
FunctionEnd

Function UseInstallContext
  ; /CURRENTUSER: for this user only, as without the right to install for everyone.
  ${GetParameters} $R9
  ClearErrors
  ${GetOptions} $R9 "/CURRENTUSER" $R9
  ${IfNot} ${Errors}
    SetShellVarContext current
    StrCpy $Context "HKCU"
    Return
  ${EndIf}
  Call AccountType
  ${If} $R9 == "Admin"
    SetShellVarContext all
    StrCpy $Context "HKLM"
  ${Else}
    SetShellVarContext current
    StrCpy $Context "HKCU"
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  ${IfNot} ${FileExists} "$INSTDIR\winamp.exe"
    MessageBox MB_ICONSTOP|MB_OK "$INSTDIR does not hold Winamp (winamp.exe).$\n$\nChoose the folder that holds winamp.exe."
    Abort
  ${EndIf}
FunctionEnd

; ---- This player's entry ------------------------------------------------------------------

!define ENTRY_VALUES "InstallLocation MadeFolder PluginFile StandInFile StandInFileSha256 StandInSettings StandInSettingsSha256 IniFile MadeIni WroteIni PreviousVisPlugin PreviousVisNum"

; $Entry: this player's entry in the install's context. An earlier install of this player in
; the other context (for everyone, then for this user alone, or back) becomes this one: its
; notes are carried over and its key goes, so that one entry describes the player's files.
Function FindOwnEntry
  StrCpy $R1 "PlayerFolder"
  StrCpy $R2 $INSTDIR
  StrCpy $R0 $Context
  Call FindEntryIn
  StrCpy $Entry $R3
  ${If} $Entry == ""
    ; The first free name.
    StrCpy $R4 1
    ${Do}
      StrCpy $Entry "${ENTRY}"
      ${IfThen} $R4 > 1 ${|} StrCpy $Entry "${ENTRY}-$R4" ${|}
      ClearErrors
      EnumRegValue $R5 SHCTX "${OWN_KEY}" 0
      ${If} ${Errors}
      ${OrIf} $R5 == ""
        EnumRegKey $R5 SHCTX "${OWN_KEY}" 0
        ${IfThen} $R5 == "" ${|} ${ExitDo} ${|}
      ${EndIf}
      IntOp $R4 $R4 + 1
    ${Loop}
    ${If} $Context == "HKLM"
      StrCpy $R0 "HKCU"
    ${Else}
      StrCpy $R0 "HKLM"
    ${EndIf}
    Call FindEntryIn
    ${If} $R3 != ""
      ${WordFind} "${ENTRY_VALUES}" " " "#" $R6
      ${For} $R7 1 $R6
        ${WordFind} "${ENTRY_VALUES}" " " "+$R7" $R8
        ${If} $R0 == "HKLM"
          ReadRegStr $R9 HKLM "${UNINST_ROOT}\$R3" $R8
        ${Else}
          ReadRegStr $R9 HKCU "${UNINST_ROOT}\$R3" $R8
        ${EndIf}
        ${IfThen} $R9 != "" ${|} WriteRegStr SHCTX "${OWN_KEY}" $R8 $R9 ${|}
      ${Next}
      ${If} $R0 == "HKLM"
        DeleteRegKey HKLM "${UNINST_ROOT}\$R3"
      ${Else}
        DeleteRegKey HKCU "${UNINST_ROOT}\$R3"
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

; The player's visualization folder moved since the last install (VisDir set or changed): the
; earlier folder's files of ours go, by the rule, so that nothing is left without an entry.
Function MoveEarlierInstall
  ReadRegStr $5 SHCTX "${OWN_KEY}" "InstallLocation"
  ${If} $5 == ""
  ${OrIf} $5 == $VisDir
    Return
  ${EndIf}
  DetailPrint "Winamp's visualization folder is now:"
  DetailPrint "  $VisDir"
  DetailPrint "The plug-in's earlier copy is removed from:"
  DetailPrint "  $5"
  ReadRegStr $6 SHCTX "${OWN_KEY}" "PluginFile"
  ${If} $6 != ""
    Delete $6
  ${EndIf}
  StrCpy $R0 "StandInFile"
  StrCpy $R1 "stand-in"
  Call RemoveIfOurs
  StrCpy $R0 "StandInSettings"
  StrCpy $R1 "stand-in's settings file"
  Call RemoveIfOurs
  Delete "$5\${UNINSTALLER}"
  ; A folder an earlier install made goes with it, when nothing else is in it.
  ReadRegStr $6 SHCTX "${OWN_KEY}" "MadeFolder"
  ${If} $6 == $5
    RMDir $5
    DeleteRegValue SHCTX "${OWN_KEY}" "MadeFolder"
  ${EndIf}
FunctionEnd

; Whether the file $R7 (a name in the visualization folder) may be put in place, to be noted in
; the entry as $R0: where none is, or over the one this installer put there. $R1 names it for
; the details. Out: $R8 "put" or "kept". The caller extracts it when put.
Function MayPut
  StrCpy $R8 "put"
  ${If} ${FileExists} "$VisDir\$R7"
    Call NotedFile
    ${If} $R2 != "$VisDir\$R7"
    ${OrIf} $R3 != "ours"
      StrCpy $R8 "kept"
      DetailPrint "$R7 is not the $R1 this installer put there; it is kept."
    ${EndIf}
  ${EndIf}
FunctionEnd
; Notes the file $R7, as $R0, with its digest, once put.
Function NotePut
  Push "$VisDir\$R7"
  Call FileSha256
  Pop $R6
  WriteRegStr SHCTX "${OWN_KEY}" $R0 "$VisDir\$R7"
  WriteRegStr SHCTX "${OWN_KEY}" "$R0Sha256" $R6
FunctionEnd

; ---- What is installed --------------------------------------------------------------------

Section "!Quarnwick plug-in" SecPlugin
  SectionIn RO
  StrCpy $StartNote "To use it, start Winamp, open Preferences, Plug-ins, Visualization, choose $\"Quarnwick WinAMP Plugin for Quarn-Color devices$\" and start it."
  StrCpy $DeviceLibraryNote "If it says that qapi.dll was not found, copy the maker's qapi.dll from the modules' software into that folder."
  Call WaitForPlayerClosed
  Call RefuseEveryonesInstall
  Call FindVisDir
  Call EnsureWritable
  Call FindOwnEntry
  Call MoveEarlierInstall
  SetOutPath $VisDir
  File "/oname=${PLUGIN_FILE}" "${PLUGIN}"
  WriteUninstaller "$VisDir\${UNINSTALLER}"
  ; Each player's install a line of its own in Add/Remove Programs, told apart by its folder.
  WriteRegStr SHCTX "${OWN_KEY}" "DisplayName" "${PRODUCT} (visualization plug-in) for Winamp in $INSTDIR"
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
  WriteRegStr SHCTX "${OWN_KEY}" "PluginFile" "$VisDir\${PLUGIN_FILE}"
  WriteRegStr SHCTX "${OWN_KEY}" "IniFile" "$IniFile"
  ; The folder the plug-in went to, when an install made it: the uninstall takes it back once
  ; nothing else is in it. An earlier install's note of it stays.
  ${If} $MadeFolder != ""
    WriteRegStr SHCTX "${OWN_KEY}" "MadeFolder" "$MadeFolder"
  ${EndIf}
SectionEnd

Section /o "Stand-in device library" SecStandIn
  ; Never over a device library that is not the stand-in this installer put there.
  StrCpy $R7 "qapi.dll"
  StrCpy $R0 "StandInFile"
  StrCpy $R1 "stand-in"
  Call MayPut
  ${If} $R8 == "put"
    SetOutPath $VisDir
    File "/oname=qapi.dll" "${STANDIN}"
    Call NotePut
    StrCpy $R7 "qapi-standin.txt"
    StrCpy $R0 "StandInSettings"
    StrCpy $R1 "stand-in's settings file"
    Call MayPut
    ${If} $R8 == "put"
      File "/oname=qapi-standin.txt" "${STANDIN_SETTINGS}"
      Call NotePut
    ${EndIf}
    StrCpy $DeviceLibraryNote "The stand-in device library is there too: the plug-in shows simulated modules, and the stand-in shows them in a window of their own. When your Quarn-Color modules come, copy the maker's qapi.dll from their software into that folder, over the stand-in's."
  ${Else}
    StrCpy $DeviceLibraryNote "The stand-in device library was not put in place: that folder already holds a qapi.dll that is not the stand-in this installer put there, so it was kept, and the plug-in uses it. To try the stand-in, move that qapi.dll elsewhere and install again."
  ${EndIf}
SectionEnd

Section /o "Default visualization" SecDefault
  ; An ini this install makes is removed again by the uninstall once only its lines were in it.
  ${IfNot} ${FileExists} $IniFile
    WriteRegStr SHCTX "${OWN_KEY}" "MadeIni" "1"
  ${EndIf}
  ReadINIStr $0 $IniFile "Winamp" "visplugin_name"
  ReadINIStr $1 $IniFile "Winamp" "visplugin_num"
  ${If} $0 != "${PLUGIN_FILE}"
    WriteRegStr SHCTX "${OWN_KEY}" "PreviousVisPlugin" $0
    WriteRegStr SHCTX "${OWN_KEY}" "PreviousVisNum" $1
  ${EndIf}
  WriteINIStr $IniFile "Winamp" "visplugin_name" "${PLUGIN_FILE}"
  WriteINIStr $IniFile "Winamp" "visplugin_num" "0"
  WriteRegStr SHCTX "${OWN_KEY}" "WroteIni" "1"
  ${If} $0 == ""
    StrCpy $0 "none"
  ${EndIf}
  DetailPrint "Winamp's visualization is now this plug-in (before: $0)."
  DetailPrint "Its ini says visplugin_name=${PLUGIN_FILE}, visplugin_num=0:"
  DetailPrint "  $IniFile"
  StrCpy $StartNote "Winamp now starts it whenever you start visualization: it is Winamp's visualization. To choose another, open Preferences, Plug-ins, Visualization."
SectionEnd

; The size Add/Remove Programs shows: the files this install put there, in KB.
Function .onInstSuccess
  StrCpy $1 0
  ${ForEach} $2 0 2 + 1
    ${Select} $2
      ${Case} 0
        StrCpy $3 "$VisDir\${PLUGIN_FILE}"
      ${Case} 1
        StrCpy $3 "$VisDir\${UNINSTALLER}"
      ${Case} 2
        ReadRegStr $3 SHCTX "${OWN_KEY}" "StandInFile"
    ${EndSelect}
    ${If} $3 != ""
      ClearErrors
      FileOpen $4 $3 r
      ${IfNot} ${Errors}
        FileSeek $4 0 END $5
        FileClose $4
        IntOp $1 $1 + $5
      ${EndIf}
    ${EndIf}
  ${Next}
  IntOp $1 $1 + 1023
  IntOp $1 $1 / 1024
  WriteRegDWORD SHCTX "${OWN_KEY}" "EstimatedSize" $1
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPlugin} "The plug-in itself, in Winamp's visualization folder."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStandIn} "Simulated modules, to try the plug-in without Quarn-Color hardware. Put in place only where no qapi.dll is yet, or over the stand-in this installer put there, so the maker's library is never replaced."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDefault} "Makes Winamp start this visualization when visualization is started."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; NSIS itself takes /D= only last and unquoted; "/D=C:\My Player", as PowerShell, Python and Wine
; pass a folder with a blank, is taken here. A silent install whose /D= names no folder that
; can be read from it ends with EXIT_NO_PLAYER: it never goes to a player found elsewhere.
Function QuotedFolder
  ${IfThen} $INSTDIR != "" ${|} Return ${|}
  ${GetParameters} $R0
  ClearErrors
  ${WordFind} $R0 "/D=" "E+1}" $R1
  ${IfThen} ${Errors} ${|} Return ${|}
  StrCpy $R2 ""
  ClearErrors
  ${WordFind} $R0 '"/D=' "E+1}" $R1
  ${IfNot} ${Errors}
    ${WordFind} $R1 '"' "E+1{" $R1
    ${IfNot} ${Errors}
      StrCpy $R2 $R1
    ${EndIf}
  ${EndIf}
  StrCpy $INSTDIR $R2
  ${If} $INSTDIR == ""
  ${AndIf} ${Silent}
    SetErrorLevel ${EXIT_NO_PLAYER}
    Quit
  ${EndIf}
FunctionEnd

Function .onInit
  Call UseInstallContext
  Call QuotedFolder
  ${If} $INSTDIR == ""
    Call FindPlayer
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/STANDIN" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecStandIn}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/DEFAULTVIS" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecDefault}
  ${EndIf}
  ${If} ${Silent}
  ${AndIfNot} ${FileExists} "$INSTDIR\winamp.exe"
    SetErrorLevel ${EXIT_NO_PLAYER}
    Quit
  ${EndIf}
  ; Before any page: nothing can be done while the player runs.
  Call WaitForPlayerClosed
FunctionEnd

; ---- The uninstaller ----------------------------------------------------------------------

; Its entry is the one that names the folder it runs from ($INSTDIR, also when run in place
; with _?=), the machine's or the user's; another player's install is not its to touch.
Function un.onInit
  ${Do}
    StrCpy $R2 $INSTDIR 1 -1
    ${IfThen} $R2 != "\" ${|} ${ExitDo} ${|}
    StrCpy $INSTDIR $INSTDIR -1
  ${Loop}
  StrCpy $Entry ""
  ; The entry the command names, if it is one of this folder's.
  ${GetParameters} $R9
  ClearErrors
  ${GetOptions} $R9 "/ENTRY=" $R8
  ${IfNot} ${Errors}
    ReadRegStr $R7 HKLM "${UNINST_ROOT}\$R8" "InstallLocation"
    ReadRegStr $R6 HKCU "${UNINST_ROOT}\$R8" "InstallLocation"
    ${If} $R7 == $INSTDIR
      StrCpy $Entry $R8
      StrCpy $Context "HKLM"
    ${ElseIf} $R6 == $INSTDIR
      StrCpy $Entry $R8
      StrCpy $Context "HKCU"
    ${EndIf}
  ${EndIf}
  ${ForEach} $R9 0 3 + 1
    ${IfThen} $Entry != "" ${|} ${ExitFor} ${|}
    ${If} $R9 < 2
      StrCpy $R0 "HKLM"
    ${Else}
      StrCpy $R0 "HKCU"
    ${EndIf}
    IntOp $R8 $R9 % 2
    ${If} $R8 == 0
      StrCpy $R1 "InstallLocation"
      StrCpy $R2 $INSTDIR
    ${Else}
      StrCpy $R1 "UninstallString"
      StrCpy $R2 '"$INSTDIR\${UNINSTALLER}"'
    ${EndIf}
    Call un.FindEntryIn
    ${If} $R3 != ""
      StrCpy $Entry $R3
      StrCpy $Context $R0
      ${ExitFor}
    ${EndIf}
  ${Next}
  ; Run a second time (a copy, or after the entry went), there is nothing left to remove.
  ${If} $Entry == ""
    ${IfNot} ${Silent}
      MessageBox MB_ICONINFORMATION|MB_OK "The Quarnwick plug-in is not installed in $INSTDIR: there is nothing to remove."
    ${EndIf}
    SetErrorLevel ${EXIT_NOT_INSTALLED}
    Quit
  ${EndIf}
  ${If} $Context == "HKLM"
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  Call un.WaitForPlayerClosed
FunctionEnd

; What an entry notes of the files in its folder that it alone may remove.
!define FOLDER_NOTES "StandInFile StandInFileSha256 StandInSettings StandInSettingsSha256 MadeFolder"

; Out: $R3 the key of another entry of this folder (another player whose VisDir it is too),
; in the context $R0; $R3 "" when there is none.
Function un.OtherEntryOfFolder
  ${ForEach} $R9 0 1 + 1
    ${If} $R9 == 0
      StrCpy $R0 "HKLM"
    ${Else}
      StrCpy $R0 "HKCU"
    ${EndIf}
    StrCpy $R4 0
    ${Do}
      ${If} $R0 == "HKLM"
        EnumRegKey $R3 HKLM "${UNINST_ROOT}" $R4
        ReadRegStr $R5 HKLM "${UNINST_ROOT}\$R3" "InstallLocation"
      ${Else}
        EnumRegKey $R3 HKCU "${UNINST_ROOT}" $R4
        ReadRegStr $R5 HKCU "${UNINST_ROOT}\$R3" "InstallLocation"
      ${EndIf}
      ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
      IntOp $R4 $R4 + 1
      ${If} $R5 == $INSTDIR
      ${AndIfNot} "$R0\$R3" == "$Context\$Entry"
        Return
      ${EndIf}
    ${Loop}
  ${Next}
  StrCpy $R3 ""
FunctionEnd

Section "Uninstall"
  Call un.WaitForPlayerClosed
  ; Another player's install that uses the same folder keeps the files, and takes over this
  ; entry's notes of what it put there, so that its own uninstall removes them.
  Call un.OtherEntryOfFolder
  StrCpy $SharedWith $R3
  ${If} $R3 != ""
    StrCpy $R6 $R0
    StrCpy $R7 $R3
    ${If} $R6 == "HKLM"
      ReadRegStr $8 HKLM "${UNINST_ROOT}\$R7" "PlayerFolder"
    ${Else}
      ReadRegStr $8 HKCU "${UNINST_ROOT}\$R7" "PlayerFolder"
    ${EndIf}
    ${WordFind} "${FOLDER_NOTES}" " " "#" $R5
    ${For} $R9 1 $R5
      ${WordFind} "${FOLDER_NOTES}" " " "+$R9" $R8
      ReadRegStr $9 SHCTX "${OWN_KEY}" $R8
      ${If} $9 != ""
        ${If} $R6 == "HKLM"
          WriteRegStr HKLM "${UNINST_ROOT}\$R7" $R8 $9
        ${Else}
          WriteRegStr HKCU "${UNINST_ROOT}\$R7" $R8 $9
        ${EndIf}
      ${EndIf}
    ${Next}
    DetailPrint "The plug-in's files stay: the Winamp in this folder uses them too:"
    DetailPrint "  $8"
  ${Else}
    ReadRegStr $0 SHCTX "${OWN_KEY}" "PluginFile"
    ${If} $0 != ""
      Delete $0
    ${EndIf}
    StrCpy $R0 "StandInFile"
    StrCpy $R1 "stand-in"
    Call un.RemoveIfOurs
    StrCpy $R0 "StandInSettings"
    StrCpy $R1 "stand-in's settings file"
    Call un.RemoveIfOurs
  ${EndIf}
  ; The player's entries only if this installer wrote them and they still name this plug-in.
  ReadRegStr $0 SHCTX "${OWN_KEY}" "WroteIni"
  ReadRegStr $1 SHCTX "${OWN_KEY}" "IniFile"
  ${If} $0 == "1"
    ReadINIStr $2 $1 "Winamp" "visplugin_name"
    ${If} $2 == "${PLUGIN_FILE}"
      ReadRegStr $3 SHCTX "${OWN_KEY}" "PreviousVisPlugin"
      ReadRegStr $4 SHCTX "${OWN_KEY}" "PreviousVisNum"
      ${If} $3 != ""
        WriteINIStr $1 "Winamp" "visplugin_name" $3
        ; A number that was not there is not added.
        ${If} $4 != ""
          WriteINIStr $1 "Winamp" "visplugin_num" $4
        ${Else}
          DeleteINIStr $1 "Winamp" "visplugin_num"
        ${EndIf}
        DetailPrint "Winamp's visualization is $3 again, as before the install:"
        DetailPrint "  $1"
      ${Else}
        DeleteINIStr $1 "Winamp" "visplugin_name"
        DeleteINIStr $1 "Winamp" "visplugin_num"
        DetailPrint "Winamp has no visualization chosen again, as before the install:"
        DetailPrint "  $1"
      ${EndIf}
    ${EndIf}
    ; The ini the install made, once nothing but its emptied section is left in it.
    ReadRegStr $2 SHCTX "${OWN_KEY}" "MadeIni"
    ${If} $2 == "1"
      ClearErrors
      FileOpen $5 $1 r
      ${IfNot} ${Errors}
        FileRead $5 $6
        FileRead $5 $7
        FileClose $5
        ${If} $6 == "[Winamp]$\r$\n"
        ${AndIf} $7 == ""
          Delete $1
          DetailPrint "Removed the ini that the install made:"
          DetailPrint "  $1"
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${EndIf}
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
SectionEnd
