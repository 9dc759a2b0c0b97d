#pragma once

#include <QString>
#include <optional>

// The save and open panels, behind a seam: the console shows modal file dialogs, tests answer
// with a path (or a cancel) at once.
class FilePanelPresenter
{
public:
    virtual ~FilePanelPresenter() = default;

    // nameFilter is a file-dialog filter such as "JSON (*.json)". Absent means cancelled.
    virtual std::optional<QString> chooseSaveLocation(const QString& suggestedFileName,
                                                      const QString& nameFilter) = 0;
    virtual std::optional<QString> chooseFileToOpen(const QString& nameFilter) = 0;
};
