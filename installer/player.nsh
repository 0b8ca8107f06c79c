; Where the player is, and where it looks for its visualization plug-ins.

; Nothing is changed while the player runs: it holds its plug-ins open and rewrites its ini
; when it closes.
!macro WaitForPlayerClosedFunction PREFIX
  Function ${PREFIX}WaitForPlayerClosed
    Push $0
    ${Do}
      FindWindow $0 "${PLAYER_CLASS}"
      ${IfThen} $0 == 0 ${|} ${ExitDo} ${|}
      ${If} ${Silent}
        SetErrorLevel ${EXIT_PLAYER_RUNNING}
        Quit
      ${EndIf}
      MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL "${TEXT_PLAYER_RUNS}" IDRETRY +3
      SetErrorLevel 1
      Quit
    ${Loop}
    Pop $0
  FunctionEnd
!macroend
!insertmacro WaitForPlayerClosedFunction ""
!insertmacro WaitForPlayerClosedFunction "un."

; ${ProgramOfCommand} COMMAND OUT: the program a command line runs ("C:\...\UninstWA.exe" /x, or a
; bare path).
!macro ProgramOfCommandCall COMMAND OUT
  Push `${COMMAND}`
  Call ProgramOfCommand
  Pop ${OUT}
!macroend
!define ProgramOfCommand "!insertmacro ProgramOfCommandCall"
Function ProgramOfCommand
  Exch $0
  Push $1
  Push $2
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
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The player's folder, from its uninstall entry, else where it usually is.
Function FindPlayer
  ReadRegStr $0 HKLM "${PLAYER_KEY}" "UninstallString"
  ${If} $0 == ""
    ReadRegStr $0 HKCU "${PLAYER_KEY}" "UninstallString"
  ${EndIf}
  ${If} $0 != ""
    ${ProgramOfCommand} $0 $0
    ${GetParent} $0 $INSTDIR
  ${EndIf}
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR "$PROGRAMFILES\Winamp"
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  ${IfNot} ${FileExists} "$INSTDIR\winamp.exe"
    MessageBox MB_ICONSTOP|MB_OK "${TEXT_NO_PLAYER_HERE}"
    Abort
  ${EndIf}
  ; Another player's folder, chosen here, is said before Install, not over the progress page.
  Call EveryonesInstallOfPlayer
  Pop $0
  ${If} $0 != ""
    MessageBox MB_ICONSTOP|MB_OK "${TEXT_EVERYONES_INSTALL_HERE}"
    Abort
  ${EndIf}
FunctionEnd

; ${WithoutClosingSlash} PATH: the path without the backslashes at its end.
!macro WithoutClosingSlash PATH
  ${Do}
    StrCpy $0 ${PATH} 1 -1
    ${IfThen} $0 != "\" ${|} ${ExitDo} ${|}
    StrCpy ${PATH} ${PATH} -1
  ${Loop}
!macroend
!define WithoutClosingSlash "!insertmacro WithoutClosingSlash"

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
    ${UseContext}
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
    ${WithoutClosingSlash} $VisDir
    StrCpy $VisDir "$VisDir\Plugins"
  ${EndIf}
  ${WithoutClosingSlash} $VisDir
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
    MessageBox MB_ICONSTOP|MB_OK "${TEXT_NOT_WRITABLE}"
    Quit
  ${EndIf}
  FileClose $0
  Delete "$VisDir\quarnwick-setup.tmp"
  SetDetailsPrint both
FunctionEnd
