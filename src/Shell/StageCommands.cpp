/*
 * Builds each command as a fresh value, its strings in the field order of Command; nothing here is
 * tied to an action or a window.
 */
#include "Shell/StageCommands.h"

namespace StageCommands {

QString Command::helpText() const
{
    // One arg() call fills both places at once, so a place marker inside the prefix would stay
    // plain text.
    return QStringLiteral("%1 (%2)").arg(helpPrefix, shortcut.toString(QKeySequence::NativeText));
}

Command newSession()
{
    return {QStringLiteral("New Intelligence Session"), QStringLiteral("New Session"),
            QStringLiteral("plus.bubble"), QStringLiteral("New Intelligence session"),
            QKeySequence(Qt::CTRL | Qt::Key_N)};
}

Command saveSnapshot()
{
    return {QStringLiteral("Save Research Snapshot"), QStringLiteral("Save Snapshot"),
            QStringLiteral("bookmark"), QStringLiteral("Save SHA-256 research snapshot"),
            QKeySequence(Qt::CTRL | Qt::Key_S)};
}

Command refresh()
{
    return {QStringLiteral("Refresh Active Module"), QStringLiteral("Refresh"),
            QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh active module"),
            QKeySequence(Qt::CTRL | Qt::Key_R)};
}

} // namespace StageCommands
