#include "SavedResearch/SavedResearchStore.h"

#include "Architecture/ConsoleQuantError.h"
#include "Platform/AtomicFileWrite.h"
#include "Platform/ExportFileName.h"
#include "Platform/FileExport.h"
#include "Platform/FileImport.h"
#include "Platform/OffThread.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <sys/stat.h>

namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

// Creates the folder and its missing parents readable by the owner alone, and narrows the two
// folders of the library itself to the owner when they exist already.
bool makePrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent != info.absoluteFilePath() && !makePrivateFolder(parent))
            return false;
        return QDir().mkdir(info.absoluteFilePath(),
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
               QFileInfo(path).isDir();
    }
    return info.isDir();
}

bool narrowToOwner(const QString& folder)
{
    return ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0;
}

QString stampForFileName(const QDateTime& now)
{
    return now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace

SavedResearchStore::SavedResearchStore(const std::optional<QString>& directory, QObject* parent)
    : QObject(parent), m_library(Library{})
{
    m_defaultLocation = !directory;
    const QString folder = directory ? *directory : defaultDirectory();
    m_storagePath = QDir(folder).filePath(QStringLiteral("library.json"));
    startReadingLibrary();
}

SavedResearchStore::~SavedResearchStore()
{
    // The reader posts its announcement to this store: it must be done before the store goes.
    if (m_reading.valid())
        m_reading.wait();
}

QString SavedResearchStore::defaultDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("YarvoConsole/SavedResearch"));
}

void SavedResearchStore::setFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter)
{
    m_filePanels = std::move(presenter);
}

SavedResearchStore::Library SavedResearchStore::readLibrary(const QString& path)
{
    Library library;
    QFile file(path);
    if (!file.exists())
        return library;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw Json::DecodeError(file.errorString());
        library.artifacts = Json::decode<QList<ResearchArtifactEnvelope>>(
            Json::Reader::parse(file.readAll(), Json::Reader::Source::ownFile));
    } catch (const ConsoleError&) {
        library.artifacts.clear();
        library.unreadableFileOnDisk = true;
        library.lastError = QStringLiteral("Could not load saved research library.");
    }
    return library;
}

void SavedResearchStore::startReadingLibrary()
{
    if (!QFile::exists(m_storagePath))
        return; // nothing to read: the empty library stands
    // A library of a thousand snapshots takes longer to parse than the whole window takes to
    // appear, so it is read on a worker thread meanwhile (it touches no object of the store).
    // Whatever needs the list first waits for the read; the announcement tells the screens.
    m_reading = std::async(std::launch::async, [this, path = m_storagePath] {
                    Library library = readLibrary(path);
                    QMetaObject::invokeMethod(this, &SavedResearchStore::announceLibrary,
                                              Qt::QueuedConnection);
                    return library;
                }).share();
    m_library = DeferredValue<Library>([reading = m_reading] { return reading.get(); });
}

bool SavedResearchStore::isLoaded() const
{
    return m_library.isLoaded() || !m_reading.valid() ||
           m_reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void SavedResearchStore::announceLibrary()
{
    const Library& library = *m_library;
    if (!library.artifacts.isEmpty())
        emit artifactsChanged();
    if (library.lastError)
        emit lastErrorChanged();
}

void SavedResearchStore::setLastError(const std::optional<QString>& error)
{
    if (m_library->lastError == error)
        return;
    m_library->lastError = error;
    emit lastErrorChanged();
}

// An unreadable library may still hold a user's research, so it is never overwritten: before
// the first write it is renamed beside the new file, and the user is told where it went.
bool SavedResearchStore::setUnreadableFileAside()
{
    if (!m_library->unreadableFileOnDisk)
        return true;
    if (!QFile::exists(m_storagePath)) {
        m_library->unreadableFileOnDisk = false;
        return true;
    }
    const QString asideName = QStringLiteral("library.json.unreadable-") +
                              stampForFileName(QDateTime::currentDateTimeUtc());
    const QString asidePath = QFileInfo(m_storagePath).dir().filePath(asideName);
    if (QFile::exists(asidePath) || !QFile::rename(m_storagePath, asidePath)) {
        setLastError(
            QStringLiteral("Could not save research library: the unreadable library file could "
                           "not be moved aside, so it was left untouched."));
        return false;
    }
    m_library->unreadableFileOnDisk = false;
    setLastError(
        QStringLiteral(
            "Could not load saved research library. The unreadable file was kept as \"%1\".")
            .arg(asideName));
    return true;
}

bool SavedResearchStore::commit(QList<ResearchArtifactEnvelope> next)
{
    QByteArray bytes;
    try {
        bytes = Json::encodePretty(next);
    } catch (const ConsoleError& error) {
        setLastError(QStringLiteral("Could not save research library: ") + error.description());
        return false;
    }
    return writeAndShow(std::move(next), bytes);
}

QCoro::Task<bool> SavedResearchStore::commitEncodingOffThread(ResearchArtifactEnvelope envelope)
{
    const QPointer<SavedResearchStore> self(this);
    for (;;) {
        // A save may change the list while the library is encoded: then it is encoded again.
        const quint64 generation = m_generation;
        QList<ResearchArtifactEnvelope> next = withoutId(m_library->artifacts, envelope.id);
        next.prepend(envelope);
        QByteArray bytes;
        try {
            const QFuture<QByteArray> encoding =
                OffThread::run([next] { return Json::encodePretty(next); });
            bytes = co_await encoding;
        } catch (const ConsoleError& error) {
            if (self)
                setLastError(QStringLiteral("Could not save research library: ") +
                             error.description());
            co_return false;
        }
        if (!self)
            co_return false;
        if (generation == m_generation)
            co_return writeAndShow(std::move(next), bytes);
    }
}

bool SavedResearchStore::writeAndShow(QList<ResearchArtifactEnvelope> next, const QByteArray& bytes)
{
    const QFileInfo target(m_storagePath);
    if (!makePrivateFolder(target.absolutePath())) {
        setLastError(QStringLiteral(
                         "Could not save research library: the folder \"%1\" could not be created.")
                         .arg(target.absolutePath()));
        return false;
    }
    narrowLibraryFolders();
    if (!setUnreadableFileAside())
        return false;
    if (const auto failure =
            AtomicFileWrite::write(m_storagePath, bytes, AtomicFileWrite::Privacy::OwnerOnly)) {
        setLastError(QStringLiteral("Could not save research library: ") + *failure);
        return false;
    }
    const bool changed = next != m_library->artifacts;
    m_library->artifacts = std::move(next);
    ++m_generation;
    if (changed)
        emit artifactsChanged();
    return true;
}

void SavedResearchStore::narrowLibraryFolders() const
{
    // The library's own folder and, by default, "YarvoConsole" above it; a folder given by the
    // caller is theirs to set.
    const QDir folder = QFileInfo(m_storagePath).absoluteDir();
    narrowToOwner(folder.absolutePath());
    if (m_defaultLocation)
        narrowToOwner(QFileInfo(folder.absolutePath()).absolutePath());
}

QList<ResearchArtifactEnvelope>
SavedResearchStore::withoutId(QList<ResearchArtifactEnvelope> artifacts, const QUuid& id)
{
    artifacts.removeIf([&](const ResearchArtifactEnvelope& item) { return item.id == id; });
    return artifacts;
}

bool SavedResearchStore::saveNewArtifact(const ResearchArtifactEnvelope& envelope)
{
    QList<ResearchArtifactEnvelope> next = m_library->artifacts;
    next.prepend(envelope);
    return commit(std::move(next));
}

bool SavedResearchStore::remove(const ResearchArtifactEnvelope& envelope)
{
    return commit(withoutId(m_library->artifacts, envelope.id));
}

ResearchArtifactEnvelope SavedResearchStore::decodeVerifiedEnvelope(const QByteArray& bytes)
{
    const Json::Reader document = Json::Reader::parse(bytes);
    if (!document.isObject()) // a library file, for one
        document.fail(QStringLiteral("Expected one research snapshot object"));
    ResearchArtifactEnvelope envelope = Json::decode<ResearchArtifactEnvelope>(document);
    // Checked before the digest: a field outside it could otherwise fill the library.
    if (const std::optional<QString> refusal = envelope.oversizedField())
        throw ConsoleError(*refusal);
    // The digest is taken over UTF-8, where every unpaired surrogate becomes the same
    // replacement character: texts that differ only there would share a digest.
    for (const QString* text :
         {&envelope.laboratoryId, &envelope.parametersJSON, &envelope.responseJSON})
        if (!text->isValidUtf16())
            throw ConsoleQuantError::decodingError(
                QStringLiteral("Artifact text is not valid Unicode; file may have been altered."));
    if (!envelope.digestMatches())
        throw ConsoleQuantError::decodingError(
            QStringLiteral("Artifact SHA-256 digest mismatch; file may have been altered."));
    return envelope;
}

ResearchArtifactEnvelope SavedResearchStore::importJSONData(const QByteArray& bytes)
{
    ResearchArtifactEnvelope envelope = decodeVerifiedEnvelope(bytes);
    QList<ResearchArtifactEnvelope> next = withoutId(m_library->artifacts, envelope.id);
    next.prepend(envelope);
    if (!commit(std::move(next)))
        throw ConsoleError(m_library->lastError.value_or(QString()));
    return envelope;
}

QString SavedResearchStore::suggestedExportFileName(const ResearchArtifactEnvelope& envelope)
{
    // The laboratory id comes from files the user imported: it names a file, never a path.
    QString laboratory = envelope.laboratoryId;
    laboratory.replace(u'_', u'-');
    return QStringLiteral("yarvo-%1-%2.json")
        .arg(ExportFileName::safeStem(laboratory, ExportFileName::Letters::asciiOnly),
             ExportFileName::safeStem(envelope.contentSHA256.left(8),
                                      ExportFileName::Letters::asciiOnly));
}

QByteArray SavedResearchStore::encodeEnvelope(const ResearchArtifactEnvelope& envelope)
{
    return Json::encodePretty(envelope);
}

QCoro::Task<> SavedResearchStore::exportWithSavePanel(ResearchArtifactEnvelope envelope)
{
    if (!m_filePanels)
        co_return;
    QByteArray bytes;
    try {
        bytes = encodeEnvelope(envelope);
    } catch (const ConsoleError& error) {
        setLastError(QStringLiteral("Export failed: ") + error.description());
        co_return;
    }
    const QPointer<SavedResearchStore> self(this);
    const std::optional<FileExport::Saved> saved = co_await FileExport::writeWithSavePanel(
        m_filePanels.get(), suggestedExportFileName(envelope), jsonFilter, std::move(bytes));
    if (!self || !saved)
        co_return;
    if (saved->failure)
        setLastError(QStringLiteral("Export failed: ") + *saved->failure);
    else
        setLastError(std::nullopt);
}

QCoro::Task<std::optional<ResearchArtifactEnvelope>> SavedResearchStore::importWithOpenPanel()
{
    const QPointer<SavedResearchStore> self(this);
    const std::optional<FileImport::Result> file =
        co_await FileImport::readWithOpenPanel(m_filePanels, jsonFilter);
    if (!self || !file)
        co_return std::nullopt;
    co_return co_await importFile(*file);
}

ResearchArtifactEnvelope SavedResearchStore::decodeImportedFile(const FileImport::Result& file)
{
    if (file.failure)
        throw ConsoleError(*file.failure);
    try {
        return decodeVerifiedEnvelope(file.bytes);
    } catch (const ConsoleQuantError& error) {
        // The fault is in the file, not in any server's reply.
        throw ConsoleError(QStringLiteral("\"%1\": %2").arg(file.fileName, error.message()));
    } catch (const ConsoleError& error) {
        throw ConsoleError(QStringLiteral("\"%1\": %2").arg(file.fileName, error.description()));
    }
}

QCoro::Task<std::optional<ResearchArtifactEnvelope>>
SavedResearchStore::importFile(FileImport::Result file)
{
    const QPointer<SavedResearchStore> self(this);
    ResearchArtifactEnvelope envelope;
    try {
        const QFuture<ResearchArtifactEnvelope> checking =
            OffThread::run([file] { return decodeImportedFile(file); });
        envelope = co_await checking;
    } catch (const std::exception& error) {
        if (self)
            setLastError(QStringLiteral("Import failed: ") + ConsoleError::describe(error));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    if (!co_await commitEncodingOffThread(envelope)) {
        if (self)
            setLastError(QStringLiteral("Import failed: ") +
                         m_library->lastError.value_or(QString()));
        co_return std::nullopt;
    }
    setLastError(std::nullopt);
    co_return envelope;
}
