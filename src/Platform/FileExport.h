#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class FilePanelPresenter;

// Writing a file the user exports, for every laboratory and the vault. The bytes go to a new
// file beside the chosen one, which then takes the chosen name in one step: a reader never sees
// half a file, and a failed write leaves what stood there as it was. Whatever stands at the
// chosen name is replaced itself, never written through: a symbolic link there is replaced by
// the exported file, and the file it pointed to (perhaps in another folder) stays as it was. A
// regular file that is replaced keeps its permissions. Suggested names take their outside text
// through ExportFileName::safeStem; the panels remember the last folder for every laboratory.
namespace FileExport {

// The failure as a sentence naming the file, or nothing when the file was written.
std::optional<QString> write(const QString& path, const QByteArray& bytes);

struct Saved
{
    QString fileName; // the chosen file's own name, as messages show it
    std::optional<QString> failure;

    friend bool operator==(const Saved&, const Saved&) = default;
};

// Asks where to save with the save panel and writes the bytes there. Absent when the user
// cancelled.
std::optional<Saved> writeWithSavePanel(FilePanelPresenter* panels,
                                        const QString& suggestedFileName, const QString& nameFilter,
                                        const QByteArray& bytes);

} // namespace FileExport
