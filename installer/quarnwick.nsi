; The installer of the Quarnwick visualization plug-in, as the player's plug-in installers
; behave: it finds the player's folder, puts the plug-in in the player's visualization folder,
; optionally adds the stand-in device library and makes the plug-in the player's
; visualization, and registers an uninstaller that removes only what it put there.
;
; makensis -DVERSION=x.y.z -DPLUGIN=WinAmpQuarnPlugin.dll -DSTANDIN=qapi.dll
;          -DSTANDIN_SETTINGS=qapi-standin.txt -DLICENSE=LICENSE -DOUTFILE=setup.exe
;          quarnwick.nsi
;
; Silent use: setup.exe /S [/STANDIN] [/DEFAULTVIS] [/CURRENTUSER] [/D=player folder]
; Exit codes: 0 done, 1 cancelled, 2 no player (winamp.exe) in the folder, 3 the player is
; running, 4 the visualization folder cannot be written; the uninstaller's: 0 done, 1
; cancelled, 2 nothing of the plug-in is installed, 3 the player is running.

Unicode true
!ifndef VERSION | PLUGIN | STANDIN | LICENSE | OUTFILE
  !error "give -DVERSION, -DPLUGIN, -DSTANDIN, -DLICENSE and -DOUTFILE (see the head of this file)"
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
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QuarnwickVis"
!define PLAYER_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp"
!define PLAYER_CLASS "Winamp v1.x"
!define EXIT_NO_PLAYER 2
!define EXIT_PLAYER_RUNNING 3
!define EXIT_NOT_WRITABLE 4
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
Var IniFile  ; the player's winamp.ini
Var DeviceLibraryNote  ; the finish page's last paragraph: with the stand-in or without it

!define MUI_WELCOMEPAGE_TITLE "${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This installs the Quarnwick visualization plug-in for the player. Every frame it draws the music's spectrum as coloured bars and sends each bar's colour to the colour LEDs of Quarn-Color modules.$\r$\n$\r$\nThe plug-in drives the modules through the maker's device library, qapi.dll. It comes with the modules' own software and is not part of this installer. The plug-in looks for it in the player's visualization folder, where the plug-in goes, then on Windows' search path. To try the plug-in without modules, choose the stand-in on the next pages.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
; One message: the header and the text both ask for the player's folder, not an install folder.
!define MUI_PAGE_HEADER_TEXT "The player's folder"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the player's folder: the one that holds winamp.exe."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Choose the player's folder: the one that holds winamp.exe. The plug-in goes into its visualization folder."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The details stay on the progress page until the user goes on, so what was done can be read.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_TITLE "The plug-in is installed"
!define MUI_FINISHPAGE_TEXT "It is in $VisDir.$\r$\n$\r$\nTo use it, start the player, open Preferences, Plug-ins, Visualization, choose $\"Quarnwick WinAMP Plugin for Quarn-Color devices$\" and start it.$\r$\n$\r$\n$DeviceLibraryNote"
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "This removes the Quarnwick plug-in and what its installer put beside it. The maker's qapi.dll and the player's other plug-ins stay where they are."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "The plug-in is removed"
!define MUI_FINISHPAGE_TEXT "The Quarnwick plug-in is removed. If its installer had made it the player's visualization, the player's earlier choice is back."
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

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
; existing, else Plugins.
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
      DetailPrint "The player's VisDir, $0, does not exist: the plug-in goes into $VisDir."
    ${EndIf}
  ${EndIf}
FunctionEnd

; Before anything is written: the visualization folder must exist or be made, and take a file.
; Otherwise nothing is changed and the user is told what to do.
Function EnsureWritable
  ; The installer's own check: not in the user's list of what it did.
  SetDetailsPrint none
  CreateDirectory $VisDir
  ClearErrors
  FileOpen $0 "$VisDir\quarnwick-setup.tmp" w
  ${If} ${Errors}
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

Function UseInstallContext
  ; /CURRENTUSER: for this user only, as without the right to install for everyone.
  ${GetParameters} $R9
  ClearErrors
  ${GetOptions} $R9 "/CURRENTUSER" $R9
  ${IfNot} ${Errors}
    SetShellVarContext current
    Return
  ${EndIf}
  UserInfo::GetAccountType
  Pop $R9
  ${If} $R9 == "Admin"
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  ${IfNot} ${FileExists} "$INSTDIR\winamp.exe"
    MessageBox MB_ICONSTOP|MB_OK "$INSTDIR does not hold the player (winamp.exe).$\n$\nChoose the player's folder: the one that holds winamp.exe."
    Abort
  ${EndIf}
FunctionEnd

; Nothing is changed while the player runs: it holds its plug-ins open and rewrites its ini
; when it closes. The installer and the uninstaller each need a function of their own.
!macro WaitForPlayerClosed
  ${Do}
    FindWindow $0 "${PLAYER_CLASS}"
    ${IfThen} $0 == 0 ${|} ${ExitDo} ${|}
    ${If} ${Silent}
      SetErrorLevel ${EXIT_PLAYER_RUNNING}
      Quit
    ${EndIf}
    MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL "The player is running. Close it, then choose Retry." IDRETRY +3
    SetErrorLevel 1
    Quit
  ${Loop}
!macroend
Function WaitForPlayerClosed
  !insertmacro WaitForPlayerClosed
FunctionEnd
Function un.WaitForPlayerClosed
  !insertmacro WaitForPlayerClosed
FunctionEnd

; ---- What is installed --------------------------------------------------------------------

Section "!Quarnwick plug-in" SecPlugin
  SectionIn RO
  StrCpy $DeviceLibraryNote "If it says that qapi.dll was not found, copy the maker's qapi.dll from the modules' software into that folder."
  Call WaitForPlayerClosed
  Call FindVisDir
  Call EnsureWritable
  SetOutPath $VisDir
  File "/oname=${PLUGIN_FILE}" "${PLUGIN}"
  WriteUninstaller "$VisDir\${UNINSTALLER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${PRODUCT} (visualization plug-in)"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$VisDir\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" '"$VisDir\${UNINSTALLER}",0'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$VisDir\${UNINSTALLER}" /S'
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$VisDir"
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  ; What the uninstaller may remove, and nothing else.
  WriteRegStr SHCTX "${UNINST_KEY}" "PluginFile" "$VisDir\${PLUGIN_FILE}"
  WriteRegStr SHCTX "${UNINST_KEY}" "IniFile" "$IniFile"
SectionEnd

Section /o "Stand-in device library" SecStandIn
  ; Never over a device library that is there already, unless an earlier version of this
  ; installer put it there.
  ReadRegStr $0 SHCTX "${UNINST_KEY}" "StandInFile"
  ${If} ${FileExists} "$VisDir\qapi.dll"
  ${AndIf} $0 != "$VisDir\qapi.dll"
    DetailPrint "$VisDir\qapi.dll is there already; it is kept."
  ${Else}
    SetOutPath $VisDir
    File "/oname=qapi.dll" "${STANDIN}"
    !ifdef STANDIN_SETTINGS
      File "/oname=qapi-standin.txt" "${STANDIN_SETTINGS}"
      WriteRegStr SHCTX "${UNINST_KEY}" "StandInSettings" "$VisDir\qapi-standin.txt"
    !endif
    WriteRegStr SHCTX "${UNINST_KEY}" "StandInFile" "$VisDir\qapi.dll"
    StrCpy $DeviceLibraryNote "The stand-in device library is there too: the plug-in shows simulated modules, and the stand-in shows them in a window of their own. When your Quarn-Color modules come, copy the maker's qapi.dll from their software into that folder, over the stand-in's."
  ${EndIf}
SectionEnd

Section /o "Default visualization" SecDefault
  ReadINIStr $0 $IniFile "Winamp" "visplugin_name"
  ReadINIStr $1 $IniFile "Winamp" "visplugin_num"
  ${If} $0 != "${PLUGIN_FILE}"
    WriteRegStr SHCTX "${UNINST_KEY}" "PreviousVisPlugin" $0
    WriteRegStr SHCTX "${UNINST_KEY}" "PreviousVisNum" $1
  ${EndIf}
  WriteINIStr $IniFile "Winamp" "visplugin_name" "${PLUGIN_FILE}"
  WriteINIStr $IniFile "Winamp" "visplugin_num" "0"
  WriteRegStr SHCTX "${UNINST_KEY}" "WroteIni" "1"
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
        ReadRegStr $3 SHCTX "${UNINST_KEY}" "StandInFile"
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
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $1
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPlugin} "The plug-in itself, in the player's visualization folder."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStandIn} "Simulated modules, to try the plug-in without Quarn-Color hardware. Put in place only where no qapi.dll is yet, so the maker's library is never replaced."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDefault} "Makes the player start this visualization when visualization is started."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  Call UseInstallContext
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

Function un.onInit
  ; The entry is the machine's or the user's, as the install was.
  SetShellVarContext all
  ReadRegStr $0 SHCTX "${UNINST_KEY}" "PluginFile"
  ${If} $0 == ""
    SetShellVarContext current
    ReadRegStr $0 SHCTX "${UNINST_KEY}" "PluginFile"
  ${EndIf}
  ; Run a second time (a copy, or after the entry went), there is nothing left to remove.
  ${If} $0 == ""
    ${IfNot} ${Silent}
      MessageBox MB_ICONINFORMATION|MB_OK "The Quarnwick plug-in is not installed: there is nothing to remove."
    ${EndIf}
    SetErrorLevel ${EXIT_NOT_INSTALLED}
    Quit
  ${EndIf}
  Call un.WaitForPlayerClosed
FunctionEnd

Section "Uninstall"
  Call un.WaitForPlayerClosed
  ReadRegStr $0 SHCTX "${UNINST_KEY}" "PluginFile"
  ${If} $0 != ""
    Delete $0
  ${EndIf}
  ReadRegStr $0 SHCTX "${UNINST_KEY}" "StandInFile"
  ${If} $0 != ""
    Delete $0
  ${EndIf}
  ReadRegStr $0 SHCTX "${UNINST_KEY}" "StandInSettings"
  ${If} $0 != ""
    Delete $0
  ${EndIf}
  ; The player's entries only if this installer wrote them and they still name this plug-in.
  ReadRegStr $0 SHCTX "${UNINST_KEY}" "WroteIni"
  ReadRegStr $1 SHCTX "${UNINST_KEY}" "IniFile"
  ${If} $0 == "1"
    ReadINIStr $2 $1 "Winamp" "visplugin_name"
    ${If} $2 == "${PLUGIN_FILE}"
      ReadRegStr $3 SHCTX "${UNINST_KEY}" "PreviousVisPlugin"
      ReadRegStr $4 SHCTX "${UNINST_KEY}" "PreviousVisNum"
      ${If} $3 != ""
        WriteINIStr $1 "Winamp" "visplugin_name" $3
        WriteINIStr $1 "Winamp" "visplugin_num" $4
      ${Else}
        DeleteINIStr $1 "Winamp" "visplugin_name"
        DeleteINIStr $1 "Winamp" "visplugin_num"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  DeleteRegKey SHCTX "${UNINST_KEY}"
SectionEnd
