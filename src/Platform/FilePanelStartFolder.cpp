/*
 * Picks a start folder by checking the disk on each call, so a remembered folder that vanishes is
 * skipped, not forgotten.
 */
#include "Platform/FilePanelStartFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString FilePanelStartFolder::folder() const
{
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt can name a Documents folder that does not exist.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void FilePanelStartFolder::remember(const QString& chosenFile)
{
    // An empty path leaves the earlier folder remembered.
    if (!chosenFile.isEmpty())
        m_lastFolder = QFileInfo(chosenFile).absolutePath();
}
