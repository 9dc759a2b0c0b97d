#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleArtifactReading.h"
#include "NimboLaboratory/NimboLabAnalysisResponse.h"
#include "NimboLaboratory/NimboLabClient.h"
#include "NimboLaboratory/NimboLabScreenTexts.h"
#include "NimboLaboratory/NimboLaboratoryTab.h"
#include "Platform/DeferredValue.h"
#include "Platform/LatestReplies.h"
#include "Platform/OperationFailure.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class FilePanelPresenter;
class SavedResearchStore;
struct ResearchArtifactEnvelope;

// The whole state of the forecast laboratory: the controls (mode, dataset, symbol, horizon,
// primary and comparison estimators, the two switches, the chart tab, the hovered session), the
// analysis on display (never absent), a busy flag and two banners. Only a refresh asks the
// service again; the horizon, estimators and switches re-select within the analysis on display.
// Every published property has a getter, a setter that emits `<name>Changed` only on a change,
// and that signal. Main thread only.
class NimboLabViewModel : public QObject
{
    Q_OBJECT

public:
    using PasteboardWriter = std::function<void(const QString&)>;

    // Opens on `initialAnalysis`, else on the panel fixture, else on the placeholder; nothing is
    // fetched until the user asks.
    explicit NimboLabViewModel(
        std::shared_ptr<NimboLabServicing> client,
        std::optional<NimboLabAnalysisResponse> initialAnalysis = std::nullopt,
        QObject* parent = nullptr);
    ~NimboLabViewModel() override;

    NimboLabMode mode() const { return m_mode; }
    void setMode(NimboLabMode mode);
    NimboDatasetID datasetId() const { return m_datasetId; }
    void setDatasetId(NimboDatasetID dataset);
    const QString& symbolInput() const { return m_symbolInput; }
    void setSymbolInput(const QString& symbol);
    qint64 selectedHorizon() const { return m_selectedHorizon; }
    void setSelectedHorizon(qint64 horizon);
    const QString& primaryEstimator() const { return m_primaryEstimator; }
    void setPrimaryEstimator(const QString& method);
    const QSet<QString>& comparisonEstimators() const { return m_comparisonEstimators; }
    void setComparisonEstimators(const QSet<QString>& methods);
    bool useCalibratedIntervals() const { return m_useCalibratedIntervals; }
    void setUseCalibratedIntervals(bool use);
    bool includeParameterBootstrap() const { return m_includeParameterBootstrap; }
    void setIncludeParameterBootstrap(bool include);
    NimboLaboratoryTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(NimboLaboratoryTab tab);
    std::optional<qint64> hoveredSession() const { return m_hoveredSession; }
    void setHoveredSession(std::optional<qint64> session);
    const NimboLabAnalysisResponse& analysis() const { return *m_analysis; }
    // Whether the analysis is in memory yet: the opening fixture is read when first wanted.
    bool isAnalysisLoaded() const { return m_analysis.isLoaded(); }
    // True while a refresh whose answer is still wanted is on its way. One that a newer refresh
    // or a restore superseded may run on until its deadline, but holds nothing busy.
    bool isLoading() const { return m_replies.anyAwaited(); }
    const std::optional<QString>& errorBanner() const { return m_errorBanner; }
    // What lies behind the error for "Show Details" (a failed reply's body that cannot stand in
    // the banner); empty without an error or without details. It goes with the error text.
    const QString& errorDetails() const { return m_errorDetails; }
    void setErrorBanner(const std::optional<QString>& text, const QString& details = QString());
    const std::optional<QString>& statusBanner() const { return m_statusBanner; }
    void setStatusBanner(const std::optional<QString>& text);
    // Where the analysis on display came from, when the strip alone would mislead: the opening
    // exhibit, a fixture standing in for the service, an older analysis kept after a failed
    // request, or a symbol typed since the live analysis on display was asked for. Unlike the
    // banners it stays as long as that analysis is shown.
    std::optional<NimboLabScreenTexts::AnalysisNotice> analysisNotice() const;

    // The selections the screen and charts read (pointers into the analysis on display).
    // Which card's fit supplies the forecast, and which was passed over as not converged.
    NimboForecastSource forecastSource() const;
    const EstimatorLabCard* activeEstimatorCard() const;
    QList<TrajectoryStepPoint> activeTrajectory() const;
    const HorizonForecastDetail* activeHorizonDetail() const;
    const DisagreementHorizonSummary* activeDisagreement() const;
    QMap<QString, WalkForwardMethodStats> activeWalkForwardMetrics() const;
    std::optional<TrajectoryStepPoint> hoveredOrSelectedStep() const;

    void toggleComparisonEstimator(const QString& method);

    // The request of the controls as they stand: the symbol (trimmed, upper case, "SPY" when
    // empty) only in live equity, always 2048 paths and seed 249.
    NimboLabAnalyzeRequest buildCurrentRequest() const;
    // Fetches an analysis for the controls. Overlapping refreshes each send; only the newest
    // one's outcome is applied (none once a snapshot was restored meanwhile), and the busy flag
    // stays set until that one has answered. A success clears the status banner; a failure
    // keeps the analysis and says so in the analysis notice when the strip asked for another
    // series.
    QCoro::Task<> refreshAnalysis();
    // Sets the mode (and the dataset that goes with it) and queues a refresh. A refresh still on
    // its way asked for what the strip no longer shows: it is dropped at once, not when the
    // queued one goes out, and the busy state runs on for the queued one.
    void selectMode(NimboLabMode mode);
    // Sets the dataset (and the mode that goes with it) and queues a refresh, as selectMode.
    void selectDataset(NimboDatasetID dataset);

    // Keeps the analysis on display as a vault snapshot at the horizon and estimator on screen;
    // the notice is sent only after the library file was written, and the banner of an earlier
    // save's failure goes then.
    void saveToConsoleLibrary(SavedResearchStore& store, const NoticeCallback& onNotice);
    // Shows a snapshot's analysis at the horizon and estimator it was saved at; false for
    // another laboratory's snapshot or one whose analysis does not read. A refresh still on its
    // way is dropped (the restored analysis stays) and ends the busy state at once. The window
    // announces the restore, or says why it failed; the laboratory adds no banner of its own,
    // but after a failed restore its analysis notice says that the analysis shown is the one
    // from before (no longer that it is a restored snapshot).
    bool restoreFromConsoleArtifact(const ResearchArtifactEnvelope& envelope);
    // The restore in two steps: the snapshot read (touching nothing of the view model, so on a
    // worker thread), then shown.
    struct SnapshotReading
    {
        NimboLabAnalysisResponse analysis;
        std::optional<NimboLabAnalyzeRequest> request; // none: its parameters do not read
    };
    static ConsoleArtifactReading<SnapshotReading>
    readConsoleArtifact(const ResearchArtifactEnvelope& envelope);
    bool showConsoleArtifact(ConsoleArtifactReading<SnapshotReading> reading);

    // The export file's bytes; throws Json::EncodeError for an analysis that cannot be written.
    QByteArray exportData(NimboExportFormat format) const;
    // The horizon an export holds, which its name carries: the brief is written at the horizon
    // on screen; the JSON is the analysis as computed (its "selected_horizon_sessions"); the CSV
    // is the 21-session walk-forward trace (its "horizon_sessions" column).
    qint64 exportHorizon(NimboExportFormat format) const;
    // "nimbo-forecast-lab-spy-5d.md", from the analysis on display and exportHorizon(). The JSON
    // is the analysis as the service computed it, byte for byte (its digest and whoever checks
    // it rely on that), so it cannot say which forecast the screen showed: when that is another
    // estimator's than the analysis's own resolved one (one the user put in front, or one standing
    // in for a fit that did not converge), its name does: "nimbo-forecast-lab-spy-ewma-21d.json".
    QString exportFileName(NimboExportFormat format) const;
    void setFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter);
    // The file is written off the window's thread; the banner follows once it was written (and
    // an earlier export's failure goes).
    QCoro::Task<> presentSaveExportPanel(NimboExportFormat format);
    void setPasteboardWriter(PasteboardWriter writer);
    void copyDigestToPasteboard();

signals:
    void modeChanged();
    void datasetIdChanged();
    void symbolInputChanged();
    void selectedHorizonChanged();
    void primaryEstimatorChanged();
    void comparisonEstimatorsChanged();
    void useCalibratedIntervalsChanged();
    void includeParameterBootstrapChanged();
    void selectedTabChanged();
    void hoveredSessionChanged();
    void analysisChanged();
    void isLoadingChanged();
    void errorBannerChanged();
    void statusBannerChanged();
    void analysisNoticeChanged();
    // A refresh replaced the analysis on display (a restore does not emit it).
    void displayReplaced();

private:
    enum class Request
    {
        analysis
    };
    using Ticket = LatestReplies<Request>::Ticket;

    void setAnalysis(const NimboLabAnalysisResponse& analysis);
    void setAnalysisOrigin(const NimboLabScreenTexts::AnalysisOrigin& origin);
    // Takes the ticket of a new refresh: what was asked before is no longer wanted.
    Ticket takeRefreshTicket();
    // Sends the refresh of `ticket` unless something newer took its place before it went out.
    QCoro::Task<> runRefresh(Ticket ticket);
    void queueRefresh();
    // The request of the newest refresh, which the analysis notice tells while it is on its way.
    void showRequestOnItsWay(const NimboLabAnalyzeRequest& request);

    std::shared_ptr<NimboLabServicing> m_client;
    std::shared_ptr<FilePanelPresenter> m_filePanels;
    PasteboardWriter m_pasteboard;

    NimboLabMode m_mode = NimboLabMode::benchmark;
    NimboDatasetID m_datasetId = NimboDatasetID::panel242Benchmark;
    QString m_symbolInput = QStringLiteral("SPY");
    qint64 m_selectedHorizon = 21;
    QString m_primaryEstimator = QStringLiteral("nimbo_production");
    QSet<QString> m_comparisonEstimators{QStringLiteral("yang_zhang"), QStringLiteral("ewma")};
    bool m_useCalibratedIntervals = true;
    bool m_includeParameterBootstrap = true;
    NimboLaboratoryTab m_selectedTab = NimboLaboratoryTab::trajectoryAndFan;
    std::optional<qint64> m_hoveredSession;
    // The opening fixture is read and decoded when the analysis is first wanted, not at start-up.
    DeferredValue<NimboLabAnalysisResponse> m_analysis;
    std::optional<QString> m_errorBanner;
    QString m_errorDetails;
    std::optional<QString> m_statusBanner;
    // A save's or an export's failure in the error banner goes with its next success.
    OperationFailure m_saveFailure;
    OperationFailure m_exportFailure;

    // The request whose answer is on display, so a snapshot records what produced it and not
    // controls changed since.
    NimboLabAnalyzeRequest m_analysisRequest;
    // Where the analysis on display came from; its notice is worded on demand.
    NimboLabScreenTexts::AnalysisOrigin m_analysisOrigin;
    // The request of the newest refresh until it has answered.
    std::optional<NimboLabAnalyzeRequest> m_requestOnItsWay;
    LatestReplies<Request> m_replies;
};
