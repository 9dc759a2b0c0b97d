#include "Platform/DialogFilePanelPresenter.h"

#include "Platform/DescriptorRoom.h"

#include <QDir>
#include <QFileDialog>

namespace {

// A dialog opens files of its own (its folder watch, icons, fonts) while it paints; where the
// console's reserve of descriptors is already reached, it would map unpainted and stop the
// window answering, so it is not opened.
void refuseWithoutRoom(const QString& panel)
{
    if (const std::optional<QString> refusal = DescriptorRoom::reserveRefusal(panel))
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
    refuseWithoutRoom(QStringLiteral("the save panel"));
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
    refuseWithoutRoom(QStringLiteral("the open panel"));
    const QString path =
        QFileDialog::getOpenFileName(m_parentWindow, QString(), m_startFolder.folder(), nameFilter);
    if (path.isEmpty())
        return std::nullopt;
    m_startFolder.remember(path);
    return path;
}
