; The pages, in the order the user meets them: the installer's, then the uninstaller's. Their
; texts are in texts.nsh.

; Cancel, Escape among its ways, asks first.
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Nothing is installed yet. Do you want to quit the installer?"
!define MUI_UNABORTWARNING
!define MUI_UNABORTWARNING_TEXT "Nothing is removed yet. Do you want to quit the uninstaller?"

!define MUI_WELCOMEPAGE_TITLE "${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "${TEXT_WELCOME}"
!insertmacro MUI_PAGE_WELCOME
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
