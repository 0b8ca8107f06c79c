; What the installer and the uninstaller say: its pages' texts, the finish page's notes and its
; message boxes. The tests read them on the screen, so a change here is a change they see.

; ---- The installer's pages ------------------------------------------------------------------
!define TEXT_WELCOME "This installs the Quarnwick visualization plug-in for Winamp. Every frame it draws the music's spectrum as coloured bars and sends each bar's colour to the colour LEDs of Quarn-Color modules.$\r$\n$\r$\nThe plug-in drives the modules through the maker's device library, qapi.dll. It comes with the modules' own software and is not part of this installer. The plug-in looks for it in Winamp's visualization folder, where the plug-in goes, then on Windows' search path. To try the plug-in without modules, tick $\"Stand-in device library$\" on the Components page.$\r$\n$\r$\nClick Next to continue."
!define TEXT_FOLDER_TOP "Choose the folder that holds winamp.exe. The plug-in goes into its visualization folder: Plugins, or the VisDir that Winamp's winamp.ini names."
; The components page, a line for each component.
!define TEXT_ABOUT_PLUGIN "The plug-in itself, in Winamp's visualization folder."
!define TEXT_ABOUT_STANDIN "Simulated modules, to try the plug-in without Quarn-Color hardware. Put in place only where no qapi.dll is yet, or over the stand-in this installer put there, so the maker's library is never replaced."
!define TEXT_ABOUT_DEFAULT "Makes Winamp start this visualization when visualization is started."

; ---- The finish page: how the visualization starts, then which device library it uses -------
!define TEXT_START_BY_HAND "To use it, start Winamp, open Preferences, Plug-ins, Visualization, choose $\"Quarnwick WinAMP Plugin for Quarn-Color devices$\" and start it."
!define TEXT_START_DEFAULT "Winamp now starts it whenever you start visualization: it is Winamp's visualization. To choose another, open Preferences, Plug-ins, Visualization."
!define TEXT_DEVICES_MAKERS "If it says that qapi.dll was not found, copy the maker's qapi.dll from the modules' software into that folder."
!define TEXT_DEVICES_STANDIN "The stand-in device library is there too: the plug-in shows simulated modules, and the stand-in shows them in a window of their own. When your Quarn-Color modules come, copy the maker's qapi.dll from their software into that folder, over the stand-in's."
!define TEXT_DEVICES_KEPT "Your own qapi.dll was found in that folder and kept, and the plug-in uses it, so the stand-in device library was not put in place. To try the stand-in instead, move that qapi.dll elsewhere and install again."

; ---- Message boxes: what went wrong, and what to do -----------------------------------------
!define TEXT_BAD_COMMAND_LINE "The installer did nothing. $LineFault"
; A /D= that is wrong: silent, nothing is installed; with pages, the folder page starts empty.
!define TEXT_BAD_FOLDER_SILENT "$FolderFault$\r$\n$\r$\nNothing was installed."
!define TEXT_BAD_FOLDER "$FolderFault$\r$\n$\r$\nThe folder page starts empty: choose the folder that holds winamp.exe there."
!define TEXT_PLAYER_RUNS "Winamp is running. Close it, then choose Retry."
!define TEXT_NO_PLAYER_HERE "$INSTDIR does not hold Winamp (winamp.exe).$\n$\nChoose the folder that holds winamp.exe."
!define TEXT_NOT_WRITABLE "The plug-in cannot be written into $VisDir. Nothing was changed.$\n$\nRun the installer again as an administrator, or make that folder writable."
!define TEXT_EVERYONES_INSTALL "The Quarnwick plug-in of the Winamp in $INSTDIR is installed for everyone, and only an administrator can change that install. Nothing was changed.$\n$\nRun the installer again as an administrator."
!define TEXT_EVERYONES_INSTALL_HERE "The Quarnwick plug-in of the Winamp in $INSTDIR is installed for everyone, and only an administrator can change that install.$\n$\nChoose another Winamp's folder, or run the installer again as an administrator."

; ---- The uninstaller ------------------------------------------------------------------------
!define TEXT_UNINSTALL_TOP "This removes the Quarnwick plug-in from $INSTDIR and what its installer put beside it. The maker's qapi.dll, a stand-in or settings file that was changed since, and Winamp's other plug-ins stay where they are."
!define TEXT_REMOVED "The Quarnwick plug-in is removed. If its installer had made it Winamp's visualization, Winamp's earlier choice is back."
!define TEXT_NOT_INSTALLED "The Quarnwick plug-in is not installed in $INSTDIR: there is nothing to remove."
