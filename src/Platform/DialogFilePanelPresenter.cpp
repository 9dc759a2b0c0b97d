#include "Platform/DialogFilePanelPresenter.h"

#include "Platform/DescriptorRoom.h"
#include "Platform/SettingsFiles.h"

#include <QDir>
#include <QFileDialog>

namespace {

// A dialog opens files of its own (its folder watch, icons, fonts) while it paints; where the
// console's reserve of descriptors is already reached, it would map unpainted and stop the
// window answering, so it is not opened. Nor is it where the settings Qt's dialog reads and
// writes are no regular file: a named pipe there would hold the window for ever.
void refuseWhereUnsafe(const QString& panel)
{
    if (const std::optional<QString> refusal = DescriptorRoom::reserveRefusal(panel))
        throw FilePanelRefused(*refusal);
    if (const std::optional<QString> refusal = SettingsFiles::filePanelRefusal(panel))
        throw FilePanelRefused(*refusal);
}

} // namespace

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
    refuseWhereUnsafe(QStringLiteral("the save panel"));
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
    refuseWhereUnsafe(QStringLiteral("the open panel"));
    const QString path =
        QFileDialog::getOpenFileName(m_parentWindow, QString(), m_startFolder.folder(), nameFilter);
    if (path.isEmpty())
        return std::nullopt;
    m_startFolder.remember(path);
    return path;
}
