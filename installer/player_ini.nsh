; "Default visualization": the player's winamp.ini names this plug-in, and the uninstall gives the
; ini back as it was, line for line. The entry keeps what the lines said before.

Function MakeDefaultVis
  ; An ini this install makes is removed again by the uninstall once only its lines are in it.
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
FunctionEnd

; The player's lines only if this installer wrote them and they still name this plug-in: each
; gets back the value it had, and a line that was not there goes.
!macro GiveLineBack INI NAME VALUE
  ${If} ${VALUE} != ""
    WriteINIStr ${INI} "Winamp" "${NAME}" ${VALUE}
  ${Else}
    DeleteINIStr ${INI} "Winamp" "${NAME}"
  ${EndIf}
!macroend

Function un.GiveIniBack
  ReadRegStr $0 SHCTX "${OWN_KEY}" "WroteIni"
  ${IfThen} $0 != "1" ${|} Return ${|}
  ReadRegStr $1 SHCTX "${OWN_KEY}" "IniFile"
  ReadINIStr $2 $1 "Winamp" "visplugin_name"
  ${If} $2 == "${PLUGIN_FILE}"
    ReadRegStr $3 SHCTX "${OWN_KEY}" "PreviousVisPlugin"
    ReadRegStr $4 SHCTX "${OWN_KEY}" "PreviousVisNum"
    !insertmacro GiveLineBack $1 "visplugin_name" $3
    !insertmacro GiveLineBack $1 "visplugin_num" $4
    ${If} $3 != ""
      DetailPrint "Winamp's visualization is $3 again, as before the install:"
    ${Else}
      DetailPrint "Winamp has no visualization chosen again, as before the install:"
    ${EndIf}
    DetailPrint "  $1"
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
FunctionEnd
