#pragma once

#include "SavedResearch/ResearchArtifactEnvelope.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class FilePanelPresenter;

// The research vault: the saved snapshots in memory, the one library file that keeps them
// between runs ("library.json", rewritten atomically after every change, readable by the user
// alone in folders only the user can enter), and the export and import of single snapshots
// through the file panels. Everything runs on the main thread.
class SavedResearchStore : public QObject
{
    Q_OBJECT

public:
    // No directory: "YarvoConsole/SavedResearch" under the generic data location (which honours
    // XDG_DATA_HOME), or under the temporary folder when there is none. The file is read here.
    explicit SavedResearchStore(const std::optional<QString>& directory = std::nullopt,
                                QObject* parent = nullptr);
    ~SavedResearchStore() override;

    const QList<ResearchArtifactEnvelope>& artifacts() const { return m_artifacts; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    const QString& storageURL() const { return m_storagePath; }

    void setFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter);

    // Laboratories save by inserting at the front and persisting; the result says whether the
    // file was really written, so a save is announced only when it happened.
    void insertAtFront(const ResearchArtifactEnvelope& envelope);
    bool persistToDisk();
    // insertAtFront followed by persistToDisk.
    bool saveNewArtifact(const ResearchArtifactEnvelope& envelope);

    void remove(const ResearchArtifactEnvelope& envelope);

    // Throws Json::DecodeError or ConsoleQuantError (digest mismatch); changes nothing then.
    ResearchArtifactEnvelope importJSONData(const QByteArray& bytes);

    void exportWithSavePanel(const ResearchArtifactEnvelope& envelope);
    std::optional<ResearchArtifactEnvelope> importWithOpenPanel();

    // "yarvo-derivatives-modeler-3fa9c2d1.json"
    static QString suggestedExportFileName(const ResearchArtifactEnvelope& envelope);
    // Indented, key-sorted JSON of one envelope, as exported.
    static QByteArray encodeEnvelope(const ResearchArtifactEnvelope& envelope);

signals:
    void artifactsChanged();
    void lastErrorChanged();

private:
    void load();
    static ResearchArtifactEnvelope decodeVerifiedEnvelope(const QByteArray& bytes);
    // Removes every envelope with the same id, inserts this one first and writes the file.
    bool replaceAtFront(const ResearchArtifactEnvelope& envelope);
    void setLastError(const std::optional<QString>& error);
    bool setUnreadableFileAside();
    static QString defaultDirectory();
    // The library's folders readable by their owner alone (0700), whoever made them.
    void narrowLibraryFolders() const;

    QList<ResearchArtifactEnvelope> m_artifacts;
    std::optional<QString> m_lastError;
    QString m_storagePath;
    bool m_unreadableFileOnDisk = false;
    bool m_defaultLocation = false;
    std::shared_ptr<FilePanelPresenter> m_filePanels;
};
