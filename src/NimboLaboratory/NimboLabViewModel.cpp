#include "NimboLaboratory/NimboLabViewModel.h"

#include "Architecture/CommandFailure.h"
#include "NimboLaboratory/NimboAnalysisEcho.h"
#include "NimboLaboratory/NimboExportFormatter.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabSelections.h"
#include "Platform/ExportFileName.h"
#include "Platform/FileExport.h"
#include "Platform/JsonCodec.h"
#include "Platform/NumberFormat.h"
#include "SavedResearch/ResearchSnapshotSave.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QPointer>
#include <QTimer>

namespace {

const QString laboratoryId = QStringLiteral("nimbo_forecast");
// Every switch, Return and Ctrl+R asks what the Analyze button asks.
const QString analyzeCommand = QStringLiteral("Analyze");
constexpr qint64 requestSimulationPaths = 2048;
constexpr qint64 requestSeed = 249;

template <typename T> bool assignIfChanged(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

QString nameFilter(NimboExportFormat format)
{
    switch (format) {
    case NimboExportFormat::json:
        return QStringLiteral("JSON (*.json)");
    case NimboExportFormat::markdown:
        return QStringLiteral("Markdown (*.md)");
    case NimboExportFormat::csv:
        return QStringLiteral("CSV (*.csv)");
    }
    return QString();
}

// Whether two requests ask for the same series (the horizon and the estimators only pick within
// an analysis).
bool asksForTheSameSeries(const NimboLabAnalyzeRequest& one, const NimboLabAnalyzeRequest& other)
{
    if (one.mode != other.mode)
        return false;
    if (one.mode == NimboLabMode::liveEquity)
        return one.symbol == other.symbol;
    return one.datasetId == other.datasetId;
}

bool isOfferedHorizon(qint64 horizon)
{
    return horizon == 1 || horizon == 5 || horizon == 21;
}

} // namespace

NimboLabViewModel::NimboLabViewModel(std::shared_ptr<NimboLabServicing> client,
                                     std::optional<NimboLabAnalysisResponse> initialAnalysis,
                                     QObject* parent)
    : QObject(parent), m_client(std::move(client)),
      m_analysis(initialAnalysis ? DeferredValue(std::move(*initialAnalysis))
                                 : DeferredValue<NimboLabAnalysisResponse>(
                                       [] { return NimboLabFixtures::openingAnalysis(); }))
{
    m_analysisRequest = buildCurrentRequest();
    m_analysisOrigin.openingExhibit = !initialAnalysis;
}

NimboLabViewModel::~NimboLabViewModel() = default;

void NimboLabViewModel::setMode(NimboLabMode mode)
{
    if (!assignIfChanged(m_mode, mode))
        return;
    emit modeChanged();
    emit analysisNoticeChanged(); // the symbol field's notice holds only in live equity
}

void NimboLabViewModel::setDatasetId(NimboDatasetID dataset)
{
    if (assignIfChanged(m_datasetId, dataset))
        emit datasetIdChanged();
}

void NimboLabViewModel::setSymbolInput(const QString& symbol)
{
    if (!assignIfChanged(m_symbolInput, symbol))
        return;
    emit symbolInputChanged();
    // The notice compares the field with the symbol the analysis on display was asked for.
    emit analysisNoticeChanged();
}

void NimboLabViewModel::setSelectedHorizon(qint64 horizon)
{
    if (assignIfChanged(m_selectedHorizon, horizon))
        emit selectedHorizonChanged();
}

void NimboLabViewModel::setPrimaryEstimator(const QString& method)
{
    if (assignIfChanged(m_primaryEstimator, method))
        emit primaryEstimatorChanged();
}

void NimboLabViewModel::setComparisonEstimators(const QSet<QString>& methods)
{
    if (assignIfChanged(m_comparisonEstimators, methods))
        emit comparisonEstimatorsChanged();
}

void NimboLabViewModel::setUseCalibratedIntervals(bool use)
{
    if (assignIfChanged(m_useCalibratedIntervals, use))
        emit useCalibratedIntervalsChanged();
}

void NimboLabViewModel::setIncludeParameterBootstrap(bool include)
{
    if (assignIfChanged(m_includeParameterBootstrap, include))
        emit includeParameterBootstrapChanged();
}

void NimboLabViewModel::setSelectedTab(NimboLaboratoryTab tab)
{
    if (assignIfChanged(m_selectedTab, tab))
        emit selectedTabChanged();
}

void NimboLabViewModel::setHoveredSession(std::optional<qint64> session)
{
    if (assignIfChanged(m_hoveredSession, session))
        emit hoveredSessionChanged();
}

void NimboLabViewModel::setErrorBanner(const std::optional<QString>& text, const QString& details)
{
    const bool detailsChanged = assignIfChanged(m_errorDetails, text ? details : QString());
    if (assignIfChanged(m_errorBanner, text) || detailsChanged)
        emit errorBannerChanged();
}

void NimboLabViewModel::setStatusBanner(const std::optional<QString>& text)
{
    if (assignIfChanged(m_statusBanner, text))
        emit statusBannerChanged();
}

void NimboLabViewModel::setAnalysis(const NimboLabAnalysisResponse& analysis)
{
    // Replaced whole; a value that is not equal to itself (a NaN) still counts as new.
    m_analysis = analysis;
    emit analysisChanged();
}

std::optional<NimboLabScreenTexts::AnalysisNotice> NimboLabViewModel::analysisNotice() const
{
    NimboLabScreenTexts::AnalysisOrigin origin = m_analysisOrigin;
    // While a request for another series is on its way, the strip already names that series:
    // the figures below are said to be the previous result, under their own series.
    if (m_requestOnItsWay && isLoading() &&
        !asksForTheSameSeries(*m_requestOnItsWay, m_analysisRequest))
        origin.seriesOnItsWay = *m_requestOnItsWay;
    // A symbol typed since the live analysis on display was asked for: the field keeps it and
    // the notice says which symbol the figures are of, judged by the request the console sent,
    // not by how the service names its subject.
    if (m_mode == NimboLabMode::liveEquity && m_analysisRequest.mode == NimboLabMode::liveEquity) {
        const QString typed = buildCurrentRequest().symbol.value_or(QString());
        const QString analysed = m_analysisRequest.symbol.value_or(QString());
        if (typed != analysed)
            origin.symbolEdit = NimboLabScreenTexts::AnalysisOrigin::SymbolEdit{analysed, typed};
    }
    return NimboLabScreenTexts::analysisNotice(*m_analysis, origin);
}

void NimboLabViewModel::setAnalysisOrigin(const NimboLabScreenTexts::AnalysisOrigin& origin)
{
    m_analysisOrigin = origin;
    emit analysisNoticeChanged();
}

NimboForecastSource NimboLabViewModel::forecastSource() const
{
    return NimboForecastSource::of(*m_analysis, m_primaryEstimator);
}

const EstimatorLabCard* NimboLabViewModel::activeEstimatorCard() const
{
    return NimboLabSelections::activeEstimatorCard(*m_analysis, m_primaryEstimator);
}

QList<TrajectoryStepPoint> NimboLabViewModel::activeTrajectory() const
{
    return NimboLabSelections::activeTrajectory(*m_analysis, m_primaryEstimator);
}

const HorizonForecastDetail* NimboLabViewModel::activeHorizonDetail() const
{
    return NimboLabSelections::activeHorizonDetail(*m_analysis, m_primaryEstimator,
                                                   m_selectedHorizon);
}

const DisagreementHorizonSummary* NimboLabViewModel::activeDisagreement() const
{
    return NimboLabSelections::activeDisagreement(*m_analysis, m_selectedHorizon);
}

QMap<QString, WalkForwardMethodStats> NimboLabViewModel::activeWalkForwardMetrics() const
{
    return NimboLabSelections::activeWalkForwardMetrics(*m_analysis, m_selectedHorizon);
}

std::optional<TrajectoryStepPoint> NimboLabViewModel::hoveredOrSelectedStep() const
{
    return NimboLabSelections::hoveredOrSelectedStep(activeTrajectory(), m_hoveredSession,
                                                     m_selectedHorizon);
}

void NimboLabViewModel::toggleComparisonEstimator(const QString& method)
{
    if (!m_comparisonEstimators.remove(method))
        m_comparisonEstimators.insert(method);
    emit comparisonEstimatorsChanged();
}

NimboLabAnalyzeRequest NimboLabViewModel::buildCurrentRequest() const
{
    NimboLabAnalyzeRequest request;
    request.mode = m_mode;
    request.datasetId = m_datasetId;
    if (m_mode == NimboLabMode::liveEquity) {
        const QString symbol = m_symbolInput.trimmed().toUpper();
        request.symbol = symbol.isEmpty() ? QStringLiteral("SPY") : symbol;
    }
    request.primaryEstimator = m_primaryEstimator;
    request.horizonSessions = m_selectedHorizon;
    request.useCalibratedIntervals = m_useCalibratedIntervals;
    request.includeParameterBootstrap = m_includeParameterBootstrap;
    request.simulationPaths = requestSimulationPaths;
    request.seed = requestSeed;
    return request;
}

NimboLabViewModel::Ticket NimboLabViewModel::takeRefreshTicket()
{
    const bool wasLoading = isLoading();
    const Ticket ticket = m_replies.send(Request::analysis);
    if (!wasLoading)
        emit isLoadingChanged();
    return ticket;
}

QCoro::Task<> NimboLabViewModel::refreshAnalysis()
{
    return runRefresh(takeRefreshTicket());
}

QCoro::Task<> NimboLabViewModel::runRefresh(Ticket ticket)
{
    // Superseded before it went out (a newer switch or refresh, or a restore): nothing to send.
    if (!m_replies.isCurrent(ticket))
        co_return;
    QPointer<NimboLabViewModel> self(this);
    setErrorBanner(std::nullopt);
    const NimboLabAnalyzeRequest request = buildCurrentRequest();
    showRequestOnItsWay(request);
    // The client stays alive for the whole call, whatever happens to this object meanwhile.
    const std::shared_ptr<NimboLabServicing> client = m_client;

    std::optional<NimboLabAnalysisResult> result;
    QString failure;
    QString failureDetails;
    try {
        result = co_await client->analyze(request);
    } catch (const std::exception& error) {
        // Every switch, Return and Ctrl+R asks what the Analyze button asks: a request that got
        // no answer is told as that command's.
        failure = CommandFailure::describe(analyzeCommand, error);
        failureDetails = ConsoleError::detailsOf(error);
    }
    if (!self)
        co_return;
    // A newer refresh was started meanwhile (its answer is the one the screen waits for), or a
    // restored snapshot took the screen: this outcome is nobody's, and nobody waited for it.
    if (!m_replies.settle(ticket))
        co_return;
    m_requestOnItsWay.reset();
    emit isLoadingChanged();
    // An analysis of another mode or subject than the one asked for would stand under the
    // strip's series, and a snapshot would seal the pair: it is refused, and the screen keeps
    // what it showed.
    if (result)
        if (const std::optional<QString> otherSubject =
                NimboAnalysisEcho::mismatch(result->analysis, request)) {
            result.reset();
            failure = *otherSubject + QStringLiteral(" The analysis on screen was kept.");
            failureDetails.clear();
        }
    if (!result) {
        setErrorBanner(failure, failureDetails);
        // The strip names what was asked for while the figures stay those of the older analysis,
        // also once the banner is dismissed.
        NimboLabScreenTexts::AnalysisOrigin origin = m_analysisOrigin;
        origin.failedRequest = asksForTheSameSeries(request, m_analysisRequest)
                                   ? std::nullopt
                                   : std::optional<NimboLabAnalyzeRequest>(request);
        origin.failedRestore = false; // the latest failure is the one told
        setAnalysisOrigin(origin);
        co_return;
    }
    // The request sent is what the analysis answers, whatever the service echoes of it.
    m_analysisRequest = request;
    setAnalysis(result->analysis);
    if (!NimboLabSelections::eligibleCard(*m_analysis, m_primaryEstimator))
        setPrimaryEstimator(m_analysis->activeEstimator);
    // Confirmations about the analysis that was shown (a restore, an export) are stale now.
    setStatusBanner(std::nullopt);
    NimboLabScreenTexts::AnalysisOrigin origin;
    origin.fixtureFallback = result->fixtureFallback;
    // A fixture standing in for an answer that never came says so as any other command would.
    if (origin.fixtureFallback && origin.fixtureFallback->gotNoAnswer)
        origin.fixtureFallback->failure =
            CommandFailure::noAnswer(analyzeCommand, origin.fixtureFallback->failure);
    setAnalysisOrigin(origin);
    emit displayReplaced();
}

void NimboLabViewModel::showRequestOnItsWay(const NimboLabAnalyzeRequest& request)
{
    if (assignIfChanged(m_requestOnItsWay, std::optional(request)))
        emit analysisNoticeChanged();
}

void NimboLabViewModel::queueRefresh()
{
    // The screen shows the new mode and dataset first; the request goes out on the next turn
    // of the event loop, built from the controls of that moment. Its ticket is taken now, so a
    // reply to what the strip asked for before is dropped even if it lands before then.
    const Ticket ticket = takeRefreshTicket();
    showRequestOnItsWay(buildCurrentRequest());
    QTimer::singleShot(0, this, [this, ticket] { runRefresh(ticket); });
}

void NimboLabViewModel::selectMode(NimboLabMode mode)
{
    setMode(mode);
    setErrorBanner(std::nullopt);
    switch (mode) {
    case NimboLabMode::benchmark:
        if (m_datasetId == NimboDatasetID::syntheticRegimeDemo)
            setDatasetId(NimboDatasetID::panel242Benchmark);
        break;
    case NimboLabMode::synthetic:
        setDatasetId(NimboDatasetID::syntheticRegimeDemo);
        break;
    case NimboLabMode::liveEquity:
        break;
    }
    queueRefresh();
}

void NimboLabViewModel::selectDataset(NimboDatasetID dataset)
{
    setDatasetId(dataset);
    setMode(dataset == NimboDatasetID::syntheticRegimeDemo ? NimboLabMode::synthetic
                                                           : NimboLabMode::benchmark);
    queueRefresh();
}

void NimboLabViewModel::saveToConsoleLibrary(SavedResearchStore& store,
                                             const NoticeCallback& onNotice)
{
    // The snapshot holds what the screen shows: the horizon and estimator on screen over the
    // request that produced the analysis (not controls changed since), so a restore shows the
    // same figures. Its forecast is labelled with the estimator that gave it, and says why when
    // that is not the one put in front.
    const NimboForecastSource source = forecastSource();
    const HorizonForecastDetail* detail = activeHorizonDetail();
    NimboLabAnalyzeRequest parameters = m_analysisRequest;
    parameters.horizonSessions = m_selectedHorizon;
    parameters.primaryEstimator = m_primaryEstimator;
    const QString horizonText = QString::number(m_selectedHorizon);
    const QString& method = source.method;
    QMap<QString, QString> summary{
        {QStringLiteral("Mode"), NimboLabModes::rawValue(m_analysis->mode)},
        {QStringLiteral("Horizon"), horizonText + u'd'},
        {QStringLiteral("Expected \u03c3"),
         detail ? NumberFormat::fixed(detail->annualizedVolPct, 2) + u'%'
                : QStringLiteral("\u2014")},
        {QStringLiteral("Method"), method},
    };
    if (const auto note = source.note())
        summary.insert(QStringLiteral("Forecast Note"), *note);
    const QString title = QStringLiteral("Nimbo ") + m_analysis->subject.identifier +
                          QStringLiteral(" \u00b7 ") + horizonText + QStringLiteral("d (") +
                          method + u')';
    const QString subtitle =
        m_analysis->subject.displayName + QStringLiteral(" \u00b7 ") +
        (detail ? detail->calibrationStatus : QStringLiteral("daily_variance_v1"));

    ResearchSnapshotSave::write(
        store, {laboratoryId, ConsoleDestination::nimboForecast, title, subtitle, summary},
        [&parameters] { return Json::encodePretty(parameters); },
        [this] { return NimboLabAnalysis::encodePretty(*m_analysis); }, this,
        [this, onNotice](const ResearchSnapshotSave& outcome) {
            if (!outcome.saved) {
                setErrorBanner(m_saveFailure.remember(
                    outcome.failureSentence(QStringLiteral("Could not save snapshot: "))));
                return;
            }
            if (m_saveFailure.shownIn(m_errorBanner))
                setErrorBanner(std::nullopt);
            if (onNotice)
                onNotice(QStringLiteral("Saved Nimbo Forecast snapshot to Research Library."));
        });
}

bool NimboLabViewModel::restoreFromConsoleArtifact(const ResearchArtifactEnvelope& envelope)
{
    return showConsoleArtifact(readConsoleArtifact(envelope));
}

ConsoleArtifactReading<NimboLabViewModel::SnapshotReading>
NimboLabViewModel::readConsoleArtifact(const ResearchArtifactEnvelope& envelope)
{
    if (envelope.destination != ConsoleDestination::nimboForecast)
        return ConsoleArtifactReading<SnapshotReading>::notOurs();
    SnapshotReading reading;
    try {
        reading.analysis = NimboLabAnalysis::decode(envelope.responseJSON.toUtf8());
    } catch (const ConsoleError& error) {
        return ConsoleArtifactReading<SnapshotReading>::unreadable(error.description());
    }
    // The request that produced it, when the snapshot's parameters still read as one.
    try {
        reading.request = Json::decode<NimboLabAnalyzeRequest>(envelope.parametersJSON.toUtf8());
    } catch (const ConsoleError&) {
    }
    return ConsoleArtifactReading<SnapshotReading>::read(std::move(reading));
}

bool NimboLabViewModel::showConsoleArtifact(ConsoleArtifactReading<SnapshotReading> reading)
{
    if (reading.failure) {
        // The analysis on screen is still the one from before: no longer announced as restored.
        NimboLabScreenTexts::AnalysisOrigin origin = m_analysisOrigin;
        origin.failedRestore = true;
        origin.failedRequest.reset(); // the latest failure is the one told
        setAnalysisOrigin(origin);
        return false;
    }
    if (!reading)
        return false;
    const NimboLabAnalysisResponse& restored = reading->analysis;
    // Parameters that name another series than the analysis's own would have a later snapshot
    // or refresh say the figures are of that series: they count as unread.
    const bool requestRead =
        reading->request && !NimboAnalysisEcho::mismatch(restored, *reading->request);
    if (requestRead) {
        m_analysisRequest = *reading->request;
    } else {
        m_analysisRequest = buildCurrentRequest();
        m_analysisRequest.mode = restored.mode;
        m_analysisRequest.horizonSessions = restored.selectedHorizonSessions;
        m_analysisRequest.primaryEstimator = restored.activeEstimator;
        if (restored.mode == NimboLabMode::liveEquity) {
            m_analysisRequest.symbol = restored.subject.identifier;
            setSymbolInput(restored.subject.identifier);
        }
    }
    // The dataset picker and the symbol field show what produced the restored analysis, so the
    // strip never names a dataset of another mode and the next refresh asks for the same series.
    const bool syntheticMode = restored.mode == NimboLabMode::synthetic;
    const bool requestDescribesIt =
        requestRead && m_analysisRequest.mode == restored.mode &&
        (m_analysisRequest.datasetId == NimboDatasetID::syntheticRegimeDemo) == syntheticMode;
    if (requestDescribesIt) {
        setDatasetId(m_analysisRequest.datasetId);
        if (m_analysisRequest.symbol)
            setSymbolInput(*m_analysisRequest.symbol);
    } else if (syntheticMode) {
        setDatasetId(NimboDatasetID::syntheticRegimeDemo);
    } else if (const auto named = NimboAnalysisEcho::datasetNamed(restored.subject.identifier);
               named && restored.mode == NimboLabMode::benchmark) {
        setDatasetId(*named);
    } else if (m_datasetId == NimboDatasetID::syntheticRegimeDemo) {
        setDatasetId(NimboDatasetID::panel242Benchmark);
    }
    if (!requestRead)
        m_analysisRequest.datasetId = m_datasetId;
    // What was asked for before the restore must not replace it when it answers, and nobody
    // waits for it any more: the busy state ends now, not when that request does.
    const bool wasLoading = isLoading();
    m_replies.supersedeAll();
    m_requestOnItsWay.reset();
    setAnalysis(restored);
    setMode(restored.mode);
    // The horizon and estimator the snapshot was saved at (its title's), else the analysis's own.
    const bool savedView =
        requestDescribesIt && isOfferedHorizon(m_analysisRequest.horizonSessions);
    setSelectedHorizon(savedView ? m_analysisRequest.horizonSessions
                                 : restored.selectedHorizonSessions);
    setPrimaryEstimator(savedView ? m_analysisRequest.primaryEstimator : restored.activeEstimator);
    // What was said of the analysis shown before (a failed request, an export) no longer
    // describes the screen; the window's notice announces the restore. What the restore set
    // aside is said here.
    const QString setAside = QStringLiteral("The analysis still on its way was set aside.");
    setStatusBanner(wasLoading ? std::optional(setAside) : std::nullopt);
    setErrorBanner(std::nullopt);
    NimboLabScreenTexts::AnalysisOrigin origin;
    origin.restoredSnapshot = true;
    setAnalysisOrigin(origin);
    if (wasLoading)
        emit isLoadingChanged();
    return true;
}

QByteArray NimboLabViewModel::exportData(NimboExportFormat format) const
{
    switch (format) {
    case NimboExportFormat::json:
        return NimboLabAnalysis::encodePretty(*m_analysis);
    case NimboExportFormat::markdown:
        return NimboExportFormatter::markdown(*m_analysis, m_selectedHorizon, m_primaryEstimator)
            .toUtf8();
    case NimboExportFormat::csv:
        return NimboExportFormatter::walkForwardCSV(*m_analysis).toUtf8();
    }
    return QByteArray();
}

qint64 NimboLabViewModel::exportHorizon(NimboExportFormat format) const
{
    switch (format) {
    case NimboExportFormat::markdown:
        return m_selectedHorizon;
    case NimboExportFormat::json:
        // The analysis as it was computed: rewriting its horizon would break its digest.
        return m_analysis->selectedHorizonSessions;
    case NimboExportFormat::csv:
        return NimboExportFormatter::walkForwardTraceHorizonSessions;
    }
    return m_selectedHorizon;
}

QString NimboLabViewModel::exportFileName(NimboExportFormat format) const
{
    // The identifier and the method come from the service: they name a file, never a path.
    QString stem = ExportFileName::safeStem(m_analysis->subject.identifier.toLower(),
                                            ExportFileName::Letters::anyScript);
    if (format == NimboExportFormat::json) {
        const NimboForecastSource source = forecastSource();
        if (source.card && source.method != m_analysis->resolvedMethod)
            stem +=
                u'-' + ExportFileName::safeStem(source.method, ExportFileName::Letters::anyScript);
    }
    return QStringLiteral("nimbo-forecast-lab-") + stem + u'-' +
           QString::number(exportHorizon(format)) + QStringLiteral("d.") +
           NimboExportFormats::fileExtension(format);
}

void NimboLabViewModel::setFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter)
{
    m_filePanels = std::move(presenter);
}

QCoro::Task<> NimboLabViewModel::presentSaveExportPanel(NimboExportFormat format)
{
    QByteArray bytes;
    try {
        bytes = exportData(format);
    } catch (const ConsoleError& error) {
        setErrorBanner(m_exportFailure.remember(
            QStringLiteral("Could not export research artifact: ") + error.description()));
        co_return;
    }
    const QPointer<NimboLabViewModel> self(this);
    const std::optional<FileExport::Saved> saved = co_await FileExport::writeWithSavePanel(
        m_filePanels.get(), exportFileName(format), nameFilter(format), std::move(bytes));
    if (!self || !saved)
        co_return;
    if (saved->failure) {
        setErrorBanner(m_exportFailure.remember(
            QStringLiteral("Could not export research artifact: ") + *saved->failure));
        co_return;
    }
    if (m_exportFailure.shownIn(m_errorBanner))
        setErrorBanner(std::nullopt);
    setStatusBanner(QStringLiteral("Saved reproducible ") +
                    NimboExportFormats::fileExtension(format).toUpper() +
                    QStringLiteral(" artifact to ") + saved->fileName + u'.');
}

void NimboLabViewModel::setPasteboardWriter(PasteboardWriter writer)
{
    m_pasteboard = std::move(writer);
}

void NimboLabViewModel::copyDigestToPasteboard()
{
    const QString digest = NimboExportFormatter::canonicalDigestHex(*m_analysis);
    if (m_pasteboard)
        m_pasteboard(digest);
    setStatusBanner(QStringLiteral("Copied SHA-256 artifact digest ") + digest.left(12) +
                    QStringLiteral("\u2026 to clipboard."));
}
