#include "SavedResearch/ResearchSnapshotSave.h"

#include "Platform/ConsoleError.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QUtf8StringView>

ResearchSnapshotSave ResearchSnapshotSave::write(SavedResearchStore& store, const Labels& labels,
                                                 const std::function<QByteArray()>& parameters,
                                                 const std::function<QByteArray()>& response)
{
    ResearchSnapshotSave outcome;
    QString parametersJSON;
    QString responseJSON;
    try {
        parametersJSON = vaultText(parameters());
        responseJSON = vaultText(response());
    } catch (const ConsoleError& error) {
        outcome.failure = Failure::encoding;
        outcome.reason = error.description();
        return outcome;
    }
    const ResearchArtifactEnvelope envelope = ResearchArtifactEnvelope::make(
        labels.laboratoryId, labels.destination, labels.title, labels.subtitle, parametersJSON,
        responseJSON, labels.summaryMetrics);
    if (!store.saveNewArtifact(envelope)) {
        outcome.failure = Failure::writing;
        outcome.reason = store.lastError().value_or(
            QStringLiteral("the research library file could not be written."));
        return outcome;
    }
    outcome.saved = envelope;
    return outcome;
}

QString ResearchSnapshotSave::vaultText(const QByteArray& bytes)
{
    if (!QUtf8StringView(bytes).isValidUtf8())
        return QStringLiteral("{}");
    return QString::fromUtf8(bytes);
}
