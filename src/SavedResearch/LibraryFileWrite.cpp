#include "SavedResearch/LibraryFileWrite.h"

#include "Platform/AtomicFileWrite.h"
#include "Platform/ConsoleError.h"
#include "Platform/FileImport.h"
#include "Platform/JsonRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <new>
#include <sys/stat.h>

namespace LibraryFileWrite {

namespace {

const QString cannotSave = QStringLiteral("Could not save research library: ");

// Creates the folder and its missing parents readable by the owner alone; 0, or the errno that
// says why a folder could not be made.
int makePrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir() ? 0 : ENOTDIR;
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath())
        if (const int error = makePrivateFolder(parent))
            return error;
    if (::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), S_IRWXU) == 0)
        return 0;
    const int error = errno;
    return QFileInfo(path).isDir() ? 0 : error; // made meanwhile by someone else: fine
}

void narrowToOwner(const QString& folder)
{
    ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
}

// The library's own folder and, in the default place, "YarvoConsole" above it, whatever an
// earlier run left; a folder given by the caller is theirs to set.
void narrowLibraryFolders(const Job& job)
{
    const QString folder = QFileInfo(job.path).absolutePath();
    narrowToOwner(folder);
    if (job.defaultLocation)
        narrowToOwner(QFileInfo(folder).absolutePath());
}

QString stampForFileName(const QDateTime& now)
{
    return now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// Renames the unreadable file beside the library; false when it could not be moved.
bool setUnreadableFileAside(const Job& job, Outcome& outcome)
{
    if (!QFile::exists(job.path)) {
        outcome.unreadableFileGone = true;
        return true;
    }
    const QString asideName = QStringLiteral("library.json.unreadable-") +
                              stampForFileName(QDateTime::currentDateTimeUtc());
    const QString asidePath = QFileInfo(job.path).dir().filePath(asideName);
    if (QFile::exists(asidePath) || !QFile::rename(job.path, asidePath)) {
        outcome.failure = cannotSave + QStringLiteral("the unreadable library file could not be "
                                                      "moved aside, so it was left untouched.");
        return false;
    }
    outcome.unreadableFileGone = true;
    outcome.unreadableFileKept =
        QStringLiteral(
            "Could not load saved research library. The unreadable file was kept as \"%1\".")
            .arg(asideName);
    return true;
}

// The library's JSON in pieces, one snapshot at a time. An indented array holds each element's
// own indented text one level (four spaces) in; the texts hold no line breaks of their own (JSON
// escapes them), so every line moves in.
void encodeLibrary(const QList<ResearchArtifactEnvelope>& artifacts,
                   const std::function<void(const QByteArray&)>& append)
{
    if (artifacts.isEmpty()) {
        append(Json::encodePretty(artifacts));
        return;
    }
    static const QByteArray indent(4, ' ');
    append("[\n");
    for (qsizetype i = 0; i < artifacts.size(); ++i) {
        QByteArray element = Json::encodePretty(artifacts.at(i));
        element.chop(1); // its final line break; the array writes its own separators
        append(indent + element.replace('\n', "\n" + indent) +
               (i + 1 < artifacts.size() ? ",\n" : "\n"));
    }
    append("]\n");
}

} // namespace

QByteArray encodeLibrary(const QList<ResearchArtifactEnvelope>& artifacts)
{
    QByteArray library;
    encodeLibrary(artifacts, [&library](const QByteArray& piece) { library += piece; });
    return library;
}

Outcome write(const Job& job)
{
    Outcome outcome;
    // A named pipe, a device or a folder at the library's path is someone else's: refused, never
    // replaced.
    if (const std::optional<QString> refusal = FileImport::notARegularFile(job.path)) {
        outcome.failure = cannotSave + *refusal + QStringLiteral(" It was left as it is.");
        return outcome;
    }
    const QString folder = QFileInfo(job.path).absolutePath();
    if (const int error = makePrivateFolder(folder)) {
        outcome.failure = cannotSave + QStringLiteral("the folder \"%1\" could not be created: %2.")
                                           .arg(folder, qt_error_string(error));
        return outcome;
    }
    narrowLibraryFolders(job);
    if (job.setUnreadableFileAside && !setUnreadableFileAside(job, outcome))
        return outcome;
    try {
        // Written as it is encoded: a library of hundreds of megabytes is never held whole.
        if (const auto failure = AtomicFileWrite::write(
                job.path, [&job](const auto& append) { encodeLibrary(job.artifacts, append); },
                AtomicFileWrite::Privacy::OwnerOnly))
            outcome.failure = cannotSave + *failure;
    } catch (const ConsoleError& error) {
        outcome.failure = cannotSave + error.description();
    } catch (const std::bad_alloc&) {
        // The write is atomic: the file is as it was.
        outcome.failure = cannotSave + QStringLiteral("the console ran out of memory; the file "
                                                      "was left as it was.");
    }
    return outcome;
}

} // namespace LibraryFileWrite
