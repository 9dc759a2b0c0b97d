#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

class FilePanelPresenter;

// Writing a file the user exports, for every laboratory and the vault. The bytes go to a new
// file beside the chosen one, which then takes the chosen name in one step: a reader never sees
// half a file, and a failed write leaves what stood there as it was. Whatever stands at the
// chosen name is replaced itself, never written through: a symbolic link there is replaced by
// the exported file, and the file it pointed to (perhaps in another folder) stays as it was. A
// regular file that is replaced keeps its permissions. Suggested names take their outside text
// through ExportFileName::safeStem; the panels remember the last folder for every laboratory. The
// file is written and synced on a worker thread, so a slow disk or a network folder never holds
// up the window.
namespace FileExport {

// The failure as a sentence naming the file, or nothing when the file was written.
QCoro::Task<std::optional<QString>> write(QString path, QByteArray bytes);

struct Saved
{
    QString fileName; // the chosen file's own name, as messages show it
    std::optional<QString> failure;

    friend bool operator==(const Saved&, const Saved&) = default;
};

// Asks where to save with the save panel and writes the bytes there. Absent when the user
// cancelled; a panel that could not open gives its reason as the failure. The panel is done with when this returns; only the write may still run.
QCoro::Task<std::optional<Saved>> writeWithSavePanel(FilePanelPresenter* panels,
                                                     QString suggestedFileName, QString nameFilter,
                                                     QByteArray bytes);

} // namespace FileExport
