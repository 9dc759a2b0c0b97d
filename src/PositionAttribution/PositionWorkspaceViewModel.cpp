/*
 * Keeps what one screen shows of an option position, its attribution report and its scenario
 * analysis, and decides which service replies may change it. Setters store a value and signal just
 * real changes, while m_state holds the position, the figures and what those figures were computed
 * from. A command that asks the service copies its request, awaits the reply, and stores it only
 * if this object still exists, the reply was not superseded and the screen still asks the same
 * thing. Replacing the position goes through replaceScenario first, which drops pending replies
 * and notices, and the callers then announce the new position. Without a reachable service,
 * bundled presets stand in.
 */
#include "PositionAttribution/PositionWorkspaceViewModel.h"

#include "Architecture/LiveConsoleQuantTransport.h"
#include "Architecture/PreviousResult.h"
#include "Architecture/ServiceEndpoints.h"
#include "PositionAttribution/BundledPresetAttributionClient.h"
#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "PositionAttribution/PositionAttributionClientError.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"
#include "PositionAttribution/PositionReplyEcho.h"
#include "PositionAttribution/PositionReportViews.h"
#include "PositionAttribution/PositionSheetInput.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

const QString PositionWorkspaceViewModel::laboratoryId = QStringLiteral("position_attribution");

namespace {

// Shown as the reason for offline replay when the constructor gets no client and the factory
// cannot make one.
const QString notConfiguredReason = QStringLiteral("Backend endpoint not configured");

// The commands whose requests can fail, as their buttons name them. A shock's refresh and an
// edit's evaluation ask what Recompute asks.
const QString recomputeCommand = QStringLiteral("Recompute");
const QString connectCommand = QStringLiteral("Connect");

// Tells the caller whether the value was really stored, so that setters emit their signal just on
// true. Calls with a plain double take the overload below, because C++ prefers a non-template
// function when both match equally well.
template <typename T> bool assignIfChanged(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// Doubles compare by identity here: a NaN stored twice is no change.
bool assignIfChanged(double& member, double value)
{
    // NaN never equals itself, so without the second test storing NaN over NaN would signal a
    // change each time and could keep bound views updating.
    if (member == value || (std::isnan(member) && std::isnan(value)))
        return false;
    member = value;
    return true;
}

// Two sentences of the banner, one after the other.
QString joined(const QString& first, const QString& second)
{
    // Adds a full stop only where the first text lacks one: "Loaded preset: A" and "Connected"
    // give "Loaded preset: A. Connected", while a text that already ends in a full stop gets just
    // the space.
    return first + (first.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ")) + second;
}

// The shocks that are moved, each as its slider writes it ("Spot Shock +4.5%, Elapsed Time
// 3.0 d"), or "every shock at 0".
QString shocksText(const PositionWorkspaceViewModel::Shocks& shocks)
{
    // Zero is compared exactly, so even a tiny shift is named. With a spot shock of 4.5 and the
    // other three at 0, the list holds one entry and the result has no comma.
    QStringList moved;
    if (shocks.spotShockPct != 0)
        moved << QStringLiteral("Spot Shock ") +
                     PositionSheetInput::spotShockText(shocks.spotShockPct);
    if (shocks.volShiftPts != 0)
        moved << QStringLiteral("Volatility Shift ") +
                     PositionSheetInput::volShiftText(shocks.volShiftPts);
    if (shocks.elapsedDays != 0)
        moved << QStringLiteral("Elapsed Time ") +
                     PositionSheetInput::elapsedDaysText(shocks.elapsedDays);
    if (shocks.rateShiftBps != 0)
        moved << QStringLiteral("Interest Rate ") +
                     PositionSheetInput::rateShiftText(shocks.rateShiftBps);
    return moved.isEmpty() ? QStringLiteral("every shock at 0") : moved.join(QStringLiteral(", "));
}

AttributedScalar manualInput(double value, const QDateTime& asOf)
{
    // The observation carries the time of its checkpoint, not the time of the call, so building
    // the same request twice gives equal values.
    return {value, QStringLiteral("user_supplied"), QStringLiteral("Manual input"), asOf,
            std::nullopt};
}

} // namespace

// Takes a ready client if one is given and then never calls the factory. Otherwise the factory is
// asked with no URL, and a PositionAttributionClientError from it means offline replay instead of
// a failed construction. Exceptions of other types leave the constructor. The lambda for m_state
// supplies the opening state, so no preset is read in this body.
PositionWorkspaceViewModel::PositionWorkspaceViewModel(
    PositionAttributionClientFactory liveClients,
    std::shared_ptr<PositionAttributionServing> liveClient, QString bundleDirectory,
    QObject* parent)
    : QObject(parent), m_liveClients(std::move(liveClients)),
      m_bundleDirectory(std::move(bundleDirectory)), m_scenarioDebounce(new QTimer(this)),
      m_state([this] { return openingState(); })
{
    // Single shot together with the restart in scheduleScenarioRefresh turns a burst of slider
    // moves into one request, sent after the last move has been still for the whole interval.
    m_scenarioDebounce->setSingleShot(true);
    m_scenarioDebounce->setInterval(scenarioDebounceMilliseconds);
    // The task returned here is not awaited, which is why refreshScenarios watches this object
    // through a QPointer and copies what it needs before it suspends.
    connect(m_scenarioDebounce, &QTimer::timeout, this, [this] { refreshScenariosOnly(); });

    // Shown exactly as found; the client trims and parses it itself.
    m_endpointURLString =
        ServiceEndpoints::environmentValue(PositionAttributionLaboratory::endpointRule)
            .value_or(LiveConsoleQuantTransport::productionOrigin().toString());

    if (liveClient) {
        // The client has to be stored before liveBaseURL runs, since that method asks m_liveClient
        // for its address and falls back on m_endpointURLString, which is set above.
        m_liveClient = std::move(liveClient);
        m_connectionMode = AttributionConnectionMode::liveBackend(liveBaseURL());
    } else {
        try {
            auto client = m_liveClients(std::nullopt);
            // The address is read before the client is moved into the member; after the move the
            // local pointer would be empty.
            m_connectionMode = AttributionConnectionMode::liveBackend(client->baseURL());
            m_liveClient = std::move(client);
        } catch (const PositionAttributionClientError&) {
            m_connectionMode = AttributionConnectionMode::offlineBundledReplay(notConfiguredReason);
        }
    }
}

PositionWorkspaceViewModel::~PositionWorkspaceViewModel() = default;

// Builds the first screen without emitting signals. The first bundled exhibit fills it when there
// is one; otherwise the built-in manual request stands alone with no report, a case reapplyPreset
// recognises later and fills from a list that arrives.
PositionWorkspaceViewModel::PositionState PositionWorkspaceViewModel::openingState() const
{
    PositionState state;
    state.request = builtInManualRequest();
    std::optional<QString> failure; // no banner at start: the manual request stands in
    state.presets = readBundledPresets(failure);
    if (!state.presets.isEmpty()) {
        const PresetExhibit& first = state.presets.first();
        state.selectedPresetId = first.presetId;
        // The request and reportRequest come from the same exhibit, so staleReportNotice finds
        // them equal and the opening figures carry no notice.
        state.request = first.request;
        state.report = first.report;
        state.reportRequest = first.request;
        state.figuresSource = PositionFiguresSource::bundledPreset;
        state.scenarioReport = first.scenarioReport;
    }
    return state;
}

// Uses fixed times and values only, so each call returns an equal request. reapplyPreset relies on
// this when it compares the screen with a fresh copy to learn whether the user has changed
// anything; a current time in here would break that test.
PositionEvolutionRequest PositionWorkspaceViewModel::builtInManualRequest()
{
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1793629800, Qt::UTC);
    // The evaluation is 5 days after the anchor and the leg expires 45 days after it, so 40 days
    // remain at the second checkpoint.
    const QDateTime evaluation = base.addDays(5);
    OptionPositionLeg leg;
    leg.legId = QStringLiteral("leg_1");
    leg.label = QStringLiteral("Long 1x $100 Call");
    leg.optionType = QStringLiteral("call");
    leg.strike = 100;
    leg.expirationTimestamp = base.addDays(45);
    leg.direction = QStringLiteral("long");
    leg.quantity = 1;
    leg.multiplier = 100;

    // Both checkpoints get the same rate of 0.04 and dividend yield of 0. Between them the spot
    // goes from 100 to 105, the volatility from 0.35 to 0.30 and 5 days pass, so those are the
    // only market inputs that move.
    const auto checkpoint = [](const QString& id, const QString& label, const QDateTime& at,
                               double spot, double volatility) {
        MarketObservationCheckpoint point;
        point.checkpointId = id;
        point.label = label;
        point.timestamp = at;
        point.underlyingPrice = manualInput(spot, at);
        point.volatility = manualInput(volatility, at);
        point.riskFreeRate = manualInput(0.04, at);
        point.dividendYield = manualInput(0, at);
        return point;
    };

    PositionEvolutionRequest request;
    request.schemaVersion = QStringLiteral("1.0");
    request.pricingEngine = AttributionPricingEngine::bsmEuropeanV2;
    request.crrSteps = 200;
    request.position.positionId = QStringLiteral("manual-nvda-call-001");
    request.position.underlyingSymbol = QStringLiteral("NVDA");
    request.position.strategyLabel = QStringLiteral("Manual Call Position");
    request.position.origin = QStringLiteral("hypothetical_manual");
    request.position.legs = {leg};
    request.checkpoints = {
        checkpoint(QStringLiteral("t0"), QStringLiteral("Anchor"), base, 100, 0.35),
        checkpoint(QStringLiteral("t1"), QStringLiteral("Evaluation"), evaluation, 105, 0.30)};
    return request;
}

// --- Published properties ----------------------------------------------------------------------

void PositionWorkspaceViewModel::setPresets(const QList<PresetExhibit>& presets)
{
    if (assignIfChanged(m_state->presets, presets))
        emit presetsChanged();
}

void PositionWorkspaceViewModel::setSelectedPresetId(const std::optional<QString>& id)
{
    if (assignIfChanged(m_state->selectedPresetId, id))
        emit selectedPresetIdChanged();
}

void PositionWorkspaceViewModel::setRequest(const PositionEvolutionRequest& request)
{
    if (assignIfChanged(m_state->request, request))
        emit requestChanged();
}

// Stores the figures with the request and the source they came from. With no report, both of these
// are cleared as well, so a source or request never outlives its figures. One signal follows after
// all three are stored, and a listener therefore cannot read a new source beside an old report.
void PositionWorkspaceViewModel::setReport(
    const std::optional<PositionEvolutionReport>& report,
    const std::optional<PositionEvolutionRequest>& computedFrom, PositionFiguresSource source)
{
    // The same figures from another source, or for another request, read differently on screen.
    bool changed = assignIfChanged(m_state->reportRequest, report ? computedFrom : std::nullopt);
    // The assignment stands before "|| changed" on purpose: the other way round, short-circuiting
    // would skip the store whenever an earlier field had already changed.
    changed =
        assignIfChanged(m_state->figuresSource, report ? source : PositionFiguresSource::none) ||
        changed;
    changed = assignIfChanged(m_state->report, report) || changed;
    if (changed)
        emit reportChanged();
    // Runs even when nothing changed, and after reportChanged, so pickers that react to a
    // selection change already find the new report.
    keepSelectionsWithinReport();
}

// Puts the step and leg choices back to the cumulative view when the report does not contain them.
// With no report neither can be held, so both are reset.
void PositionWorkspaceViewModel::keepSelectionsWithinReport()
{
    // The scope and leg pickers list the report's steps and legs: a choice the report does not
    // hold would show the cumulative figures under another name.
    const std::optional<PositionEvolutionReport>& report = m_state->report;
    const bool stepHeld = report && std::any_of(report->steps.begin(), report->steps.end(),
                                                [this](const EvolutionStep& step) {
                                                    return step.stepIndex == m_selectedStepIndex;
                                                });
    // Index 0 stands for the cumulative scope and needs no matching step. If step 3 was chosen and
    // the new report has steps 1 and 2, the choice falls back to 0.
    if (m_selectedStepIndex != 0 && !stepHeld)
        setSelectedStepIndex(0);
    const bool legHeld = report && std::any_of(report->legCumulativeAttributions.begin(),
                                               report->legCumulativeAttributions.end(),
                                               [this](const LegStepAttribution& leg) {
                                                   return leg.legId == m_selectedLegId;
                                               });
    // An empty leg choice means the whole position, so only a named leg has to be found in the
    // report.
    if (m_selectedLegId && !legHeld)
        setSelectedLegId(std::nullopt);
}

// Returns true when the reply's echo differs from what was asked; the caller must then leave the
// reply unstored. The service failure is set each time, but the error text gives way to an error
// raised after the request went out, because that one is newer.
bool PositionWorkspaceViewModel::refuseOtherRequest(
    quint64 errorsRaisedBefore, const QString& what,
    const PositionReplyEcho::Differences& differences, const QString& fileName)
{
    if (differences.isEmpty())
        return false;
    const QString sentence = PositionReplyEcho::refusal(what, differences);
    // Figures for another position are a failure of the service, said on the badge too.
    setServiceFailure(sentence);
    if (!errorRaisedSince(errorsRaisedBefore))
        setErrorMessage(fileName.isEmpty() ? sentence
                                           : QStringLiteral("\"%1\": %2").arg(fileName, sentence));
    return true;
}

// Moves the sliders without scheduling an analysis, unlike resetShocks, so a caller that also
// stores a scenario report does not have it requested again.
void PositionWorkspaceViewModel::setShocksAtRest()
{
    setSpotShockPct(0);
    setVolShiftPts(0);
    setElapsedDays(0);
    setRateShiftBps(0);
}

void PositionWorkspaceViewModel::setServiceFailure(const std::optional<QString>& failure)
{
    if (assignIfChanged(m_serviceFailure, failure))
        emit serviceFailureChanged();
}

void PositionWorkspaceViewModel::takePresets(const QList<PresetExhibit>& presets,
                                             PositionFiguresSource source)
{
    // The source is set before the list, so that whoever reacts to presetsChanged reads the right
    // one. It also has to change when the two lists are equal, for instance when the service
    // returns exactly the bundled exhibits and no signal follows.
    m_presetsSource = source;
    setPresets(presets);
}

// Takes the shocks along with the report, because the sliders may since have moved and the notice
// compares the two. They are stored before the signal goes out.
void PositionWorkspaceViewModel::setScenarioReport(
    const std::optional<ScenarioAnalysisReport>& report, const Shocks& computedFor)
{
    m_state->scenarioShocks = computedFor;
    if (assignIfChanged(m_state->scenarioReport, report))
        emit scenarioReportChanged();
    // Needed even if the report is equal to the one before: its shocks may differ, and the notice
    // depends on them.
    updateScenarioNotice();
}

void PositionWorkspaceViewModel::setConnectionMode(const AttributionConnectionMode& mode)
{
    if (assignIfChanged(m_connectionMode, mode))
        emit connectionModeChanged();
}

void PositionWorkspaceViewModel::setEndpointURLString(const QString& text)
{
    if (assignIfChanged(m_endpointURLString, text))
        emit endpointURLStringChanged();
}

void PositionWorkspaceViewModel::setSelectedStepIndex(qint64 index)
{
    if (assignIfChanged(m_selectedStepIndex, index))
        emit selectedStepIndexChanged();
}

void PositionWorkspaceViewModel::setSelectedLegId(const std::optional<QString>& legId)
{
    if (assignIfChanged(m_selectedLegId, legId))
        emit selectedLegIdChanged();
}

// Changes the slider's value and the notice, and sends no request itself. Like the three setters
// after it, it leaves asking for an analysis to scheduleScenarioRefresh.
void PositionWorkspaceViewModel::setSpotShockPct(double value)
{
    if (assignIfChanged(m_spotShockPct, value))
        emit spotShockPctChanged();
    updateScenarioNotice();
}

void PositionWorkspaceViewModel::setVolShiftPts(double value)
{
    if (assignIfChanged(m_volShiftPts, value))
        emit volShiftPtsChanged();
    updateScenarioNotice();
}

void PositionWorkspaceViewModel::setElapsedDays(double value)
{
    if (assignIfChanged(m_elapsedDays, value))
        emit elapsedDaysChanged();
    updateScenarioNotice();
}

void PositionWorkspaceViewModel::setRateShiftBps(double value)
{
    if (assignIfChanged(m_rateShiftBps, value))
        emit rateShiftBpsChanged();
    updateScenarioNotice();
}

void PositionWorkspaceViewModel::setErrorMessage(const std::optional<QString>& text)
{
    // An error set this way has no details, and those of the error before it are removed.
    setError(text, QString());
}

// The text shown is also remembered in m_exportFailure, so that a later successful export can take
// down this error and leave one from another command standing.
void PositionWorkspaceViewModel::showExportFailure(const QString& format,
                                                   const std::exception& error)
{
    setError(
        m_exportFailure.remember(failureText(exportCommand(format), error,
                                             QStringLiteral("Could not export research record: "))),
        ConsoleError::detailsOf(error));
}

// Ends an export in one of two ways: a failure becomes the remembered error, and a success is
// announced together with the request and scenario that were exported, which the screen may no
// longer show.
void PositionWorkspaceViewModel::showExportWritten(
    const QString& fileName, const std::optional<QString>& failure,
    const PositionEvolutionRequest& exportedRequest,
    const std::optional<ScenarioAnalysisRequest>& exportedScenario)
{
    if (failure) {
        setErrorMessage(m_exportFailure.remember(*failure));
        return;
    }
    // Clears the error only if it is the one a previous export left; a failed evaluation or
    // connection must stay visible after a file is written.
    if (m_exportFailure.shownIn(m_errorMessage))
        setErrorMessage(std::nullopt);
    showExported(fileName, exportedRequest, exportedScenario);
}

// Raises or clears the error and its details together. Each raise is counted, so a request that
// noted the count when it was sent can tell whether a newer error appeared meanwhile; clearing
// does not count.
void PositionWorkspaceViewModel::setError(const std::optional<QString>& text,
                                          const QString& details)
{
    if (text)
        ++m_errorsRaised; // raised again counts too: it is news after any reply on its way
    // Stored in its own statement because the condition below would skip this assignment if the
    // text had already changed. A null text also empties the details.
    const bool detailsChanged = assignIfChanged(m_errorDetails, text ? details : QString());
    if (assignIfChanged(m_errorMessage, text) || detailsChanged)
        emit errorMessageChanged();
}

void PositionWorkspaceViewModel::setStatusBanner(const std::optional<QString>& text)
{
    if (assignIfChanged(m_statusBanner, text))
        emit statusBannerChanged();
}

// --- Derived views ---------------------------------------------------------------------------

std::optional<MarketObservationCheckpoint>
PositionWorkspaceViewModel::activeAnchorCheckpoint() const
{
    return PositionReportViews::anchorCheckpoint(m_state->request);
}

QList<WaterfallComponent> PositionWorkspaceViewModel::activeWaterfall() const
{
    return PositionReportViews::activeWaterfall(m_state->report, m_selectedStepIndex,
                                                m_selectedLegId);
}

std::optional<AttributionBreakdown> PositionWorkspaceViewModel::activeBreakdown() const
{
    return PositionReportViews::activeBreakdown(m_state->report, m_selectedStepIndex,
                                                m_selectedLegId);
}

QList<ApproximationComparison> PositionWorkspaceViewModel::activeApproximations() const
{
    return PositionReportViews::activeApproximations(m_state->report, m_selectedStepIndex);
}

// --- Requests ----------------------------------------------------------------------------------

void PositionWorkspaceViewModel::updateLoading()
{
    // Exports have their own counter beside the awaited replies, so the busy state lasts until
    // both kinds of work are finished.
    const bool loading = m_replies.anyAwaited() || m_runningExports > 0;
    if (assignIfChanged(m_loading, loading))
        emit isLoadingChanged();
    updateScenarioNotice(); // a refresh went out, landed or was dropped
}

// Clears the way for another position and has to run before the new values are set: it drops the
// replies and the pending refresh that belong to the old one. The banner text itself stays until
// the caller announces something, but it no longer counts as a notice about the position.
void PositionWorkspaceViewModel::replaceScenario()
{
    // Comes before the importing request is superseded below, since setImportAside does nothing
    // once no import is awaited and its notice to the user would be lost.
    setImportAside();
    // The preset list on its way is the endpoint's, not the scenario's: it still fills the menu.
    m_replies.supersede(Request::evaluation);
    m_replies.supersede(Request::scenarios);
    m_replies.supersede(Request::importing);
    // A wait still running would otherwise fire and request an analysis for the new position that
    // nobody asked for.
    m_scenarioDebounce->stop();
    setServiceFailure(std::nullopt);
    endPositionNotice();
    // Lets a later comparison of screen states notice a replacement even when the new position has
    // exactly the same values, such as the same exhibit chosen twice.
    ++m_scenario;
    emit scenarioChanged();
    updateLoading();
}

// Changes the position and keeps the old figures on screen, where staleReportNotice then says whom
// they belong to. An equal request returns early, so it cancels no pending reply. A waiting
// scenario refresh is not stopped; it builds its request when it fires and so asks about the edit.
void PositionWorkspaceViewModel::editRequest(const PositionEvolutionRequest& request)
{
    if (request == m_state->request)
        return;
    // A reply about the previous position (an evaluation, a scenario analysis, an import) must
    // not land on the edit; the edit's own evaluation asks again. An imported file is set aside
    // rather than let it wipe the edit.
    setImportAside();
    m_replies.supersede(Request::evaluation);
    m_replies.supersede(Request::scenarios);
    m_replies.supersede(Request::importing);
    updateLoading();
    setRequest(request);
    // A notice that names what is on screen ("Loaded preset: ...") no longer does.
    if (m_positionNotice && m_statusBanner == m_positionNotice)
        setStatusBanner(std::nullopt);
    // Forgets the notice even when the banner shows some other text, so that a later remark does
    // not attach itself to the position before the edit.
    endPositionNotice();
    emit displayReplaced();
}

// Shows the notice, followed by the word on an import that was set aside, if one is pending. The
// result is kept in m_positionNamed as the part that later remarks are added to.
void PositionWorkspaceViewModel::announcePosition(const QString& notice)
{
    const std::optional<QString> setAside = takeSetAsideNotice();
    m_positionNamed = setAside ? joined(notice, *setAside) : notice;
    showPositionNotice(*m_positionNamed);
}

void PositionWorkspaceViewModel::remarkOnPosition(const QString& sentence)
{
    // A remark tells of the latest thing that did not take the screen: it takes the place of the
    // one before it, which no longer describes the screen.
    const bool noticeShown = m_positionNotice && m_statusBanner == m_positionNotice;
    // Starts from the notice without its earlier remark. With "Loaded preset: A" named, a first
    // remark R1 shows "Loaded preset: A. R1" and a second one R2 shows "Loaded preset: A. R2". If
    // the banner has moved on to another text, the remark stands alone.
    std::optional<QString> named = noticeShown ? m_positionNamed : std::nullopt;
    // The word on a set-aside import becomes part of the named text, so the next remark does not
    // remove it.
    if (const std::optional<QString> setAside = takeSetAsideNotice())
        named = named ? joined(*named, *setAside) : *setAside;
    m_positionNamed = named;
    showPositionNotice(named ? joined(*named, sentence) : sentence);
}

// Keeps a copy of what it put on the banner. Comparing the two later tells whether the notice is
// still showing, because other callers write to the banner without touching the copy.
void PositionWorkspaceViewModel::showPositionNotice(const QString& notice)
{
    setStatusBanner(notice);
    m_positionNotice = notice;
}

void PositionWorkspaceViewModel::endPositionNotice()
{
    m_positionNotice.reset();
    m_positionNamed.reset();
}

// When an error was raised after the request went out, the banner's text is added to it and its
// details are kept. Otherwise the banner is left to speak for itself.
void PositionWorkspaceViewModel::sayBesideNewerError(quint64 errorsRaisedBefore)
{
    if (errorRaisedSince(errorsRaisedBefore) && m_statusBanner)
        setError(joined(*m_errorMessage, *m_statusBanner), m_errorDetails);
}

// Drops an import that is still being checked and prepares the sentence that tells the user.
// Without one it returns at once, so callers need not ask first. The sentence waits in
// m_setAsideNotice until announcePosition or remarkOnPosition takes it.
void PositionWorkspaceViewModel::setImportAside()
{
    if (!m_replies.isAwaited(Request::importing))
        return;
    m_replies.supersede(Request::importing);
    // The list would have said that the imported record stays; it does not come.
    m_listKeptForImport.reset();
    m_setAsideNotice = QStringLiteral("The import of %1 was set aside: the position on screen "
                                      "changed while the service checked it. Import the file "
                                      "again to load it.")
                           .arg(m_importingFile);
    updateLoading();
}

bool PositionWorkspaceViewModel::shocksAtRest() const
{
    return m_spotShockPct == 0 && m_volShiftPts == 0 && m_elapsedDays == 0 && m_rateShiftBps == 0;
}

// Captures what a user can change on the screen, for comparison before and after a wait. Values
// alone would miss an action that ends where it began, which is why m_scenario is part of it.
PositionWorkspaceViewModel::ScreenState PositionWorkspaceViewModel::screenState() const
{
    return {m_scenario,          m_screenRequestsSent,
            m_state->request,    {m_spotShockPct, m_volShiftPts, m_elapsedDays, m_rateShiftBps},
            m_selectedStepIndex, m_selectedLegId};
}

// Turns an exception into the text on screen. An unanswered request is described by the command
// that sent it and without the lead; an empty command skips that case, as for the list loaded when
// the screen opens. The other errors follow the lead.
QString PositionWorkspaceViewModel::failureText(const QString& command, const std::exception& error,
                                                const QString& lead)
{
    if (!command.isEmpty() && CommandFailure::gotNoAnswer(error))
        return CommandFailure::describe(command, error);
    // Compared by value, so a copy that was thrown is recognised too. This one refusal shows its
    // plain message instead of going through ConsoleError::describe.
    if (const auto* refusal = dynamic_cast<const PositionAttributionClientError*>(&error);
        refusal && *refusal == customExportNeedsService())
        return lead + refusal->message();
    return lead + ConsoleError::describe(error);
}

// A format other than "markdown" or "csv" is named as the JSON export.
QString PositionWorkspaceViewModel::exportCommand(const QString& format)
{
    if (format == QLatin1String("markdown"))
        return QStringLiteral("Export Markdown Summary");
    if (format == QLatin1String("csv"))
        return QStringLiteral("Export CSV History & Steps");
    return QStringLiteral("Export JSON Research Record");
}

// Built once and shared, so the code that raises this refusal and failureText, which recognises
// it, cannot drift apart in code or wording.
const PositionAttributionClientError& PositionWorkspaceViewModel::customExportNeedsService()
{
    static const PositionAttributionClientError refusal =
        PositionAttributionClientError::serverError(
            503, QStringLiteral("Live backend connection required to export custom modified "
                                "positions."));
    return refusal;
}

QString PositionWorkspaceViewModel::positionTitle(const PositionEvolutionRequest& request)
{
    // The built-in request, for example, reads "Manual Call Position (NVDA)".
    return request.position.strategyLabel + QStringLiteral(" (") +
           request.position.underlyingSymbol + u')';
}

PositionSourceStatus PositionWorkspaceViewModel::sourceStatus() const
{
    return PositionFigures::status(m_state->figuresSource, m_connectionMode, m_serviceFailure);
}

// Explains why the figures do not match the position on screen, from the widest difference to the
// narrowest: another title, then another engine alone, then any other edit. Nothing is said
// without a report or when the two requests are equal.
std::optional<QString> PositionWorkspaceViewModel::staleReportNotice() const
{
    if (!m_state->report || !m_state->reportRequest || *m_state->reportRequest == m_state->request)
        return std::nullopt;
    const QString computed = positionTitle(*m_state->reportRequest);
    const QString onScreen = positionTitle(m_state->request);
    if (computed != onScreen)
        return QStringLiteral("These figures belong to ") + computed + QStringLiteral(", not to ") +
               onScreen + QStringLiteral(", which has not been computed yet.");
    // Only the engine differs (chosen since, or refused in a reply): the picker shows the one
    // asked for, so the figures name their own.
    PositionEvolutionRequest sameEngine = *m_state->reportRequest;
    // The computed request is copied and given the engine now chosen. If it then equals the
    // request on screen, the engine was the only difference; a strike changed from 100 to 110
    // still differs here and reaches the last sentence.
    sameEngine.pricingEngine = m_state->request.pricingEngine;
    if (sameEngine == m_state->request)
        return QStringLiteral("These figures were computed with ") +
               AttributionPricingEngines::title(m_state->reportRequest->pricingEngine) +
               QStringLiteral("; ") + AttributionPricingEngines::title(m_state->request.pricingEngine) +
               QStringLiteral(", on the Pricing Engine picker, has not been computed yet.");
    return QStringLiteral("These figures belong to ") + computed +
           QStringLiteral(" as it was before its latest edit; the edited position has not been "
                          "computed yet.");
}

// Prefers the address the client really uses, then a valid typed one, then the production origin.
// The cast gives null for a missing client as well as for one of another type, so the method can
// be called without a client.
QUrl PositionWorkspaceViewModel::liveBaseURL() const
{
    if (const auto* http = dynamic_cast<const HTTPPositionAttributionClient*>(m_liveClient.get()))
        return http->baseURL();
    const QUrl typed(m_endpointURLString, QUrl::StrictMode);
    if (!m_endpointURLString.isEmpty() && typed.isValid())
        return typed;
    return LiveConsoleQuantTransport::productionOrigin();
}

QList<PresetExhibit>
PositionWorkspaceViewModel::readBundledPresets(std::optional<QString>& failure) const
{
    // On success the failure argument is left as it was, and on a ConsoleError it receives the
    // description and the list is empty. Callers have to test the failure, because an empty list
    // alone does not tell the two apart.
    try {
        return BundledPresetAttributionClient(m_bundleDirectory).loadPresets();
    } catch (const ConsoleError& error) {
        failure = error.description();
    }
    return {};
}

// Puts an exhibit on screen but announces nothing, clears no error and does not emit
// displayReplaced; those are the callers' part. The figures are labelled with m_presetsSource, so
// takePresets has to run first. The exhibit may be an element of m_state->presets, so the list
// must not be replaced while this runs.
void PositionWorkspaceViewModel::applyPresetModel(const PresetExhibit& preset)
{
    replaceScenario();
    setSelectedPresetId(preset.presetId);
    setRequest(preset.request);
    setReport(preset.report, preset.request, m_presetsSource);
    setScenarioReport(preset.scenarioReport);
    setSelectedStepIndex(0);
    setSelectedLegId(std::nullopt);
    setSpotShockPct(0);
    setVolShiftPts(0);
    setElapsedDays(0);
    setRateShiftBps(0);
}

// Called after the new list is in place, with the list it replaced. It finds the untouched exhibit
// on screen in the old list and then looks up its identifier in the new one; if the new list lacks
// it, the screen stays as it is.
void PositionWorkspaceViewModel::reapplyPreset(const QList<PresetExhibit>& previous)
{
    // The position on screen may be the user's work, a snapshot or a record: only the exhibit
    // the user chose, still as it came, is replaced, and by the same exhibit of the new list.
    const PresetExhibit* shown = nullptr;
    if (const std::optional<QString>& selected = m_state->selectedPresetId)
        for (const PresetExhibit& exhibit : previous)
            if (exhibit.presetId == *selected && exhibit.request == m_state->request)
                shown = &exhibit;
    const PresetExhibit* replacement = nullptr;
    if (shown) {
        // The first exhibit with the same identifier wins. Equal content is still replaced if the
        // source differs: a bundled exhibit that the service also returns has to be labelled as
        // the service's.
        for (const PresetExhibit& preset : m_state->presets)
            if (preset.presetId == shown->presetId && !replacement)
                replacement = &preset;
        // The same exhibit from the same source is already on screen: nothing to replace.
        if (replacement && *replacement == *shown && m_state->figuresSource == m_presetsSource)
            replacement = nullptr;
    } else if (!m_state->report && m_state->request == builtInManualRequest() &&
               !m_state->presets.isEmpty()) {
        replacement = &m_state->presets.first(); // nothing computed is on screen yet
    }
    if (!replacement)
        return;
    // The notice of the exhibit replaced names the list's exhibit in its place.
    const bool announced = m_positionNotice && m_statusBanner == m_positionNotice;
    // Whether the notice was showing is read before this call, which ends the notice through
    // replaceScenario.
    applyPresetModel(*replacement);
    if (announced)
        announcePosition(presetNotice(*replacement));
    emit displayReplaced();
}

QCoro::Task<> PositionWorkspaceViewModel::loadPresets()
{
    // Passing no address marks this as the screen's own load: a missing answer is not blamed on
    // Connect and no remark is made about where the list went.
    return loadPresetList(std::nullopt);
}

// Fetches the preset list and falls back on the bundled one if the service fails. The list goes
// into the menu in either case, but it replaces the position only if the user did nothing
// meanwhile and no import is awaited. connectedTo holds the address when Connect asked for the
// list.
QCoro::Task<> PositionWorkspaceViewModel::loadPresetList(std::optional<QString> connectedTo)
{
    QPointer<PositionWorkspaceViewModel> self(this);
    // Copied before the wait, because takePresets overwrites the member and reapplyPreset needs
    // the list the screen was filled from.
    const QList<PresetExhibit> previous = m_state->presets;
    std::optional<QString> bundledFailure;
    if (!m_liveClient) {
        // Read at once: there is nothing to wait for.
        const QList<PresetExhibit> bundled = readBundledPresets(bundledFailure);
        // If the bundle cannot be read, the previous list stays in the menu. The line after this
        // block then shows the failure, or clears an older error when there was none.
        if (!bundledFailure) {
            takePresets(bundled, PositionFiguresSource::bundledPreset);
            reapplyPreset(previous);
        }
        setErrorMessage(bundledFailure);
        co_return;
    }
    // The local pointer keeps this client alive during the wait even if updateEndpoint puts
    // another one in m_liveClient.
    const std::shared_ptr<PositionAttributionServing> client = m_liveClient;
    const ScreenState before = screenState();
    // The list the screen asks for when it opens is no command of the user's; Connect's is.
    const auto outcome = co_await runRequest<QList<PresetExhibit>>(
        Request::presets, connectedTo ? connectCommand : QString(),
        [&] { return client->fetchPresets(); });
    // The object is checked first, since after the wait no member may be read if it is gone. An
    // empty outcome means the request was superseded, and whatever superseded it owns the screen.
    if (!self || !outcome)
        co_return;
    // The list always fills the menu. What the user did meanwhile (a shock, a step, an edit, a
    // restore) stays on screen; an exhibit picked meanwhile and left as it came counts as the
    // exhibit chosen, as it would had it been picked a moment later.
    const bool userActed = !(screenState() == before) && !showsPickMadeSince(before);
    if (outcome->value) {
        takePresets(*outcome->value, PositionFiguresSource::servicePreset);
        setConnectionMode(AttributionConnectionMode::liveBackend(liveBaseURL()));
        clearErrorFor(*outcome);
        if (m_replies.isAwaited(Request::importing)) {
            // The file on its way takes the screen once checked: an exhibit shown now would be
            // replaced at once. Its notice says where the list went.
            if (connectedTo)
                m_listKeptForImport = *connectedTo;
            co_return;
        }
        // Remembered so that only a banner text written by this reply is added to a newer error;
        // an older one would have nothing to do with it.
        const std::optional<QString> statusBefore = m_statusBanner;
        if (!userActed)
            reapplyPreset(previous);
        // Said just after a Connect, when the screen still holds something other than an exhibit
        // of the new list and the user might wonder where the presets are.
        if (connectedTo && !showsListedExhibit())
            remarkOnPosition(listKeptNotice(*connectedTo));
        if (m_statusBanner != statusBefore)
            sayBesideNewerError(outcome->errorsRaisedBefore);
        co_return;
    }
    // The mode turns to offline, but m_liveClient stays. A later Recompute of a position that
    // matches no exhibit therefore still asks the service, and a good answer sets the live mode
    // again.
    setConnectionMode(AttributionConnectionMode::offlineBundledReplay(outcome->failure));
    const QList<PresetExhibit> bundled = readBundledPresets(bundledFailure);
    if (!bundledFailure) {
        takePresets(bundled, PositionFiguresSource::bundledPreset);
        if (!userActed && !m_replies.isAwaited(Request::importing))
            reapplyPreset(previous);
    }
    // The list's failure is said, whatever was shown or picked meanwhile; the badge says the
    // presets shown are the bundled ones.
    if (!errorRaisedSince(outcome->errorsRaisedBefore)) {
        // An unanswered request is already described with the Connect command, so the lead about
        // the presets would say the same thing twice.
        const bool namesConnect = connectedTo && outcome->unanswered;
        setError(
            (namesConnect ? QString() : QStringLiteral("Could not load the service's presets: ")) +
                outcome->failure + (bundledFailure ? u' ' + *bundledFailure : QString()),
            outcome->failureDetails);
    }
    // The failure stands though an exhibit re-applied meanwhile ended the previous figures' one.
    setServiceFailure(outcome->failure);
}

// True only if the identifier, the source, the request and the report all match the list. The
// identifier alone is not enough, because it stays set after an edit of the exhibit.
bool PositionWorkspaceViewModel::showsListedExhibit() const
{
    const std::optional<QString>& selected = m_state->selectedPresetId;
    if (!selected || m_state->figuresSource != m_presetsSource)
        return false;
    for (const PresetExhibit& exhibit : m_state->presets)
        if (exhibit.presetId == *selected)
            return exhibit.request == m_state->request && exhibit.report == m_state->report;
    return false;
}

QString PositionWorkspaceViewModel::listKeptNotice(const QString& connectedTo) const
{
    const PositionFiguresSource source = m_state->figuresSource;
    // A snapshot or record edited since it was loaded no longer matches the request of its
    // figures, so the notice falls back to "the position".
    const bool computedFor = m_state->reportRequest == m_state->request;
    QString shown = QStringLiteral("the position");
    if (computedFor && source == PositionFiguresSource::restoredSnapshot)
        shown = QStringLiteral("the restored snapshot");
    else if (computedFor && (source == PositionFiguresSource::serviceReplay ||
                             source == PositionFiguresSource::importedRecord))
        shown = QStringLiteral("the imported research record");
    return QStringLiteral("Connected to ") + connectedTo +
           QStringLiteral(": its presets are listed under Presets & Shocks, and ") + shown +
           QStringLiteral(" stays on screen.");
}

bool PositionWorkspaceViewModel::showsPickMadeSince(const ScreenState& before) const
{
    // The counter shows that the pick came after the earlier state, and the equality shows that
    // nothing happened since. If the counter was 4 and the pick made it 5, a slider moved
    // afterwards makes the states differ and the answer is false.
    return m_lastPick && m_lastPick->scenario > before.scenario && *m_lastPick == screenState();
}

QString PositionWorkspaceViewModel::presetNotice(const PresetExhibit& preset)
{
    return QStringLiteral("Loaded preset: ") + preset.title;
}

// Shows the first exhibit with this identifier; an unknown one changes nothing, not even the
// current error.
void PositionWorkspaceViewModel::selectPreset(const QString& presetId)
{
    for (const PresetExhibit& preset : m_state->presets) {
        if (preset.presetId != presetId)
            continue;
        applyPresetModel(preset);
        setErrorMessage(std::nullopt);
        announcePosition(presetNotice(preset));
        // Taken after the exhibit is applied, so it holds the raised counter and the shocks at
        // rest. Taken earlier it would never equal the screen, and showsPickMadeSince would treat
        // the pick as an edit.
        m_lastPick = screenState();
        emit displayReplaced();
        return;
    }
}

// Checks the address and builds the client before it changes anything, so an invalid entry leaves
// the current connection and its pending replies in place. The text is taken by value because a
// coroutine that suspends must not hold on to a caller's reference.
QCoro::Task<> PositionWorkspaceViewModel::updateEndpoint(QString text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    // An empty string is tested separately so that blank input gets the hint instead of reaching
    // the factory.
    if (trimmed.isEmpty() || !url.isValid()) {
        setErrorMessage(QStringLiteral("Enter a valid research backend URL, such as ") +
                        LiveConsoleQuantTransport::productionOrigin().toString() +
                        QStringLiteral(" or http://127.0.0.1:8000."));
        co_return;
    }
    std::shared_ptr<HTTPPositionAttributionClient> client;
    try {
        client = m_liveClients(url);
    } catch (const PositionAttributionClientError& error) {
        setErrorMessage(error.description());
        co_return;
    }
    // What was computed by the previous service would pass for the new one's: its replies are
    // no longer wanted. A file the user imports is the user's work: its replay, asked of the
    // service of the time, still loads it.
    m_replies.supersede(Request::presets);
    m_replies.supersede(Request::evaluation);
    m_replies.supersede(Request::scenarios);
    updateLoading();
    m_liveClient = client;
    // The field shows the address the client settled on, which may differ from the text as typed.
    setEndpointURLString(client->baseURL().toString());
    setConnectionMode(AttributionConnectionMode::liveBackend(client->baseURL()));
    setServiceFailure(std::nullopt); // a new service has not failed yet
    setErrorMessage(std::nullopt);
    // The address is passed along so that the load counts as the user's Connect, both in its error
    // text and in the remark about the list.
    co_await loadPresetList(client->baseURL().toString());
}

// Matches by content, not by the selected identifier, so a position edited back to an exhibit's
// exact values counts as that exhibit again. The pointer refers into the current list and is valid
// only until the list is replaced.
const PresetExhibit* PositionWorkspaceViewModel::exhibitMatchingRequest() const
{
    for (const PresetExhibit& preset : m_state->presets)
        if (preset.request == m_state->request)
            return &preset;
    return nullptr;
}

std::optional<ScenarioAnalysisReport> PositionWorkspaceViewModel::exhibitScenarios() const
{
    const PresetExhibit* exhibit = exhibitMatchingRequest();
    // One moved slider is enough to withhold the exhibit's analysis, since it was made with all
    // four shocks at 0.
    if (!shocksAtRest() || !exhibit)
        return std::nullopt;
    return exhibit->scenarioReport;
}

// Says why no analysis is shown and what the user can do about it, or nothing when there is one.
// The missing anchor is reported first because no other step would help without it.
std::optional<QString> PositionWorkspaceViewModel::scenarioPlaceholder() const
{
    if (m_state->scenarioReport)
        return std::nullopt;
    if (!activeAnchorCheckpoint())
        return QStringLiteral("Scenario analysis requires at least one complete anchor checkpoint "
                              "(spot, volatility, rate, and dividend yield).");
    // Holds only while the snapshot is unedited; after an edit the general sentence applies.
    const bool restored = m_state->figuresSource == PositionFiguresSource::restoredSnapshot &&
                          m_state->reportRequest == m_state->request;
    const QString why =
        restored ? QStringLiteral("Scenario analyses are not kept in research snapshots.")
                 : QStringLiteral("No scenario analysis has been run for this position.");
    QString how;
    // A client comes first because it can analyse any position with an anchor. Without one, an
    // exhibit can still show its own analysis, at once if the shocks are at rest and after a reset
    // if they are not. For other positions the service is the only way.
    if (m_liveClient)
        how =
            QStringLiteral("Choose Recompute under Presets & Shocks, or move a shock, to run one.");
    else if (exhibitMatchingRequest() && !shocksAtRest())
        how = QStringLiteral("The exhibit's own was analysed with every shock at 0: choose Reset "
                             "Shocks, then Recompute, under Presets & Shocks to show it.");
    else if (exhibitMatchingRequest())
        how = QStringLiteral("Choose Recompute under Presets & Shocks to show the exhibit's own.");
    else
        how = QStringLiteral("Running one needs the research service: set its URL with the source "
                             "button in the header, then choose Recompute under Presets & Shocks.");
    return why + u' ' + how;
}

// Builds the request from the screen as it stands, or nothing without a complete anchor. Callers
// build it again after a wait and compare: a moved slider or an edited leg makes the two differ,
// and the reply is dropped.
std::optional<ScenarioAnalysisRequest> PositionWorkspaceViewModel::scenarioRequest() const
{
    const auto anchor = activeAnchorCheckpoint();
    if (!anchor)
        return std::nullopt;
    ScenarioAnalysisRequest request;
    request.schemaVersion = QStringLiteral("1.0");
    request.pricingEngine = m_state->request.pricingEngine;
    request.crrSteps = m_state->request.crrSteps;
    request.position = m_state->request.position;
    request.anchorCheckpoint = *anchor;
    request.spotShockPct = m_spotShockPct;
    request.volShiftPts = m_volShiftPts;
    request.elapsedDays = m_elapsedDays;
    request.rateShiftBps = m_rateShiftBps;
    return request;
}

// Computes the attribution and, once that is stored, the scenario analysis, each checked on its
// own. Offline, an unchanged exhibit is answered from the list instead. A failed or refused
// attribution ends the run before scenarios are asked for, so the previous analysis stays.
QCoro::Task<> PositionWorkspaceViewModel::evaluatePosition()
{
    QPointer<PositionWorkspaceViewModel> self(this);
    // Tests the mode and not the client, because a failed preset load goes offline and keeps its
    // client.
    if (!m_connectionMode.isLive()) {
        if (const PresetExhibit* preset = exhibitMatchingRequest()) {
            // An attribution or scenario analysis still on its way is superseded, and a failure
            // about the figures this replaces is history.
            m_replies.supersede(Request::evaluation);
            m_replies.supersede(Request::scenarios);
            updateLoading();
            setServiceFailure(std::nullopt);
            setReport(preset->report, preset->request, m_presetsSource);
            // The exhibit's scenarios were analysed at rest: under moved sliders they would pass
            // for an analysis of those shocks.
            setScenarioReport(exhibitScenarios());
            setErrorMessage(std::nullopt);
            emit displayReplaced();
            co_return;
        }
    }
    if (!m_liveClient) {
        setErrorMessage(QStringLiteral("Live backend required to recompute custom inputs."));
        co_return;
    }

    // A copy, because the request on screen may be edited during the wait. It serves to send, to
    // compare with the screen afterwards, to check the echo and to label the stored figures.
    const PositionEvolutionRequest sent = m_state->request;
    const std::shared_ptr<PositionAttributionServing> client = m_liveClient;
    const auto attribution = co_await runRequest<PositionEvolutionReport>(
        Request::evaluation, recomputeCommand, [&] { return client->attributePosition(sent); });
    if (!self || !attribution || !(m_state->request == sent))
        co_return; // a newer evaluation, another endpoint, a restore or an edit owns the outcome
    if (!attribution->value) {
        showFailure(*attribution);
        co_return;
    }
    // A reply that echoes another position would pass for this one, so it is compared with what
    // was sent before any of it is stored.
    if (refuseOtherRequest(attribution->errorsRaisedBefore, QStringLiteral("attribution"),
                           PositionReplyEcho::reportDifferences(sent, *attribution->value)))
        co_return;
    setReport(attribution->value, sent, PositionFiguresSource::liveService);
    setConnectionMode(AttributionConnectionMode::liveBackend(liveBaseURL()));
    clearErrorFor(*attribution);
    emit displayReplaced();

    // Built after the attribution has arrived, so sliders moved during that wait are analysed at
    // their present values and not at those of the moment Recompute was chosen.
    const std::optional<ScenarioAnalysisRequest> scenario = scenarioRequest();
    if (!scenario) {
        // Without an anchor no new analysis can follow, so one still on its way is dropped and the
        // old one removed from beside the new figures.
        m_replies.supersede(Request::scenarios);
        setScenarioReport(std::nullopt);
        co_return;
    }
    const auto analysis = co_await runRequest<ScenarioAnalysisReport>(
        Request::scenarios, recomputeCommand, [&] { return client->analyzeScenarios(*scenario); });
    // The sliders may have moved again during this second wait. An analysis of the earlier shocks
    // is then discarded, and so is its failure.
    if (!self || !analysis || !(scenarioRequest() == scenario))
        co_return;
    if (!analysis->value)
        showFailure(*analysis);
    else if (!refuseOtherRequest(
                 analysis->errorsRaisedBefore, QStringLiteral("scenario analysis"),
                 PositionReplyEcho::scenarioDifferences(*scenario, *analysis->value)))
        setScenarioReport(analysis->value, shocksOf(*scenario));
}

void PositionWorkspaceViewModel::scheduleScenarioRefresh()
{
    m_scenarioDebounce->start(); // restarts a pending wait
    // The running timer changes the wording of the notice from not analysed to on its way, so the
    // notice is refreshed as soon as the wait begins.
    updateScenarioNotice();
}

PositionWorkspaceViewModel::Shocks PositionWorkspaceViewModel::shocks() const
{
    return {m_spotShockPct, m_volShiftPts, m_elapsedDays, m_rateShiftBps};
}

PositionWorkspaceViewModel::Shocks
PositionWorkspaceViewModel::shocksOf(const ScenarioAnalysisRequest& request)
{
    return {request.spotShockPct, request.volShiftPts, request.elapsedDays, request.rateShiftBps};
}

// A running timer counts only with a client, because refreshScenarios returns without asking when
// there is none. An awaited attribution counts too, since evaluatePosition goes on to the
// scenarios when it succeeds.
bool PositionWorkspaceViewModel::scenariosOnTheirWay() const
{
    return (m_liveClient && m_scenarioDebounce->isActive()) ||
           m_replies.isAwaited(Request::scenarios) || m_replies.isAwaited(Request::evaluation);
}

// Compares the shocks the shown analysis was made for with those on the sliders and words the
// difference. It is called from the sliders, the report, the timer and the loading state, because
// a change in any of them can alter the sentence.
void PositionWorkspaceViewModel::updateScenarioNotice()
{
    // Nothing is on screen before the opening state is read.
    std::optional<QString> notice;
    if (m_state.isLoaded() && m_state->scenarioReport && !(m_state->scenarioShocks == shocks())) {
        const QString shown =
            QStringLiteral("the scenario analysis with ") + shocksText(m_state->scenarioShocks);
        const QString set = shocksText(shocks());
        // With an analysis at a spot shock of 4.5, sliders back at 0 and nothing on its way, it
        // reads "Shown: the scenario analysis with Spot Shock +4.5%; the shocks on the sliders
        // (every shock at 0) have not been analysed yet."
        notice = scenariosOnTheirWay()
                     ? PreviousResult::staysUntil(shown, QStringLiteral("the analysis with ") + set)
                     : QStringLiteral("Shown: ") + shown +
                           QStringLiteral("; the shocks on the sliders (") + set +
                           QStringLiteral(") have not been analysed yet.");
    }
    if (assignIfChanged(m_scenarioNotice, notice))
        emit scenarioNoticeChanged();
}

void PositionWorkspaceViewModel::resetShocks()
{
    // Resetting what is already at rest sends no request.
    if (shocksAtRest())
        return;
    setSpotShockPct(0);
    setVolShiftPts(0);
    setElapsedDays(0);
    setRateShiftBps(0);
    // Scheduled once after all four changes, so one analysis covers them together.
    scheduleScenarioRefresh();
}

QCoro::Task<> PositionWorkspaceViewModel::refreshScenariosOnly()
{
    return refreshScenarios(recomputeCommand);
}

// Asks for the scenario analysis alone and leaves the attribution as it is. It returns without an
// error when there is no client or no complete anchor. The command names the request in a failure
// text and is held by value across the wait.
QCoro::Task<> PositionWorkspaceViewModel::refreshScenarios(QString command)
{
    QPointer<PositionWorkspaceViewModel> self(this);
    const std::optional<ScenarioAnalysisRequest> scenario = scenarioRequest();
    if (!m_liveClient || !scenario)
        co_return;
    const std::shared_ptr<PositionAttributionServing> client = m_liveClient;
    const auto analysis = co_await runRequest<ScenarioAnalysisReport>(
        Request::scenarios, command, [&] { return client->analyzeScenarios(*scenario); });
    // Same rule as in evaluatePosition: the reply counts only if the screen would still send the
    // identical request.
    if (!self || !analysis || !(scenarioRequest() == scenario))
        co_return;
    if (!analysis->value) {
        showFailure(*analysis);
        co_return;
    }
    if (refuseOtherRequest(analysis->errorsRaisedBefore, QStringLiteral("scenario analysis"),
                           PositionReplyEcho::scenarioDifferences(*scenario, *analysis->value)))
        co_return;
    // The shocks come from the request that was sent, so the report keeps the right label after
    // the sliders move on.
    setScenarioReport(analysis->value, shocksOf(*scenario));
    clearErrorFor(*analysis);
}
