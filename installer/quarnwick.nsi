; The installer of the Quarnwick visualization plug-in, as the player's plug-in installers
; behave: it finds the player's folder, puts the plug-in in the player's visualization folder,
; optionally adds the stand-in device library and makes the plug-in the player's
; visualization, and registers an uninstaller that removes only what it put there.
;
; makensis -DVERSION=x.y.z -DPLUGIN=WinAmpQuarnPlugin.dll -DSTANDIN=qapi.dll
;          -DSTANDIN_SETTINGS=qapi-standin.txt -DOUTFILE=setup.exe quarnwick.nsi
;
; Silent use: setup.exe /S [/STANDIN] [/DEFAULTVIS] [/D=player folder]
; Exit codes: 0 done, 1 cancelled, 2 no player (winamp.exe) in the folder, 3 the player is
; running.

Unicode true
!ifndef VERSION | PLUGIN | STANDIN | OUTFILE
  !error "give -DVERSION, -DPLUGIN, -DSTANDIN and -DOUTFILE (see the head of this file)"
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

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Per machine when the user may (the player usually lives in Program Files), else per user.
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

!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_DIRECTORYPAGE_TEXT_TOP "Choose the player's folder: the one that holds winamp.exe. The plug-in goes into its visualization folder."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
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
  ${AndIf} ${FileExists} "$0\*.*"
    StrCpy $VisDir $0
  ${EndIf}
FunctionEnd

Function UseInstallContext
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
    MessageBox MB_ICONSTOP|MB_OK "$INSTDIR does not hold the player (winamp.exe).$\nChoose the player's folder."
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
  Call WaitForPlayerClosed
  Call FindVisDir
  CreateDirectory $VisDir
  SetOutPath $VisDir
  File "/oname=${PLUGIN_FILE}" "${PLUGIN}"
  WriteUninstaller "$VisDir\${UNINSTALLER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${PRODUCT} (visualization plug-in)"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$VisDir\${UNINSTALLER}"'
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
  ${EndIf}
SectionEnd

Section /o "Make it the player's visualization" SecDefault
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

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPlugin} "The plug-in, as ${PLUGIN_FILE} in the player's visualization folder."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStandIn} "To try without Quarn-Color hardware: simulated modules in place of the maker's qapi.dll. Installed only where no qapi.dll is yet."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDefault} "Writes the player's visplugin_name and visplugin_num, so that it starts this plug-in as its visualization."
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
    ${IfNot} ${FileExists} "$INSTDIR\winamp.exe"
      SetErrorLevel ${EXIT_NO_PLAYER}
      Quit
    ${EndIf}
    Call WaitForPlayerClosed
  ${EndIf}
FunctionEnd

; ---- The uninstaller ----------------------------------------------------------------------

Function un.onInit
  ; The entry is the machine's or the user's, as the install was.
  SetShellVarContext all
  ReadRegStr $0 SHCTX "${UNINST_KEY}" "PluginFile"
  ${If} $0 == ""
    SetShellVarContext current
  ${EndIf}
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
