#include "SavedResearch/ResearchSnapshotSave.h"

#include "Platform/ConsoleError.h"
#include "Platform/OutsideText.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QPointer>
#include <QUtf8StringView>
#include <new>

namespace {

// Tells the laboratory once the library file holds the envelope, or could not be written.
QCoro::Task<> tellWhenWritten(QCoro::Task<SavedResearchStore::Written> writing,
                              ResearchArtifactEnvelope envelope, const QObject* context,
                              ResearchSnapshotSave::Done done)
{
    const QPointer<const QObject> guard(context);
    const SavedResearchStore::Written written = co_await std::move(writing);
    if ((context && !guard) || !done)
        co_return;
    ResearchSnapshotSave outcome;
    if (written) {
        outcome.saved = std::move(envelope);
    } else {
        outcome.failure = ResearchSnapshotSave::Failure::writing;
        outcome.reason = *written.failure;
    }
    done(outcome);
}

} // namespace

void ResearchSnapshotSave::write(SavedResearchStore& store, const Labels& labels,
                                 const std::function<QByteArray()>& parameters,
                                 const std::function<QByteArray()>& response,
                                 const QObject* context, Done done)
{
    ResearchArtifactEnvelope envelope;
    std::optional<QString> failure;
    try {
        // The labels are made of the service's texts; the library keeps them fit to show.
        QMap<QString, QString> metrics;
        for (auto it = labels.summaryMetrics.begin(); it != labels.summaryMetrics.end(); ++it)
            metrics.insert(OutsideText::oneLine(it.key()), OutsideText::oneLine(it.value()));
        envelope = ResearchArtifactEnvelope::make(
            labels.laboratoryId, labels.destination, OutsideText::oneLine(labels.title),
            OutsideText::oneLine(labels.subtitle), vaultText(parameters()), vaultText(response()),
            metrics);
    } catch (const ConsoleError& error) {
        failure = error.description();
    } catch (const std::bad_alloc&) {
        // A snapshot of a large reply is made on the window's thread: no room for it fails this
        // save alone.
        failure = QStringLiteral("The console ran out of memory making the snapshot; nothing was "
                                 "saved.");
    }
    if (failure) {
        ResearchSnapshotSave outcome;
        outcome.failure = Failure::encoding;
        outcome.reason = *failure;
        if (done)
            done(outcome);
        return;
    }
    tellWhenWritten(store.saveNewArtifact(envelope), envelope, context, std::move(done));
}

QString ResearchSnapshotSave::vaultText(const QByteArray& bytes)
{
    if (!QUtf8StringView(bytes).isValidUtf8())
        return QStringLiteral("{}");
    return QString::fromUtf8(bytes);
}
