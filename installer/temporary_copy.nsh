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
