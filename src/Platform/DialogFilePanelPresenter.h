#pragma once

#include "Platform/FilePanelPresenter.h"
#include "Platform/FilePanelStartFolder.h"

#include <QPointer>

class QWidget;

// The real panels: modal QFileDialogs over the console's window, starting in the Documents
// folder and then in the folder last used.
class DialogFilePanelPresenter : public FilePanelPresenter
{
public:
    explicit DialogFilePanelPresenter(QWidget* parentWindow = nullptr);

    void setParentWindow(QWidget* parentWindow);

    std::optional<QString> chooseSaveLocation(const QString& suggestedFileName,
                                              const QString& nameFilter) override;
    std::optional<QString> chooseFileToOpen(const QString& nameFilter) override;

private:
    QPointer<QWidget> m_parentWindow;
    FilePanelStartFolder m_startFolder;
};
