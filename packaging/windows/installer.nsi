; Per-user installer of zekuToolSV for Windows (built by scripts/build-windows.sh
; with Debian's makensis). Installs into the user's own program folder without
; administrator rights, adds Start-menu entries for the tool, the demo, the
; studio and the licences,
; and an uninstaller that removes the program and keeps the user's folder
; (%APPDATA%\zekuToolSV: settings, regions, templates, output images).
; Defines given on the command line: VERSION, STAGE (the folder to install),
; OUTFILE.
Unicode true
; A 64-bit installer for 64-bit programs: it runs wherever they do, Wine's
; 64-bit-only wine64 included.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define APPNAME "zekuToolSV"
!define APPNAME_JA "ぜくぜくツールSV"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APPNAME}"

Name "${APPNAME_JA}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APPNAME}"
InstallDirRegKey HKCU "Software\${APPNAME}" "InstallDir"
BrandingText "${APPNAME} ${VERSION}"

!define MUI_ICON "${STAGE}\bin\zekuToolSV.ico"
!define MUI_UNICON "${STAGE}\bin\zekuToolSV.ico"
; The licences of the bundled libraries: their index on a page of its own
; (nothing to agree to: the libraries' licences ask for their notices to be
; shown, not accepted), and the whole texts in the licenses folder.
!define MUI_PAGE_HEADER_TEXT "同梱しているライブラリのライセンス"
!define MUI_PAGE_HEADER_SUBTEXT "Qt、OpenCV などのライセンスです。全文はインストール先の licenses フォルダにあります。"
!define MUI_LICENSEPAGE_TEXT_TOP "ライセンスの一覧です。"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "全文は、インストール先の licenses フォルダと、スタートメニューの「ライセンス」にあります。"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
; Each page shows the window's title as it should read (see SetupTitle).
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetupTitle
!insertmacro MUI_PAGE_LICENSE "${STAGE}\licenses\README.txt"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetupTitle
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetupTitle
!insertmacro MUI_PAGE_INSTFILES
; The demo first: it needs no OBS.
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\zekuToolSV-launcher.exe"
!define MUI_FINISHPAGE_RUN_PARAMETERS "--demo"
!define MUI_FINISHPAGE_RUN_TEXT "デモを起動する(模擬OBSで対戦の認識を試せます)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetupTitle
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.UninstallTitle
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.UninstallTitle
!insertmacro MUI_UNPAGE_INSTFILES
; The user's folder stays: say so, and where it is.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.UninstallTitle
!define MUI_FINISHPAGE_TITLE "アンインストールが終わりました"
!define MUI_FINISHPAGE_TEXT "ぜくぜくツールSVをこのコンピューターから削除しました。$\r$\n$\r$\n\
ユーザーのフォルダ %APPDATA%\zekuToolSV (設定、テンプレート、出力画像)は残してあります:$\r$\n$\r$\n\
$APPDATA\zekuToolSV$\r$\n$\r$\n\
もう使わないときは、このフォルダをエクスプローラーで削除してください。"
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "Japanese"

; NSIS's Japanese language file writes the uninstaller's button in
; half-width katakana; the button reads as the rest of the pages do.
UninstallButtonText "アンインストール(&U)"

; The window's title. Modern UI gives each page an empty subcaption of one
; space, which NSIS appends to the title ("... アンインストール "): each page
; sets the title whole when it is shown.
Function SetupTitle
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${APPNAME_JA} セットアップ"
FunctionEnd
Function un.UninstallTitle
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${APPNAME_JA} アンインストール"
FunctionEnd

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "Software\${APPNAME}" "InstallDir" "$INSTDIR"

  CreateDirectory "$SMPROGRAMS\${APPNAME_JA}"
  SetOutPath "$INSTDIR\bin"
  CreateShortcut "$SMPROGRAMS\${APPNAME_JA}\${APPNAME_JA}.lnk" "$INSTDIR\bin\zekuToolSV-launcher.exe" "" "$INSTDIR\bin\zekuToolSV.ico"
  CreateShortcut "$SMPROGRAMS\${APPNAME_JA}\${APPNAME_JA} 調整スタジオ.lnk" "$INSTDIR\bin\zekuToolSV-launcher.exe" "--studio" "$INSTDIR\bin\zekuToolSV.ico"
  CreateShortcut "$SMPROGRAMS\${APPNAME_JA}\${APPNAME_JA} デモ.lnk" "$INSTDIR\bin\zekuToolSV-launcher.exe" "--demo" "$INSTDIR\bin\zekuToolSV.ico"
  CreateShortcut "$SMPROGRAMS\${APPNAME_JA}\ライセンス.lnk" "$INSTDIR\licenses"
  CreateShortcut "$SMPROGRAMS\${APPNAME_JA}\アンインストール.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "${APPNAME_JA}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTKEY}" "Publisher" "${APPNAME}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\bin\zekuToolSV.ico"
  WriteRegStr HKCU "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: the user's folder under %APPDATA% and
; anything else in the install folder stay.
Section "Uninstall"
  SetShellVarContext current
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\share"
  RMDir /r "$INSTDIR\licenses"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APPNAME_JA}\${APPNAME_JA}.lnk"
  Delete "$SMPROGRAMS\${APPNAME_JA}\${APPNAME_JA} 調整スタジオ.lnk"
  Delete "$SMPROGRAMS\${APPNAME_JA}\${APPNAME_JA} デモ.lnk"
  Delete "$SMPROGRAMS\${APPNAME_JA}\ライセンス.lnk"
  Delete "$SMPROGRAMS\${APPNAME_JA}\アンインストール.lnk"
  RMDir "$SMPROGRAMS\${APPNAME_JA}"
  DeleteRegKey HKCU "${UNINSTKEY}"
  DeleteRegKey HKCU "Software\${APPNAME}"
SectionEnd
