#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/CommandFailure.h"
#include "Architecture/ConsoleArtifactReading.h"
#include "Platform/ConsoleError.h"
#include "Platform/DeferredValue.h"
#include "Platform/LatestReplies.h"
#include "Platform/OperationFailure.h"
#include "PositionAttribution/AttributionConnectionMode.h"
#include "PositionAttribution/PositionAttributionServing.h"
#include "PositionAttribution/PositionFiguresSource.h"
#include "PositionAttribution/PositionResearchRecord.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace PositionReplyEcho {
struct Differences;
}

class PositionAttributionClientError;
class QTimer;
class SavedResearchStore;
struct ResearchArtifactEnvelope;

// The four shocks of the sliders, as a scenario analysis is asked for them.
struct ScenarioShocks
{
    double spotShockPct = 0;
    double volShiftPts = 0;
    double elapsedDays = 0;
    double rateShiftBps = 0;

    bool operator==(const ScenarioShocks&) const = default;
};

// The whole state of the position attribution laboratory: the preset exhibits, the position
// request under study, the service's evolution and scenario reports, where results come from,
// the user's step, leg and shock selections, the session shelf and the banners.
//
// It starts on the first exhibit of the preset resource (or the built-in manual request) without
// asking the service anything; the resource is read when its state is first wanted. Evaluation
// replays the exhibit whose request equals the one on screen when the service is not used, and
// otherwise asks the service for the attribution and then the scenarios. A reply is judged by
// what the console sent for it, never by the service's echo of it: it is applied only while it
// is the newest of its kind, nothing replaced the scenario (a preset, a restore, an import) and
// no other endpoint was chosen since it was sent, the user has not edited the position since,
// and the request it answers is still the one on screen; it touches the error banner only when
// no newer error was raised meanwhile. The preset list is the endpoint's: only another endpoint
// drops it, and it fills the menu whatever the user did while it came. An imported file is the
// user's work: its replay still loads it after a Connect, and when the user's edit, preset or
// restore takes the screen first the banner says that the file was set aside. Whatever does not
// take the screen is said beside what does. `isLoading` is set while a request whose outcome is
// still wanted is on its way (or an export the user waits for).
//
// Every published property has a getter, a setter that emits `<name>Changed` only on a change,
// and that signal. Main thread only; operations never fail to their callers (except
// exportPayload): failures end in `errorMessage`.
class PositionWorkspaceViewModel : public QObject
{
    Q_OBJECT

public:
    static const QString laboratoryId; // "position_attribution"
    using Shocks = ScenarioShocks;
    static constexpr int scenarioDebounceMilliseconds = 180;

    // `liveClients` makes the service client at start (no base URL given: the environment's)
    // and for every endpoint the user enters; the composition root hands in one on the shared
    // transport. No client given: the start-up one is made, offline with the reason "Backend
    // endpoint not configured" when the policy refuses it. The presets are read from
    // "PositionAttributionPresets.json" in `bundleDirectory`.
    PositionWorkspaceViewModel(PositionAttributionClientFactory liveClients,
                               std::shared_ptr<PositionAttributionServing> liveClient = {},
                               QString bundleDirectory = QStringLiteral(":/"),
                               QObject* parent = nullptr);
    ~PositionWorkspaceViewModel() override;

    // The request shown when no exhibit applies: a long NVDA call, anchor and evaluation.
    static PositionEvolutionRequest builtInManualRequest();
    // The sentence of a failure of `command` (as its button or menu names it) for the error
    // banner: a request that got no answer names the command (none: no command of the user's
    // sent it), as in every laboratory; any other failure is its own sentence after `lead`
    // ("Could not export research record: ").
    static QString failureText(const QString& command, const std::exception& error,
                               const QString& lead = QString());
    // The export menu's command for a format ("Export Markdown Summary" for "markdown").
    static QString exportCommand(const QString& format);
    // The offline export's refusal of a position no exhibit holds: a 503 to exportPayload's
    // callers, though no server answered, so the banner gives its reason alone.
    static const PositionAttributionClientError& customExportNeedsService();
    // "Manual Call Position (NVDA)": the strategy label and the underlying symbol.
    static QString positionTitle(const PositionEvolutionRequest& request);

    // Whether the opening state is in memory yet: the bundled presets are read when it is first
    // wanted.
    bool isOpeningStateLoaded() const { return m_state.isLoaded(); }
    const QList<PresetExhibit>& presets() const { return m_state->presets; }
    void setPresets(const QList<PresetExhibit>& presets);
    const std::optional<QString>& selectedPresetId() const { return m_state->selectedPresetId; }
    void setSelectedPresetId(const std::optional<QString>& id);
    const PositionEvolutionRequest& request() const { return m_state->request; }
    void setRequest(const PositionEvolutionRequest& request);
    const std::optional<PositionEvolutionReport>& report() const { return m_state->report; }
    const std::optional<ScenarioAnalysisReport>& scenarioReport() const
    {
        return m_state->scenarioReport;
    }
    // The analysis with the shocks it was computed for (an exhibit's, a record's: at rest).
    void setScenarioReport(const std::optional<ScenarioAnalysisReport>& report,
                           const Shocks& computedFor = {});
    const AttributionConnectionMode& connectionMode() const { return m_connectionMode; }
    void setConnectionMode(const AttributionConnectionMode& mode);
    const QString& endpointURLString() const { return m_endpointURLString; }
    void setEndpointURLString(const QString& text);
    qint64 selectedStepIndex() const { return m_selectedStepIndex; }
    void setSelectedStepIndex(qint64 index);
    const std::optional<QString>& selectedLegId() const { return m_selectedLegId; }
    void setSelectedLegId(const std::optional<QString>& legId);
    double spotShockPct() const { return m_spotShockPct; }
    void setSpotShockPct(double value);
    double volShiftPts() const { return m_volShiftPts; }
    void setVolShiftPts(double value);
    double elapsedDays() const { return m_elapsedDays; }
    void setElapsedDays(double value);
    double rateShiftBps() const { return m_rateShiftBps; }
    void setRateShiftBps(double value);
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // Sets the error without details.
    void setErrorMessage(const std::optional<QString>& text);
    // The error banner for an export of `format` that failed: "Could not export research
    // record: " and the failure's sentence (a request that got no answer names the export's
    // command), with the body of a failed reply that could not stand in the sentence as its
    // details. The figures and their badge stay as they are: the export changed neither.
    void showExportFailure(const QString& format, const std::exception& error);
    // What became of the export's file: "Exported " and its name (see showExported), which takes
    // an earlier export's failure away, or the failure in words naming the file.
    void showExportWritten(const QString& fileName, const std::optional<QString>& failure,
                           const PositionEvolutionRequest& exportedRequest,
                           const std::optional<ScenarioAnalysisRequest>& exportedScenario);
    // What lies behind the error, shown on request: the body of a failed reply that could not
    // stand in the sentence. Empty for most errors; changes with errorMessageChanged.
    const QString& errorDetails() const { return m_errorDetails; }
    const std::optional<QString>& statusBanner() const { return m_statusBanner; }
    void setStatusBanner(const std::optional<QString>& text);
    const QList<PositionResearchRecordExport>& savedRecords() const { return m_savedRecords; }

    bool hasLiveClient() const { return static_cast<bool>(m_liveClient); }
    // Which scenario is on screen, counted from 0: a preset, a restore, an imported record or
    // position and a hydrated payload each start a new one (an edit of the position does not).
    // What was asked or typed against an earlier scenario no longer applies to this one.
    quint64 scenario() const { return m_scenario; }
    // The request the shown report was computed from (none without a report).
    const std::optional<PositionEvolutionRequest>& reportRequest() const
    {
        return m_state->reportRequest;
    }
    // Where the shown report came from; changes with the report (reportChanged).
    PositionFiguresSource figuresSource() const { return m_state->figuresSource; }
    // Why the service's last request about the figures on screen failed; none once it has
    // answered again, the endpoint changed or a preset, restore or other result replaced the
    // figures. An export's failure is not the figures': it leaves this alone.
    const std::optional<QString>& serviceFailure() const { return m_serviceFailure; }
    // The header's badge: where the figures come from and how the service is doing.
    PositionSourceStatus sourceStatus() const;
    // A sentence for every stage while the shown report was computed for another request (an
    // edit or import the service has not computed): none while the report is the request's own.
    std::optional<QString> staleReportNotice() const;
    // What the scenarios stage says while it has no scenario analysis: that the position has no
    // complete anchor checkpoint, that snapshots keep no scenarios (after a restore), or that none
    // was run yet, each with how to get one. None while there is an analysis.
    std::optional<QString> scenarioPlaceholder() const;
    // What the scenarios stage says over an analysis computed for other shocks than the sliders
    // show: while the analysis of the sliders' shocks is on its way (or waits for the slider's
    // short pause), that the figures are the previous result; otherwise that the sliders' shocks
    // have not been analysed. None while the analysis is of the sliders' shocks.
    const std::optional<QString>& scenarioNotice() const { return m_scenarioNotice; }

    std::optional<MarketObservationCheckpoint> activeAnchorCheckpoint() const;
    // The scenario analysis the position and shocks on screen ask for: none without an anchor.
    std::optional<ScenarioAnalysisRequest> scenarioRequest() const;
    QList<WaterfallComponent> activeWaterfall() const;
    std::optional<AttributionBreakdown> activeBreakdown() const;
    QList<ApproximationComparison> activeApproximations() const;

    // --- Presets, endpoint, evaluation and scenarios ------------------------------------------
    QCoro::Task<> loadPresets();
    void selectPreset(const QString& presetId);
    QCoro::Task<> updateEndpoint(QString text);
    QCoro::Task<> evaluatePosition();
    // Restarts the 180 ms wait after which the scenarios are refreshed once.
    void scheduleScenarioRefresh();
    // Sets the four shocks to 0 and schedules a scenario refresh, only when a shock was moved:
    // at rest already, the analysis on screen is the one a refresh would ask for.
    void resetShocks();
    QCoro::Task<> refreshScenariosOnly();

    // --- Editing: each clears the preset selection and re-evaluates ---------------------------
    QCoro::Task<> setPricingEngine(AttributionPricingEngine engine);
    // Shares below 1 (or not a number) become 1.
    QCoro::Task<> addEquityLeg(QString direction, double shares);
    // An option leg of the add-leg sheet: expiration `expirationDays` after the last checkpoint
    // (now without one), strike at least 0.5, quantity at least 1, multiplier 100.
    QCoro::Task<> addOptionLeg(QString optionType, QString direction, double strike,
                               qint64 quantity, double expirationDays);
    QCoro::Task<> removeLeg(QString legId);
    // The market inputs as stored, decimal fractions (the sheet turns the percent the user typed
    // into the fraction it means, and sends a prefilled value unchanged, to the last digit).
    // Clamped: volatility 0.005 to 3, rate -0.05 to 0.3, dividend yield 0 to 0.3; the sheet
    // refuses what these would change.
    QCoro::Task<> addCheckpoint(QString label, double daysAfterLast, double spotPrice,
                                double volatility, double riskFreeRate, double dividendYield);
    QCoro::Task<> supplyHypotheticalAnchorFromTerminal();

    // --- Research record interchange -----------------------------------------------------------
    // The file's name, when given, leads every error of the import.
    QCoro::Task<> importJSONData(QByteArray bytes, QString fileName = QString());
    // The bytes of a JSON record, Markdown summary or CSV history: the service's when live (its
    // CSV written again through the CSV guard), otherwise rendered from the record of the
    // exhibit on screen. Throws ConsoleError.
    QCoro::Task<QByteArray> exportPayload(QString format);
    // "Exported <file>" once the screen's export is written. When the position or shocks on
    // screen are no longer those the export was made from, that is said beside the notice of
    // what is shown instead of covering it.
    void showExported(const QString& fileName, const PositionEvolutionRequest& exportedRequest,
                      const std::optional<ScenarioAnalysisRequest>& exportedScenario);
    // An export's file that came while the user was on another screen: no save panel opens over
    // someone else's work, so the bytes wait here, with what they were made from, until the user
    // saves them from the laboratory.
    struct ReadyExport
    {
        QString suggestedFileName;
        QByteArray bytes;
        PositionEvolutionRequest request;
        std::optional<ScenarioAnalysisRequest> scenario;
    };
    const QList<ReadyExport>& readyExports() const { return m_readyExports; }
    // Keeps the file and says it is ready to save ("positions.md is ready to save: choose Save
    // positions.md… beside Export.").
    void keepExportReady(ReadyExport file);
    // The file waiting longest, taken out to be saved; none when none waits.
    std::optional<ReadyExport> takeReadyExport();
    QCoro::Task<> saveCurrentRecordToShelf();
    // A vault snapshot of the shown report and the request it was computed from; the notice is
    // given only once the library file was written.
    void saveToConsoleLibrary(SavedResearchStore& store, const NoticeCallback& onNotice);
    // The keys of a snapshot's summary metrics in the order the laboratory gives them.
    static QStringList snapshotMetricOrder();
    // Loads a snapshot of this laboratory whole, or nothing (false, with the reason in the error
    // banner when it was this laboratory's but unreadable). Replies still on their way are
    // dropped. Snapshots keep no scenario analysis: the restored position's own is shown when it
    // is an exhibit's at the shocks on screen, else the scenarios stage says how to run one. The
    // caller announces a restore.
    bool restoreFromConsoleArtifact(const ResearchArtifactEnvelope& envelope);
    // The restore in two steps: the snapshot read (touching nothing of the view model, so on a
    // worker thread), then shown.
    using SnapshotReading =
        ConsoleArtifactReading<std::pair<PositionEvolutionRequest, PositionEvolutionReport>>;
    static SnapshotReading readConsoleArtifact(const ResearchArtifactEnvelope& envelope);
    bool showConsoleArtifact(SnapshotReading reading);

signals:
    void presetsChanged();
    void selectedPresetIdChanged();
    void requestChanged();
    void reportChanged();
    void scenarioReportChanged();
    void connectionModeChanged();
    void endpointURLStringChanged();
    void selectedStepIndexChanged();
    void selectedLegIdChanged();
    void spotShockPctChanged();
    void volShiftPtsChanged();
    void elapsedDaysChanged();
    void rateShiftBpsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void statusBannerChanged();
    void savedRecordsChanged();
    void readyExportsChanged();
    void serviceFailureChanged();
    void scenarioChanged();
    void scenarioNoticeChanged();
    // An evaluation, preset, import, hydration or an edit of the position replaced the position
    // or report on display (a restore does not emit it).
    void displayReplaced();

private:
    enum class Request
    {
        presets,
        evaluation,
        scenarios,
        importing
    };
    // What a service request brought: its value, or why there is none, and how many errors had
    // been raised when it was sent.
    template <typename T> struct Outcome
    {
        std::optional<T> value;
        QString failure;
        QString failureDetails;
        // The request got no answer (timed out, no connection): `failure` names the command.
        bool unanswered = false;
        quint64 errorsRaisedBefore = 0;
    };
    // Runs one service request of `kind`, busy while its outcome is wanted. Absent when the view
    // model is gone or the reply is no longer wanted: a newer request of its kind, another
    // endpoint, a new scenario or an edit came since. A failure is told as one of `command`.
    template <typename T, typename Start>
    QCoro::Task<std::optional<Outcome<T>>> runRequest(Request kind, QString command, Start start);
    // The scenarios of the shocks on screen, asked as part of `command`.
    QCoro::Task<> refreshScenarios(QString command);
    // A reply's word on the error banner: its failure, or clearing the banner after a success.
    // An error raised after the request was sent (by the user or a newer reply) is about
    // something newer and stays.
    template <typename T> void showFailure(const Outcome<T>& outcome)
    {
        if (!errorRaisedSince(outcome.errorsRaisedBefore))
            setError(outcome.failure, outcome.failureDetails);
    }
    template <typename T> void clearErrorFor(const Outcome<T>& outcome)
    {
        if (!errorRaisedSince(outcome.errorsRaisedBefore))
            setErrorMessage(std::nullopt);
    }
    bool errorRaisedSince(quint64 errorsRaised) const
    {
        return m_errorMessage && m_errorsRaised != errorsRaised;
    }
    void setError(const std::optional<QString>& text, const QString& details);

    // The report together with the request it was computed from and where it came from.
    void setReport(const std::optional<PositionEvolutionReport>& report,
                   const std::optional<PositionEvolutionRequest>& computedFrom,
                   PositionFiguresSource source);
    void setServiceFailure(const std::optional<QString>& failure);
    // A step or leg chosen that the report on screen does not hold goes back to the cumulative
    // path or the whole portfolio.
    void keepSelectionsWithinReport();
    // A reply about another position, engine or anchor than the one sent (its differences not
    // empty) is refused: the error names what differs (after the file's name, for an import) and
    // the figures on screen stay. False when there is nothing to refuse.
    bool refuseOtherRequest(quint64 errorsRaisedBefore, const QString& what,
                            const PositionReplyEcho::Differences& differences,
                            const QString& fileName = QString());
    // The four shocks at 0, where a new scenario's analysis was computed.
    void setShocksAtRest();
    // The preset list with where its exhibits came from.
    void takePresets(const QList<PresetExhibit>& presets, PositionFiguresSource source);
    void applyPresetModel(const PresetExhibit& preset);
    // "Loaded preset: " and the exhibit's title.
    static QString presetNotice(const PresetExhibit& preset);
    // Shows a notice that names the position on screen; the user's next edit of the position
    // ends it.
    void announcePosition(const QString& notice);
    // After a new preset list came: the exhibit on screen, still unedited, gives way to the new
    // list's exhibit of the same id; the untouched manual request without a report to the list's
    // first. A restored, imported or edited position stays.
    void reapplyPreset(const QList<PresetExhibit>& previous);
    // The preset list, telling after a Connect (`connectedTo`, the new base URL) what it did not
    // put on screen.
    QCoro::Task<> loadPresetList(std::optional<QString> connectedTo);
    // Whether the screen shows, unedited, the exhibit of the current list that is selected.
    bool showsListedExhibit() const;
    // "Connected to <url>: its presets are listed under Presets & Shocks, and <what> stays on
    // screen."
    QString listKeptNotice(const QString& connectedTo) const;
    // A sentence about the screen added to the notice that names the position, or in its place;
    // it replaces the sentence an earlier remark added.
    void remarkOnPosition(const QString& sentence);
    void showPositionNotice(const QString& notice);
    void endPositionNotice();
    // What a reply put on screen is said in the error banner too while an error raised since the
    // request was sent stands: the error is newer and stays on top, where the notice below it
    // would wait unseen until the error is dismissed.
    void sayBesideNewerError(quint64 errorsRaisedBefore);
    // The import on its way no longer gets the screen: the user's edit, preset or restore took it
    // first. Its reply is dropped and the notice of what took the screen says so.
    void setImportAside();
    // The notice of the import set aside, once: what took the screen shows it.
    std::optional<QString> takeSetAsideNotice() { return std::exchange(m_setAsideNotice, {}); }
    // A new scenario is on screen: what was asked for the previous one is no longer wanted (its
    // replies are dropped and hold nothing busy, a pending scenario refresh is not sent), and the
    // service's failure about the previous figures is history.
    void replaceScenario();
    // The user's edit of the position: replies about the previous position are no longer wanted
    // and the display counts as replaced. An edit that changes nothing does neither.
    void editRequest(const PositionEvolutionRequest& request);
    bool shocksAtRest() const;
    // What the user has on screen and may change while a request is on its way, and the
    // requests the user asked about it (a Recompute, a shock, an import).
    struct ScreenState
    {
        quint64 scenario = 0;
        quint64 requestsSent = 0;
        PositionEvolutionRequest request;
        double shocks[4] = {};
        qint64 selectedStepIndex = 0;
        std::optional<QString> selectedLegId;

        bool operator==(const ScreenState&) const = default;
    };
    ScreenState screenState() const;
    Shocks shocks() const;
    static Shocks shocksOf(const ScenarioAnalysisRequest& request);
    // Whether the analysis of the sliders' shocks is coming: a refresh waits for the slider's
    // pause or is on its way, or an evaluation whose second step asks for it.
    bool scenariosOnTheirWay() const;
    void updateScenarioNotice();
    // Whether the screen is as the user's latest preset pick left it, a pick made after `before`.
    bool showsPickMadeSince(const ScreenState& before) const;
    QList<PresetExhibit> readBundledPresets(std::optional<QString>& failure) const;
    const PresetExhibit* exhibitMatchingRequest() const;
    // The scenario analysis of the exhibit whose position is on screen, while the shocks are its
    // (all zero); none otherwise.
    std::optional<ScenarioAnalysisReport> exhibitScenarios() const;
    QUrl liveBaseURL() const;
    // An id of the form prefix + number + suffix that no leg (or checkpoint) uses yet.
    QString unusedLegId(qint64 number, const QString& suffix) const;
    QString unusedCheckpointId(qint64 number) const;
    // Clears the preset selection, then re-evaluates.
    QCoro::Task<> afterEdit();
    QCoro::Task<> importRecord(QByteArray bytes, PositionResearchRecordExport record,
                               QString fileName);
    QCoro::Task<> hydrate(QByteArray bytes, QString kind, QString fileName);
    // After an import's reply: what a Connect's list that came meanwhile did not show.
    void tellListKeptForImport();
    // Recomputes isLoading from the wanted requests and the running exports.
    void updateLoading();

    PositionAttributionClientFactory m_liveClients;
    std::shared_ptr<PositionAttributionServing> m_liveClient;
    QString m_bundleDirectory;
    QTimer* m_scenarioDebounce;
    std::optional<QString> m_scenarioNotice;

    // The exhibits and the position under study with its reports: what the preset resource
    // decides at start. The resource is read and decoded when this is first wanted (the screen
    // opening, a snapshot, a test), not at start-up.
    struct PositionState
    {
        QList<PresetExhibit> presets;
        std::optional<QString> selectedPresetId;
        PositionEvolutionRequest request;
        std::optional<PositionEvolutionReport> report;
        std::optional<PositionEvolutionRequest> reportRequest;
        PositionFiguresSource figuresSource = PositionFiguresSource::none;
        std::optional<ScenarioAnalysisReport> scenarioReport;
        Shocks scenarioShocks; // those scenarioReport was computed for
    };
    // The first exhibit of the preset resource, or the built-in manual request without reports.
    PositionState openingState() const;

    DeferredValue<PositionState> m_state;
    PositionFiguresSource m_presetsSource = PositionFiguresSource::bundledPreset;
    std::optional<QString> m_serviceFailure;
    AttributionConnectionMode m_connectionMode;
    QString m_endpointURLString;
    qint64 m_selectedStepIndex = 0;
    std::optional<QString> m_selectedLegId;
    double m_spotShockPct = 0;
    double m_volShiftPts = 0;
    double m_elapsedDays = 0;
    double m_rateShiftBps = 0;
    std::optional<QString> m_errorMessage;
    QString m_errorDetails;
    // A failure of these in errorMessage goes with their next success.
    OperationFailure m_snapshotSaveFailure;
    OperationFailure m_exportFailure;
    std::optional<QString> m_statusBanner;
    // The status notice that names the position on screen, while it does, and its part that
    // names the position (without the remark last added to it).
    std::optional<QString> m_positionNotice;
    std::optional<QString> m_positionNamed;
    // The file of the import on its way, quoted ("the file" when it has no name).
    QString m_importingFile;
    // Said with what took the screen from an import on its way.
    std::optional<QString> m_setAsideNotice;
    // The base URL of a Connect whose preset list came while an import was on its way: the
    // import's notice says where the list went.
    std::optional<QString> m_listKeptForImport;
    QList<PositionResearchRecordExport> m_savedRecords;
    QList<ReadyExport> m_readyExports;

    // The screen right after the user's latest preset pick.
    std::optional<ScreenState> m_lastPick;
    quint64 m_errorsRaised = 0;
    quint64 m_scenario = 0;
    // Evaluations, scenario analyses and imports sent: requests about what is on screen.
    quint64 m_screenRequestsSent = 0;
    bool m_loading = false;
    int m_runningExports = 0;
    LatestReplies<Request> m_replies;
};

template <typename T, typename Start>
QCoro::Task<std::optional<PositionWorkspaceViewModel::Outcome<T>>>
PositionWorkspaceViewModel::runRequest(Request kind, QString command, Start start)
{
    QPointer<PositionWorkspaceViewModel> self(this);
    const auto ticket = m_replies.send(kind);
    if (kind != Request::presets)
        ++m_screenRequestsSent;
    updateLoading();
    Outcome<T> outcome;
    outcome.errorsRaisedBefore = m_errorsRaised;
    try {
        outcome.value = co_await start();
    } catch (const std::exception& error) {
        outcome.failure = failureText(command, error);
        outcome.unanswered = CommandFailure::gotNoAnswer(error);
        outcome.failureDetails = ConsoleError::detailsOf(error);
    }
    if (!self)
        co_return std::nullopt;
    const bool wanted = m_replies.settle(ticket);
    updateLoading();
    if (!wanted)
        co_return std::nullopt; // a newer request, another endpoint, scenario or edit owns it
    setServiceFailure(outcome.value ? std::nullopt : std::optional(outcome.failure));
    co_return outcome;
}
