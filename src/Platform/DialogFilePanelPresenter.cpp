#include "Platform/DialogFilePanelPresenter.h"

#include <QDir>
#include <QFileDialog>

DialogFilePanelPresenter::DialogFilePanelPresenter(QWidget* parentWindow)
    : m_parentWindow(parentWindow)
{
}

void DialogFilePanelPresenter::setParentWindow(QWidget* parentWindow)
{
    m_parentWindow = parentWindow;
}

std::optional<QString>
DialogFilePanelPresenter::chooseSaveLocation(const QString& suggestedFileName,
                                             const QString& nameFilter)
{
    const QString path = QFileDialog::getSaveFileName(
        m_parentWindow, QString(), QDir(m_startFolder.folder()).filePath(suggestedFileName),
        nameFilter);
    if (path.isEmpty())
        return std::nullopt;
    m_startFolder.remember(path);
    return path;
}

std::optional<QString> DialogFilePanelPresenter::chooseFileToOpen(const QString& nameFilter)
{
    const QString path =
        QFileDialog::getOpenFileName(m_parentWindow, QString(), m_startFolder.folder(), nameFilter);
    if (path.isEmpty())
        return std::nullopt;
    m_startFolder.remember(path);
    return path;
}
