#include "Shell/StageCommands.h"

namespace StageCommands {

QString Command::helpText() const
{
    return QStringLiteral("%1 (%2)").arg(helpPrefix, shortcut.toString(QKeySequence::NativeText));
}

Command newSession(const QString& objectName)
{
    return {QStringLiteral("New Session"), QStringLiteral("plus.bubble"),
            QStringLiteral("New Intelligence session"), QKeySequence(Qt::CTRL | Qt::Key_N),
            objectName};
}

Command saveSnapshot(const QString& objectName)
{
    return {QStringLiteral("Save Snapshot"), QStringLiteral("bookmark"),
            QStringLiteral("Save SHA-256 research snapshot"), QKeySequence(Qt::CTRL | Qt::Key_S),
            objectName};
}

Command refresh(const QString& objectName)
{
    return {QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"),
            QStringLiteral("Refresh active module"), QKeySequence(Qt::CTRL | Qt::Key_R),
            objectName};
}

} // namespace StageCommands
