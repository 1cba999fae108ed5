#pragma once

#include <QString>

// The demo match's screenshots for the studio's menu entry: a new user has no
// screenshots of their own yet, so the entry opens the demo's, written by the
// simulated OBS server beside the launcher (simobs --write-demo-shots) into
// the user's folder the first time they are wanted.
namespace DemoShots {

// The folder of the demo's screenshots in the user's folder.
QString folder(const QString& userDir);

// Whether `folder` holds a picture (.jpg, .jpeg, .png, in it or in a folder
// inside it, as the studio's recordings are).
bool hasPictures(const QString& folder);

// What the studio's entry opens when the user names nothing: the demo's
// screenshots while the user's own screenshot folder (`screenshots`) holds
// none, written first when they are not there yet. An empty string when the
// studio is to open nothing (the user has screenshots of their own, or the
// demo's could not be written: `error` then says why, for standard error).
QString forStudio(const QString& simobs, const QString& userDir, const QString& screenshots, QString* error);

}  // namespace DemoShots
