#include "SavedResearch/SavedResearchStore.h"

#include "Architecture/ConsoleQuantError.h"
#include "Platform/ExportFileName.h"
#include "Platform/FileExport.h"
#include "Platform/FileImport.h"
#include "Platform/FilePanelPresenter.h"
#include "Platform/OffThread.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QThread>
#include <limits>
#include <new>
#include <utility>

namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

} // namespace

SavedResearchStore::SavedResearchStore(const std::optional<QString>& directory, QObject* parent,
                                       ReadStart start, OffThread::Workers& readers)
    : QObject(parent), m_library([this] { return awaitReadHere(); }), m_readers(&readers)
{
    m_defaultLocation = !directory;
    const QString folder = directory ? *directory : defaultDirectory();
    m_storagePath = QDir(folder).filePath(QStringLiteral("library.json"));
    connect(&m_readWatcher, &QFutureWatcherBase::finished, this,
            &SavedResearchStore::announceLibrary);
    if (start == ReadStart::now)
        startReading();
}

SavedResearchStore::~SavedResearchStore()
{
    if (!m_writer.running)
        return;
    // The changes asked for apply to the library as the file holds it; a read that does not end
    // (a disk that stopped answering) is not waited for, and they are then not written.
    if (isLoaded() || readEndsWithin(std::chrono::seconds(2)))
        writeQueuedChangesNow();
    else
        tell(std::exchange(m_writer.queued, {}),
             {QStringLiteral("Could not save research library: the library file was still being "
                             "read when the console closed.")});
}

bool SavedResearchStore::readEndsWithin(std::chrono::milliseconds patience) const
{
    const QDeadlineTimer deadline(patience);
    while (m_reading.isValid() && !m_reading.isFinished() && !deadline.hasExpired())
        QThread::msleep(10);
    return !m_reading.isValid() || m_reading.isFinished();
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

void SavedResearchStore::setImportCheck(ImportCheck check)
{
    m_importCheck = std::move(check);
}

SavedResearchStore::Library SavedResearchStore::readLibrary(const QString& path)
{
    Library library;
    if (!QFileInfo::exists(path))
        return library;
    const QString name = QFileInfo(path).fileName();
    // Looked at before it is opened: a named pipe with no writer would hold the read for ever,
    // and merely opening a device can act on it.
    if (const std::optional<QString> refusal = FileImport::notARegularFile(path)) {
        library.notARegularFile = true;
        library.lastError = QStringLiteral("Could not load saved research library. ") + *refusal;
        return library;
    }
    try {
        // The library has no size limit of its own; the import's reader opens it without
        // waiting and checks again what it opened.
        const FileImport::Result file =
            FileImport::readHere(path, std::numeric_limits<qint64>::max() - 1);
        if (file.failure)
            throw Json::DecodeError(*file.failure);
        library.artifacts = Json::decode<QList<ResearchArtifactEnvelope>>(
            Json::Reader::parse(file.bytes, Json::Reader::Source::ownFile));
    } catch (const ConsoleError& error) {
        library.artifacts.clear();
        library.unreadableFileOnDisk = true;
        library.lastError =
            QStringLiteral("Could not load saved research library. ") + error.description();
    } catch (const std::bad_alloc&) {
        // The file may be whole and sound: it is neither set aside nor written over.
        library.artifacts.clear();
        library.unreadForLackOfMemory = true;
        library.lastError = FileImport::outOfMemory(name);
    }
    return library;
}

void SavedResearchStore::startReading()
{
    if (m_readBegun)
        return;
    m_readBegun = true;
    if (!QFileInfo::exists(m_storagePath)) {
        // Nothing to read: the empty library stands (the list's loader gives it).
        QMetaObject::invokeMethod(this, &SavedResearchStore::announceLibrary,
                                  Qt::QueuedConnection);
        return;
    }
    // A library of a thousand snapshots takes longer to parse than the whole window takes to
    // appear, so it is read on a worker thread (the read touches no object of the store).
    // Whatever needs the list first waits for the read; the watcher tells the screens.
    m_reading = OffThread::run([path = m_storagePath] { return readLibrary(path); }, *m_readers);
    m_readWatcher.setFuture(m_reading);
}

SavedResearchStore::Library SavedResearchStore::awaitReadHere()
{
    if (!m_readBegun)
        startReading();
    if (!m_reading.isValid())
        return Library{};
    try {
        return m_reading.result();
    } catch (const std::bad_alloc&) {
        // The list was read, but found no room on its way to the window's thread.
        Library unread;
        unread.unreadForLackOfMemory = true;
        unread.lastError = FileImport::outOfMemory(QFileInfo(m_storagePath).fileName());
        return unread;
    }
}

bool SavedResearchStore::isLoaded() const
{
    if (m_library.isLoaded())
        return true;
    // Begun without a file to read, or read.
    return m_readBegun && (!m_reading.isValid() || m_reading.isFinished());
}

void SavedResearchStore::announceLibrary()
{
    const Library& library = *m_library;
    emit loaded();
    if (!library.artifacts.isEmpty())
        emit artifactsChanged();
    if (library.lastError)
        emit lastErrorChanged();
}

QCoro::Task<> SavedResearchStore::libraryRead()
{
    startReading();
    if (isLoaded())
        co_return;
    // Named: GCC 12 frees a temporary with a destructor inside an awaited expression too early.
    const QFuture<Library> reading = m_reading;
    try {
        co_await reading;
    } catch (const std::bad_alloc&) {
        // Read all the same: the list's loader says what became of it.
    }
}

QCoro::Task<bool> SavedResearchStore::libraryReadAgain()
{
    if (!m_library->unreadForLackOfMemory)
        co_return true;
    const QPointer<SavedResearchStore> self(this);
    const QFuture<Library> reading =
        OffThread::run([path = m_storagePath] { return readLibrary(path); });
    Library library;
    try {
        library = co_await reading;
    } catch (const std::bad_alloc&) {
        co_return false; // read, but no room to hand the list over
    }
    if (!self)
        co_return false;
    if (library.unreadForLackOfMemory)
        co_return false;
    const bool listed = !library.artifacts.isEmpty();
    const std::optional<QString> error = library.lastError;
    library.lastError = m_library->lastError;
    m_library = std::move(library);
    setLastError(error);
    if (listed)
        emit artifactsChanged();
    co_return true;
}

void SavedResearchStore::setLastError(const std::optional<QString>& error)
{
    if (m_library->lastError == error)
        return;
    m_library->lastError = error;
    emit lastErrorChanged();
}

// ---- Writing the library --------------------------------------------------------------------

QCoro::Task<SavedResearchStore::Written> SavedResearchStore::commit(Change change)
{
    auto promise = std::make_shared<QPromise<Written>>();
    promise->start();
    const QFuture<Written> outcome = promise->future();
    m_writer.queued.push_back({std::move(change), std::move(promise)});
    if (!m_writer.running)
        writeQueuedChanges(); // runs on its own until the queue is empty
    co_return co_await outcome;
}

QCoro::Task<> SavedResearchStore::writeQueuedChanges()
{
    const QPointer<SavedResearchStore> self(this);
    m_writer.running = true;
    if (!isLoaded()) {
        // The changes apply to the library as the file holds it: the read ends first.
        QCoro::Task<> reading = libraryRead();
        co_await std::move(reading);
        if (!self)
            co_return; // the store wrote what was asked for as it went
    }
    while (!m_writer.queued.empty()) {
        // The changes stay queued meanwhile: a store that goes away tells them itself.
        QCoro::Task<bool> readingAgain = libraryReadAgain();
        const bool readable = co_await std::move(readingAgain);
        if (!self)
            co_return;
        if (!readable) {
            const QString failure = QStringLiteral("Could not save research library: ") +
                                    FileImport::outOfMemory(QFileInfo(m_storagePath).fileName());
            setLastError(failure);
            tell(std::exchange(m_writer.queued, {}), {failure});
            continue;
        }
        // Every change queued meanwhile goes into one write, in the order they were asked for.
        m_writer.inFlight = std::exchange(m_writer.queued, {});
        const QList<ResearchArtifactEnvelope> shown = m_library->artifacts;
        m_writer.inFlightList = applied(shown, m_writer.inFlight);
        LibraryFileWrite::Job job{m_storagePath, m_defaultLocation, m_library->unreadableFileOnDisk,
                                  m_writer.inFlightList};
        m_writer.writing = OffThread::run([job = std::move(job), shown] {
            WriteResult result;
            result.outcome = LibraryFileWrite::write(job);
            result.listChanged = job.artifacts != shown;
            return result;
        });
        const QFuture<WriteResult> writing = m_writer.writing;
        WriteResult result;
        try {
            result = co_await writing;
        } catch (const std::bad_alloc&) {
            // The write finished, but its outcome found no room on the way back.
            result.outcome.failure = QStringLiteral("Could not save research library: the "
                                                    "console ran out of memory.");
        }
        if (!self)
            co_return; // the store told the callers before it went
        settle(std::exchange(m_writer.inFlight, {}), std::exchange(m_writer.inFlightList, {}),
               result);
    }
    m_writer.writing = {};
    m_writer.running = false;
}

void SavedResearchStore::writeQueuedChangesNow()
{
    // The store is going: its screens hear nothing more of it.
    const QSignalBlocker silent(this);
    if (m_writer.writing.isValid()) {
        m_writer.writing.waitForFinished();
        WriteResult result;
        try {
            result = m_writer.writing.result();
        } catch (const std::bad_alloc&) {
            result.outcome.failure = QStringLiteral("Could not save research library: the "
                                                    "console ran out of memory.");
        }
        settle(std::exchange(m_writer.inFlight, {}), std::exchange(m_writer.inFlightList, {}),
               result);
    }
    if (m_writer.queued.empty())
        return;
    std::vector<PendingChange> changes = std::exchange(m_writer.queued, {});
    if (m_library->unreadForLackOfMemory) {
        // No time is left to read it again: the file stays as it is.
        tell(changes, {QStringLiteral("Could not save research library: ") +
                       FileImport::outOfMemory(QFileInfo(m_storagePath).fileName())});
        return;
    }
    const QList<ResearchArtifactEnvelope> shown = m_library->artifacts;
    QList<ResearchArtifactEnvelope> next = applied(shown, changes);
    WriteResult result;
    result.outcome = LibraryFileWrite::write(
        {m_storagePath, m_defaultLocation, m_library->unreadableFileOnDisk, next});
    result.listChanged = next != shown;
    settle(std::move(changes), std::move(next), result);
}

QList<ResearchArtifactEnvelope>
SavedResearchStore::applied(QList<ResearchArtifactEnvelope> artifacts,
                            const std::vector<PendingChange>& changes)
{
    for (const PendingChange& pending : changes)
        artifacts = pending.change(std::move(artifacts));
    return artifacts;
}

void SavedResearchStore::settle(std::vector<PendingChange> changes,
                                QList<ResearchArtifactEnvelope> written, const WriteResult& result)
{
    const LibraryFileWrite::Outcome& outcome = result.outcome;
    if (outcome.unreadableFileGone)
        m_library->unreadableFileOnDisk = false;
    if (outcome.unreadableFileKept)
        setLastError(outcome.unreadableFileKept);
    if (outcome.failure) {
        setLastError(m_writeFailure.remember(*outcome.failure));
        tell(changes, {outcome.failure});
        return;
    }
    // The file is written again: a failure to write it no longer holds.
    if (m_writeFailure.shownIn(m_library->lastError))
        setLastError(std::nullopt);
    m_library->artifacts = std::move(written);
    if (result.listChanged)
        emit artifactsChanged();
    tell(changes, {});
}

void SavedResearchStore::tell(const std::vector<PendingChange>& changes, const Written& written)
{
    for (const PendingChange& pending : changes) {
        pending.written->addResult(written);
        pending.written->finish();
    }
}

SavedResearchStore::Change SavedResearchStore::withFront(ResearchArtifactEnvelope envelope)
{
    return [envelope = std::move(envelope)](QList<ResearchArtifactEnvelope> artifacts) {
        artifacts = withoutId(std::move(artifacts), envelope.id);
        artifacts.prepend(envelope);
        return artifacts;
    };
}

QList<ResearchArtifactEnvelope>
SavedResearchStore::withoutId(QList<ResearchArtifactEnvelope> artifacts, const QUuid& id)
{
    artifacts.removeIf([&](const ResearchArtifactEnvelope& item) { return item.id == id; });
    return artifacts;
}

QCoro::Task<SavedResearchStore::Written>
SavedResearchStore::saveNewArtifact(ResearchArtifactEnvelope envelope)
{
    // A new envelope has an id of its own: nothing else in the library goes.
    return commit([envelope = std::move(envelope)](QList<ResearchArtifactEnvelope> artifacts) {
        artifacts.prepend(envelope);
        return artifacts;
    });
}

QCoro::Task<SavedResearchStore::Written>
SavedResearchStore::remove(ResearchArtifactEnvelope envelope)
{
    return commit([id = envelope.id](QList<ResearchArtifactEnvelope> artifacts) {
        return withoutId(std::move(artifacts), id);
    });
}

// ---- Import and export ----------------------------------------------------------------------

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

ResearchArtifactEnvelope SavedResearchStore::admitted(ResearchArtifactEnvelope envelope,
                                                      const ImportCheck& check)
{
    if (check)
        if (const std::optional<QString> refusal = check(envelope))
            throw ConsoleError(*refusal);
    return envelope;
}

QCoro::Task<ResearchArtifactEnvelope> SavedResearchStore::importJSONData(QByteArray bytes)
{
    const QPointer<SavedResearchStore> self(this);
    const QFuture<ResearchArtifactEnvelope> decoding = OffThread::run(
        [bytes, check = m_importCheck] { return admitted(decodeVerifiedEnvelope(bytes), check); });
    bytes = {}; // the worker holds what it reads; the frame need not
    ResearchArtifactEnvelope envelope = co_await decoding;
    if (!self)
        throw ConsoleError(QStringLiteral("The research library was closed."));
    // Tasks and futures are named before they are awaited: GCC 12 destroys a temporary with a
    // destructor inside an awaited expression too early.
    QCoro::Task<Written> writing = commit(withFront(envelope));
    const Written written = co_await std::move(writing);
    if (!written)
        throw ConsoleError(*written.failure);
    co_return envelope;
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
    std::optional<QString> path;
    try {
        path = m_filePanels->chooseSaveLocation(suggestedExportFileName(envelope), jsonFilter);
    } catch (const FilePanelRefused& refused) {
        setLastError(refused.description());
        co_return;
    }
    if (!path || path->isEmpty())
        co_return;
    const QPointer<SavedResearchStore> self(this);
    std::optional<QString> failure;
    try {
        // The outcome goes into lastError, which the library's read sets first.
        QCoro::Task<> reading = libraryRead();
        co_await std::move(reading);
        // A snapshot may hold a service's whole reply: it is encoded off the window's thread,
        // and written there too.
        const QFuture<QByteArray> encoding =
            OffThread::run([envelope] { return encodeEnvelope(envelope); });
        QByteArray bytes = co_await encoding;
        QCoro::Task<std::optional<QString>> writing = FileExport::write(*path, std::move(bytes));
        failure = co_await std::move(writing);
    } catch (const ConsoleError& error) {
        failure = error.description();
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("the console ran out of memory; nothing was written.");
    }
    if (!self)
        co_return;
    if (failure)
        setLastError(QStringLiteral("Export failed: ") + *failure);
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

ResearchArtifactEnvelope SavedResearchStore::decodeImportedFile(const FileImport::Result& file,
                                                                const ImportCheck& check)
{
    if (file.failure)
        throw ConsoleError(*file.failure);
    try {
        return admitted(decodeVerifiedEnvelope(file.bytes), check);
    } catch (const std::bad_alloc&) {
        throw ConsoleError(FileImport::outOfMemory(file.fileName));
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
    const QFuture<ResearchArtifactEnvelope> checking =
        OffThread::run([file, check = m_importCheck] { return decodeImportedFile(file, check); });
    file.bytes = {}; // the worker holds what it reads; the frame need not
    // The outcome goes into lastError, which the library's read sets first.
    QCoro::Task<> reading = libraryRead();
    co_await std::move(reading);
    ResearchArtifactEnvelope envelope;
    try {
        envelope = co_await checking;
    } catch (const std::exception& error) {
        if (self)
            setLastError(QStringLiteral("Import failed: ") + ConsoleError::describe(error));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    QCoro::Task<Written> writing = commit(withFront(envelope));
    const Written written = co_await std::move(writing);
    if (!self)
        co_return std::nullopt;
    if (!written) {
        setLastError(QStringLiteral("Import failed: ") + *written.failure);
        co_return std::nullopt;
    }
    setLastError(std::nullopt);
    co_return envelope;
}
