; What an install consists of, in its visualization folder, listed once: each file's name, the
; entry's note of where it went, how it is known to be ours, the words the details name it by,
; and what the installer ships as it. The move of an install, the uninstall, the hand-over to
; another player's entry and the size in Add/Remove Programs all go through this list.
;   by name     a name that is ours alone: the file there is ours.
;   by content  a name that the maker's library or the user's settings share: the file is ours
;               only while its bytes are those put there, whose SHA-256 the entry keeps as the
;               note's name and "Sha256".
; The uninstaller is the other file: the entry's own command, it goes last, and apart, since it
; cannot go while it runs.
!macro InstallFiles DO
  !insertmacro ${DO} "${PLUGIN_FILE}" "PluginFile" "by name" "plug-in" "${PLUGIN}"
  !insertmacro ${DO} "qapi.dll" "StandInFile" "by content" "stand-in" "${STANDIN}"
  !insertmacro ${DO} "qapi-standin.txt" "StandInSettings" "by content" "stand-in's settings file" "${STANDIN_SETTINGS}"
!macroend

; ${NotedFile} NOTE KIND OUTPATH OUTOURS: the path this install's entry notes as NOTE ("" when
; none), and "ours" in OUTOURS when the file is there and is the one this installer put there.
!macro NotedFileCall PREFIX NOTE KIND OUTPATH OUTOURS
  Push `${KIND}`
  Push `${NOTE}`
  Call ${PREFIX}NotedFile
  Pop ${OUTPATH}
  Pop ${OUTOURS}
!macroend
!define NotedFile `!insertmacro NotedFileCall ""`
!define un.NotedFile `!insertmacro NotedFileCall "un."`

; ${RemoveFileOfOurs} NOTE KIND LABEL: removes the file this install's entry notes as NOTE if it
; is still ours, else says in the details that it is kept. The note goes either way.
!macro RemoveFileOfOursCall PREFIX NOTE KIND LABEL
  Push `${LABEL}`
  Push `${KIND}`
  Push `${NOTE}`
  Call ${PREFIX}RemoveFileOfOurs
!macroend
!define RemoveFileOfOurs `!insertmacro RemoveFileOfOursCall ""`
!define un.RemoveFileOfOurs `!insertmacro RemoveFileOfOursCall "un."`

; ${HandOverFolderNotes} ROOT KEY: another player's entry of the same folder takes over this
; install's notes of the files it alone may remove (and of a folder it made), so that the files
; stay and that entry's uninstall removes them. This entry keeps no note of them.
!macro HandOverFolderNotesCall PREFIX ROOT KEY
  Push `${KEY}`
  Push `${ROOT}`
  Call ${PREFIX}HandOverFolderNotes
!macroend
!define HandOverFolderNotes `!insertmacro HandOverFolderNotesCall ""`
!define un.HandOverFolderNotes `!insertmacro HandOverFolderNotesCall "un."`

; For the list: the file removed by the rule; a file the user shares a name with, handed over.
!macro RemoveListedFile NAME NOTE KIND LABEL SOURCE
  !ifdef __UNINSTALL__
    ${un.RemoveFileOfOurs} "${NOTE}" "${KIND}" "${LABEL}"
  !else
    ${RemoveFileOfOurs} "${NOTE}" "${KIND}" "${LABEL}"
  !endif
!macroend
!macro HandOverListedNote NAME NOTE KIND LABEL SOURCE
  !if "${KIND}" == "by content"
    !insertmacro HandOverNote "${NOTE}"
    !insertmacro HandOverNote "${NOTE}Sha256"
  !endif
!macroend
; Within HandOverFolderNotes: $0 the root, $1 the key.
!macro HandOverNote NAME
  ReadRegStr $2 SHCTX "${OWN_KEY}" "${NAME}"
  ${If} $2 != ""
    ${WriteRegIn} $0 "${UNINST_ROOT}\$1" "${NAME}" $2
    DeleteRegValue SHCTX "${OWN_KEY}" "${NAME}"
  ${EndIf}
!macroend

!macro InstallFileFunctions PREFIX
  Function ${PREFIX}NotedFile
    Exch $0  ; the note
    Exch
    Exch $1  ; by name, by content
    Push $2
    Push $3
    Push $4
    ReadRegStr $2 SHCTX "${OWN_KEY}" $0
    StrCpy $3 ""
    ${If} $2 != ""
    ${AndIf} ${FileExists} $2
      ${If} $1 == "by name"
        StrCpy $3 "ours"
      ${Else}
        ReadRegStr $4 SHCTX "${OWN_KEY}" "$0Sha256"
        ${${PREFIX}FileSha256} $2 $1
        ${If} $4 != ""
        ${AndIf} $1 == $4
          StrCpy $3 "ours"
        ${EndIf}
      ${EndIf}
    ${EndIf}
    ; Out: the path on top, "ours" or "" below it.
    StrCpy $0 $2
    StrCpy $1 $3
    Pop $4
    Pop $3
    Pop $2
    Exch $1
    Exch
    Exch $0
  FunctionEnd

  Function ${PREFIX}RemoveFileOfOurs
    Exch $0  ; the note
    Exch
    Exch $1  ; by name, by content
    Exch 2
    Exch $2  ; its words
    Push $3
    Push $4
    ${${PREFIX}NotedFile} $0 $1 $3 $4
    ${If} $4 == "ours"
      Delete $3
    ${ElseIf} $3 != ""
    ${AndIf} ${FileExists} $3
      ${GetFileName} $3 $4
      DetailPrint "$4 is not the $2 this installer put there; it is kept."
    ${EndIf}
    DeleteRegValue SHCTX "${OWN_KEY}" $0
    DeleteRegValue SHCTX "${OWN_KEY}" "$0Sha256"
    Pop $4
    Pop $3
    Pop $2
    Pop $0
    Pop $1
  FunctionEnd

  Function ${PREFIX}HandOverFolderNotes
    Exch $0  ; root
    Exch
    Exch $1  ; key
    Push $2
    Push $3
    !insertmacro InstallFiles HandOverListedNote
    ReadRegStr $2 SHCTX "${OWN_KEY}" "InstallLocation"
    ReadRegStr $3 SHCTX "${OWN_KEY}" "MadeFolder"
    ${If} $3 == $2
      !insertmacro HandOverNote "MadeFolder"
    ${EndIf}
    Pop $3
    Pop $2
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro InstallFileFunctions ""
!insertmacro InstallFileFunctions "un."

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

; The uninstall's files: left to another player's install that uses the same folder, or taken
; back by the rule.
Function un.TakeBackFiles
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
FunctionEnd

; Then the uninstaller and the folder the install made, unless another player's install keeps
; them.
Function un.TakeBackUninstallerAndFolder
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
FunctionEnd
