#pragma once

#include "Platform/FilePanelPresenter.h"

#include <QPointer>

class QWidget;

// The real panels: modal QFileDialogs over the console's window.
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
};
