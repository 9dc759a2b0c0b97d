#include "SavedResearch/SavedResearchStore.h"

#include "Architecture/ConsoleQuantError.h"
#include "Platform/FilePanelPresenter.h"
#include "Platform/JsonCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

// Writes the bytes to a temporary file beside the target that then replaces it, so a reader
// never sees half a file. Gives the failure's description, or nothing on success.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString stampForFileName(const QDateTime& now)
{
    return now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace

SavedResearchStore::SavedResearchStore(const std::optional<QString>& directory, QObject* parent)
    : QObject(parent)
{
    const QString folder = directory ? *directory : defaultDirectory();
    m_storagePath = QDir(folder).filePath(QStringLiteral("library.json"));
    load();
}

SavedResearchStore::~SavedResearchStore() = default;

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

void SavedResearchStore::load()
{
    QFile file(m_storagePath);
    if (!file.exists())
        return;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw Json::DecodeError(file.errorString());
        const Json::Reader document = Json::Reader::parse(file.readAll());
        QList<ResearchArtifactEnvelope> loaded;
        for (const Json::Reader& element : document.toArray())
            loaded.append(ResearchArtifactEnvelope::fromJson(element));
        m_artifacts = std::move(loaded);
    } catch (const ConsoleError&) {
        m_unreadableFileOnDisk = true;
        m_lastError = QStringLiteral("Could not load saved research library.");
    }
}

void SavedResearchStore::setLastError(const std::optional<QString>& error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

// An unreadable library may still hold a user's research, so it is never overwritten: before
// the first write it is renamed beside the new file, and the user is told where it went.
bool SavedResearchStore::setUnreadableFileAside()
{
    if (!m_unreadableFileOnDisk)
        return true;
    if (!QFile::exists(m_storagePath)) {
        m_unreadableFileOnDisk = false;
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
    m_unreadableFileOnDisk = false;
    setLastError(
        QStringLiteral(
            "Could not load saved research library. The unreadable file was kept as \"%1\".")
            .arg(asideName));
    return true;
}

bool SavedResearchStore::commit(QList<ResearchArtifactEnvelope> next)
{
    const QFileInfo target(m_storagePath);
    if (!QDir().mkpath(target.absolutePath())) {
        setLastError(QStringLiteral(
                         "Could not save research library: the folder \"%1\" could not be created.")
                         .arg(target.absolutePath()));
        return false;
    }
    if (!setUnreadableFileAside())
        return false;
    QByteArray bytes;
    try {
        QJsonArray array;
        for (const ResearchArtifactEnvelope& envelope : next)
            array.append(envelope.toJson());
        bytes = Json::writePretty(array);
    } catch (const ConsoleError& error) {
        setLastError(QStringLiteral("Could not save research library: ") + error.description());
        return false;
    }
    if (const auto failure = writeAtomically(m_storagePath, bytes)) {
        setLastError(QStringLiteral("Could not save research library: ") + *failure);
        return false;
    }
    const bool changed = next != m_artifacts;
    m_artifacts = std::move(next);
    if (changed)
        emit artifactsChanged();
    return true;
}

QList<ResearchArtifactEnvelope>
SavedResearchStore::withoutId(QList<ResearchArtifactEnvelope> artifacts, const QUuid& id)
{
    artifacts.removeIf([&](const ResearchArtifactEnvelope& item) { return item.id == id; });
    return artifacts;
}

bool SavedResearchStore::saveNewArtifact(const ResearchArtifactEnvelope& envelope)
{
    QList<ResearchArtifactEnvelope> next = m_artifacts;
    next.prepend(envelope);
    return commit(std::move(next));
}

bool SavedResearchStore::remove(const ResearchArtifactEnvelope& envelope)
{
    return commit(withoutId(m_artifacts, envelope.id));
}

ResearchArtifactEnvelope SavedResearchStore::decodeVerifiedEnvelope(const QByteArray& bytes)
{
    const Json::Reader document = Json::Reader::parse(bytes);
    ResearchArtifactEnvelope envelope = ResearchArtifactEnvelope::fromJson(document);
    if (!envelope.digestMatches())
        throw ConsoleQuantError::decodingError(
            QStringLiteral("Artifact SHA-256 digest mismatch; file may have been altered."));
    return envelope;
}

ResearchArtifactEnvelope SavedResearchStore::importJSONData(const QByteArray& bytes)
{
    ResearchArtifactEnvelope envelope = decodeVerifiedEnvelope(bytes);
    QList<ResearchArtifactEnvelope> next = withoutId(m_artifacts, envelope.id);
    next.prepend(envelope);
    if (!commit(std::move(next)))
        throw ConsoleError(m_lastError.value_or(QString()));
    return envelope;
}

QString SavedResearchStore::suggestedExportFileName(const ResearchArtifactEnvelope& envelope)
{
    // The laboratory id comes from files the user imported, so only letters, digits and "-"
    // survive into a file name the panel proposes.
    QString hyphenated = envelope.laboratoryId;
    hyphenated.replace(u'_', u'-');
    QString laboratory;
    for (QChar c : std::as_const(hyphenated))
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == u'-')
            laboratory += c;
    QString digestStart;
    for (QChar c : envelope.contentSHA256.left(8))
        if (c.isLetterOrNumber() && c.unicode() < 128)
            digestStart += c;
    return QStringLiteral("yarvo-%1-%2.json").arg(laboratory, digestStart);
}

QByteArray SavedResearchStore::encodeEnvelope(const ResearchArtifactEnvelope& envelope)
{
    return Json::writePretty(envelope.toJson());
}

void SavedResearchStore::exportWithSavePanel(const ResearchArtifactEnvelope& envelope)
{
    if (!m_filePanels)
        return;
    const auto path =
        m_filePanels->chooseSaveLocation(suggestedExportFileName(envelope), jsonFilter);
    if (!path || path->isEmpty())
        return;
    try {
        if (const auto failure = writeAtomically(*path, encodeEnvelope(envelope))) {
            setLastError(QStringLiteral("Export failed: ") + *failure);
            return;
        }
    } catch (const ConsoleError& error) {
        setLastError(QStringLiteral("Export failed: ") + error.description());
        return;
    }
    setLastError(std::nullopt);
}

std::optional<ResearchArtifactEnvelope> SavedResearchStore::importWithOpenPanel()
{
    if (!m_filePanels)
        return std::nullopt;
    const auto path = m_filePanels->chooseFileToOpen(jsonFilter);
    if (!path || path->isEmpty())
        return std::nullopt;
    try {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw ConsoleError(file.errorString());
        ResearchArtifactEnvelope envelope = importJSONData(file.readAll());
        setLastError(std::nullopt);
        return envelope;
    } catch (const ConsoleError& error) {
        setLastError(QStringLiteral("Import failed: ") + error.description());
        return std::nullopt;
    }
}
