#pragma once

#include "Platform/FilePanelPresenter.h"

#include <QStringList>

// File panels that answer at once with the path a test chose (or a cancel), and remember what
// they were asked.
class ScriptedFilePanelPresenter : public FilePanelPresenter
{
public:
    std::optional<QString> saveAnswer;
    std::optional<QString> openAnswer;
    QStringList suggestedNames;
    int openRequests = 0;

    std::optional<QString> chooseSaveLocation(const QString& suggestedFileName,
                                              const QString&) override
    {
        suggestedNames.append(suggestedFileName);
        return saveAnswer;
    }

    std::optional<QString> chooseFileToOpen(const QString&) override
    {
        ++openRequests;
        return openAnswer;
    }
};
