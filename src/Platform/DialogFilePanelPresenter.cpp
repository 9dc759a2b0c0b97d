#include "Platform/DialogFilePanelPresenter.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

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
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        m_parentWindow, QString(), QDir(folder).filePath(suggestedFileName), nameFilter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> DialogFilePanelPresenter::chooseFileToOpen(const QString& nameFilter)
{
    const QString path =
        QFileDialog::getOpenFileName(m_parentWindow, QString(), QString(), nameFilter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
