#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleArtifactReading.h"
#include "ComparativeValuation/ComparativeCapabilitiesModels.h"
#include "ComparativeValuation/ComparativeFormRefusal.h"
#include "ComparativeValuation/ComparativeSnapshotResponse.h"
#include "ComparativeValuation/ComparativeValuationAPIError.h"
#include "ComparativeValuation/ComparativeValuationClient.h"
#include "ComparativeValuation/ComparativeValuationModels.h"
#include "Platform/LatestReplies.h"
#include "Platform/OperationFailure.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QSettings;
class SavedResearchStore;
struct ResearchArtifactEnvelope;

// The service the laboratory talks to when no custom base URL is in force. The raw value is
// the picker's label.
enum class ServerTargetOption
{
    local,
    cloud
};

namespace ServerTargetOptions {

QList<ServerTargetOption> all();
// "Local Server (127.0.0.1:8000)", "Yarvo Zedev (<production host>)".
QString rawValue(ServerTargetOption option);
std::optional<ServerTargetOption> fromRawValue(const QString& text);
QUrl url(ServerTargetOption option);

} // namespace ServerTargetOptions

// One editable cash dividend row: whole days from the valuation to the ex-date, and the amount
// per share.
struct CashDividendDraft
{
    QUuid id;
    int daysFromValuation = 0;
    double amount = 0;

    friend bool operator==(const CashDividendDraft&, const CashDividendDraft&) = default;
};

// One locally saved valuation, newest first in the saved list.
struct SavedComparativeArtifactEntry
{
    QString id; // the artifact's id
    QString title;
    QDateTime savedAt;
    ComparativeValuationResponseDTO response;
    // Whether it was on screen as the offline exhibit when saved: a live reply may equal the
    // exhibit to the byte. Entries saved before this was kept have none.
    std::optional<bool> isOfflineReferenceExhibit;

    friend bool operator==(const SavedComparativeArtifactEntry&,
                           const SavedComparativeArtifactEntry&) = default;
    static constexpr auto jsonFields()
    {
        using R = SavedComparativeArtifactEntry;
        return std::tuple{Json::field("id", &R::id), Json::field("title", &R::title),
                          Json::field("savedAt", &R::savedAt),
                          Json::field("response", &R::response),
                          Json::field("isOfflineReferenceExhibit", &R::isOfflineReferenceExhibit)};
    }
};

// The whole state of the comparative valuation laboratory: the form of one contract, the
// service target, the capabilities catalogue, the valuation on display with its replay verdict,
// a busy flag, the error and status texts, and the locally saved artifacts (kept in the user
// settings under savedArtifactsKey, at most 20 between runs). Every published property has a
// getter, a setter that emits `<name>Changed` only on a change, and that signal. Main thread
// only. Nothing is validated or sent on edit; only the operations below reach the service.
class ComparativeValuationViewModel : public QObject
{
    Q_OBJECT

public:
    static const QString savedArtifactsKey;
    // Saved entries that could not be read are kept here, appended to, never overwritten.
    static const QString unreadableSavedArtifactsKey;
    static constexpr int savedArtifactsLimit = 20;
    static const QString laboratoryId;

    // The settings keep the saved-artifact list; the list is read here.
    ComparativeValuationViewModel(ComparativeValuationClientFactory clientFactory,
                                  std::shared_ptr<QSettings> defaults, QObject* parent = nullptr);
    ~ComparativeValuationViewModel() override;

    // ---- The form
    ServerTargetOption serverTarget() const { return m_serverTarget; }
    void setServerTarget(ServerTargetOption target);
    const QString& customBaseURLString() const { return m_customBaseURLString; }
    void setCustomBaseURLString(const QString& text);
    const QString& inputMode() const { return m_inputMode; }
    void setInputMode(const QString& mode);
    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    const QString& optionType() const { return m_optionType; }
    void setOptionType(const QString& type);
    const QString& exerciseStyle() const { return m_exerciseStyle; }
    void setExerciseStyle(const QString& style);
    double underlyingPrice() const { return m_underlyingPrice; }
    void setUnderlyingPrice(double price);
    double strike() const { return m_strike; }
    void setStrike(double strike);
    int horizonDays() const { return m_horizonDays; }
    void setHorizonDays(int days);
    double volatilityPct() const { return m_volatilityPct; }
    void setVolatilityPct(double pct);
    double riskFreeRatePct() const { return m_riskFreeRatePct; }
    void setRiskFreeRatePct(double pct);
    const QString& dividendTreatment() const { return m_dividendTreatment; }
    void setDividendTreatment(const QString& treatment);
    double continuousYieldPct() const { return m_continuousYieldPct; }
    void setContinuousYieldPct(double pct);
    const QList<CashDividendDraft>& cashDividends() const { return m_cashDividends; }
    void setCashDividends(const QList<CashDividendDraft>& rows);
    int crrSteps() const { return m_crrSteps; }
    void setCrrSteps(int steps);
    int fdSteps() const { return m_fdSteps; }
    void setFdSteps(int steps);
    bool includeCounterfactualExercise() const { return m_includeCounterfactualExercise; }
    void setIncludeCounterfactualExercise(bool include);
    bool includeConvergence() const { return m_includeConvergence; }
    void setIncludeConvergence(bool include);
    bool includeSensitivities() const { return m_includeSensitivities; }
    void setIncludeSensitivities(bool include);
    bool includeSurface() const { return m_includeSurface; }
    void setIncludeSurface(bool include);
    bool includeHistoricalBsmV1() const { return m_includeHistoricalBsmV1; }
    void setIncludeHistoricalBsmV1(bool include);

    // ---- What the laboratory holds
    const std::optional<CapabilitiesResponseDTO>& capabilities() const { return m_capabilities; }
    void setCapabilities(const std::optional<CapabilitiesResponseDTO>& capabilities);
    const QString& selectedPresetId() const { return m_selectedPresetId; }
    void setSelectedPresetId(const QString& presetId);
    const std::optional<ComparativeValuationResponseDTO>& currentResponse() const
    {
        return m_currentResponse;
    }
    void setCurrentResponse(const std::optional<ComparativeValuationResponseDTO>& response);
    const std::optional<ComparativeReplayDTO>& lastReplay() const { return m_lastReplay; }
    void setLastReplay(const std::optional<ComparativeReplayDTO>& replay);
    bool isOfflineReferenceExhibit() const { return m_isOfflineReferenceExhibit; }
    void setIsOfflineReferenceExhibit(bool offline);
    // Set while a valuation or replay whose outcome is still wanted is on its way: one that a
    // restore or the exhibit superseded holds nothing busy, however long it runs on.
    bool isLoading() const;
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString>& text);
    // What became of an export's file: its failure, in words naming the file, or none once it was
    // written, which takes an earlier export's failure away.
    void showExportOutcome(const std::optional<QString>& failure);
    const std::optional<QString>& statusMessage() const { return m_statusMessage; }
    // A new status text ends the detail of the previous one.
    void setStatusMessage(const std::optional<QString>& text);
    // What lies behind the status text, shown on request: the service's error when the offline
    // exhibit stands in for a service that failed. None for most status texts.
    const std::optional<QString>& statusDetail() const { return m_statusDetail; }
    const QList<SavedComparativeArtifactEntry>& savedArtifacts() const { return m_savedArtifacts; }
    // Counts the scenarios the form was handed by the laboratory rather than typed: a preset,
    // the exhibit the user loaded, a restored artifact or snapshot each start a new one. What was
    // refused against the old one (a number field's refusal, an error) ends there.
    quint64 scenario() const { return m_scenario; }

    // Errors of steps the user did not start, kept until dismissed or until the step succeeds,
    // so that a later operation clearing errorMessage does not hide them: the last failed
    // capabilities load, and saved artifacts that could not be read.
    const std::optional<QString>& capabilitiesError() const { return m_capabilitiesError; }
    const std::optional<QString>& savedArtifactsError() const { return m_savedArtifactsError; }
    // The error the screen shows: errorMessage, else the capabilities error, else the saved-list
    // error. A capabilities error that the offline exhibit was then shown for becomes the
    // detail of the exhibit's status text instead: the exhibit on display is the outcome the
    // user sees first, and the failure one click away.
    std::optional<QString> displayedError() const;
    // What lies behind that error, shown on request: the body of a failed reply that could not
    // stand in the sentence (a proxy's HTML page, another service's JSON). Empty for most.
    QString displayedErrorDetails() const;
    // Clears the error that displayedError() shows.
    void dismissDisplayedError();

    // ---- Inputs, validation and the request
    // The trimmed custom base URL when it is an http or https URL, else the server target's.
    QUrl activeBaseURL() const;
    // The first rule the form breaks, with the entry it concerns, or none.
    std::optional<ComparativeFormRefusal> checkInputs() const;
    // The message of the first failing rule, or none.
    std::optional<QString> validateInputs() const;
    // The request for the form, or the form's refusal (nothing is an error of the service's).
    std::variant<ComparativeValuationHttpRequestPayload, ComparativeFormRefusal>
    buildRequest(const QDateTime& valuationTimestamp) const;
    // Why the form refused the last run, said beside the entry it concerns; it holds while the
    // form still breaks that rule at that entry, and a run that passes ends it.
    const std::optional<ComparativeFormRefusal>& formRefusal() const { return m_formRefusal; }
    // What the figures on display were valued for, when the form now holds other inputs
    // (ComparativeFiguresNotice); none while they are the form's. A valuation the console ran is
    // set against the request it sent while its echo stands for that request; other figures,
    // and a valuation whose echo says it answered other inputs, against the service's echo.
    const std::optional<QString>& figuresNotice() const { return m_figuresNotice; }
    void addCashDividendRow();
    void removeCashDividendRow(const QUuid& id);

    // ---- Operations
    // A reply that arrives after a newer request of the same kind was started is dropped, and so
    // is a valuation or replay outcome (reply or failure) that arrives after a restore or an
    // exhibit load took the screen: the restored figures are the user's choice, and the status
    // says what was set aside. A replay verdict is applied only while the artifact it replayed is
    // still on display: a valuation that replaces it sets the replay aside, and says so. The
    // catalogue's reply never touches the error or the status once the user acted after it was
    // asked for. docs/requests-in-flight/Comparative.md has every case.
    QCoro::Task<> evaluate();
    QCoro::Task<> loadCapabilities();
    // What the screen asks each time it comes on screen: the catalogue when there is none, then
    // the offline exhibit when nothing is on display. The screen did not ask the user, so a
    // catalogue that fails is told calmly in the status (its failure behind the details), on
    // every visit alike, and never as an error over what is on display. A catalogue that
    // answers after the user acted (ran a valuation, loaded the exhibit, restored) fills the
    // presets and nothing else: no exhibit over the user's valuation or its error, and its
    // failure is told only where the status line is free.
    QCoro::Task<> fillOnArrival();
    void applyPreset(const ComparativePresetDTO& preset);
    QCoro::Task<> replayCurrentArtifact();
    // When the service has just failed its catalogue, the status says the exhibit is shown
    // because of that, with the failure as its detail. The exhibit wins over a valuation or
    // replay still on its way.
    void loadOfflineReferenceExhibit();
    // The save is announced only after the list was written.
    void saveCurrentArtifact();
    // A restored valuation is marked offline exactly when it holds the exhibit's valuation (its
    // content, not an id or digest it claims) and was not saved as a live reply that equalled the
    // exhibit: it keeps the label it was saved with. It wins over a valuation or replay on its way.
    void restoreSavedArtifact(const SavedComparativeArtifactEntry& entry);
    // The artifact on display as indented, key-sorted JSON; none without one.
    std::optional<QString> exportJSONString() const;
    // Saves locally, then into the research vault; the notice confirms only a snapshot whose
    // library file was written.
    void saveToConsoleLibrary(SavedResearchStore& store, const NoticeCallback& onNotice);
    // False, with nothing changed, for another laboratory's envelope or one whose response
    // cannot be read. The label follows the snapshot as restoreSavedArtifact's does.
    bool restoreFromConsoleArtifact(const ResearchArtifactEnvelope& envelope);
    // The restore in two steps: the response and its saved label read (touching nothing of the
    // view model, so on a worker thread), then shown. Unreadable, with the reason: its response
    // does not read.
    static ConsoleArtifactReading<ComparativeSnapshotReading>
    readConsoleArtifact(const ResearchArtifactEnvelope& envelope);
    bool showConsoleArtifact(ConsoleArtifactReading<ComparativeSnapshotReading> reading);

    // ---- Seams for tests
    // The clock of the valuation timestamp.
    void setClock(std::function<QDateTime()> now);
    // Where the offline exhibit's JSON comes from (the compiled-in resource by default).
    void setReferenceExhibitSource(std::function<QByteArray()> source);
    static QByteArray compiledReferenceExhibit();

signals:
    void serverTargetChanged();
    void customBaseURLStringChanged();
    void inputModeChanged();
    void symbolChanged();
    void optionTypeChanged();
    void exerciseStyleChanged();
    void underlyingPriceChanged();
    void strikeChanged();
    void horizonDaysChanged();
    void volatilityPctChanged();
    void riskFreeRatePctChanged();
    void dividendTreatmentChanged();
    void continuousYieldPctChanged();
    void cashDividendsChanged();
    void crrStepsChanged();
    void fdStepsChanged();
    void includeCounterfactualExerciseChanged();
    void includeConvergenceChanged();
    void includeSensitivitiesChanged();
    void includeSurfaceChanged();
    void includeHistoricalBsmV1Changed();
    void capabilitiesChanged();
    void selectedPresetIdChanged();
    void currentResponseChanged();
    void lastReplayChanged();
    void isOfflineReferenceExhibitChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void statusMessageChanged();
    void statusDetailChanged();
    void savedArtifactsChanged();
    void capabilitiesErrorChanged();
    void savedArtifactsErrorChanged();
    void scenarioChanged();
    void formRefusalChanged();
    // A run was refused by the form (also when the same refusal stands): the screen brings the
    // entry it concerns into view.
    void runRefused();
    void figuresNoticeChanged();
    // A valuation, the exhibit or a saved artifact replaced what was on display at the user's
    // asking (a library restore does not emit it).
    void displayReplaced();
    // The user changed the form (an entry, a row, a preset) after a library restore, once per
    // restore: the restored snapshot no longer stands as it was restored.
    void restoredScenarioEdited();

private:
    void dropRefusalTheFormNoLongerEarns();
    void setFormRefusal(const std::optional<ComparativeFormRefusal>& refusal);
    void updateFiguresNotice();
    // The request the form stands for, whether or not it passes the rules.
    ComparativeValuationHttpRequestPayload formRequest(const QDateTime& valuation) const;
    void onScenarioEdited();
    // The form holds a scenario the laboratory handed it (see scenario()).
    void startNewScenario();
    void announceDisplayReplaced();
    // Emits isLoadingChanged when isLoading() is no longer what was last told.
    void publishLoading();
    std::shared_ptr<ComparativeValuationServing> makeClient() const;
    void setSavedArtifacts(const QList<SavedComparativeArtifactEntry>& entries);
    void setError(const std::optional<QString>& text, const QString& details);
    void setCapabilitiesError(const std::optional<QString>& text, const QString& details);
    void setStatus(const std::optional<QString>& text, const std::optional<QString>& detail);
    QCoro::Task<> fetchCapabilities(bool reportAsError);
    // Puts the exhibit on display; false (with the error set) when it does not decode.
    bool showReferenceExhibit();
    // The catalogue failure no one asked about, as a calm status beneath what is on display.
    void explainUnavailableService();
    // A restore or exhibit load took the screen: outcomes of valuations and replays still on
    // their way must not replace it. Returns the sentence that says what was set aside, empty
    // when nothing was on its way.
    QString supersedeDisplayRequests();
    // The figures on display and the request the console sent for them (none for figures it
    // did not ask for: a restore, the exhibit, a response set directly).
    void showValuation(const std::optional<ComparativeValuationResponseDTO>& response,
                       const std::optional<ComparativeValuationHttpRequestPayload>& sent);
    // Whether a response holds the offline exhibit's valuation, by its content.
    bool isReferenceExhibit(const ComparativeValuationResponseDTO& response);
    // The label a restored valuation takes: offline only for the exhibit's own valuation, and
    // then live when it was saved as a live reply.
    bool restoredAsOffline(const ComparativeValuationResponseDTO& response,
                           std::optional<bool> savedLabel);
    void setSavedArtifactsError(const std::optional<QString>& text);
    void loadSavedArtifacts();
    // Writes the newest 20 entries; false (with errorMessage set) when they could not be
    // encoded or written.
    bool persistSavedArtifacts(const QList<SavedComparativeArtifactEntry>& entries);
    // Appends raw entries to the unreadable list; false when that could not be written.
    bool setAside(const QList<QByteArray>& rawEntries);

    ComparativeValuationClientFactory m_clientFactory;
    std::shared_ptr<QSettings> m_defaults;
    std::function<QDateTime()> m_now;
    std::function<QByteArray()> m_referenceExhibitSource;

    ServerTargetOption m_serverTarget = ServerTargetOption::cloud;
    QString m_customBaseURLString;
    QString m_inputMode = QStringLiteral("hypothetical");
    QString m_symbol = QStringLiteral("SYNTH");
    QString m_optionType = QStringLiteral("put");
    QString m_exerciseStyle = QStringLiteral("american");
    double m_underlyingPrice = 80;
    double m_strike = 100;
    int m_horizonDays = 365;
    double m_volatilityPct = 20;
    double m_riskFreeRatePct = 5;
    QString m_dividendTreatment = QStringLiteral("continuous_yield");
    double m_continuousYieldPct = 0;
    QList<CashDividendDraft> m_cashDividends;
    int m_crrSteps = 400;
    int m_fdSteps = 400;
    bool m_includeCounterfactualExercise = true;
    bool m_includeConvergence = true;
    bool m_includeSensitivities = true;
    bool m_includeSurface = true;
    bool m_includeHistoricalBsmV1 = false;
    std::optional<CapabilitiesResponseDTO> m_capabilities;
    QString m_selectedPresetId = QStringLiteral("hull_deep_itm_put_positive_carry");
    std::optional<ComparativeValuationResponseDTO> m_currentResponse;
    // What the console sent for the figures on display, kept: the service's echo of it may
    // write the same inputs its own way.
    std::optional<ComparativeValuationHttpRequestPayload> m_valuedRequest;
    std::optional<ComparativeReplayDTO> m_lastReplay;
    bool m_isOfflineReferenceExhibit = false;
    std::optional<QString> m_errorMessage;
    QString m_errorDetails;
    // A failure of these in errorMessage goes with their next success.
    OperationFailure m_snapshotSaveFailure;
    OperationFailure m_savedListFailure;
    OperationFailure m_exportFailure;
    std::optional<ComparativeFormRefusal> m_formRefusal;
    std::optional<QString> m_figuresNotice;
    std::optional<QString> m_statusMessage;
    std::optional<QString> m_statusDetail;
    QList<SavedComparativeArtifactEntry> m_savedArtifacts;
    std::optional<QString> m_capabilitiesError;
    QString m_capabilitiesErrorDetails;
    // Whether that error said the service could not be reached at all.
    bool m_capabilitiesUnreachable = false;
    std::optional<QString> m_savedArtifactsError;
    // The exhibit, read from its source when first needed.
    std::optional<ComparativeValuationResponseDTO> m_referenceExhibit;

    // Set when unreadable saved entries could not be kept elsewhere: the stored list is then
    // never written over.
    bool m_savedListProtected = false;
    bool m_toldLoading = false;
    quint64 m_scenario = 0;
    // Counts what the user did that takes the screen or its banners (a run, a replay, the
    // exhibit, a restore, a preset): a catalogue asked for before the count moved on answers late.
    quint64 m_userActions = 0;
    // A library restore is on display and the user has not changed its scenario since.
    bool m_restoredScenarioUntouched = false;
    enum class Request
    {
        valuation,
        capabilities,
        replay
    };
    LatestReplies<Request> m_replies;
};
