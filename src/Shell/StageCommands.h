#pragma once

#include <QKeySequence>
#include <QString>

// The stage's commands as the toolbar and the stage header present them: title, symbol and a
// help text that names the shortcut the user really presses.
namespace StageCommands {

struct Command
{
    QString title;
    QString symbol;
    QString helpPrefix;
    QKeySequence shortcut;
    QString objectName;

    // "Refresh active module (Ctrl+R)"
    QString helpText() const;
};

Command newSession(const QString& objectName);
Command saveSnapshot(const QString& objectName);
Command refresh(const QString& objectName);

} // namespace StageCommands
