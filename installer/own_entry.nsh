; This player's entry: found by the player's folder, or made under the first free name; carried
; over from the other part of the registry and moved with the visualization folder; what it
; says of the install; and, for the uninstaller, the entry it acts on.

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

; What the entry says of the install, once its files are in.
Function WriteOwnEntry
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
FunctionEnd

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
Function WriteEstimatedSize
  StrCpy $1 0
  !insertmacro InstallFiles AddListedSize
  StrCpy $3 "$VisDir\${UNINSTALLER}"
  !insertmacro AddSize $3
  IntOp $1 $1 + 1023
  IntOp $1 $1 / 1024
  WriteRegDWORD SHCTX "${OWN_KEY}" "EstimatedSize" $1
FunctionEnd

; Its entry is the one its command names (/ENTRY=), if that is one of its folder's, else one
; that names the folder it runs from ($INSTDIR, also when run in place with _?=), the
; machine's or the user's; another player's install is not its to touch. $Entry stays empty
; when there is none.
Function un.FindOwnEntry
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
FunctionEnd
