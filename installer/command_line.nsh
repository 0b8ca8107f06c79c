; The installer's command line, read once in .onInit as Windows hands it over (GetCommandLineW):
; NSIS's own reading cuts the line at " /D=" and takes what follows as the folder, quotes and
; options after it included, so it is not used. Every option the installer takes is here, and
; nothing else is taken: a word it does not know ends it with EXIT_BAD_COMMAND_LINE before
; anything is changed.
;
; /D= comes in the forms users and scripts write: last and without quotes (the rest of the line
; is the folder, blanks and all, as NSIS has it), or quoted, wholly ("/D=C:\My Player") or after
; the = (/D="C:\My Player"), anywhere. Forward slashes become backslashes, a closing backslash
; goes, and a relative folder is taken from the current folder.

; The options as /? shows them; README.md and README.txt give the same list.
!define TEXT_OPTIONS "Usage: quarnwick-vis-${VERSION}-setup.exe [/S] [/STANDIN] [/DEFAULTVIS] [/CURRENTUSER] [/D=FOLDER]$\r$\n$\r$\n\
/S$\tsilent: no pages; the exit code says how it went$\r$\n\
/STANDIN$\talso the stand-in device library (simulated modules)$\r$\n\
/DEFAULTVIS$\tmakes it Winamp's visualization$\r$\n\
/CURRENTUSER$\tregisters it for this user only$\r$\n\
/D=FOLDER$\tthe folder that holds winamp.exe; last without quotes, or quoted anywhere$\r$\n\
/?$\tthis list$\r$\n$\r$\n\
Exit codes: 0 done, 1 cancelled, 2 a wrong command line or no winamp.exe in the folder, 3 Winamp is running, 4 the visualization folder cannot be written, 5 Winamp's plug-in is installed for everyone and this account may not change that."

Var Options     ; the options given, each followed by a blank: "/STANDIN /S "
Var GivenFolder ; the folder /D= gives, full and with backslashes; "" when none
Var LineFault   ; what is wrong with the command line's options, for the user; "" when nothing
Var FolderFault ; what is wrong with its /D=; "" when nothing is

; ${HasOption} NAME: a LogicLib test of whether the command line gave /NAME.
!macro _HasOption _a _b _t _f
  !insertmacro _LOGICLIB_TEMP
  ClearErrors
  ${WordFind} "$Options" "${_b} " "E#" $_LOGICLIB_TEMP
  IfErrors `${_f}` `${_t}`
!macroend
!define HasOption `"" HasOption`

; $0: the text, $1: the place to start at; out: $1 the place of the first character at or after
; it that is not a blank.
!macro SkipBlanks
  ${Do}
    StrCpy $2 $0 1 $1
    ${If} $2 != " "
    ${AndIf} $2 != "$\t"
      ${ExitDo}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
!macroend

Function ReadCommandLine
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $Options ""
  StrCpy $GivenFolder ""
  StrCpy $LineFault ""
  StrCpy $FolderFault ""
  System::Call 'kernel32::GetCommandLineW() t .r0'
  ; The program: quoted, or up to the first blank.
  StrCpy $1 0
  StrCpy $2 $0 1
  ${If} $2 == '"'
    ${Do}
      IntOp $1 $1 + 1
      StrCpy $2 $0 1 $1
      ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
      ${IfThen} $2 == '"' ${|} ${ExitDo} ${|}
    ${Loop}
    IntOp $1 $1 + 1
  ${Else}
    ${Do}
      StrCpy $2 $0 1 $1
      ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
      ${IfThen} $2 == " " ${|} ${ExitDo} ${|}
      ${IfThen} $2 == "$\t" ${|} ${ExitDo} ${|}
      IntOp $1 $1 + 1
    ${Loop}
  ${EndIf}
  ; Then each word, as Windows splits them: blanks inside quotes are the word's, the quotes
  ; themselves are not. $3 the word, $4 the quotes it had (0 none, 1 open, 2 closed), $5 its
  ; start.
  ${Do}
    !insertmacro SkipBlanks
    StrCpy $2 $0 1 $1
    ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
    StrCpy $3 ""
    StrCpy $4 0
    StrCpy $5 $1
    ${Do}
      StrCpy $2 $0 1 $1
      ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
      ${If} $2 == '"'
        ${If} $4 == 1
          StrCpy $4 2
        ${Else}
          StrCpy $4 1
        ${EndIf}
      ${ElseIf} $4 != 1
      ${AndIf} $2 == " "
        ${ExitDo}
      ${ElseIf} $4 != 1
      ${AndIf} $2 == "$\t"
        ${ExitDo}
      ${Else}
        StrCpy $3 "$3$2"
      ${EndIf}
      IntOp $1 $1 + 1
    ${Loop}
    StrCpy $2 $3 3
    ${If} $4 == 1
      StrCpy $4 $0 "" $5
      ${If} $2 == "/D="
        StrCpy $FolderFault "The folder given with /D= has a quote that does not close:$\r$\n$\r$\n$4$\r$\n$\r$\nClose the quote after the folder that holds winamp.exe."
      ${Else}
        StrCpy $LineFault "Its command line has a quote that does not close:$\r$\n$\r$\n$4"
      ${EndIf}
      ${ExitDo}
    ${EndIf}
    ${If} $2 == "/D="
      ${If} $GivenFolder != ""
        StrCpy $FolderFault "Its command line gives /D= twice. Give the folder that holds winamp.exe once."
        ${ExitDo}
      ${EndIf}
      ${If} $4 == 0
        ; Last and unquoted: the rest of the line, blanks and all, without those at its end.
        IntOp $5 $5 + 3
        StrCpy $3 $0 "" $5
        ${Do}
          StrCpy $2 $3 1 -1
          ${If} $2 != " "
          ${AndIf} $2 != "$\t"
            ${ExitDo}
          ${EndIf}
          StrCpy $3 $3 -1
        ${Loop}
        StrCpy $GivenFolder $3
      ${Else}
        StrCpy $GivenFolder $3 "" 3
      ${EndIf}
      ${If} $GivenFolder == ""
        StrCpy $FolderFault "Its command line has a /D= without a folder. Give the folder that holds winamp.exe after it: /D=C:\Path\To\Winamp."
        ${ExitDo}
      ${EndIf}
      ${IfThen} $4 == 0 ${|} ${ExitDo} ${|}
    ${ElseIf} $3 == "/S"
    ${OrIf} $3 == "/STANDIN"
    ${OrIf} $3 == "/DEFAULTVIS"
    ${OrIf} $3 == "/CURRENTUSER"
    ${OrIf} $3 == "/?"
      StrCpy $Options "$Options$3 "
    ${Else}
      StrCpy $LineFault "It does not know the option $\"$3$\".$\r$\n$\r$\n${TEXT_OPTIONS}"
      ${ExitDo}
    ${EndIf}
  ${Loop}
  ${If} $GivenFolder != ""
  ${AndIf} $FolderFault == ""
    Call MakeGivenFolderFull
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; $GivenFolder with backslashes, without a closing one (a drive's root keeps it), and full.
Function MakeGivenFolderFull
  ${WordReplace} $GivenFolder "/" "\" "+" $GivenFolder
  ${Do}
    StrCpy $0 $GivenFolder 1 -1
    StrCpy $1 $GivenFolder 1 -2
    ${If} $0 != "\"
    ${OrIf} $1 == ":"
      ${ExitDo}
    ${EndIf}
    StrCpy $GivenFolder $GivenFolder -1
  ${Loop}
  ; Not a folder of its own drive (C:\...) nor of the network (\\server\...): of the current one.
  StrCpy $0 $GivenFolder 1 1
  StrCpy $1 $GivenFolder 2
  ${If} $0 != ":"
  ${AndIf} $1 != "\\"
    System::Call 'kernel32::GetFullPathNameW(t "$GivenFolder", i ${NSIS_MAX_STRLEN}, t .r0, p 0) i .r1'
    ${IfThen} $1 > 0 ${|} StrCpy $GivenFolder $0 ${|}
  ${EndIf}
FunctionEnd

; ${SayToTheUser} TEXT: in a box, or, silent, on the standard error of whoever ran it (a script's
; pipe or file, or the console it was typed in), since no box may stop a silent run.
; ${ShowOptions}: the list of options, in a box, or, silent, on the standard output.
!macro SayToTheUserCall HANDLE TEXT
  Push `${TEXT}`
  Push ${HANDLE}
  Call SayToTheUser
!macroend
!define SayToTheUser "!insertmacro SayToTheUserCall -12"
!macro ShowOptionsCall
  !insertmacro SayToTheUserCall -11 "${TEXT_OPTIONS}"
!macroend
!define ShowOptions "!insertmacro ShowOptionsCall"
Function SayToTheUser
  Exch $1  ; the standard handle's number: -11 output, -12 error
  Exch
  Exch $0  ; the text
  Push $2
  ${IfNot} ${Silent}
    ${If} $1 == -11
      MessageBox MB_ICONINFORMATION|MB_OK "$0"
    ${Else}
      MessageBox MB_ICONEXCLAMATION|MB_OK "$0"
    ${EndIf}
  ${Else}
    System::Call 'kernel32::GetStdHandle(i r1) p .r1'
    ${If} $1 == 0
    ${OrIf} $1 == -1
      System::Call 'kernel32::AttachConsole(i -1) i .r2'
      StrCpy $1 0
      ${If} $2 != 0
        FileOpen $1 "CONOUT$$" a
      ${EndIf}
    ${EndIf}
    ${If} $1 != 0
      FileWrite $1 "$0$\r$\n"
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $0
  Pop $1
FunctionEnd

; First in .onInit: the command line read and acted on. /S makes the installer silent; /? shows
; the options and ends it; a wrong line ends it having changed nothing, and a wrong /D= is never
; taken for a player found elsewhere (silent, nothing is installed; with pages, the folder page
; starts empty).
Function TakeCommandLine
  Call ReadCommandLine
  ${IfThen} ${HasOption} "/S" ${|} SetSilent silent ${|}
  ${If} ${HasOption} "/?"
  ${AndIf} $LineFault == ""
    ${ShowOptions}
    SetErrorLevel 0
    Quit
  ${EndIf}
  ${If} $LineFault != ""
    ${SayToTheUser} "${TEXT_BAD_COMMAND_LINE}"
    SetErrorLevel ${EXIT_BAD_COMMAND_LINE}
    Quit
  ${EndIf}
  ${If} $FolderFault != ""
  ${AndIf} ${Silent}
    ${SayToTheUser} "${TEXT_BAD_FOLDER_SILENT}"
    SetErrorLevel ${EXIT_BAD_COMMAND_LINE}
    Quit
  ${ElseIf} $FolderFault != ""
    ${SayToTheUser} "${TEXT_BAD_FOLDER}"
  ${EndIf}
FunctionEnd
