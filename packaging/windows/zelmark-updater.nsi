; The installer of Zelmark Updater for 64-bit Windows, built with NSIS (Debian's makensis):
;   makensis -DVERSION=1.0.0 -DSTAGING=path\folder -DICON=path\zelmark-updater.ico
;            -DOUTFILE=path\setup.exe -DPATHENTRY=path\zelmark-pathentry.exe
;            -DBITMAP=path\zelmark-installer.bmp
;            -DSIGN_SCRIPT=path/sign.sh -DSIGN_SETTINGS=path/settings.sh
;            -DCOMPANY=Tarvik "-DCOPYRIGHT=Copyright 2026 Tarvik" zelmark-updater.nsi
; STAGING holds zelmark-updater.exe, zelmark-flash.exe and README.txt. It installs for the current
; user (no administrator rights, like the programs themselves), into a folder the window can
; write its scratch file to, with Start-menu entries (the window, the service bench window, the
; update records) and an uninstaller; on request it puts the folder on the user's PATH, so that
; zelmark-flash runs from any console, and the uninstaller takes it off again. It speaks Danish where Windows runs in Danish, English elsewhere.
; Silent: setup.exe /S [/PATH] [/D=FOLDER]; uninstall.exe /S. A silent install whose PATH entry
; could not be made ends with exit code 3 (the programs are installed, the PATH is as it was).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; The files get the time they are installed at, not the build's: the same commit makes the same
; installer.
SetDateSave off

!define PRODUCT "Zelmark Updater"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZelmarkUpdater"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Both carry the builder's Authenticode signature; a failed signing fails the build.
!finalize 'sh "${SIGN_SCRIPT}" "${SIGN_SETTINGS}" "%1"' = 0
!uninstfinalize 'sh "${SIGN_SCRIPT}" "${SIGN_SETTINGS}" "%1"' = 0
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
; The line at the bottom of every page names the program, not the tool that built the installer.
BrandingText "${PRODUCT} ${VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The picture beside the finish page's text (164 x 314, 24 bits a pixel), drawn from the window's
; artwork at build time (tools/installerbitmap.cpp) in place of NSIS's own.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${BITMAP}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\zelmark-updater.exe"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; Without a language dialog the installer takes the user's Windows language when it has it, and
; the first one, English, otherwise.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Danish"

LangString SectionPrograms ${LANG_ENGLISH} "Zelmark Updater and zelmark-flash"
LangString SectionPrograms ${LANG_DANISH} "Zelmark Updater og zelmark-flash"
LangString RecordsEntry ${LANG_ENGLISH} "Update records"
LangString RecordsEntry ${LANG_DANISH} "Opdateringslog"
LangString BenchEntry ${LANG_ENGLISH} "Zelmark Service Bench"
LangString BenchEntry ${LANG_DANISH} "Zelmark servicebænk"
LangString SectionPath ${LANG_ENGLISH} "Put zelmark-flash on the PATH (command line)"
LangString SectionPath ${LANG_DANISH} "Læg zelmark-flash på PATH (kommandolinjen)"
LangString PathAdded ${LANG_ENGLISH} "Added to your PATH: $INSTDIR"
LangString PathAdded ${LANG_DANISH} "Lagt på din PATH: $INSTDIR"
LangString PathAlreadyThere ${LANG_ENGLISH} "Already on your PATH: $INSTDIR"
LangString PathAlreadyThere ${LANG_DANISH} "Allerede på din PATH: $INSTDIR"
LangString PathUnchanged ${LANG_ENGLISH} "Your PATH could not be read or written whole; it was left as it was."
LangString PathUnchanged ${LANG_DANISH} "Din PATH kunne ikke læses eller skrives hel; den er ikke ændret."
LangString PathRemoved ${LANG_ENGLISH} "Taken off your PATH: $INSTDIR"
LangString PathRemoved ${LANG_DANISH} "Fjernet fra din PATH: $INSTDIR"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"

Section "$(SectionPrograms)" SecPrograms
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "${STAGING}\zelmark-updater.exe"
    File "${STAGING}\zelmark-flash.exe"
    File "${STAGING}\README.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The shortcut starts the program in its folder, where it keeps version.tmp.
    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\zelmark-updater.exe" "" \
        "$INSTDIR\zelmark-updater.exe" 0
    ; The same program with --bench: the service bench window, for many Zelmarks side by side.
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(BenchEntry).lnk" "$INSTDIR\zelmark-updater.exe" \
        "--bench" "$INSTDIR\zelmark-updater.exe" 0
    ; The folder where the programs leave a record of each exchange with a Zelmark, opened from
    ; the Start menu; made now, so that the entry opens it before the first record is there.
    CreateDirectory "$LOCALAPPDATA\${PRODUCT}\records"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(RecordsEntry).lnk" "$LOCALAPPDATA\${PRODUCT}\records"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarvik"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zelmark-updater.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    ; The uninstaller speaks the installer's language.
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "InstallerLanguage" $LANGUAGE
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Off unless chosen (or /PATH given to a silent install). The user's own PATH, in HKCU\Environment,
; can be far longer than NSIS's strings (1024 characters): zelmark-pathentry.exe, run from the
; installer's scratch folder, reads and writes it whole and keeps its type. The uninstaller
; removes exactly this entry, and only when the installer added it.
!macro RunPathEntry COMMAND
    InitPluginsDir
    File "/oname=$PLUGINSDIR\zelmark-pathentry.exe" "${PATHENTRY}"
    ClearErrors
    ExecWait '"$PLUGINSDIR\zelmark-pathentry.exe" ${COMMAND} "$INSTDIR"' $0
    ${If} ${Errors}
        StrCpy $0 2
    ${EndIf}
!macroend

Section /o "$(SectionPath)" SecPath
    !insertmacro RunPathEntry add
    ${If} $0 == 0
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "AddedToPath" 1
        DetailPrint "$(PathAdded)"
    ${ElseIf} $0 == 1
        DetailPrint "$(PathAlreadyThere)"
    ${Else}
        DetailPrint "$(PathUnchanged)"
        SetErrorLevel 3
    ${EndIf}
SectionEnd

Function .onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/PATH" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecPath}
    ${EndIf}
FunctionEnd

Function un.onInit
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "InstallerLanguage"
    ${If} $0 != ""
        StrCpy $LANGUAGE $0
    ${EndIf}
FunctionEnd

Section "Uninstall"
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "AddedToPath"
    ${If} $0 == 1
        ; Taken out wherever it stands in the list, with its separator.
        !insertmacro RunPathEntry remove
        ${If} $0 == 0
            DetailPrint "$(PathRemoved)"
        ${ElseIf} $0 == 2
            DetailPrint "$(PathUnchanged)"
            SetErrorLevel 3
        ${EndIf}
    ${EndIf}
    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
    ; The service bench entry and the records entry under either language's name; the records
    ; themselves are the user's.
    Delete "$SMPROGRAMS\${PRODUCT}\Zelmark Service Bench.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Zelmark servicebænk.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Update records.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Opdateringslog.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    Delete "$INSTDIR\zelmark-updater.exe"
    Delete "$INSTDIR\zelmark-flash.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\version.tmp"
    Delete "$INSTDIR\uninstall.exe"
    ; Only an empty folder goes: a SiUSBXp.dll the user put there stays.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
