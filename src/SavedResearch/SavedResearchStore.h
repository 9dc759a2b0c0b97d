#pragma once

#include "Platform/DeferredValue.h"
#include "Platform/FileImport.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <future>
#include <memory>
#include <optional>

class FilePanelPresenter;

// The research vault: the saved snapshots in memory, the one library file that keeps them
// between runs ("library.json", rewritten atomically on every change, readable by the user
// alone in folders only the user can enter), and the export and import of single snapshots
// through the file panels. The list changes only once the file that holds the change was
// written, so it never shows a snapshot that the next start would not find. Everything runs on
// the main thread.
class SavedResearchStore : public QObject
{
    Q_OBJECT

public:
    // No directory: "YarvoConsole/SavedResearch" under the generic data location (which honours
    // XDG_DATA_HOME), or under the temporary folder when there is none. The file is read from
    // here on, on a worker thread; every operation of the store waits for it when it needs it.
    explicit SavedResearchStore(const std::optional<QString>& directory = std::nullopt,
                                QObject* parent = nullptr);
    ~SavedResearchStore() override;

    const QList<ResearchArtifactEnvelope>& artifacts() const { return m_library->artifacts; }
    const std::optional<QString>& lastError() const { return m_library->lastError; }
    // Whether the library file has been read: until then a screen that only shows a count can
    // show none rather than wait. artifactsChanged (and lastErrorChanged for a file that could
    // not be read) follow the read.
    bool isLoaded() const;
    const QString& storageURL() const { return m_storagePath; }

    void setFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter);

    // Writes the library with the envelope at the front, then shows it there. False, with the
    // list unchanged and the failure in lastError, when the file could not be written; a save
    // is announced only when this is true.
    bool saveNewArtifact(const ResearchArtifactEnvelope& envelope);

    // Writes the library without every envelope of this id (rewritten even when none is there),
    // then drops them from the list. False, with the list unchanged, when the write failed.
    bool remove(const ResearchArtifactEnvelope& envelope);

    // Decodes one exported envelope, checks its digest and stores it at the front in place of
    // any envelope with its id. Throws Json::DecodeError or ConsoleQuantError (digest mismatch,
    // or a library file that could not be written); changes nothing then.
    ResearchArtifactEnvelope importJSONData(const QByteArray& bytes);

    // The file is written off the window's thread; lastError follows once it was written or
    // failed.
    QCoro::Task<> exportWithSavePanel(ResearchArtifactEnvelope envelope);
    // The imported snapshot, or nothing when the user cancelled or the import failed (then
    // lastError says why, naming the file). The file is read off the window's thread.
    QCoro::Task<std::optional<ResearchArtifactEnvelope>> importWithOpenPanel();
    // The import of a file that was read: decoded, bounded, its digest checked and the library
    // encoded off the window's thread; nothing is written when any of it fails.
    QCoro::Task<std::optional<ResearchArtifactEnvelope>> importFile(FileImport::Result file);

    // "yarvo-derivatives-modeler-3fa9c2d1.json"
    static QString suggestedExportFileName(const ResearchArtifactEnvelope& envelope);
    // Indented, key-sorted JSON of one envelope, as exported.
    static QByteArray encodeEnvelope(const ResearchArtifactEnvelope& envelope);

signals:
    void artifactsChanged();
    void lastErrorChanged();

private:
    // What the library file holds, and whether it could be read.
    struct Library
    {
        QList<ResearchArtifactEnvelope> artifacts;
        std::optional<QString> lastError;
        bool unreadableFileOnDisk = false;
    };
    // Reads and decodes the file; touches nothing shared, so it may run on any thread.
    static Library readLibrary(const QString& path);
    void startReadingLibrary();
    void announceLibrary();
    static ResearchArtifactEnvelope decodeVerifiedEnvelope(const QByteArray& bytes);
    // The file's envelope, or a ConsoleError naming the file; touches nothing shared.
    static ResearchArtifactEnvelope decodeImportedFile(const FileImport::Result& file);
    // Writes the library as `next` and shows it; false, with the list unchanged and the failure
    // in lastError, when the file could not be written.
    bool commit(QList<ResearchArtifactEnvelope> next);
    // The same with the envelope at the front in place of any of its id, the library encoded
    // off the window's thread.
    QCoro::Task<bool> commitEncodingOffThread(ResearchArtifactEnvelope envelope);
    bool writeAndShow(QList<ResearchArtifactEnvelope> next, const QByteArray& bytes);
    static QList<ResearchArtifactEnvelope> withoutId(QList<ResearchArtifactEnvelope> artifacts,
                                                     const QUuid& id);
    void setLastError(const std::optional<QString>& error);
    bool setUnreadableFileAside();
    static QString defaultDirectory();
    // The library's folders readable by their owner alone (0700), whoever made them.
    void narrowLibraryFolders() const;

    DeferredValue<Library> m_library;
    // Counts the writes that changed the list, so work that began before one can tell.
    quint64 m_generation = 0;
    std::shared_future<Library> m_reading;
    QString m_storagePath;
    bool m_defaultLocation = false;
    std::shared_ptr<FilePanelPresenter> m_filePanels;
};
