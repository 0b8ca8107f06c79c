; The pages, in the order the user meets them: the installer's, then the uninstaller's. Their
; texts are in texts.nsh.

; Cancel, Escape among its ways, asks first.
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Nothing has been changed yet. Do you want to quit the installer?"
!define MUI_UNABORTWARNING
!define MUI_UNABORTWARNING_TEXT "Nothing is removed yet. Do you want to quit the uninstaller?"

!define MUI_WELCOMEPAGE_TITLE "${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "${TEXT_WELCOME}"
!insertmacro MUI_PAGE_WELCOME
; In the spelling of every other text the user reads.
!define MUI_PAGE_HEADER_TEXT "Licence"
!define MUI_PAGE_HEADER_SUBTEXT "Please read the licence of $(^NameDA) before installing it."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "If you accept the terms of the licence, click I Agree to go on. You must accept them to install $(^NameDA)."
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
; The player's folder, not an install folder: the plug-in goes into the player's.
!define MUI_PAGE_HEADER_TEXT "Winamp's folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where Winamp is, so that the plug-in goes where Winamp finds it."
!define MUI_DIRECTORYPAGE_TEXT_TOP "${TEXT_FOLDER_TOP}"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Winamp is in this folder"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The details stay on the progress page until the user goes on, so what was done can be read.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_TITLE "The plug-in is installed"
!define MUI_FINISHPAGE_TEXT "It is in $VisDir.$\r$\n$\r$\n$StartNote$\r$\n$\r$\n$DeviceLibraryNote"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${TEXT_UNINSTALL_TOP}"
!insertmacro MUI_UNPAGE_CONFIRM
; The details stay too: what was removed and what was kept.
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "The plug-in is removed"
!define MUI_FINISHPAGE_TEXT "${TEXT_REMOVED}"
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

; The progress page's details, once their last line is in: the column as wide as the longest
; line, so that a long path is read whole, by the list's own scroll bar where the page is too
; narrow for it (NSIS keeps the column as wide as the list and cuts what is longer).
!ifndef LVSCW_AUTOSIZE
  !define LVSCW_AUTOSIZE -1
!endif
!macro FitDetailsFunction PREFIX
  Function ${PREFIX}FitDetails
    Push $0
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $0 $0 1016
    SendMessage $0 ${LVM_SETCOLUMNWIDTH} 0 ${LVSCW_AUTOSIZE}
    Pop $0
  FunctionEnd
!macroend
!insertmacro FitDetailsFunction ""
!insertmacro FitDetailsFunction "un."
