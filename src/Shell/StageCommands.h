#pragma once

#include <QKeySequence>
#include <QString>

// The console's global commands as the menus, the toolbar and the stage header present them:
// the menu title, the shorter title of the buttons, the symbol, a help text that names the
// shortcut the user really presses, and the one shortcut.
namespace StageCommands {

struct Command
{
    QString menuTitle;
    QString title;
    QString symbol;
    QString helpPrefix;
    QKeySequence shortcut;

    // "Refresh active module (Ctrl+R)"
    QString helpText() const;
};

Command newSession();
Command saveSnapshot();
Command refresh();

} // namespace StageCommands
