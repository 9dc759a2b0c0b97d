#pragma once

#include <QString>

// Where the save and open panels start: the folder of the last file the user chose in either
// panel during this run, while it still exists; before that (or once it is gone) the user's
// Documents folder, or the home folder where there is none.
class FilePanelStartFolder
{
public:
    QString folder() const;
    // Remembers the folder of a file the user chose.
    void remember(const QString& chosenFile);

private:
    QString m_lastFolder;
};
