#pragma once

#include "Platform/ConsoleError.h"

#include <QString>
#include <optional>

// A panel that could not open safely (the process is at the edge of its open-files limit, where
// a dialog would map unpainted and hold the window, or the dialog's own settings file is no
// regular file): the description says why.
class FilePanelRefused : public ConsoleError
{
public:
    using ConsoleError::ConsoleError;
};

// The save and open panels, behind a seam: the console shows modal file dialogs, tests answer
// with a path (or a cancel) at once.
class FilePanelPresenter
{
public:
    virtual ~FilePanelPresenter() = default;

    // nameFilter is a file-dialog filter such as "JSON (*.json)". Absent means cancelled.
    // Both throw FilePanelRefused when the panel cannot open safely.
    virtual std::optional<QString> chooseSaveLocation(const QString& suggestedFileName,
                                                      const QString& nameFilter) = 0;
    virtual std::optional<QString> chooseFileToOpen(const QString& nameFilter) = 0;
};
