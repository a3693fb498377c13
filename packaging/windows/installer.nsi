; The Windows setup program, ktrb583-<version>-setup.exe: what the zip holds,
; a Start-menu entry for the desktop program, an optional desktop shortcut
; and an uninstaller that "Apps & features" lists. It installs for the
; current user, without administrator rights, unless told to install for
; all users of the machine (the first page, or /ALLUSERS).
;
; Made by scripts/package.sh installer with NSIS (makensis), which defines:
;   VERSION        the product version, "0.01"
;   FILE_VERSION   the same as four numbers, "0.1.0.0"
;   STAGE_DIR      the installed tree of the MinGW build (cmake --install)
;   UNINSTALL_LIST a script of Delete and RMDir lines for that tree
;   ICON           the program's icon (.ico)
;   OUT_FILE       the setup program to write
;
; Command line: /S silent; /ALLUSERS for all users (needs administrator
; rights; silent installs fail with exit code 740 without them); /CURRENTUSER
; (the default); /D=FOLDER the installation folder (last, unquoted).
; The uninstaller takes /S.

Target amd64-unicode  ; a 64-bit setup for 64-bit programs
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define PRODUCT "KTRB583"
!define PUBLISHER "the KTRB583 developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KTRB583"
!define UNINSTALLER "uninstall.exe"
!define LINK "KTRB583.lnk"
!define ERROR_ELEVATION_REQUIRED 740

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}; GNU GPL version 3 or later"

Var AllUsers        ; 1: for every user of the machine, 0: for the current user
Var ModeCurrentUser ; the install mode page's radio buttons
Var ModeAllUsers

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\ktrb583.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"

Page custom InstallModePage InstallModeLeave
!insertmacro MUI_PAGE_LICENSE "${STAGE_DIR}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Whether the process has administrator rights (an elevated administrator).
!macro IsAdministrator result
  UserInfo::GetAccountType
  Pop ${result}
!macroend

; The shell folders, the registry root and the default folder of a mode.
Function ApplyMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $0 "$PROGRAMFILES64\${PRODUCT}"
  ${Else}
    SetShellVarContext current
    StrCpy $0 "$LOCALAPPDATA\Programs\${PRODUCT}"
  ${EndIf}
  ${If} $INSTDIR == ""
  ${OrIf} $INSTDIR == "$PROGRAMFILES64\${PRODUCT}"
  ${OrIf} $INSTDIR == "$LOCALAPPDATA\Programs\${PRODUCT}"
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ${If} $AllUsers == 1
    !insertmacro IsAdministrator $R1
    ${If} $R1 != "Admin"
    ${AndIf} ${Silent}
      SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
      Quit
    ${EndIf}
  ${EndIf}
  Call ApplyMode
FunctionEnd

; "Just for me" or "For all users": the second needs administrator rights,
; which the setup program asks for by starting itself again as administrator.
Function InstallModePage
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    Abort  ; started again as administrator for all users: the choice is made
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Installation for" "Install ${PRODUCT} for yourself or for every user of this computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "Just for &me (no administrator rights needed)"
  Pop $ModeCurrentUser
  ${NSD_CreateRadioButton} 0 30u 100% 12u "For &all users of this computer (needs administrator rights)"
  Pop $ModeAllUsers
  ${If} $AllUsers == 1
    ${NSD_Check} $ModeAllUsers
  ${Else}
    ${NSD_Check} $ModeCurrentUser
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function InstallModeLeave
  ${NSD_GetState} $ModeAllUsers $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
    !insertmacro IsAdministrator $1
    ${If} $1 != "Admin"
      ExecShell "runas" "$EXEPATH" "/ALLUSERS"
      Quit
    ${EndIf}
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call ApplyMode
FunctionEnd

Section "${PRODUCT} (the programs and sample firmware)" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE_DIR}\*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The desktop program lists the firmware of the folder it starts in.
  SetOutPath "$DOCUMENTS"
  CreateShortCut "$SMPROGRAMS\${LINK}" "$INSTDIR\ktrb583.exe" "" "$INSTDIR\ktrb583.exe" 0
  SetOutPath "$INSTDIR"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ktrb583.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "A shortcut on the desktop" SectionDesktop
  SetOutPath "$DOCUMENTS"
  CreateShortCut "$DESKTOP\${LINK}" "$INSTDIR\ktrb583.exe" "" "$INSTDIR\ktrb583.exe" 0
  SetOutPath "$INSTDIR"
SectionEnd

; The uninstaller serves the mode its folder was installed in.
Function un.onInit
  StrCpy $AllUsers 0
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 1
    !insertmacro IsAdministrator $1
    ${If} $1 != "Admin"
      ${If} ${Silent}
        SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
        Quit
      ${EndIf}
      ExecShell "runas" "$INSTDIR\${UNINSTALLER}"
      Quit
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; What the setup program installed, file by file: anything else in the
  ; folder is the user's and stays, and so does the folder then.
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${LINK}"
  Delete "$DESKTOP\${LINK}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
