// Research record interchange of PositionWorkspaceViewModel: import detection, exports, the
// session shelf and the vault snapshots.
#include "PositionAttribution/PositionWorkspaceViewModel.h"

#include "Platform/ConsoleFormatters.h"
#include "Platform/CsvDocument.h"
#include "Platform/JsonBounds.h"
#include "Platform/MarkdownText.h"
#include "Platform/OffThread.h"
#include "PositionAttribution/PositionAttributionClientError.h"
#include "PositionAttribution/PositionAttributionServing.h"
#include "PositionAttribution/PositionRecordRendering.h"
#include "PositionAttribution/PositionReplyEcho.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"
#include "SavedResearch/ResearchSnapshotSave.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QPointer>
#include <QStringDecoder>

namespace {

const QString unrecognisedFormat = QStringLiteral(
    "Unrecognized JSON format. Expected a PositionResearchRecordExport, PositionEvolutionRequest, "
    "StrategyAnalysis, or OptionModelRequest.");

// No record or request comes near this: the service's export, the largest file the laboratory
// writes, is a reply of the transport's cap at most. A larger file is refused before it is parsed.
constexpr qsizetype largestImportBytes = 32LL * 1024 * 1024;

template <typename T> std::optional<T> decodedOrNone(const Json::Reader& document)
{
    try {
        return AttributionDateCodec::decode<T>(document);
    } catch (const ConsoleError&) {
        return std::nullopt;
    }
}

// What an imported file holds, in the order the laboratory recognises its kinds. A payload the
// service hydrates is named by its kind; a file that holds more than the console reads is
// refused; nothing set: the format is not recognised.
struct ImportReading
{
    std::optional<PositionResearchRecordExport> record;
    std::optional<PositionEvolutionRequest> request;
    std::optional<QString> hydrationKind;
    std::optional<QString> refusal;
};

// Pure: it runs on a worker thread. The file is scanned and parsed once; each kind is then tried
// on the one parsed document.
ImportReading readImport(const QByteArray& bytes)
{
    ImportReading reading;
    if (bytes.size() > largestImportBytes) {
        reading.refusal = QStringLiteral("The file is larger than %1 MB, too large to import.")
                              .arg(largestImportBytes / (1024 * 1024));
        return reading;
    }
    Json::Reader document;
    try {
        document = Json::Reader::parse(bytes);
    } catch (const Json::TooManyItems& error) {
        reading.refusal = error.description();
        return reading;
    } catch (const Json::DecodeError&) {
        return reading; // not JSON: no kind the laboratory recognises
    }
    if ((reading.record = decodedOrNone<PositionResearchRecordExport>(document)))
        return reading;
    if ((reading.request = decodedOrNone<PositionEvolutionRequest>(document)))
        return reading;
    const QJsonObject payload = document.value().toObject();
    if (payload.contains(QStringLiteral("natural_bid")) && payload.contains(QStringLiteral("legs")))
        reading.hydrationKind = QStringLiteral("strategy_analysis");
    else if (payload.contains(QStringLiteral("underlying_symbol")) &&
             payload.contains(QStringLiteral("expiration_resolution")))
        reading.hydrationKind = QStringLiteral("option_model_request");
    return reading;
}

// "\"positions.json\": Unrecognized JSON format. ..."
QString namingTheFile(const QString& fileName, const QString& error)
{
    return fileName.isEmpty() ? error : QStringLiteral("\"%1\": %2").arg(fileName, error);
}

// "\"positions.json\"", or "the file" when it has no name.
QString theFile(const QString& fileName)
{
    return fileName.isEmpty() ? QStringLiteral("the file") : u'"' + fileName + u'"';
}

// The service's CSV, read and written again through the console's CSV guard: a spreadsheet
// opens its cells as the texts they are, never as formulas, whoever wrote them. A byte-order mark
// the service put in front is kept there (once): spreadsheets read the file as UTF-8 by it, and
// without it show "σ" or "é" as two or three other characters.
QByteArray formulaSafeCSV(const QByteArray& bytes)
{
    static const QByteArray utf8ByteOrderMark("\xEF\xBB\xBF");
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        throw PositionAttributionClientError::invalidResponse();
    const QByteArray guarded = CsvDocument::guarded(text).toUtf8();
    return bytes.startsWith(utf8ByteOrderMark) ? utf8ByteOrderMark + guarded : guarded;
}

// A shelf save exports the record first; its failure says what the user asked for.
const QString shelfFailure = QStringLiteral("Could not save snapshot to session shelf: ");
const QString saveToShelf = QStringLiteral("Save Snapshot to Session Shelf");
// Every file, whatever the service does with it (a replay, a hydration), is Import JSON's.
const QString importJSON = QStringLiteral("Import JSON");

QString signedMoney(std::optional<double> value)
{
    return ConsoleFormatters::currency(value, 2, true);
}

} // namespace

QCoro::Task<> PositionWorkspaceViewModel::importJSONData(QByteArray bytes, QString fileName)
{
    QPointer<PositionWorkspaceViewModel> self(this);
    // A large file is decoded off the window's thread. The future is made before the co_await:
    // GCC 12 frees a temporary with a destructor inside an awaited expression too early.
    const QFuture<ImportReading> decoding = OffThread::run([bytes] { return readImport(bytes); });
    const ImportReading reading = co_await decoding;
    if (!self)
        co_return;
    if (reading.refusal) {
        setErrorMessage(namingTheFile(fileName, *reading.refusal));
        co_return;
    }
    if (reading.record) {
        co_await importRecord(bytes, *reading.record, fileName);
        co_return;
    }
    if (const auto& request = reading.request) {
        replaceScenario();
        setRequest(*request);
        setSelectedPresetId(std::nullopt);
        setSelectedStepIndex(0);
        setSelectedLegId(std::nullopt);
        announcePosition(QStringLiteral("Imported PositionEvolutionRequest."));
        emit displayReplaced();
        co_await evaluatePosition();
        co_return;
    }
    if (m_liveClient && reading.hydrationKind) {
        co_await hydrate(bytes, *reading.hydrationKind, fileName);
        co_return;
    }
    setErrorMessage(namingTheFile(fileName, unrecognisedFormat));
}

QCoro::Task<> PositionWorkspaceViewModel::importRecord(QByteArray bytes,
                                                       PositionResearchRecordExport record,
                                                       QString fileName)
{
    QPointer<PositionWorkspaceViewModel> self(this);
    const QString digest = PositionRecordRendering::digestPrefix(record.recordSha256);
    if (!m_liveClient) {
        replaceScenario();
        setRequest(record.request);
        setReport(record.report, record.request, PositionFiguresSource::importedRecord);
        // A record does not say the shocks of its scenario analysis; it is read as an exhibit's
        // is, at rest, and the sliders (and the next export) say so.
        setShocksAtRest();
        setScenarioReport(record.scenarioReport);
        setSelectedPresetId(std::nullopt);
        announcePosition(QStringLiteral("Imported saved research record offline."));
        setErrorMessage(std::nullopt);
        emit displayReplaced();
        co_return;
    }
    const std::shared_ptr<PositionAttributionServing> client = m_liveClient;
    m_importingFile = theFile(fileName);
    const auto replay = co_await runRequest<ReplayVerificationResponse>(
        Request::importing, importJSON, [&] { return client->replayRecord(bytes); });
    if (!self || !replay)
        co_return;
    const bool loads = replay->value && replay->value->verified && replay->value->exactMatch;
    if (!loads) {
        // A newer error stands; this one would cover it.
        if (!errorRaisedSince(replay->errorsRaisedBefore)) {
            if (!replay->value)
                setError(namingTheFile(fileName, replay->failure), replay->failureDetails);
            else // only a record the service verified and reproduced exactly is shown as verified
                setErrorMessage(namingTheFile(
                    fileName, QStringLiteral("Replay verification failed for research record (") +
                                  digest + QStringLiteral("): ") +
                                  (replay->value->verified
                                       ? QStringLiteral("the replay did not reproduce it exactly.")
                                       : QStringLiteral("the service did not verify it.")) +
                                  QStringLiteral(" Nothing was loaded.")));
        }
        tellListKeptForImport();
        co_return;
    }
    if (refuseOtherRequest(
            replay->errorsRaisedBefore, QStringLiteral("replayed report"),
            PositionReplyEcho::reportDifferences(record.request, replay->value->report),
            fileName)) {
        tellListKeptForImport();
        co_return;
    }
    // What was asked about the previous position must not land on this one.
    replaceScenario();
    setRequest(record.request);
    setReport(replay->value->report, record.request, PositionFiguresSource::serviceReplay);
    setShocksAtRest(); // as for the offline import: the record's scenarios are at rest
    setScenarioReport(record.scenarioReport);
    setSelectedPresetId(std::nullopt);
    setSelectedStepIndex(0);
    setSelectedLegId(std::nullopt);
    announcePosition(QStringLiteral("Imported & SHA-256 verified research record (") + digest +
                     u')');
    tellListKeptForImport();
    clearErrorFor(*replay); // an error raised meanwhile (a failed Connect) stays
    sayBesideNewerError(replay->errorsRaisedBefore);
    emit displayReplaced();
}

void PositionWorkspaceViewModel::tellListKeptForImport()
{
    if (const std::optional<QString> connectedTo = std::exchange(m_listKeptForImport, {}))
        remarkOnPosition(listKeptNotice(*connectedTo));
}

QCoro::Task<> PositionWorkspaceViewModel::hydrate(QByteArray bytes, QString kind, QString fileName)
{
    QPointer<PositionWorkspaceViewModel> self(this);
    const std::shared_ptr<PositionAttributionServing> client = m_liveClient;
    m_importingFile = theFile(fileName);
    const auto hydrated = co_await runRequest<HydrateResponse>(
        Request::importing, importJSON, [&] { return client->hydrateAuthorized(kind, bytes); });
    if (!self || !hydrated)
        co_return;
    if (!hydrated->value) {
        if (!errorRaisedSince(hydrated->errorsRaisedBefore))
            setError(namingTheFile(fileName, hydrated->failure), hydrated->failureDetails);
        tellListKeptForImport();
        co_return;
    }
    if (refuseOtherRequest(
            hydrated->errorsRaisedBefore, QStringLiteral("hydrated report"),
            PositionReplyEcho::reportDifferences(hydrated->value->request, hydrated->value->report),
            fileName)) {
        tellListKeptForImport();
        co_return;
    }
    replaceScenario();
    setRequest(hydrated->value->request);
    setReport(hydrated->value->report, hydrated->value->request,
              PositionFiguresSource::liveService);
    setSelectedPresetId(std::nullopt);
    setSelectedStepIndex(0);
    setSelectedLegId(std::nullopt);
    announcePosition(QStringLiteral("Hydrated authorized ") + kind + QStringLiteral(" snapshot."));
    tellListKeptForImport();
    clearErrorFor(*hydrated);
    sayBesideNewerError(hydrated->errorsRaisedBefore);
    emit displayReplaced();
    co_await refreshScenarios(importJSON);
}

QCoro::Task<QByteArray> PositionWorkspaceViewModel::exportPayload(QString format)
{
    QPointer<PositionWorkspaceViewModel> self(this);
    if (m_liveClient && m_connectionMode.isLive()) {
        const std::shared_ptr<PositionAttributionServing> client = m_liveClient;
        const PositionEvolutionRequest request = m_state->request;
        const std::optional<ScenarioAnalysisRequest> scenario = scenarioRequest();
        // The user waits for the file whatever replaces the scenario meanwhile. Its outcome says
        // nothing of the figures on screen: their badge stays as it is.
        ++m_runningExports;
        updateLoading();
        QByteArray bytes;
        try {
            bytes = co_await client->exportRecord(request, scenario, format);
        } catch (const std::exception&) {
            if (self) {
                --m_runningExports;
                updateLoading();
            }
            throw;
        }
        if (!self)
            co_return bytes;
        --m_runningExports;
        updateLoading();
        if (format == QLatin1String("csv"))
            co_return formulaSafeCSV(bytes);
        // The service's summary is written as text of the console's own briefs is: without
        // control characters, its direction controls reordering no more than their line, and
        // nothing in it read as HTML.
        if (format == QLatin1String("markdown"))
            co_return MarkdownText::document(QString::fromUtf8(bytes)).toUtf8();
        co_return bytes;
    }
    const PresetExhibit* exhibit = exhibitMatchingRequest();
    if (!exhibit)
        throw customExportNeedsService();
    const PositionResearchRecordExport& record = exhibit->exportRecord;
    if (format == QLatin1String("json"))
        co_return AttributionDateCodec::encodePretty(record);
    if (format == QLatin1String("markdown"))
        co_return PositionRecordRendering::offlineMarkdown(record).toUtf8();
    if (format == QLatin1String("csv"))
        co_return PositionRecordRendering::offlineCSV(record).toUtf8();
    throw PositionAttributionClientError::invalidResponse();
}

void PositionWorkspaceViewModel::showExported(
    const QString& fileName, const PositionEvolutionRequest& exportedRequest,
    const std::optional<ScenarioAnalysisRequest>& exportedScenario)
{
    const QString exported = QStringLiteral("Exported ") + fileName;
    if (exportedRequest == m_state->request && exportedScenario == scenarioRequest()) {
        setStatusBanner(exported);
        return;
    }
    remarkOnPosition(exported + QStringLiteral(", made from ") + positionTitle(exportedRequest) +
                     QStringLiteral(" as it stood when the export was chosen."));
}

void PositionWorkspaceViewModel::keepExportReady(ReadyExport file)
{
    const QString name = file.suggestedFileName;
    m_readyExports.append(std::move(file));
    emit readyExportsChanged();
    remarkOnPosition(name + QStringLiteral(" is ready to save: choose Save ") + name +
                     QStringLiteral("\u2026 beside Export."));
}

std::optional<PositionWorkspaceViewModel::ReadyExport> PositionWorkspaceViewModel::takeReadyExport()
{
    if (m_readyExports.isEmpty())
        return std::nullopt;
    ReadyExport file = m_readyExports.takeFirst();
    emit readyExportsChanged();
    return file;
}

QCoro::Task<> PositionWorkspaceViewModel::saveCurrentRecordToShelf()
{
    QPointer<PositionWorkspaceViewModel> self(this);
    QByteArray bytes;
    try {
        bytes = co_await exportPayload(QStringLiteral("json"));
    } catch (const std::exception& error) {
        if (self)
            setError(failureText(saveToShelf, error, shelfFailure), ConsoleError::detailsOf(error));
        co_return;
    }
    if (!self)
        co_return;
    PositionResearchRecordExport record;
    try {
        record = AttributionDateCodec::decode<PositionResearchRecordExport>(bytes);
    } catch (const ConsoleError& error) {
        setErrorMessage(shelfFailure + error.description());
        co_return;
    }
    m_savedRecords.prepend(record);
    emit savedRecordsChanged();
    setStatusBanner(QStringLiteral("Saved reproducible record SHA-256 ") +
                    PositionRecordRendering::digestPrefix(record.recordSha256));
    setErrorMessage(std::nullopt);
}

QStringList PositionWorkspaceViewModel::snapshotMetricOrder()
{
    return {QStringLiteral("Modeled P/L"), QStringLiteral("Delta"), QStringLiteral("Vega"),
            QStringLiteral("Theta")};
}

void PositionWorkspaceViewModel::saveToConsoleLibrary(SavedResearchStore& store,
                                                      const NoticeCallback& onNotice)
{
    if (!m_state->report || !m_state->reportRequest)
        return;
    // The snapshot seals the report with the request it was computed from, which is not the one
    // on screen when the position was edited and not computed again.
    const PositionEvolutionRequest& request = *m_state->reportRequest;
    const PositionEvolutionReport& report = *m_state->report;
    const bool editedSinceComputed = !(request == m_state->request);

    const auto& breakdown = report.cumulativeBreakdown;
    const QStringList keys = snapshotMetricOrder();
    const QMap<QString, QString> metrics{
        {keys[0], signedMoney(report.modeledPnlDollars)},
        {keys[1], signedMoney(breakdown ? std::optional(breakdown->deltaDollars) : std::nullopt)},
        {keys[2], signedMoney(breakdown ? std::optional(breakdown->vegaDollars) : std::nullopt)},
        {keys[3], signedMoney(breakdown ? std::optional(breakdown->thetaDollars) : std::nullopt)}};
    const QString title = positionTitle(request);
    QString subtitle =
        QString::number(request.position.legs.size()) + QStringLiteral(" legs \u00b7 ") +
        QString::number(request.checkpoints.size()) + QStringLiteral(" checkpoints \u00b7 ") +
        Json::enumText(report.pricingEngine);
    // A preset or a saved record sealed as a snapshot must not read as a live computation.
    const std::optional<QString> origin = PositionFigures::snapshotOrigin(m_state->figuresSource);
    if (origin)
        subtitle += QStringLiteral(" \u00b7 ") + *origin;
    // The snapshot texts keep the laboratory's millisecond timestamps, so a restored exhibit
    // position is still equal to its exhibit.
    QStringList remarks;
    if (origin)
        remarks.append(origin->toLower());
    if (editedSinceComputed)
        remarks.append(
            QStringLiteral("the last computed position; edits since then are not in it"));
    ResearchSnapshotSave::write(
        store, {laboratoryId, ConsoleDestination::positionAttribution, title, subtitle, metrics},
        [&request] { return AttributionDateCodec::encodePretty(request); },
        [&report] { return AttributionDateCodec::encodePretty(report); }, this,
        [this, onNotice, remarks](const ResearchSnapshotSave& outcome) {
            if (!outcome.saved) {
                setErrorMessage(m_snapshotSaveFailure.remember(
                    outcome.failureSentence(QStringLiteral("Could not save snapshot: "))));
                return;
            }
            if (m_snapshotSaveFailure.shownIn(m_errorMessage))
                setErrorMessage(std::nullopt);
            if (onNotice)
                onNotice(QStringLiteral("Saved Position Attribution snapshot to Research Library") +
                         (remarks.isEmpty()
                              ? QString()
                              : QStringLiteral(" (") + remarks.join(QStringLiteral("; ")) + u')') +
                         u'.');
        });
}

bool PositionWorkspaceViewModel::restoreFromConsoleArtifact(
    const ResearchArtifactEnvelope& envelope)
{
    return showConsoleArtifact(readConsoleArtifact(envelope));
}

PositionWorkspaceViewModel::SnapshotReading
PositionWorkspaceViewModel::readConsoleArtifact(const ResearchArtifactEnvelope& envelope)
{
    if (envelope.destination != ConsoleDestination::positionAttribution)
        return SnapshotReading::notOurs();
    // Both parts first: a snapshot loads whole or not at all.
    try {
        // One after the other: the arguments of one call are read in no fixed order, and the
        // fault told must not depend on the compiler.
        PositionEvolutionRequest request = AttributionDateCodec::decode<PositionEvolutionRequest>(
            envelope.parametersJSON.toUtf8());
        PositionEvolutionReport report =
            AttributionDateCodec::decode<PositionEvolutionReport>(envelope.responseJSON.toUtf8());
        return SnapshotReading::read(std::pair(std::move(request), std::move(report)));
    } catch (const ConsoleError& error) {
        return SnapshotReading::unreadable(error.description());
    }
}

bool PositionWorkspaceViewModel::showConsoleArtifact(SnapshotReading reading)
{
    if (reading.failure) {
        setErrorMessage(QStringLiteral("Could not restore snapshot: ") + *reading.failure);
        return false;
    }
    if (!reading)
        return false;
    const auto& [request, report] = *reading;
    // What was asked for before the restore must not replace it when it answers.
    replaceScenario();
    setRequest(request);
    setReport(report, request, PositionFiguresSource::restoredSnapshot);
    // Snapshots keep no scenario analysis and no shocks; the one shown belonged to the previous
    // position. The sliders start at rest, where an exhibit's own analysis was computed, so the
    // scenarios shown (or asked for next, or exported) are those the sliders say.
    setShocksAtRest();
    setScenarioReport(exhibitScenarios());
    setSelectedPresetId(std::nullopt);
    setSelectedStepIndex(0);
    setSelectedLegId(std::nullopt);
    setErrorMessage(std::nullopt);
    // The console's notice announces the restore; a status left from before would no longer
    // describe the screen. An import the restore set aside is said.
    setStatusBanner(takeSetAsideNotice());
    return true;
}
