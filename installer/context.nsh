; For everyone or for this user alone: the choice is made here, once, for the installer, by
; NSIS' MultiUser.nsh: for everyone (HKLM, the player usually lives in Program Files) where the
; account may, else, or with /CURRENTUSER, for this user (HKCU). MultiUser's own reading of the
; command line is left out: it would take its /AllUsers, and finds its words anywhere in the line,
; inside a folder's name too; command_line.nsh reads the options. $Context holds the choice and
; SHCTX follows it. The uninstaller does not choose: its context is where its entry is, which
; un.onInit finds (MultiUser's uninstaller part would choose by the account instead, and miss
; an entry of the other part), and it says so with UseContext.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_NOUNINSTALL
!include "MultiUser.nsh"

; SHCTX and the shell folders of $Context.
!macro UseContext
  ${If} $Context == "HKLM"
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend
!define UseContext "!insertmacro UseContext"

; The account may install for everyone, by MultiUser's own rule; a LogicLib test.
!macro _MayInstallForEveryone _a _b _t _f
  !insertmacro _LOGICLIB_TEMP
  StrCpy $_LOGICLIB_TEMP "no"
  StrCmp $MultiUser.Privileges "Admin" 0 +2
  StrCpy $_LOGICLIB_TEMP "yes"
  StrCmp $MultiUser.Privileges "Power" 0 +2
  StrCpy $_LOGICLIB_TEMP "yes"
  !insertmacro _== $_LOGICLIB_TEMP "yes" `${_t}` `${_f}`
!macroend
!define MayInstallForEveryone `"" MayInstallForEveryone ""`

Function ChooseContext
  !insertmacro MULTIUSER_INIT
  ${IfThen} ${HasOption} "/CURRENTUSER" ${|} Call MultiUser.InstallMode.CurrentUser ${|}
  ; The tests, which run as an administrator, may ask for another account's type through
  ; QUARN_INSTALLER_ACCOUNT_TYPE: it can only take rights away.
  ReadEnvStr $0 QUARN_INSTALLER_ACCOUNT_TYPE
  ${If} $0 != ""
  ${AndIf} ${MayInstallForEveryone}
    StrCpy $MultiUser.Privileges $0
    ${IfNot} ${MayInstallForEveryone}
      Call MultiUser.InstallMode.CurrentUser
    ${EndIf}
  ${EndIf}
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $Context "HKLM"
  ${Else}
    StrCpy $Context "HKCU"
  ${EndIf}
  ${UseContext}
FunctionEnd

; An install of this player for everyone is the administrators' to change: an account that may
; not install for everyone (and so cannot remove that entry) changes nothing and says so.
; On the stack: the key of the install for everyone of the player in $INSTDIR when this account
; may not change it, else "".
Function EveryonesInstallOfPlayer
  Push $0
  StrCpy $0 ""
  ${If} $Context != "HKLM"
  ${AndIfNot} ${MayInstallForEveryone}
    ${FindEntryIn} "HKLM" "PlayerFolder" $INSTDIR "" $0
  ${EndIf}
  Exch $0
FunctionEnd

; Before the first page, and again before anything is written: it ends with EXIT_EVERYONES_INSTALL.
Function RefuseEveryonesInstall
  Call EveryonesInstallOfPlayer
  Exch $0
  ${If} $0 != ""
    SetErrorLevel ${EXIT_EVERYONES_INSTALL}
    ${IfNot} ${Silent}
      MessageBox MB_ICONSTOP|MB_OK "${TEXT_EVERYONES_INSTALL}"
    ${EndIf}
    Quit
  ${EndIf}
  Pop $0
FunctionEnd
