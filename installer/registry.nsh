; The installer's uninstall entries: one an install, below UNINST_ROOT, named ENTRY or ENTRY-2,
; ENTRY-3... and found by their values. NSIS takes a registry root only as a word, so the
; Reg*In macros take it from a variable that holds "HKLM" or "HKCU".

!macro ReadRegIn ROOT OUT KEY NAME
  ${If} ${ROOT} == "HKLM"
    ReadRegStr ${OUT} HKLM `${KEY}` `${NAME}`
  ${Else}
    ReadRegStr ${OUT} HKCU `${KEY}` `${NAME}`
  ${EndIf}
!macroend
!define ReadRegIn "!insertmacro ReadRegIn"
!macro WriteRegIn ROOT KEY NAME VALUE
  ${If} ${ROOT} == "HKLM"
    WriteRegStr HKLM `${KEY}` `${NAME}` `${VALUE}`
  ${Else}
    WriteRegStr HKCU `${KEY}` `${NAME}` `${VALUE}`
  ${EndIf}
!macroend
!define WriteRegIn "!insertmacro WriteRegIn"
!macro EnumRegKeyIn ROOT OUT KEY INDEX
  ${If} ${ROOT} == "HKLM"
    EnumRegKey ${OUT} HKLM `${KEY}` ${INDEX}
  ${Else}
    EnumRegKey ${OUT} HKCU `${KEY}` ${INDEX}
  ${EndIf}
!macroend
!define EnumRegKeyIn "!insertmacro EnumRegKeyIn"
!macro DeleteRegKeyIn ROOT KEY
  ${If} ${ROOT} == "HKLM"
    DeleteRegKey HKLM `${KEY}`
  ${Else}
    DeleteRegKey HKCU `${KEY}`
  ${EndIf}
!macroend
!define DeleteRegKeyIn "!insertmacro DeleteRegKeyIn"

; ${FindEntryIn} ROOT NAME VALUE EXCEPT OUT: OUT gets the key of the first of the installer's
; entries in ROOT, but for the key EXCEPT, whose value NAME is VALUE (not empty); "" when none is.
!macro FindEntryInCall PREFIX ROOT NAME VALUE EXCEPT OUT
  Push `${EXCEPT}`
  Push `${VALUE}`
  Push `${NAME}`
  Push `${ROOT}`
  Call ${PREFIX}FindEntryIn
  Pop ${OUT}
!macroend
!define FindEntryIn `!insertmacro FindEntryInCall ""`
!define un.FindEntryIn `!insertmacro FindEntryInCall "un."`

; ${OtherEntryOfFolder} FOLDER OUTROOT OUTKEY: an entry other than this install's own ($Context,
; $Entry) whose InstallLocation is FOLDER, that is, of another player whose VisDir it is too: its
; root and key, or "" and "".
!macro OtherEntryOfFolderCall PREFIX FOLDER OUTROOT OUTKEY
  Push `${FOLDER}`
  Call ${PREFIX}OtherEntryOfFolder
  Pop ${OUTROOT}
  Pop ${OUTKEY}
!macroend
!define OtherEntryOfFolder `!insertmacro OtherEntryOfFolderCall ""`
!define un.OtherEntryOfFolder `!insertmacro OtherEntryOfFolderCall "un."`

!macro RegistryFunctions PREFIX
  Function ${PREFIX}FindEntryIn
    Exch $0  ; root
    Exch
    Exch $1  ; name
    Exch 2
    Exch $2  ; value
    Exch 3
    Exch $3  ; the key to pass over
    Push $4  ; index
    Push $5  ; key
    Push $6
    Push $7
    StrCpy $4 0
    StrLen $7 "${ENTRY}-"
    ${Do}
      ${EnumRegKeyIn} $0 $5 "${UNINST_ROOT}" $4
      ${IfThen} $5 == "" ${|} ${ExitDo} ${|}
      IntOp $4 $4 + 1
      ${IfThen} $5 == $3 ${|} ${Continue} ${|}
      StrCpy $6 $5 $7
      ${If} $5 == "${ENTRY}"
      ${OrIf} $6 == "${ENTRY}-"
        ${ReadRegIn} $0 $6 "${UNINST_ROOT}\$5" $1
        ${If} $6 != ""
        ${AndIf} $6 == $2
          ${ExitDo}
        ${EndIf}
      ${EndIf}
    ${Loop}
    StrCpy $0 $5
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Exch 2
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd

  Function ${PREFIX}OtherEntryOfFolder
    Exch $0  ; the folder
    Push $1
    Push $2
    StrCpy $1 ""
    ${IfThen} $Context == "HKLM" ${|} StrCpy $1 $Entry ${|}
    ${${PREFIX}FindEntryIn} "HKLM" "InstallLocation" $0 $1 $2
    StrCpy $1 "HKLM"
    ${If} $2 == ""
      StrCpy $1 ""
      ${IfThen} $Context == "HKCU" ${|} StrCpy $1 $Entry ${|}
      ${${PREFIX}FindEntryIn} "HKCU" "InstallLocation" $0 $1 $2
      StrCpy $1 "HKCU"
    ${EndIf}
    ${IfThen} $2 == "" ${|} StrCpy $1 "" ${|}
    ; Out: the root on top, the key below it; the registers as they were.
    StrCpy $0 $2
    Pop $2
    Exch $1
    Exch
    Exch $0
    Exch
  FunctionEnd
!macroend
!insertmacro RegistryFunctions ""
!insertmacro RegistryFunctions "un."
