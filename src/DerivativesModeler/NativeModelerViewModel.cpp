#include "DerivativesModeler/NativeModelerViewModel.h"

#include "Architecture/CommandFailure.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerRenderedScenario.h"
#include "DerivativesModeler/ModelerSnapshotPayload.h"
#include "DerivativesModeler/ModelerValueRanges.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "DerivativesModeler/NativeModelerServicing.h"
#include "Platform/ConsoleFormatters.h"
#include "Platform/JsonCodec.h"
#include "Platform/NumberFormat.h"
#include "SavedResearch/ResearchSnapshotSave.h"
#include "SavedResearch/SavedResearchStore.h"
#include "Platform/OutsideText.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

const QString laboratoryId = QStringLiteral("derivatives_modeler");
constexpr int surfaceColumns = 28;
constexpr int surfaceRows = 20;
// Points of each payoff curve across the spot range.
constexpr int payoffCurveSteps = 60;

// Scenario B of a new view model: 4 dollars up, 14 days on (at least 1 left), 3 points less
// volatility (at least 5).
ModelerInputs initialComparison(const ModelerInputs& a)
{
    ModelerInputs b = a;
    b.underlying = a.underlying + 4.0;
    b.dteDays = int(std::max<qint64>(qint64(a.dteDays) - 14, 1));
    b.ivPct = std::fmax(a.ivPct - 3.0, 5.0);
    return b;
}

// Scenario B re-derived from A: 4 % up to the cent, a third of the days gone (at least one day
// of the remaining, never below 0), 3 points less volatility (at least 5).
ModelerInputs comparisonDerivedFrom(const ModelerInputs& a)
{
    ModelerInputs b = a;
    b.underlying = std::round(a.underlying * 1.04 * 100.0) / 100.0;
    const qint64 days = a.dteDays;
    const qint64 step = days >= 3 ? days / 3 : 1;
    b.dteDays = int(std::max<qint64>(days - step, 0));
    b.ivPct = std::fmax(a.ivPct - 3.0, 5.0);
    return b;
}

namespace typed = ModelerValueRanges::typed;

double clampEntry(double entry, const ModelerValueRanges::Range& range)
{
    return ModelerValueRanges::clamped(entry, range);
}

int clampEntry(int entry, const ModelerValueRanges::Range& range)
{
    return int(ModelerValueRanges::clamped(entry, range));
}

constexpr double minimumPriceEntry = 0.5;

// A typed price the modeler cannot use is refused rather than clamped: it would save a snapshot
// that no restore reads back (ModelerValueRanges::price bounds both).
std::optional<QString> priceRefusal(double price)
{
    if (ModelerValueRanges::price.contains(price))
        return std::nullopt;
    return QStringLiteral("Too large: the modeler takes prices up to %1. The value stays.")
        .arg(ConsoleFormatters::currency(ModelerValueRanges::price.maximum, 0, false));
}

template <typename T> bool differs(const T& current, const T& next)
{
    return !(current == next);
}

bool differs(const std::optional<ModelerAuthoritativeOutput>& current,
             const std::optional<ModelerAuthoritativeOutput>& next)
{
    if (current.has_value() != next.has_value())
        return true;
    return current && !current->isIdenticalTo(*next);
}

// A status line with further sentences, each present one after a blank.
QString withSentences(QString text, const QStringList& sentences)
{
    for (const QString& sentence : sentences)
        if (!sentence.isEmpty())
            text += u' ' + sentence;
    return text;
}

template <typename T> bool assignIfChanged(T& member, const T& value)
{
    if (!differs(member, value))
        return false;
    member = value;
    return true;
}

} // namespace

NativeModelerViewModel::NativeModelerViewModel(std::shared_ptr<NativeModelerServicing> client,
                                               AuthHeaderProvider authHeaderProvider,
                                               QObject* parent)
    : QObject(parent), m_client(std::move(client)),
      m_authHeaderProvider(std::move(authHeaderProvider))
{
    const ModelerPreset& first = ModelerPresets::all().first();
    m_promptInput = first.question;
    m_scenarioPrompt = first.question;
    m_promptedScenario = first.inputs;
    m_inputs = first.inputs;
    m_comparisonInputs = initialComparison(first.inputs);
    m_selectedPresetTitle = first.title;
    computeScenarioFigures();
    recomputeLocalComparison();
}

NativeModelerViewModel::~NativeModelerViewModel() = default;

void NativeModelerViewModel::setSelectedTab(ModelerWorkspaceTab tab)
{
    if (assignIfChanged(m_selectedTab, tab))
        emit selectedTabChanged();
}

void NativeModelerViewModel::setPromptInput(const QString& prompt)
{
    if (!assignIfChanged(m_promptInput, prompt))
        return;
    emit promptInputChanged();
    // A render or an interpretation on its way was asked with other words.
    showWhetherAwaited();
}

void NativeModelerViewModel::setInputs(const ModelerInputs& inputs)
{
    const bool newSpot = inputs.underlying != m_inputs.underlying;
    if (!assignIfChanged(m_inputs, inputs))
        return;
    // Every reply on its way was asked about the scenario A that was shown: applied now, it
    // would replace this one.
    showWhetherAwaited();
    computeScenarioFigures();
    emit inputsChanged();
    if (newSpot)
        setStandInSpotNotice(std::nullopt);
}

void NativeModelerViewModel::setStandInSpotNotice(const std::optional<QString>& notice)
{
    if (assignIfChanged(m_standInSpotNotice, notice))
        emit spotAwaitsEntryChanged();
}

void NativeModelerViewModel::setComparisonInputs(const ModelerInputs& inputs)
{
    if (!assignIfChanged(m_comparisonInputs, inputs))
        return;
    // A comparison on its way measures the scenario B that was shown.
    showWhetherAwaited();
    emit comparisonInputsChanged();
}

void NativeModelerViewModel::setPerspective(ModelerPerspective perspective)
{
    if (!assignIfChanged(m_perspective, perspective))
        return;
    computeSurfaceGrid();
    emit perspectiveChanged();
}

void NativeModelerViewModel::setPerContract(bool perContract)
{
    if (assignIfChanged(m_perContract, perContract))
        emit perContractChanged();
}

void NativeModelerViewModel::setInspectCol(int col)
{
    if (assignIfChanged(m_inspectCol, col))
        emit inspectColChanged();
}

void NativeModelerViewModel::setInspectRow(int row)
{
    if (assignIfChanged(m_inspectRow, row))
        emit inspectRowChanged();
}

void NativeModelerViewModel::setSelectedPresetTitle(const std::optional<QString>& title)
{
    if (assignIfChanged(m_selectedPresetTitle, title))
        emit selectedPresetTitleChanged();
}

void NativeModelerViewModel::setAuthoritativeOutput(
    const std::optional<ModelerAuthoritativeOutput>& output)
{
    if (!assignIfChanged(m_authoritativeOutput, output))
        return;
    computeSurfaceGrid();
    emit authoritativeOutputChanged();
}

void NativeModelerViewModel::setComparisonReport(
    const std::optional<ModelerComparisonReport>& report)
{
    if (!assignIfChanged(m_comparisonReport, report))
        return;
    // A line saying the service computed the attribution would read as if it still had.
    if (!report || (!report->isServerVerified && report->missing.isEmpty()))
        endNotice(m_compareNotice);
    emit comparisonReportChanged();
}

void NativeModelerViewModel::setStatusBanner(const std::optional<QString>& text)
{
    if (assignIfChanged(m_statusBanner, text))
        emit statusBannerChanged();
}

void NativeModelerViewModel::showRenderNotice(const QString& text)
{
    setStatusBanner(text);
    m_renderNotice = text;
}

void NativeModelerViewModel::endRenderNoticeOnceEdited()
{
    // Past the user's first edit of A the surface on screen is local; a line saying the server
    // rendered it would read as the opposite.
    if (!m_authoritativeOutput || !(m_authoritativeOutput->inputs == m_inputs))
        endNotice(m_renderNotice);
}

void NativeModelerViewModel::endNotice(std::optional<QString>& notice)
{
    if (!notice)
        return;
    if (m_statusBanner == notice)
        setStatusBanner(std::nullopt);
    notice.reset();
}

void NativeModelerViewModel::setErrorBanner(const std::optional<QString>& text,
                                            const QString& details)
{
    const bool detailsChanged = assignIfChanged(m_errorDetails, text ? details : QString());
    if (assignIfChanged(m_errorBanner, text) || detailsChanged)
        emit errorBannerChanged();
}

ModelerRequestsInFlight::Shown NativeModelerViewModel::shown() const
{
    return {m_scenarioNumber,   m_promptInput,           m_inputs,
            m_comparisonInputs, !m_typedIntoA.isEmpty(), !m_typedIntoB.isEmpty()};
}

void NativeModelerViewModel::setTypedTextPending(Scenario scenario, const QString& field,
                                                 bool pending)
{
    QSet<QString>& typed = scenario == Scenario::a ? m_typedIntoA : m_typedIntoB;
    const qsizetype before = typed.size();
    if (pending)
        typed.insert(field);
    else
        typed.remove(field);
    if (typed.size() != before)
        showWhetherAwaited();
}

QString NativeModelerViewModel::promptOfScenarioA() const
{
    return m_promptedScenario == m_inputs ? m_scenarioPrompt : QString();
}

void NativeModelerViewModel::showWhetherAwaited()
{
    if (assignIfChanged(m_isLoading, m_requests.anyAwaited(shown())))
        emit isLoadingChanged();
}

AuthHeaders NativeModelerViewModel::currentAuthHeaders() const
{
    return m_authHeaderProvider ? m_authHeaderProvider() : AuthHeaders();
}

void NativeModelerViewModel::computeScenarioFigures()
{
    m_metrics = NativeModelerMath::computeMetrics(m_inputs);
    emit metricsChanged();
    m_legTiles.clear();
    for (const ModelerLeg& leg : m_inputs.legs())
        m_legTiles.append({leg.id(), ModelerLegTileTexts::of(m_inputs, leg)});
    emit legTilesChanged();
    m_payoffCurves = ModelerPayoffCurveSet::preview(m_inputs, payoffCurveSteps);
    emit payoffCurvesChanged();
    computeSurfaceGrid();
}

void NativeModelerViewModel::computeSurfaceGrid()
{
    endRenderNoticeOnceEdited();
    const bool volatilityView = m_perspective == ModelerPerspective::volatility;
    m_surfaceGridIsServers = false;
    if (m_authoritativeOutput && m_authoritativeOutput->inputs == m_inputs &&
        m_authoritativeOutput->mainSurface) {
        const ModelerSurfaceGrid& server = *m_authoritativeOutput->mainSurface;
        m_surfaceGridIsServers =
            server.yTitle.toLower().contains(QStringLiteral("vol")) == volatilityView;
    }
    m_surfaceGrid =
        m_surfaceGridIsServers
            ? *m_authoritativeOutput->mainSurface
            : ModelerSurfaceGrid::preview(m_inputs, volatilityView, surfaceColumns, surfaceRows);
    emit surfaceGridChanged();
}

void NativeModelerViewModel::syncComparisonDefaultFromA()
{
    setComparisonInputs(comparisonDerivedFrom(m_inputs));
    recomputeLocalComparison();
}

void NativeModelerViewModel::resetSliceToSpot()
{
    setInspectCol(activeSurfaceGrid().nearestCol(m_inputs.underlying));
    setInspectRow(0);
}

void NativeModelerViewModel::beginNewScenario(const QString& prompt, const ModelerInputs& scenario,
                                              Given given)
{
    // A prompt read to scenario A's own figures gives no other scenario: a reply on its way
    // about A still describes it.
    const bool sameScenario = given == Given::readFromPrompt && scenario == m_inputs;
    if (!sameScenario)
        ++m_scenarioNumber;
    m_scenarioPrompt = prompt;
    m_promptedScenario = scenario;
    showWhetherAwaited();
    setErrorBanner(std::nullopt);
    setStandInSpotNotice(std::nullopt);
    if (!sameScenario)
        emit scenarioNumberChanged();
}

void NativeModelerViewModel::adoptNewScenarioA()
{
    setAuthoritativeOutput(std::nullopt);
    syncComparisonDefaultFromA();
    resetSliceToSpot();
}

void NativeModelerViewModel::recomputeLocalComparison()
{
    setComparisonReport(ModelerComparisonReport::computeLocal(m_inputs, m_comparisonInputs));
}

void NativeModelerViewModel::applyPreset(const ModelerPreset& preset)
{
    beginNewScenario(preset.question, preset.inputs);
    setSelectedPresetTitle(preset.title);
    setPromptInput(preset.question);
    setInputs(preset.inputs);
    setPerspective(preset.perspective);
    adoptNewScenarioA();
    setStatusBanner(QStringLiteral("Loaded preset: %1 (local BSM active).").arg(preset.title));
    emit displayReplaced();
}

void NativeModelerViewModel::setStrategyKind(ModelerStrategy kind)
{
    const ModelerInputs before = m_inputs;
    setSelectedPresetTitle(std::nullopt);
    ModelerInputs switched = m_inputs;
    switched.kind = kind;
    switched.strikes = ModelerStrategies::defaultStrikes(kind, m_inputs.underlying);
    setInputs(switched);
    adoptNewScenarioA();
    if (differs(before, m_inputs))
        emit displayReplaced(); // the user's own scenario now, whatever a restore brought
}

void NativeModelerViewModel::editScenarioA(const std::function<void(ModelerInputs&)>& change)
{
    const ModelerInputs before = m_inputs;
    editScenarioA(before, change);
}

void NativeModelerViewModel::editScenarioA(const ModelerInputs& before,
                                           const std::function<void(ModelerInputs&)>& change)
{
    ModelerInputs edited = m_inputs;
    change(edited);
    setInputs(edited);
    recomputeLocalComparison();
    if (differs(before, m_inputs))
        emit displayReplaced(); // the user's own scenario now, whatever a restore brought
}

void NativeModelerViewModel::editScenarioB(const std::function<void(ModelerInputs&)>& change)
{
    ModelerInputs edited = m_comparisonInputs;
    change(edited);
    setComparisonInputs(edited);
    recomputeLocalComparison();
}

NativeModelerViewModel::Refusal NativeModelerViewModel::editUnderlying(double entry)
{
    const double spot = std::fmax(entry, minimumPriceEntry);
    if (auto refusal = priceRefusal(spot))
        return refusal;
    editScenarioA([&](ModelerInputs& a) { a.underlying = spot; });
    // Typing the price that stood in for it also gives the spot.
    setStandInSpotNotice(std::nullopt);
    return std::nullopt;
}

NativeModelerViewModel::Refusal NativeModelerViewModel::editStrike(int index, double entry)
{
    if (index < 0 || index >= ModelerStrategies::strikeCount(m_inputs.kind))
        return std::nullopt;
    const double strike = std::fmax(entry, minimumPriceEntry);
    if (auto refusal = priceRefusal(strike))
        return refusal;
    const ModelerInputs before = m_inputs;
    // Each appended spot is its own change of scenario A, as the field shows it.
    while (m_inputs.strikes.size() <= index) {
        ModelerInputs filled = m_inputs;
        filled.strikes.append(m_inputs.underlying);
        setInputs(filled);
    }
    editScenarioA(before, [&](ModelerInputs& a) { a.strikes[index] = strike; });
    return std::nullopt;
}

NativeModelerViewModel::Refusal NativeModelerViewModel::editDteDays(int entry)
{
    editScenarioA([&](ModelerInputs& a) { a.dteDays = clampEntry(entry, typed::days); });
    return std::nullopt;
}

NativeModelerViewModel::Refusal NativeModelerViewModel::editIvPct(double entry)
{
    editScenarioA([&](ModelerInputs& a) { a.ivPct = clampEntry(entry, typed::volatilityPct); });
    return std::nullopt;
}

NativeModelerViewModel::Refusal NativeModelerViewModel::editRatePct(double entry)
{
    editScenarioA([&](ModelerInputs& a) { a.ratePct = clampEntry(entry, typed::ratePct); });
    return std::nullopt;
}

NativeModelerViewModel::Refusal NativeModelerViewModel::editDividendPct(double entry)
{
    editScenarioA([&](ModelerInputs& a) { a.dividendPct = clampEntry(entry, typed::dividendPct); });
    return std::nullopt;
}

NativeModelerViewModel::Refusal NativeModelerViewModel::editComparisonUnderlying(double entry)
{
    const double spot = std::fmax(entry, minimumPriceEntry);
    if (auto refusal = priceRefusal(spot))
        return refusal;
    editScenarioB([&](ModelerInputs& b) { b.underlying = spot; });
    return std::nullopt;
}

NativeModelerViewModel::Refusal NativeModelerViewModel::editComparisonDteDays(int entry)
{
    editScenarioB([&](ModelerInputs& b) { b.dteDays = clampEntry(entry, typed::comparisonDays); });
    return std::nullopt;
}

NativeModelerViewModel::Refusal NativeModelerViewModel::editComparisonIvPct(double entry)
{
    editScenarioB([&](ModelerInputs& b) { b.ivPct = clampEntry(entry, typed::volatilityPct); });
    return std::nullopt;
}

NativeModelerViewModel::Refusal NativeModelerViewModel::editComparisonRatePct(double entry)
{
    editScenarioB([&](ModelerInputs& b) { b.ratePct = clampEntry(entry, typed::ratePct); });
    return std::nullopt;
}

template <typename T, typename Start>
QCoro::Task<std::optional<NativeModelerViewModel::ServiceReply<T>>>
NativeModelerViewModel::runRequest(Request kind, Start start)
{
    QPointer<NativeModelerViewModel> self(this);
    const auto ticket = m_requests.send(kind, shown());
    showWhetherAwaited();
    setErrorBanner(std::nullopt);
    ServiceReply<T> reply;
    try {
        reply.value = co_await start();
    } catch (const std::exception& error) {
        reply.failure = CommandFailure::describe(ModelerRequestsInFlight::commandName(kind), error);
        reply.failureDetails = ConsoleError::detailsOf(error);
    }
    if (!self)
        co_return std::nullopt;
    const ModelerRequestsInFlight::Verdict verdict = m_requests.land(ticket, shown());
    showWhetherAwaited();
    if (verdict == ModelerRequestsInFlight::Verdict::apply)
        co_return reply;
    // What the user did since owns what is shown; the reply they asked for is not lost unsaid.
    if (const auto notApplied = ModelerRequestsInFlight::notAppliedText(kind, verdict))
        setStatusBanner(notApplied);
    co_return std::nullopt;
}

QString NativeModelerViewModel::promptToRender() const
{
    // The service reads its scenario from the words typed, so they go as typed. Words still in
    // the field from a scenario A the user has since changed by hand (a preset's question above
    // an iron condor) would have the service describe a scenario no longer on screen.
    const bool leftFromAnEarlierScenario = m_promptInput.trimmed() == m_scenarioPrompt.trimmed();
    return leftFromAnEarlierScenario && promptOfScenarioA().isEmpty() ? QString() : m_promptInput;
}

QCoro::Task<> NativeModelerViewModel::renderAuthoritativeSurface()
{
    const std::shared_ptr<NativeModelerServicing> client = m_client; // lives as long as the request
    const ModelerPerspective askedFor = m_perspective;
    const ModelerInputs sent = m_inputs;
    const QString prompt = promptToRender();
    const auto reply = co_await runRequest<ModelerAuthoritativeOutput>(Request::render, [&] {
        return client->generateSurface(prompt, askedFor, sent, currentAuthHeaders());
    });
    if (!reply)
        co_return;
    if (!reply->value) {
        setErrorBanner(reply->failure, reply->failureDetails);
        co_return;
    }
    ModelerAuthoritativeOutput output = *reply->value;
    // The figures the service writes back for the scenario sent, in its own digits
    // (28.999999999999996 for 29), are not the user's: the surface is scenario A's. A scenario
    // of its own is said as such, each figure against the one asked.
    const std::optional<QString> otherScenario =
        ModelerRenderedScenario::describe(output.inputs, sent);
    if (!otherScenario)
        output.inputs = sent;
    if (m_perspective != askedFor) {
        keepSurfaceInTheUsersView(output, prompt, otherScenario);
        co_return;
    }
    setAuthoritativeOutput(output);
    const QString followed = adoptRenderedInputs(output.inputs, prompt);
    setPerspective(output.perspective);
    resetSliceToSpot();
    setSelectedTab(ModelerWorkspaceTab::surface);
    showRenderNotice(withSentences(
        QStringLiteral("Authoritative server surface rendered: %1.")
            .arg(OutsideText::quoted(output.title)),
        {otherScenario.value_or(QString()), followed}));
    emit displayReplaced();
}

void NativeModelerViewModel::keepSurfaceInTheUsersView(const ModelerAuthoritativeOutput& output,
                                                       const QString& prompt,
                                                       const std::optional<QString>& otherScenario)
{
    // The figures still describe scenario A; only the view was left. The surface is kept and
    // drawn whenever a perspective on its axis is chosen; the perspective, the tab and (while
    // the same grid is drawn) the inspected cell stay as the user set them.
    const ModelerSurfaceGrid drawnBefore = m_surfaceGrid;
    setAuthoritativeOutput(output);
    const QString followed = adoptRenderedInputs(output.inputs, prompt);
    if (differs(drawnBefore, m_surfaceGrid))
        resetSliceToSpot();
    showRenderNotice(
        withSentences(QStringLiteral("Authoritative server surface rendered for %1: %2.")
                          .arg(ModelerPerspectives::label(output.perspective),
                               OutsideText::quoted(output.title)),
                      {otherScenario.value_or(QString()), followed}));
    emit displayReplaced();
}

QString NativeModelerViewModel::adoptRenderedInputs(const ModelerInputs& rendered,
                                                    const QString& prompt)
{
    if (!differs(m_inputs, rendered))
        return QString();
    // The service rendered another scenario than the one sent, read from the prompt it was
    // sent with: that prompt made this scenario A.
    m_scenarioPrompt = prompt.trimmed();
    m_promptedScenario = rendered;
    setInputs(rendered);
    // Scenario B keeps the market the user left it in, but set against another position it
    // would measure no move of one: it takes A's new structure.
    QString followed;
    if (!ModelerRenderedScenario::sameStructure(m_comparisonInputs, rendered)) {
        ModelerInputs b = m_comparisonInputs;
        b.kind = rendered.kind;
        b.strikes = rendered.strikes;
        setComparisonInputs(b);
        followed = ModelerRenderedScenario::comparisonFollows(rendered);
    }
    // An attribution measured from the replaced A (the service's among them) would describe a
    // scenario no longer shown.
    recomputeLocalComparison();
    return followed;
}

QCoro::Task<> NativeModelerViewModel::interpretPromptWithServer()
{
    const QString prompt = m_promptInput.trimmed();
    if (prompt.isEmpty())
        co_return;
    const std::shared_ptr<NativeModelerServicing> client = m_client;
    const ModelerPerspective askedFor = m_perspective;
    const auto reply = co_await runRequest<ModelerScenarioInterpretation>(Request::interpret, [&] {
        return client->interpretScenario(prompt, askedFor, std::nullopt, currentAuthHeaders());
    });
    if (!reply)
        co_return;
    if (!reply->value) {
        setErrorBanner(reply->failure, reply->failureDetails);
        co_return;
    }
    const ModelerScenarioInterpretation& interpretation = *reply->value;
    // A perspective chosen while the prompt was read is newer than the one it was read with.
    const bool perspectiveChosenSince = m_perspective != askedFor;
    beginNewScenario(prompt, interpretation.inputs, Given::readFromPrompt);
    setInputs(interpretation.inputs);
    if (!perspectiveChosenSince)
        setPerspective(ModelerPerspectives::resolvedForDisplay(interpretation.perspective));
    setSelectedPresetTitle(std::nullopt);
    adoptNewScenarioA();
    setStatusBanner(
        interpretation.explanation.value_or(QStringLiteral("Interpreted scenario from prompt.")));
    emit displayReplaced();
}

QCoro::Task<> NativeModelerViewModel::compareWithServer()
{
    const std::shared_ptr<NativeModelerServicing> client = m_client;
    const auto reply = co_await runRequest<ModelerComparisonReport>(Request::compare, [&] {
        return client->compareScenarios(m_inputs, m_comparisonInputs, currentAuthHeaders());
    });
    if (!reply)
        co_return;
    if (!reply->value) {
        recomputeLocalComparison();
        // The failure is a sentence of its own, though "Server returned HTTP 502: Bad Gateway"
        // ends without a full stop.
        const bool ended = reply->failure.endsWith(u'.') || reply->failure.endsWith(u'!') ||
                           reply->failure.endsWith(u'?');
        setErrorBanner(reply->failure + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) +
                           QStringLiteral("Showing local BSM attribution."),
                       reply->failureDetails);
        co_return;
    }
    setComparisonReport(reply->value);
    setSelectedTab(ModelerWorkspaceTab::compare);
    const QList<ModelerComparisonReport::Figure>& missing = reply->value->missing;
    m_compareNotice =
        missing.isEmpty()
            ? QStringLiteral("5-Greek attribution computed via /api/modeler/compare.")
            : QStringLiteral("The attribution from /api/modeler/compare is incomplete: the reply "
                             "left out %1, shown as \u2014.")
                  .arg(ModelerComparisonReport::namesOf(missing));
    setStatusBanner(m_compareNotice);
}

void NativeModelerViewModel::saveToConsoleLibrary(SavedResearchStore& store,
                                                  const NoticeCallback& notice)
{
    const ModelerInputs& a = m_inputs;
    const ModelerMetrics& metrics = m_metrics;
    const QString strategyTitle = ModelerStrategies::title(a.kind);
    const QString spot = ConsoleFormatters::currency(a.underlying, 2, false);
    // A spot nobody gave must not pass for a quote in the vault either.
    const QString spotSummary = m_standInSpotNotice ? spot + QStringLiteral(" (stand-in)") : spot;
    const QMap<QString, QString> summary{
        {QStringLiteral("Strategy"), strategyTitle},
        {QStringLiteral("Spot"), spotSummary},
        {QStringLiteral("Entry"), ConsoleFormatters::currency(metrics.entryCostPerShare, 2, false)},
        {QStringLiteral("Delta"), ConsoleFormatters::signedNumber(metrics.greeks.delta, 3)},
        {QStringLiteral("DTE"), QString::number(a.dteDays) + u'd'},
    };
    const QString title = strategyTitle + QStringLiteral(" @ ") + spot;
    const QString subtitle = QString::number(a.dteDays) + QStringLiteral(" DTE \u00b7 IV ") +
                             NumberFormat::printfFormat(u"%.1f%%", a.ivPct);

    ResearchSnapshotSave::write(
        store, {laboratoryId, ConsoleDestination::modeler, title, subtitle, summary},
        [&a] { return Json::encodePretty(a); },
        [&] {
            return Json::encodePretty(
                ModelerSnapshotPayload{a, metrics, m_perspective, promptOfScenarioA()});
        },
        this,
        [this, notice](const ResearchSnapshotSave& outcome) {
            const QString failed = QStringLiteral("Failed to save Modeler snapshot: ");
            if (outcome.failure == ResearchSnapshotSave::Failure::encoding) {
                if (notice)
                    notice(failed + outcome.reason);
                return;
            }
            if (!outcome.saved) {
                setErrorBanner(m_saveFailure.remember(outcome.failureSentence(failed)));
                return;
            }
            if (m_saveFailure.shownIn(m_errorBanner))
                setErrorBanner(std::nullopt);
            if (notice)
                notice(QStringLiteral("Saved Modeler snapshot (%1\u2026).")
                           .arg(outcome.saved->contentSHA256.left(12)));
        });
}

void NativeModelerViewModel::adoptHandedStructure(const ModelerInputs& inputs,
                                                  const std::optional<QString>& standInSpotNotice,
                                                  const QString& prompt)
{
    beginNewScenario(prompt, inputs);
    setInputs(inputs);
    // The handed structure is no preset: a highlighted row would claim it is; and what was said
    // of the scenario it replaced would mislabel it. The old scenario's question and view go
    // too: a render would send that question with the new figures, and a snapshot keep it.
    setSelectedPresetTitle(std::nullopt);
    setStatusBanner(std::nullopt);
    setPromptInput(prompt);
    setPerspective(ModelerPerspective::time);
    adoptNewScenarioA();
    setStandInSpotNotice(standInSpotNotice);
}

bool NativeModelerViewModel::restoreFromConsoleArtifact(const ResearchArtifactEnvelope& envelope)
{
    return showConsoleArtifact(readConsoleArtifact(envelope));
}

ConsoleArtifactReading<ModelerInputs>
NativeModelerViewModel::readConsoleArtifact(const ResearchArtifactEnvelope& envelope)
{
    try {
        ModelerInputs inputs = Json::decode<ModelerInputs>(envelope.parametersJSON.toUtf8());
        // Only the scenario is restored, but a stored reply that does not read (a number no
        // double holds, text that is not JSON) marks a snapshot no console wrote whole.
        Json::Reader::parse(envelope.responseJSON.toUtf8());
        return ConsoleArtifactReading<ModelerInputs>::read(std::move(inputs));
    } catch (const ConsoleError& error) {
        return ConsoleArtifactReading<ModelerInputs>::unreadable(error.description());
    }
}

bool NativeModelerViewModel::showConsoleArtifact(ConsoleArtifactReading<ModelerInputs> restored)
{
    if (!restored)
        return false;
    beginNewScenario(QString(), *restored); // a snapshot restores no prompt
    setInputs(*restored);
    adoptNewScenarioA();
    setSelectedTab(ModelerWorkspaceTab::surface);
    // What described the previous scenario would now mislabel the restored one.
    setSelectedPresetTitle(std::nullopt);
    setPromptInput(QString());
    setStatusBanner(std::nullopt);
    return true;
}
