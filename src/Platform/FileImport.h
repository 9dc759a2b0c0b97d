#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class FilePanelPresenter;

// Reading a file the user chose to import, for every laboratory and the vault. Only a regular
// file is read (a link to one is fine): a named pipe, a device, a socket or a folder is refused
// without waiting on it, and so is a file larger than the cap, before a byte of it is read. The
// file is opened and read on a worker thread, so a slow disk or a network folder never holds up
// the window. Every failure names the file.
namespace FileImport {

// No file the console imports comes near this: a snapshot holds a service reply (32 MB at most)
// at most twice, escaped.
inline constexpr qint64 largestFileBytes = 128LL * 1024 * 1024;

struct Result
{
    QString fileName; // the chosen file's own name, as messages show it
    QByteArray bytes;
    // Why nothing was read, as a sentence naming the file; absent when the bytes are the file's.
    std::optional<QString> failure;

    friend bool operator==(const Result&, const Result&) = default;
};

// Reads the whole file at `path`. A file that finds no room in memory fails with outOfMemory().
QCoro::Task<Result> read(QString path, qint64 largestBytes = largestFileBytes);

// The same read, done on the calling thread, for work already off the window's thread (the
// research library's read). A file that finds no room in memory throws std::bad_alloc.
Result readHere(const QString& path, qint64 largestBytes = largestFileBytes);

// Why the console would not read or replace what stands at `path`, naming its kind ("a named
// pipe", "a device", "a folder", "a socket") as readHere() does; none for a regular file (a link to
// one is fine) or for nothing at all.
std::optional<QString> notARegularFile(const QString& path);

// "The console ran out of memory reading "big.json"; nothing was changed.": a file, or what was
// read from it, for which there was no room.
QString outOfMemory(const QString& fileName);

// Asks for one file with the open panel and reads it. Absent when the user cancelled; a panel
// that could not open gives its reason as the failure.
QCoro::Task<std::optional<Result>> readWithOpenPanel(std::shared_ptr<FilePanelPresenter> panels,
                                                     QString nameFilter);

} // namespace FileImport
