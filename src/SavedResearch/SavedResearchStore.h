#pragma once

#include "Platform/DeferredValue.h"
#include "Platform/FileImport.h"
#include "Platform/OffThreadWorkers.h"
#include "Platform/OperationFailure.h"
#include "SavedResearch/LibraryFileWrite.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"

#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FilePanelPresenter;
template <typename T> class QPromise;

// The research vault: the saved snapshots in memory, the one library file that keeps them
// between runs ("library.json", rewritten atomically on every change, readable by the user
// alone in folders only the user can enter), and the export and import of single snapshots
// through the file panels. The list changes only once the file that holds the change was
// written, so it never shows a snapshot that the next start would not find. The store lives on
// the window's thread; the file is read, encoded and written on worker threads, one write after
// the other, so a library of any size never holds up the window.
class SavedResearchStore : public QObject
{
    Q_OBJECT

public:
    // What became of a change of the library: written (true), or why not, in the words lastError
    // shows.
    struct Written
    {
        std::optional<QString> failure;
        explicit operator bool() const { return !failure; }
    };

    // When the library file is read: from construction on, or once startReading() is called
    // (the console's window, after its first paint) or something needs the list first.
    enum class ReadStart
    {
        now,
        whenStarted,
    };

    // No directory: "YarvoConsole/SavedResearch" under the generic data location (which honours
    // XDG_DATA_HOME), or under the temporary folder when there is none. The file is read on a
    // worker thread; a reader of the list waits for it, the store's own writes follow it without
    // waiting. Only a regular file (or a link to one) is read: a named pipe, a device, a folder
    // or a socket at the library's path is refused with its reason, never waited on, and never
    // written over.
    // `readers`: the threads that read the file.
    explicit SavedResearchStore(const std::optional<QString>& directory = std::nullopt,
                                QObject* parent = nullptr, ReadStart start = ReadStart::now,
                                OffThread::Workers& readers = OffThread::Workers::shared());
    // Waits for a write on its way and writes what was asked for after it: nothing asked for is
    // lost when the console closes. A read still under way is not waited for past a moment.
    ~SavedResearchStore() override;

    // Begins reading the library file, once; `loaded` follows.
    void startReading();
    bool hasBegunReading() const { return m_readBegun; }

    // Both wait for the library file's read when it has not ended: the window's screens ask
    // isLoaded() first and follow `loaded`.
    const QList<ResearchArtifactEnvelope>& artifacts() const { return m_library->artifacts; }
    const std::optional<QString>& lastError() const { return m_library->lastError; }
    // Whether the library file has been read: until then a screen shows no list rather than
    // wait. `loaded` follows the read, and artifactsChanged (and lastErrorChanged for a file that
    // could not be read) with it.
    bool isLoaded() const;
    // Whether the library file could not be read: the list then shows none of what it holds,
    // which is not an empty library. Waits for the read, as artifacts() does.
    bool fileUnread() const
    {
        return m_library->unreadableFileOnDisk || m_library->unreadForLackOfMemory ||
               m_library->notARegularFile;
    }
    // Whether a change asked for has not been written yet.
    bool isWriting() const { return m_writer.running; }
    const QString& storageURL() const { return m_storagePath; }

    void setFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter);
    // Why an imported snapshot is refused after its digest was checked (its laboratory cannot
    // read it, so it could never be restored), or none. Called on the import's worker thread:
    // it touches only what it holds.
    using ImportCheck = std::function<std::optional<QString>(const ResearchArtifactEnvelope&)>;
    void setImportCheck(ImportCheck check);

    // Writes the library with the envelope at the front, then shows it there. When the file
    // could not be written the list stays as it was and lastError says why, until a later write
    // succeeds; a save is announced only once this says it was written. Changes are written in the
    // order they were asked for, each over the list as the changes before it left it.
    QCoro::Task<Written> saveNewArtifact(ResearchArtifactEnvelope envelope);

    // Writes the library without every envelope of this id (rewritten even when none is there),
    // then drops them from the list.
    QCoro::Task<Written> remove(ResearchArtifactEnvelope envelope);

    // Decodes one exported envelope, checks its digest (and the import check) and stores it at
    // the front in place of any envelope with its id. Throws Json::DecodeError or
    // ConsoleQuantError (digest mismatch), or ConsoleError when the import check refuses it or the
    // library file could not be written; changes nothing then.
    QCoro::Task<ResearchArtifactEnvelope> importJSONData(QByteArray bytes);

    // The file is written off the window's thread; lastError follows once it was written or
    // failed.
    QCoro::Task<> exportWithSavePanel(ResearchArtifactEnvelope envelope);
    // The imported snapshot, or nothing when the user cancelled or the import failed (then
    // lastError says why, naming the file). The file is read off the window's thread.
    QCoro::Task<std::optional<ResearchArtifactEnvelope>> importWithOpenPanel();
    // The import of a file that was read: decoded, bounded, its digest checked, and the library
    // encoded and written, all off the window's thread; nothing is written when any of it fails.
    QCoro::Task<std::optional<ResearchArtifactEnvelope>> importFile(FileImport::Result file);

    // "yarvo-derivatives-modeler-3fa9c2d1.json"
    static QString suggestedExportFileName(const ResearchArtifactEnvelope& envelope);
    // Indented, key-sorted JSON of one envelope, as exported.
    static QByteArray encodeEnvelope(const ResearchArtifactEnvelope& envelope);

signals:
    void loaded();
    void artifactsChanged();
    void lastErrorChanged();

private:
    // What the library file holds, and whether it could be read.
    struct Library
    {
        QList<ResearchArtifactEnvelope> artifacts;
        std::optional<QString> lastError;
        bool unreadableFileOnDisk = false;
        // The file was not read for want of memory: it is read again before it is written, and
        // never replaced by a list that lacks what it holds.
        bool unreadForLackOfMemory = false;
        // What stands at the path is no regular file (a named pipe, a device, a folder): it was
        // not read, and no write replaces it.
        bool notARegularFile = false;
    };
    using Change = std::function<QList<ResearchArtifactEnvelope>(QList<ResearchArtifactEnvelope>)>;
    // A change asked for and the promise of its outcome.
    struct PendingChange
    {
        Change change;
        std::shared_ptr<QPromise<Written>> written;
    };
    // What a write on a worker thread came back with.
    struct WriteResult
    {
        LibraryFileWrite::Outcome outcome;
        bool listChanged = false; // the written list differs from the one shown before
    };
    // The changes waiting to be written, the ones being written and the write itself.
    struct Writer
    {
        std::vector<PendingChange> queued;
        std::vector<PendingChange> inFlight;
        QList<ResearchArtifactEnvelope> inFlightList; // what the write on its way holds
        QFuture<WriteResult> writing;
        bool running = false;
    };

    // Reads and decodes the file; touches nothing shared, so it may run on any thread. Throws
    // nothing.
    static Library readLibrary(const QString& path);
    // The library as read, waiting for the read (begun here if it has not been).
    Library awaitReadHere();
    // Whether the read ends within `patience`.
    bool readEndsWithin(std::chrono::milliseconds patience) const;
    // Where the file could not be read for want of memory, reads it again before a write;
    // false when there is still no room, and the changes fail.
    QCoro::Task<bool> libraryReadAgain();
    void startReadingLibrary();
    void announceLibrary();
    // Ends once the library file has been read, waiting for it on a worker thread.
    QCoro::Task<> libraryRead();
    static ResearchArtifactEnvelope decodeVerifiedEnvelope(const QByteArray& bytes);
    // The envelope, or a ConsoleError with the check's refusal.
    static ResearchArtifactEnvelope admitted(ResearchArtifactEnvelope envelope,
                                             const ImportCheck& check);
    // The file's envelope, or a ConsoleError naming the file; touches nothing shared.
    static ResearchArtifactEnvelope decodeImportedFile(const FileImport::Result& file,
                                                       const ImportCheck& check);

    // Queues a change and writes the queue when no write runs.
    QCoro::Task<Written> commit(Change change);
    // Writes the queued changes, all that are queued together, until none is left.
    QCoro::Task<> writeQueuedChanges();
    // What the file holds after every queued change, written on the calling thread (the store
    // is going away and its changes must not be lost).
    void writeQueuedChangesNow();
    static QList<ResearchArtifactEnvelope> applied(QList<ResearchArtifactEnvelope> artifacts,
                                                   const std::vector<PendingChange>& changes);
    // Shows what was written, or the failure, and tells the callers.
    void settle(std::vector<PendingChange> changes, QList<ResearchArtifactEnvelope> written,
                const WriteResult& result);
    static void tell(const std::vector<PendingChange>& changes, const Written& written);
    static Change withFront(ResearchArtifactEnvelope envelope);
    static QList<ResearchArtifactEnvelope> withoutId(QList<ResearchArtifactEnvelope> artifacts,
                                                     const QUuid& id);
    void setLastError(const std::optional<QString>& error);
    static QString defaultDirectory();

    DeferredValue<Library> m_library;
    QFuture<Library> m_reading;
    // Tells the store that the read ended; it goes with the store, so a read that outlives the
    // store tells nobody.
    QFutureWatcher<Library> m_readWatcher;
    bool m_readBegun = false;
    OffThread::Workers* m_readers;
    Writer m_writer;
    QString m_storagePath;
    bool m_defaultLocation = false;
    std::shared_ptr<FilePanelPresenter> m_filePanels;
    ImportCheck m_importCheck;
    // A write's failure in lastError goes when a later write succeeds; what an import, an export
    // or the read said stays until they say otherwise.
    OperationFailure m_writeFailure;
};
