#pragma once

#include <QString>
#include <QStringList>

// What the main of every program does before anything else, with Qt Core
// only (the launcher uses it without the rest of the core).
namespace ProgramStart {

// Whether the command line asks for text only: help (-h, --help), the
// version (-v, --version), or one of the long options `textOptions` (without
// their dashes; "--name=value" counts too, for the long options). Arguments after "--" are not
// options. Such a run needs no display, so that the program answers it on a
// core application where there is none (over ssh, in a script). Read before
// the application object is made.
bool wantsTextOnly(int argc, char** argv, const QStringList& textOptions = {});

// The programs' windows are widgets painted without OpenGL, yet Qt's xcb
// platform loads its GL integration, and with it Mesa's drivers and libLLVM
// (about 50 MB resident), for every window. This turns the integration off
// (QT_XCB_GL_INTEGRATION=none) unless the environment already chooses one.
// Called before the application object is made; nothing outside Linux.
void leaveOutGl();

// On Windows the programs are window programs, so they have no console of
// their own: --help typed in a console would print nowhere. This writes
// standard output and error to the console the program was started from,
// where there is one, and leaves them alone where they already lead to a
// file or a pipe. Whichever console the program writes to is set to UTF-8
// for as long as the program runs. Nothing elsewhere.
void attachParentConsole();

// The arguments after the program's name, as the user gave them. On Windows
// argv holds them in the system's ANSI code page, which cannot hold every
// name (a Japanese folder on an English system), so they are taken from the
// wide command line there; elsewhere argv is read in the locale's encoding.
QStringList arguments(int argc, char** argv);

// The folders searched for Qt's catalogues, in order: "translations" beside
// the program (where the Windows build ships them), then Qt's own
// translations folder (on Debian, from qttranslations5-l10n).
QStringList translationFolders(const QString& applicationDir, const QString& qtTranslationsDir);

// Qt's own texts (message box buttons, the file dialogs, the headings of a
// command line's help) in Japanese, whatever the system's language: every
// text the user reads is Japanese. Loads Qt's Japanese catalogue from the
// first of translationFolders() that holds it (qtbase_ja.qm, or the combined
// qt_ja.qm) into the running application. Returns the file loaded, or an
// empty string when none was found; Qt's texts then stay English and the
// program works on.
QString installQtJapanese();

}  // namespace ProgramStart
