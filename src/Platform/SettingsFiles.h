#pragma once

#include <QString>
#include <memory>
#include <optional>

class QSettings;

// Settings files, the console's own and the one Qt's file dialog keeps, are used only where a
// regular file (or nothing) stands. QSettings opens its file with a blocking read and takes a
// lock file beside it, so a named pipe at either would hold the console for ever; a device or a
// folder is nothing settings can be kept in. What stands there is never written over.
namespace SettingsFiles {

// Why the settings file at `path` may not be used: what stands at it, or at the lock file Qt
// makes beside it, is no regular file (in FileImport's words). None when both are regular files
// or absent.
std::optional<QString> refusal(const QString& path);

// The console's own settings file, in the user's configuration folder.
QString consolePath();

// The console's settings: its own file, or, where refusal() holds for it, settings kept for this
// session only (in a private temporary folder, gone when the console quits).
std::shared_ptr<QSettings> openConsoleSettings();

// The sentence for the window's notice when the console's own settings file cannot be used;
// none when it can.
std::optional<QString> consoleSettingsLeftOut();

// Why a file panel may not open: Qt's file dialog reads and writes its history in QtProject.conf
// in each configuration folder, and one of them is no regular file. `panel` names the panel
// ("the save panel"). None when the panel may open.
std::optional<QString> filePanelRefusal(const QString& panel);

} // namespace SettingsFiles
