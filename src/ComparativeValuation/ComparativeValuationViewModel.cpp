/*
 * Keeps the state behind an option valuation form and the figures on display: it checks the
 * inputs, turns them into a request, sends it through a client and publishes changes by signals.
 * The three service coroutines take a ticket from m_replies before they wait and settle it
 * afterwards, so a superseded reply is dropped instead of shown. Restores and the user's load of
 * the offline exhibit supersede pending valuations and replays before they announce the new
 * display. Input edits feed back into the form's refusal and the notice that compares form and
 * figures. The saved list lives in QSettings, and entries that do not read are copied to a second
 * key before the list is rewritten.
 */
#include "ComparativeValuation/ComparativeValuationViewModel.h"

#include "Architecture/CommandFailure.h"
#include "Architecture/LiveConsoleQuantTransport.h"
#include "ComparativeValuation/ComparativeFiguresNotice.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeSnapshotResponse.h"
#include "ComparativeValuation/ComparativeTexts.h"
#include "Platform/ConsoleFormatters.h"
#include "Platform/NumberFormat.h"
#include "SavedResearch/ResearchSnapshotSave.h"
#include "SavedResearch/SavedResearchStore.h"
#include "Platform/OutsideText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSettings>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <cmath>

// Both loadSavedArtifacts and persistSavedArtifacts go through this key, with the whole list
// encoded as one byte value. Changing the text would leave lists that are already stored unfound.
const QString ComparativeValuationViewModel::savedArtifactsKey =
    QStringLiteral("yarvoMac.comparativeValuation.savedArtifacts.v1");
// Holds a list of byte arrays: one for each entry that did not read, or the whole stored value
// when it was not a list. setAside appends to it, so what was put here at an earlier start stays.
const QString ComparativeValuationViewModel::unreadableSavedArtifactsKey =
    QStringLiteral("yarvoMac.comparativeValuation.savedArtifacts.v1.unreadable");
const QString ComparativeValuationViewModel::laboratoryId = QStringLiteral("comparative_valuation");

namespace ServerTargetOptions {

// fromRawValue searches this list, so a target left out here could not be read back from its own
// text.
QList<ServerTargetOption> all()
{
    return {ServerTargetOption::local, ServerTargetOption::cloud};
}

// The text is both a label and the key that fromRawValue matches. It contains the production host,
// so a text written with another host no longer matches. The cloud case breaks out to the final
// return, which also gives the function a result for a value outside the enum.
QString rawValue(ServerTargetOption option)
{
    switch (option) {
    case ServerTargetOption::local:
        return QStringLiteral("Local Server (127.0.0.1:8000)");
    case ServerTargetOption::cloud:
        break;
    }
    return QStringLiteral("Yarvo Zedev (") + LiveConsoleQuantTransport::productionHost() + u')';
}

// The match is exact, case and punctuation included; an unknown text gives nullopt and leaves the
// choice of a default to the caller.
std::optional<ServerTargetOption> fromRawValue(const QString& text)
{
    for (ServerTargetOption option : all())
        if (rawValue(option) == text)
            return option;
    return std::nullopt;
}

QUrl url(ServerTargetOption option)
{
    if (option == ServerTargetOption::local)
        return QUrl(QStringLiteral("http://127.0.0.1:8000"));
    return LiveConsoleQuantTransport::productionOrigin();
}

} // namespace ServerTargetOptions

namespace {

// In this mode the spot price comes from the form: checkInputs judges it and formRequest sends it.
// In other modes the field is neither judged nor sent.
const QString hypotheticalMode = QStringLiteral("hypothetical");
const QString continuousYieldTreatment = QStringLiteral("continuous_yield");
// These ids are looked up in the result when the library summary is written, so they must equal
// the ids the service puts on its engines; an id that is not found yields no value.
const QString europeanEngineId = QStringLiteral("bsm_european_v2");
const QString latticeEngineId = QStringLiteral("crr_american_v1");
// A dividend day is a fixed number of seconds after the valuation instant, so an ex-date keeps the
// valuation's UTC time of day.
constexpr qint64 secondsPerDay = 86'400;

// Needs just operator== of the type. A NaN is unequal to itself, so setting NaN over NaN counts as
// a change.
template <typename T> bool differs(const T& current, const T& next)
{
    return !(current == next);
}

// The value is stored before the caller emits, so a slot that reads the member sees the new one.
// The false result for an equal value is what stops a view that writes back what it was told from
// causing an endless round of signals.
template <typename T> bool assignIfChanged(T& member, const T& value)
{
    if (!differs(member, value))
        return false;
    member = value;
    return true;
}

// User-perceived characters, as the symbol rule counts them.
qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at position 0 and returns -1 past the end, so each step crosses one
    // character: an "e" followed by a combining accent counts 1, and an empty text counts 0.
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Both ends count as inside, so a volatility of exactly 0.01 or 300 percent passes; NaN and the
// infinities do not.
bool inClosedRange(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// Infinity is greater than zero, so the finite test is what keeps it out of prices, strikes and
// dividend amounts.
bool isPositive(double value)
{
    return std::isfinite(value) && value > 0;
}

// A percent field's value as the fraction sent, and back: the decimal point moved, so that a
// typed 1.1 goes as 0.011 (1.1 / 100 is 0.011000000000000001) and a preset's 0.07 reads 7.
double percentAsFraction(double percent)
{
    return NumberFormat::decimalPointMoved(percent, -2);
}

double fractionAsPercent(double fraction)
{
    return NumberFormat::decimalPointMoved(fraction, 2);
}

// What was set aside when a restore or the exhibit took the screen, as a sentence; empty when
// nothing was on its way.
QString setAsideSentence(bool valuation, bool replay)
{
    if (valuation && replay)
        return QStringLiteral("The valuation and the replay still on their way were set aside.");
    if (valuation)
        return QStringLiteral("The valuation still on its way was set aside.");
    if (replay)
        return QStringLiteral("The replay still on its way was set aside.");
    return QString();
}

// The sentence of a failure of a command the user gave: a request that got no answer names the
// command in the words every laboratory uses; any other failure is the error's own sentence.
QString failureOf(const QString& command, const std::exception& error)
{
    // Callers catch std::exception, so the concrete type has to be recovered here. The cast gives
    // null for other exceptions, which then take the general description below.
    const auto* failure = dynamic_cast<const ComparativeValuationAPIError*>(&error);
    if (failure && failure->kind() == ComparativeValuationAPIError::Kind::transportError)
        return CommandFailure::noAnswer(command, failure->detail());
    return ConsoleError::describe(error);
}

// Why a verdict about another artifact than the one sent is not shown as its verdict.
QString replayOfAnotherArtifact(const ComparativeReplayDTO& verdict,
                                const ComparativeValuationArtifactDTO& sent)
{
    // Shortens a digest to its first 12 characters and an ellipsis. An empty digest reads "none",
    // so the sentence has no blank where a digest should stand.
    const auto digest = [](const QString& sha) {
        return sha.isEmpty() ? QStringLiteral("none") : sha.left(12) + u'\u2026';
    };
    return QStringLiteral("The replay checked another artifact (output SHA-256 ") +
           digest(verdict.originalOutputSha256) + QStringLiteral("), not the one on display (") +
           digest(sent.outputSha256) + QStringLiteral("); its verdict was not applied.");
}

// A status text with a further sentence.
QString withSentence(const QString& text, const QString& sentence)
{
    // An empty part on either side returns the other one unchanged, so callers can pass an
    // optional sentence without leaving a stray separator.
    if (sentence.isEmpty())
        return text;
    if (text.isEmpty())
        return sentence;
    // "Evaluated in 3.0 ms" is closed with a full stop before the next sentence, while a text that
    // already ends in one gets just a space.
    return text + (text.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ")) + sentence;
}

// The largest whole second that is not after the instant.
QDateTime wholeSecondFloor(const QDateTime& instant)
{
    const qint64 ms = instant.toMSecsSinceEpoch();
    // In C++ the remainder takes the sign of the dividend, so instants before 1970 need the extra
    // step. For -1500 ms the first remainder is -500, this makes it 500, and the result is -2000,
    // the second before. For 1500 ms it is 500 and the result 1000.
    const qint64 remainder = ((ms % 1000) + 1000) % 1000;
    return QDateTime::fromMSecsSinceEpoch(ms - remainder, Qt::UTC);
}

// Whether two responses hold the same valuation: equal in everything but the fraction of a second
// of "generated_at", which the saved copies do not keep.
bool holdSameValuation(ComparativeValuationResponseDTO one, ComparativeValuationResponseDTO other)
{
    // Both responses were taken by value, so the rounding touches copies and the callers'
    // timestamps keep their fractions.
    one.artifact.generatedAt = wholeSecondFloor(one.artifact.generatedAt);
    other.artifact.generatedAt = wholeSecondFloor(other.artifact.generatedAt);
    return one == other;
}

// The failure and what lies behind it, as the status detail of a calm notice.
QString failureWithDetails(const QString& failure, const QString& details)
{
    return details.isEmpty() ? failure : failure + QStringLiteral("\n\n") + details;
}

// The compact JSON text of an entry that did not read, as it is kept aside.
QByteArray rawEntryText(const QJsonValue& value)
{
    // Objects and arrays are written as they stand; a bare value such as 5 is wrapped in an array
    // and kept as [5], so the kept text is a JSON document in either case.
    if (value.isObject() || value.isArray())
        return Json::writeCompact(value);
    return Json::writeCompact(QJsonArray{value});
}

// Returns a reference into the artifact, so the result must not outlive it. It is empty when the
// service gave no exercise style, and the two titles below then use their own placeholders.
const std::optional<QString>& exerciseStyleFact(const ComparativeValuationArtifactDTO& artifact)
{
    return artifact.request.contractMetadata.exerciseStyle.value;
}

// "SYNTH 100 PUT" of the echoed request.
QString contractHeading(const ComparativeValuationArtifactDTO& artifact)
{
    return ComparativeTexts::contractHeading(artifact.request);
}

// The saved list's title: the exercise style as the service wrote it, or "?".
QString localTitle(const ComparativeValuationArtifactDTO& artifact)
{
    return contractHeading(artifact) + QStringLiteral(" \u00b7 ") +
           exerciseStyleFact(artifact).value_or(QStringLiteral("?"));
}

// What the status banner says of an artifact kept in the saved list under `title`.
QString savedArtifactNotice(const QString& title)
{
    // The wording also serves as a key: saveToConsoleLibrary builds the same text again to
    // recognise the line that saveCurrentArtifact set. Both must go through here, or that line
    // would stay beside the console's notice.
    return QStringLiteral("Saved artifact snapshot: ") + title;
}

// The research library's title: the exercise style capitalised, or "Option".
QString libraryTitle(const ComparativeValuationArtifactDTO& artifact)
{
    const std::optional<QString>& style = exerciseStyleFact(artifact);
    return contractHeading(artifact) + QStringLiteral(" \u00b7 ") +
           (style ? ComparativeTexts::capitalized(*style) : QStringLiteral("Option"));
}

// The request holds volatility and rate as fractions, hence the factor 100. A price of 100, a
// volatility of 0.2 and a rate of 0.05 read "S=100.00 · σ=20.0% · r=5.00%".
QString librarySubtitle(const ComparativeValuationArtifactDTO& artifact)
{
    const ComparativeDomainRequestDTO& request = artifact.request;
    return QStringLiteral("S=") + NumberFormat::printfFormat(u"%.2f", request.underlyingPrice) +
           QStringLiteral(" \u00b7 \u03c3=") +
           NumberFormat::printfFormat(u"%.1f", request.volatility * 100) +
           QStringLiteral("% \u00b7 r=") +
           NumberFormat::printfFormat(u"%.2f", request.riskFreeRate * 100) + u'%';
}

// An engine missing from the result and an engine without a figure both give nullopt, so the
// summary treats them alike.
std::optional<double> modelValueOf(const ComparativeValuationResultDTO& result,
                                   const QString& engineId)
{
    const EngineValuationDTO* engine = result.engine(engineId);
    return engine ? engine->modelValue : std::nullopt;
}

} // namespace

// Sets the starting form, loads the saved list and only then connects the input signals, so
// nothing done during set-up counts as an edit.
ComparativeValuationViewModel::ComparativeValuationViewModel(
    ComparativeValuationClientFactory clientFactory, std::shared_ptr<QSettings> defaults,
    QObject* parent)
    : QObject(parent), m_clientFactory(std::move(clientFactory)), m_defaults(std::move(defaults)),
      m_now([] { return QDateTime::currentDateTimeUtc(); }),
      m_referenceExhibitSource(&ComparativeValuationViewModel::compiledReferenceExhibit)
{
    // The form starts with one example row, 3.0 at day 90. The id, not the position, is what
    // removal and row refusals refer to, so each row needs its own.
    m_cashDividends = {CashDividendDraft{QUuid::createUuid(), 90, 3.0}};
    // A loopback service named by the environment becomes the local target and the custom URL,
    // port and path included.
    const QUrl base = URLSessionComparativeValuationClient::defaultBaseURL();
    // A default address that is not a loopback host changes neither the target nor the custom URL.
    if (base.host() == QLatin1String("127.0.0.1") || base.host() == QLatin1String("localhost")) {
        m_serverTarget = ServerTargetOption::local;
        m_customBaseURLString = base.toString();
    }
    // Runs before a view can connect, which is why loadSavedArtifacts writes its members directly
    // and emits nothing.
    loadSavedArtifacts();
    // Every input of the contract and its studies; the service target is where it is sent, not
    // what is valued.
    for (const auto inputChanged :
         {&ComparativeValuationViewModel::inputModeChanged,
          &ComparativeValuationViewModel::symbolChanged,
          &ComparativeValuationViewModel::optionTypeChanged,
          &ComparativeValuationViewModel::exerciseStyleChanged,
          &ComparativeValuationViewModel::underlyingPriceChanged,
          &ComparativeValuationViewModel::strikeChanged,
          &ComparativeValuationViewModel::horizonDaysChanged,
          &ComparativeValuationViewModel::volatilityPctChanged,
          &ComparativeValuationViewModel::riskFreeRatePctChanged,
          &ComparativeValuationViewModel::dividendTreatmentChanged,
          &ComparativeValuationViewModel::continuousYieldPctChanged,
          &ComparativeValuationViewModel::cashDividendsChanged,
          &ComparativeValuationViewModel::crrStepsChanged,
          &ComparativeValuationViewModel::fdStepsChanged,
          &ComparativeValuationViewModel::includeCounterfactualExerciseChanged,
          &ComparativeValuationViewModel::includeConvergenceChanged,
          &ComparativeValuationViewModel::includeSensitivitiesChanged,
          &ComparativeValuationViewModel::includeSurfaceChanged,
          &ComparativeValuationViewModel::includeHistoricalBsmV1Changed}) {
        // Qt calls slots in the order they were connected: the refusal is rechecked first, then
        // the restored mark is cleared, then the notice is rebuilt. An input whose signal is
        // missing from the list above would leave an outdated refusal and notice on screen when
        // edited.
        connect(this, inputChanged, this,
                &ComparativeValuationViewModel::dropRefusalTheFormNoLongerEarns);
        connect(this, inputChanged, this, &ComparativeValuationViewModel::onScenarioEdited);
        connect(this, inputChanged, this, &ComparativeValuationViewModel::updateFiguresNotice);
    }
    // The notice compares two sides, the form and the figures, so a change of the figures has to
    // rebuild it as well.
    connect(this, &ComparativeValuationViewModel::currentResponseChanged, this,
            &ComparativeValuationViewModel::updateFiguresNotice);
}

ComparativeValuationViewModel::~ComparativeValuationViewModel() = default;

// Speaks once for each restore from the research library. The flag is cleared before the signal
// goes out, so further edits, or an edit made by a slot, do not repeat it.
void ComparativeValuationViewModel::onScenarioEdited()
{
    if (!m_restoredScenarioUntouched)
        return;
    m_restoredScenarioUntouched = false;
    emit restoredScenarioEdited();
}

// Comes last in evaluate and in the restores that call it, so slots find figures, flags and
// messages already in their new state. It clears the mark without restoredScenarioEdited, because
// the display was replaced and not edited.
void ComparativeValuationViewModel::announceDisplayReplaced()
{
    m_restoredScenarioUntouched = false;
    emit displayReplaced();
}

// Called for a preset, the user's exhibit load and the two restores; a run values the scenario
// already there and does not call it. The number rises before the signals, so a listener that
// reads it gets the new one.
void ComparativeValuationViewModel::startNewScenario()
{
    ++m_scenario;
    // The form's refusal of a run spoke of the scenario it was refused in.
    setFormRefusal(std::nullopt);
    emit scenarioChanged();
}

// The form's own refusal stays only while the form still earns it: once an edit mends the
// value (or another is now at fault), it would speak of a value no longer on screen.
void ComparativeValuationViewModel::dropRefusalTheFormNoLongerEarns()
{
    // When another rule now fails, the old refusal is dropped and the new one is not put in its
    // place: it appears when the next run meets it. While no refusal is shown, the form is not
    // checked at all here.
    if (m_formRefusal && checkInputs() != m_formRefusal)
        setFormRefusal(std::nullopt);
}

void ComparativeValuationViewModel::setFormRefusal(
    const std::optional<ComparativeFormRefusal>& refusal)
{
    if (assignIfChanged(m_formRefusal, refusal))
        emit formRefusalChanged();
}

// Compares the inputs behind the displayed figures with the inputs now in the form. With no
// figures on display the notice is emptied.
void ComparativeValuationViewModel::updateFiguresNotice()
{
    std::optional<QString> notice;
    if (m_currentResponse) {
        const ComparativeValuationArtifactDTO& artifact = m_currentResponse->artifact;
        // m_valuedRequest is set when the figures answer the request that was sent. For a restore,
        // the exhibit or a reply to other inputs it is empty, and the inputs echoed in the
        // artifact take its place.
        const ComparativeValuationHttpRequestPayload valued =
            m_valuedRequest ? *m_valuedRequest : ComparativeFiguresNotice::echoedInputs(artifact);
        // The form's request is built with the timestamp of the valued one, so that the passing of
        // time does not look like an edited input. formRequest does not validate, so this also
        // works while a field holds an unusable value.
        notice = ComparativeFiguresNotice::describe(
            ComparativeTexts::contractHeading(artifact.request), valued,
            formRequest(valued.valuationTimestamp.value_or(artifact.request.valuationTimestamp)));
    }
    if (assignIfChanged(m_figuresNotice, notice))
        emit figuresNoticeChanged();
}

// ---- Setters ------------------------------------------------------------------------------

void ComparativeValuationViewModel::setServerTarget(ServerTargetOption target)
{
    // The setters for the form store what they are given without a range check. A half-typed or
    // impossible value can therefore sit in a member until checkInputs judges it.
    if (assignIfChanged(m_serverTarget, target))
        emit serverTargetChanged();
}

void ComparativeValuationViewModel::setCustomBaseURLString(const QString& text)
{
    if (assignIfChanged(m_customBaseURLString, text))
        emit customBaseURLStringChanged();
}

void ComparativeValuationViewModel::setInputMode(const QString& mode)
{
    if (assignIfChanged(m_inputMode, mode))
        emit inputModeChanged();
}

void ComparativeValuationViewModel::setSymbol(const QString& symbol)
{
    if (assignIfChanged(m_symbol, symbol))
        emit symbolChanged();
}

void ComparativeValuationViewModel::setOptionType(const QString& type)
{
    if (assignIfChanged(m_optionType, type))
        emit optionTypeChanged();
}

void ComparativeValuationViewModel::setExerciseStyle(const QString& style)
{
    if (assignIfChanged(m_exerciseStyle, style))
        emit exerciseStyleChanged();
}

void ComparativeValuationViewModel::setUnderlyingPrice(double price)
{
    if (assignIfChanged(m_underlyingPrice, price))
        emit underlyingPriceChanged();
}

void ComparativeValuationViewModel::setStrike(double strike)
{
    if (assignIfChanged(m_strike, strike))
        emit strikeChanged();
}

void ComparativeValuationViewModel::setHorizonDays(int days)
{
    if (assignIfChanged(m_horizonDays, days))
        emit horizonDaysChanged();
}

void ComparativeValuationViewModel::setVolatilityPct(double pct)
{
    if (assignIfChanged(m_volatilityPct, pct))
        emit volatilityPctChanged();
}

void ComparativeValuationViewModel::setRiskFreeRatePct(double pct)
{
    if (assignIfChanged(m_riskFreeRatePct, pct))
        emit riskFreeRatePctChanged();
}

void ComparativeValuationViewModel::setDividendTreatment(const QString& treatment)
{
    if (assignIfChanged(m_dividendTreatment, treatment))
        emit dividendTreatmentChanged();
}

void ComparativeValuationViewModel::setContinuousYieldPct(double pct)
{
    if (assignIfChanged(m_continuousYieldPct, pct))
        emit continuousYieldPctChanged();
}

void ComparativeValuationViewModel::setCashDividends(const QList<CashDividendDraft>& rows)
{
    // Rows change by handing in a complete new list. Adding, removing and presets build a copy and
    // pass it here, so one signal covers the whole change.
    if (assignIfChanged(m_cashDividends, rows))
        emit cashDividendsChanged();
}

void ComparativeValuationViewModel::setCrrSteps(int steps)
{
    if (assignIfChanged(m_crrSteps, steps))
        emit crrStepsChanged();
}

void ComparativeValuationViewModel::setFdSteps(int steps)
{
    if (assignIfChanged(m_fdSteps, steps))
        emit fdStepsChanged();
}

void ComparativeValuationViewModel::setIncludeCounterfactualExercise(bool include)
{
    if (assignIfChanged(m_includeCounterfactualExercise, include))
        emit includeCounterfactualExerciseChanged();
}

void ComparativeValuationViewModel::setIncludeConvergence(bool include)
{
    if (assignIfChanged(m_includeConvergence, include))
        emit includeConvergenceChanged();
}

void ComparativeValuationViewModel::setIncludeSensitivities(bool include)
{
    if (assignIfChanged(m_includeSensitivities, include))
        emit includeSensitivitiesChanged();
}

void ComparativeValuationViewModel::setIncludeSurface(bool include)
{
    if (assignIfChanged(m_includeSurface, include))
        emit includeSurfaceChanged();
}

void ComparativeValuationViewModel::setIncludeHistoricalBsmV1(bool include)
{
    if (assignIfChanged(m_includeHistoricalBsmV1, include))
        emit includeHistoricalBsmV1Changed();
}

void ComparativeValuationViewModel::setCapabilities(
    const std::optional<CapabilitiesResponseDTO>& capabilities)
{
    if (assignIfChanged(m_capabilities, capabilities))
        emit capabilitiesChanged();
}

void ComparativeValuationViewModel::setSelectedPresetId(const QString& presetId)
{
    if (assignIfChanged(m_selectedPresetId, presetId))
        emit selectedPresetIdChanged();
}

void ComparativeValuationViewModel::setCurrentResponse(
    const std::optional<ComparativeValuationResponseDTO>& response)
{
    // No sent request is passed, so the notice will compare the form with the inputs echoed in the
    // response.
    showValuation(response, std::nullopt);
}

void ComparativeValuationViewModel::showValuation(
    const std::optional<ComparativeValuationResponseDTO>& response,
    const std::optional<ComparativeValuationHttpRequestPayload>& sent)
{
    // Stored before the response, because currentResponseChanged runs updateFiguresNotice, which
    // reads it. In the other order the notice would set the new figures against the old request.
    const bool sentChanged = assignIfChanged(m_valuedRequest, sent);
    // An equal response raises no signal, yet it may now belong to a different request; the second
    // branch rebuilds the notice for that case.
    if (assignIfChanged(m_currentResponse, response))
        emit currentResponseChanged(); // the notice follows
    else if (sentChanged)
        updateFiguresNotice();
}

void ComparativeValuationViewModel::setLastReplay(const std::optional<ComparativeReplayDTO>& replay)
{
    if (assignIfChanged(m_lastReplay, replay))
        emit lastReplayChanged();
}

void ComparativeValuationViewModel::setIsOfflineReferenceExhibit(bool offline)
{
    if (assignIfChanged(m_isOfflineReferenceExhibit, offline))
        emit isOfflineReferenceExhibitChanged();
}

void ComparativeValuationViewModel::setErrorMessage(const std::optional<QString>& text)
{
    setError(text, QString());
}

void ComparativeValuationViewModel::setError(const std::optional<QString>& text,
                                             const QString& details)
{
    // Details without a text are discarded, so clearing an error cannot leave its details behind.
    const bool detailsChanged = assignIfChanged(m_errorDetails, text ? details : QString());
    // The assignment has to stand on the left: with detailsChanged first, the || would stop early
    // and the new text would not be stored. Both members are in place before the one signal that
    // covers them.
    if (assignIfChanged(m_errorMessage, text) || detailsChanged)
        emit errorMessageChanged();
}

void ComparativeValuationViewModel::showExportOutcome(const std::optional<QString>& failure)
{
    // A success clears the error line just when it still shows the remembered export failure, so
    // the error of another command stays.
    if (failure)
        setErrorMessage(m_exportFailure.remember(*failure));
    else if (m_exportFailure.shownIn(m_errorMessage))
        setErrorMessage(std::nullopt);
}

void ComparativeValuationViewModel::setStatusMessage(const std::optional<QString>& text)
{
    // Passing no detail also removes the one of the status before; code that must keep a detail
    // has to call setStatus.
    setStatus(text, std::nullopt);
}

void ComparativeValuationViewModel::setStatus(const std::optional<QString>& text,
                                              const std::optional<QString>& detail)
{
    // The detail first: whoever redraws on the new text finds its own detail with it.
    if (assignIfChanged(m_statusDetail, detail))
        emit statusDetailChanged();
    if (assignIfChanged(m_statusMessage, text))
        emit statusMessageChanged();
}

void ComparativeValuationViewModel::setSavedArtifacts(
    const QList<SavedComparativeArtifactEntry>& entries)
{
    if (assignIfChanged(m_savedArtifacts, entries))
        emit savedArtifactsChanged();
}

void ComparativeValuationViewModel::setCapabilitiesError(const std::optional<QString>& text,
                                                         const QString& details)
{
    const bool detailsChanged =
        assignIfChanged(m_capabilitiesErrorDetails, text ? details : QString());
    // As in setError, the assignment comes first so that a change of the details cannot skip it.
    if (assignIfChanged(m_capabilitiesError, text) || detailsChanged)
        emit capabilitiesErrorChanged();
}

void ComparativeValuationViewModel::setSavedArtifactsError(const std::optional<QString>& text)
{
    if (assignIfChanged(m_savedArtifactsError, text))
        emit savedArtifactsErrorChanged();
}

// Three sources share one error line: a command's error hides the catalogue's, which hides the
// saved list's. displayedErrorDetails and dismissDisplayedError test in the same order and must
// keep to it, or details and dismissal would belong to an error other than the one shown.
std::optional<QString> ComparativeValuationViewModel::displayedError() const
{
    if (m_errorMessage)
        return m_errorMessage;
    if (m_capabilitiesError)
        return m_capabilitiesError;
    return m_savedArtifactsError;
}

QString ComparativeValuationViewModel::displayedErrorDetails() const
{
    if (m_errorMessage)
        return m_errorDetails;
    if (m_capabilitiesError)
        return m_capabilitiesErrorDetails;
    // The saved list's error carries no details, so there are none to give when it is the one
    // displayed.
    return QString();
}

// Removes the front error, and the one hidden behind it then comes into view. With no error at all
// the last branch sets nothing over nothing and no signal goes out.
void ComparativeValuationViewModel::dismissDisplayedError()
{
    if (m_errorMessage)
        setErrorMessage(std::nullopt);
    else if (m_capabilitiesError)
        setCapabilitiesError(std::nullopt, QString());
    else
        setSavedArtifactsError(std::nullopt);
}

// evaluate and saveCurrentArtifact call the clock without testing it, so it must be callable: an
// empty std::function throws when called.
void ComparativeValuationViewModel::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

void ComparativeValuationViewModel::setReferenceExhibitSource(std::function<QByteArray()> source)
{
    m_referenceExhibitSource = std::move(source);
    // The decoded copy came from the former source, so it is dropped and the next comparison
    // decodes the new one. An empty source is allowed and counts as empty bytes.
    m_referenceExhibit.reset();
}

bool ComparativeValuationViewModel::isReferenceExhibit(
    const ComparativeValuationResponseDTO& response)
{
    // Decoded at the first need and kept, so later restores compare without parsing again.
    // showReferenceExhibit refreshes the same copy.
    if (!m_referenceExhibit) {
        try {
            m_referenceExhibit = ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
                m_referenceExhibitSource ? m_referenceExhibitSource() : QByteArray());
        } catch (const ConsoleError&) {
            return false; // no exhibit to be: the next restore tries again
        }
    }
    // The content decides: a reply or file may claim the exhibit's id and digests over other
    // engines and figures.
    return holdSameValuation(response, *m_referenceExhibit);
}

// A missing label counts as true, so the content alone decides. A label of false settles the
// matter without decoding the exhibit, and a label of true over other figures still gives false.
bool ComparativeValuationViewModel::restoredAsOffline(
    const ComparativeValuationResponseDTO& response, std::optional<bool> savedLabel)
{
    // The label may say that the exhibit's own valuation was a live reply (a service may answer
    // with the same figures), never that other figures are the exhibit.
    return savedLabel.value_or(true) && isReferenceExhibit(response);
}

// A resource that cannot be opened gives empty bytes and no error of its own; both places that
// read the source pass the bytes to the decoder inside a try.
QByteArray ComparativeValuationViewModel::compiledReferenceExhibit()
{
    QFile file(QStringLiteral(":/comparative/ComparativeReferenceExhibit.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// ---- Inputs, validation and the request ---------------------------------------------------

QUrl ComparativeValuationViewModel::activeBaseURL() const
{
    // A usable custom URL wins over the chosen target. Text that does not qualify falls back to
    // the target without a message: "localhost:8000" does so, because the part before its first
    // colon is "localhost" and not a web scheme.
    const QString text = m_customBaseURLString.trimmed();
    if (!text.isEmpty()) {
        // The scheme as typed: QUrl would read "HTTP" as "http".
        const QString scheme = text.section(u':', 0, 0);
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            return url;
    }
    return ServerTargetOptions::url(m_serverTarget);
}

std::optional<ComparativeFormRefusal> ComparativeValuationViewModel::checkInputs() const
{
    // A null row id means that the refusal concerns the form as a whole or a single field. The
    // horizon goes into the message call, so a rule can quote the limit now in force.
    const auto refused = [this](ComparativeFormRule rule, const QUuid& row = QUuid()) {
        return ComparativeFormRefusal{rule, row,
                                      ComparativeFormRules::message(rule, m_horizonDays)};
    };
    using Rule = ComparativeFormRule;
    // Counted on the trimmed text, as formRequest sends it, so surrounding blanks neither use up
    // the 16 characters nor make an empty symbol pass.
    const qsizetype symbolLength = graphemeCount(m_symbol.trimmed());
    if (symbolLength < 1 || symbolLength > 16)
        return refused(Rule::symbolLength);
    // The rules run in a fixed order and the first failure is returned, so a form with several
    // faults names one at a time. The method changes nothing, which lets it run again at each edit
    // while a refusal is shown.
    if (m_inputMode == hypotheticalMode && !isPositive(m_underlyingPrice))
        return refused(Rule::spotPositive);
    if (!isPositive(m_strike))
        return refused(Rule::strikePositive);
    // Tested before the cash rows, which are measured against this horizon; from here on it is
    // known to lie between 1 and 730.
    if (m_horizonDays < 1 || m_horizonDays > 730)
        return refused(Rule::horizonRange);
    // The limits are in percent as typed: 0.01 to 300 here is 0.0001 to 3 in the request.
    if (!inClosedRange(m_volatilityPct, 0.01, 300))
        return refused(Rule::volatilityRange);
    if (!inClosedRange(m_riskFreeRatePct, -5, 30))
        return refused(Rule::rateRange);
    // Returns before the cash rows are looked at, so rows left over from the other treatment
    // cannot refuse a run that does not send them. A treatment other than this one is handled as a
    // cash schedule, here and in formRequest; the two must agree.
    if (m_dividendTreatment == continuousYieldTreatment) {
        if (!inClosedRange(m_continuousYieldPct, 0, 30))
            return refused(Rule::yieldRange);
        return std::nullopt;
    }
    if (m_cashDividends.isEmpty())
        return refused(Rule::cashScheduleEmpty);
    // Row by row, all three checks on one row before the next: the first bad row decides.
    for (qsizetype i = 0; i < m_cashDividends.size(); ++i) {
        const CashDividendDraft& row = m_cashDividends[i];
        // The day must fall strictly before expiry: with a horizon of 30, days 1 to 29 pass and 30
        // is refused. A horizon of one day leaves no valid day for a cash dividend.
        if (row.daysFromValuation < 1 || row.daysFromValuation >= m_horizonDays)
            return refused(Rule::cashDayInsideHorizon, row.id);
        if (!isPositive(row.amount))
            return refused(Rule::cashAmountPositive, row.id);
        // Compares with earlier rows, so of two rows on day 20 the second is the one named in the
        // refusal.
        for (qsizetype j = 0; j < i; ++j)
            if (m_cashDividends[j].daysFromValuation == row.daysFromValuation)
                return refused(Rule::cashDayUnique, row.id);
    }
    return std::nullopt;
}

std::optional<QString> ComparativeValuationViewModel::validateInputs() const
{
    if (const std::optional<ComparativeFormRefusal> refusal = checkInputs())
        return refusal->message;
    return std::nullopt;
}

// The checked way from form to request: the caller receives either a payload or the refusal.
// Cutting the timestamp to a whole second here also puts the dividend dates, which are counted
// from it, on whole seconds.
std::variant<ComparativeValuationHttpRequestPayload, ComparativeFormRefusal>
ComparativeValuationViewModel::buildRequest(const QDateTime& valuationTimestamp) const
{
    if (const std::optional<ComparativeFormRefusal> refusal = checkInputs())
        return *refusal;
    return formRequest(wholeSecondFloor(valuationTimestamp));
}

// Maps the form as it stands, without checks or rounding. A request that is to be sent must come
// through buildRequest; the figures notice calls this directly to describe an unfinished form.
ComparativeValuationHttpRequestPayload
ComparativeValuationViewModel::formRequest(const QDateTime& valuation) const
{
    DividendSpecificationDTO dividends;
    dividends.kind = QStringLiteral("user_supplied");
    dividends.asOf = valuation;
    if (m_dividendTreatment == continuousYieldTreatment) {
        dividends.treatment = continuousYieldTreatment;
        // Just the yield is filled in this branch; cash rows still in the form stay out of the
        // payload.
        dividends.continuousYield = percentAsFraction(m_continuousYieldPct);
        dividends.source = QStringLiteral("Console user-supplied continuous yield");
    } else {
        // Sent in ex-date order; the form keeps the order the user built.
        QList<CashDividendDraft> rows = m_cashDividends;
        // Two rows can share a day when the notice describes an unchecked form. The stable sort
        // keeps such rows in the user's order, so the same form gives the same payload.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.daysFromValuation < b.daysFromValuation;
        });
        // Day 90 becomes 7,776,000 seconds after the valuation. The product is taken in 64 bits
        // because an unchecked day may be large: from 24,856 days on it no longer fits a 32-bit
        // int.
        for (const CashDividendDraft& row : std::as_const(rows))
            dividends.cashDividends.append(
                {valuation.addSecs(qint64(row.daysFromValuation) * secondsPerDay), row.amount});
        dividends.treatment = QStringLiteral("cash_schedule");
        dividends.source = QStringLiteral("Console user-supplied cash dividend schedule");
    }

    ComparativeValuationHttpRequestPayload payload;
    payload.schemaVersion = QStringLiteral("1.0");
    payload.inputMode = m_inputMode;
    // Typing " synth " sends "SYNTH"; the form's own text is left as typed.
    payload.symbol = m_symbol.trimmed().toUpper();
    payload.optionType = m_optionType;
    payload.exerciseStyle = m_exerciseStyle;
    // Left unset in other modes, so a price remaining in the form is not sent as if it had been
    // entered for this run.
    if (m_inputMode == hypotheticalMode)
        payload.underlyingPrice = m_underlyingPrice;
    payload.strike = m_strike;
    payload.valuationTimestamp = valuation;
    payload.horizonDays = m_horizonDays;
    payload.volatility = percentAsFraction(m_volatilityPct);
    payload.riskFreeRate = percentAsFraction(m_riskFreeRatePct);
    payload.dividends = dividends;
    payload.crrSteps = m_crrSteps;
    // One form value sets both directions of the grid, so time and space steps cannot be chosen
    // apart.
    payload.fdTimeSteps = m_fdSteps;
    payload.fdSpaceSteps = m_fdSteps;
    payload.includeCounterfactualExercise = m_includeCounterfactualExercise;
    payload.includeConvergence = m_includeConvergence;
    payload.includeSensitivities = m_includeSensitivities;
    payload.includeSurface = m_includeSurface;
    payload.includeHistoricalBsmV1 = m_includeHistoricalBsmV1;
    return payload;
}

void ComparativeValuationViewModel::addCashDividendRow()
{
    // Computed in 64 bits: the day fields may hold anything the form let through.
    const qint64 last = m_cashDividends.isEmpty() ? 30 : m_cashDividends.last().daysFromValuation;
    // The proposed day is 30 after the last row, but no later than the day before expiry. With a
    // horizon of 180 and a last row at 90 it is 120; with a horizon of 100 it is 99. An empty
    // schedule counts as ending at day 30, which proposes 60.
    const qint64 beforeExpiry = std::max<qint64>(qint64(m_horizonDays) - 1, 1);
    // The last day may be negative in an unchecked form; the floor of 1 keeps the proposal a day
    // after the valuation. It is a starting value, and checkInputs still judges it.
    const qint64 afterLast = std::max<qint64>(last + 30, 1);
    const qint64 days = std::min<qint64>(std::min(beforeExpiry, afterLast), INT_MAX);
    QList<CashDividendDraft> rows = m_cashDividends;
    rows.append({QUuid::createUuid(), int(days), 1.0});
    setCashDividends(rows);
}

void ComparativeValuationViewModel::removeCashDividendRow(const QUuid& id)
{
    QList<CashDividendDraft> rows = m_cashDividends;
    // An unknown id removes nothing, the list stays equal and no signal follows. Removing the last
    // row is allowed here; the empty schedule is refused at the next run.
    rows.removeIf([&id](const CashDividendDraft& row) { return row.id == id; });
    setCashDividends(rows);
}

// ---- Operations ---------------------------------------------------------------------------

bool ComparativeValuationViewModel::isLoading() const
{
    // A catalogue on its way does not count, so loading presets does not show as a running
    // valuation.
    return m_replies.isAwaited(Request::valuation) || m_replies.isAwaited(Request::replay);
}

void ComparativeValuationViewModel::publishLoading()
{
    // m_toldLoading is the state last announced. This has to follow each change of m_replies that
    // concerns a valuation or a replay, and it speaks when the answer flips: a valuation that
    // lands while a replay is still awaited raises no signal.
    if (assignIfChanged(m_toldLoading, isLoading()))
        emit isLoadingChanged();
}

std::shared_ptr<ComparativeValuationServing> ComparativeValuationViewModel::makeClient() const
{
    // A client is made for each operation, so a changed target or custom URL takes effect at the
    // next request and does not disturb one already sent.
    std::shared_ptr<ComparativeValuationServing> client =
        m_clientFactory ? m_clientFactory(activeBaseURL()) : nullptr;
    // A missing factory and a factory that returns null end the same way. The coroutines call this
    // inside their try blocks, so the exception becomes an ordinary failure message.
    if (!client)
        throw ComparativeValuationAPIError::invalidURL();
    return client;
}

QCoro::Task<> ComparativeValuationViewModel::evaluate()
{
    // Counted even when the run is refused below: fetchCapabilities and fillOnArrival compare this
    // number to learn whether the user did something while they waited.
    ++m_userActions;
    setErrorMessage(std::nullopt);
    setLastReplay(std::nullopt);
    auto built = buildRequest(m_now());
    // A refusal takes no ticket, so a valuation sent earlier is not superseded and still lands.
    if (const auto* refusal = std::get_if<ComparativeFormRefusal>(&built)) {
        // The console's own refusal: said beside the entry, nothing sent.
        setFormRefusal(*refusal);
        // Emitted at each refused run. formRefusalChanged stays silent when the same refusal is
        // met again, so it could not tell the user of the second attempt.
        emit runRefused();
        co_return;
    }
    setFormRefusal(std::nullopt);
    // Kept with the figures: the notice sets the form against what was sent, not the echo.
    const ComparativeValuationHttpRequestPayload sent =
        std::get<ComparativeValuationHttpRequestPayload>(std::move(built));

    // The view model may be destroyed while the coroutine waits. This pointer then turns null, and
    // members must not be touched after the wait until it has been tested.
    const QPointer<ComparativeValuationViewModel> self(this);
    // The ticket stands for this one request; after the wait, settle tells whether its reply is
    // still the one wanted.
    const auto ticket = m_replies.send(Request::valuation);
    publishLoading();
    std::optional<ComparativeValuationResponseDTO> response;
    QString failure;
    QString failureDetails;
    try {
        // Held in a local for the whole wait, so the client lives at least until its reply or
        // failure has come back.
        const std::shared_ptr<ComparativeValuationServing> client = makeClient();
        response = co_await client->evaluate(sent);
    } catch (const std::exception& error) {
        failure = failureOf(QStringLiteral("Run Valuation"), error);
        failureDetails = ConsoleError::detailsOf(error);
    }
    if (!self)
        co_return;
    // Settled before publishLoading, which asks m_replies what is still awaited. An unwanted reply
    // is dropped together with its error, so a superseded run cannot put a failure over newer
    // figures.
    const bool wanted = m_replies.settle(ticket);
    publishLoading();
    if (!wanted)
        co_return; // a newer valuation, a restore or the exhibit owns the screen
    if (!response) {
        setError(failure, failureDetails);
        co_return;
    }
    // A replay on its way verifies the figures this valuation replaces.
    const bool replaySetAside = m_replies.isAwaited(Request::replay);
    // Reached after a success alone: a failed valuation leaves the old figures in place, and a
    // replay of those is still worth waiting for.
    if (replaySetAside) {
        m_replies.supersede(Request::replay);
        publishLoading();
    }
    // The reply says what it answers: an echo of other inputs than were sent makes its figures
    // those inputs', shown as such (the figures notice names them against the form) and said
    // at once against what was asked.
    const std::optional<QString> otherInputs = ComparativeFiguresNotice::describeAnswer(
        ComparativeFiguresNotice::echoedInputs(response->artifact), sent);
    // When the reply echoes other inputs, the sent request is not kept with the figures, and the
    // notice then works from the echo.
    showValuation(response, otherInputs ? std::nullopt : std::optional(sent));
    setLastReplay(std::nullopt); // a verdict that landed meanwhile was of the figures before
    setIsOfflineReferenceExhibit(false);
    // The symbol is the one in the reply, not the form's, which may have been edited during the
    // wait.
    QString status = QStringLiteral("Evaluated ") +
                     OutsideText::quoted(response->artifact.request.symbol) + QStringLiteral(" in ") +
                     NumberFormat::printfFormat(u"%.1f", response->artifact.result.computeTimeMs) +
                     QStringLiteral(" ms");
    status = withSentence(status, otherInputs.value_or(QString()));
    status = withSentence(status, replaySetAside ? QStringLiteral("The replay of the figures "
                                                                  "shown before was set aside.")
                                                 : QString());
    setStatusMessage(status);
    announceDisplayReplaced();
}

QCoro::Task<> ComparativeValuationViewModel::loadCapabilities()
{
    // A load asked for directly reports a failure in the error line; fillOnArrival passes false
    // and explains the failure in the status line.
    return fetchCapabilities(true);
}

QCoro::Task<> ComparativeValuationViewModel::fetchCapabilities(bool reportAsError)
{
    const QPointer<ComparativeValuationViewModel> self(this);
    // The catalogue only fills the presets: a restore or the exhibit does not supersede it.
    const auto ticket = m_replies.send(Request::capabilities);
    // Remembered before the wait and compared after it. Whatever raised the count meanwhile, a
    // run, a preset, a replay or a restore, owns the error line from then on.
    const quint64 actionsBefore = m_userActions;
    std::optional<CapabilitiesResponseDTO> catalogue;
    QString failure;
    QString failureDetails;
    bool unreachable = false;
    try {
        const std::shared_ptr<ComparativeValuationServing> client = makeClient();
        catalogue = co_await client->fetchCapabilities();
    } catch (const ComparativeValuationAPIError& error) {
        failure = error.description();
        failureDetails = error.details();
        // An unusable address counts as unreachable too, since no request could be made. The flag
        // just chooses the wording in explainUnavailableService.
        unreachable = error.kind() == ComparativeValuationAPIError::Kind::transportError ||
                      error.kind() == ComparativeValuationAPIError::Kind::invalidURL;
    } catch (const std::exception& error) {
        failure = ConsoleError::describe(error);
    }
    // The object is tested first; m_replies belongs to it and may be gone.
    if (!self || !m_replies.settle(ticket))
        co_return;
    // The banners then speak of what the user did since: the catalogue leaves them alone.
    const bool userActedMeanwhile = m_userActions != actionsBefore;
    if (!catalogue) {
        if (reportAsError && !userActedMeanwhile)
            setError(failure, failureDetails);
        // A failure does not touch m_capabilities, so a catalogue loaded earlier stays usable.
        m_capabilitiesUnreachable = unreachable;
        setCapabilitiesError(failure, failureDetails);
        // Told calmly beneath what the user now has on display, where the status line is free;
        // else it waits in the error line, behind any error of the user's.
        if (userActedMeanwhile && m_currentResponse && !m_statusMessage)
            explainUnavailableService();
        co_return;
    }
    setCapabilities(catalogue);
    if (!userActedMeanwhile)
        setErrorMessage(std::nullopt);
    setCapabilitiesError(std::nullopt, QString());
}

// Fills an empty screen: it fetches the catalogue if there is none, shows the offline exhibit if
// there are still no figures, and explains a service that failed. It stops after the wait if the
// user has acted, so it cannot replace what they chose.
QCoro::Task<> ComparativeValuationViewModel::fillOnArrival()
{
    const QPointer<ComparativeValuationViewModel> self(this);
    const quint64 actionsBefore = m_userActions;
    if (!m_capabilities) {
        // The failure is left in m_capabilitiesError, where explainUnavailableService picks it up
        // once it is known what is on display.
        co_await fetchCapabilities(false);
        if (!self)
            co_return;
    }
    // The user took the screen while the catalogue was on its way: their valuation, its error or
    // the restore they chose stays, and the catalogue has said what it had to.
    if (m_userActions != actionsBefore)
        co_return;
    if (!m_currentResponse) {
        // Not the user's exhibit load: a valuation the user started meanwhile still lands.
        if (showReferenceExhibit())
            setStatusMessage(QStringLiteral(
                "Loaded offline Python reference exhibit (not a live server request)."));
    }
    // When the catalogue failed, this replaces the status just set with one that also gives the
    // reason; otherwise it does nothing.
    explainUnavailableService();
}

void ComparativeValuationViewModel::applyPreset(const ComparativePresetDTO& preset)
{
    ++m_userActions;
    // Comes before the setters, so the old refusal is gone when their signals start to recheck the
    // form. Figures on display are kept, and the notice tells how the new form departs from them.
    startNewScenario();
    setSelectedPresetId(preset.presetId);
    setInputMode(hypotheticalMode);
    setSymbol(preset.symbol);
    setOptionType(preset.optionType);
    setExerciseStyle(preset.exerciseStyle);
    setUnderlyingPrice(preset.underlyingPrice);
    setStrike(preset.strike);
    setHorizonDays(preset.horizonDays);
    setVolatilityPct(fractionAsPercent(preset.volatility));
    setRiskFreeRatePct(fractionAsPercent(preset.riskFreeRate));
    setDividendTreatment(preset.dividendTreatment);
    // A preset without a yield resets the field to 0, so the yield of an earlier preset does not
    // remain.
    setContinuousYieldPct(fractionAsPercent(preset.continuousYield.value_or(0.0)));
    // A preset without cash dividends leaves the form's rows as they are. Rows that are taken over
    // get new ids, since the preset has none to give.
    if (!preset.cashDividends.isEmpty()) {
        QList<CashDividendDraft> rows;
        for (const ComparativePresetDTO::CashOffsetDTO& dividend : preset.cashDividends)
            rows.append({QUuid::createUuid(), dividend.daysFromValuation, dividend.amount});
        setCashDividends(rows);
    }
    setStatusMessage(QStringLiteral("Loaded preset: ") + preset.title);
    setErrorMessage(std::nullopt);
}

// Asks the service to repeat the displayed valuation. The verdict is accepted when the reply is
// still wanted, the same artifact is still on display and the verdict names that artifact's
// digest.
QCoro::Task<> ComparativeValuationViewModel::replayCurrentArtifact()
{
    if (!m_currentResponse)
        co_return;
    ++m_userActions;
    // A copy, because the display may change during the wait: it is what is sent and what the
    // display and the verdict are compared with afterwards.
    const ComparativeValuationArtifactDTO artifact = m_currentResponse->artifact;
    const QPointer<ComparativeValuationViewModel> self(this);
    const auto ticket = m_replies.send(Request::replay);
    publishLoading();
    setErrorMessage(std::nullopt);
    std::optional<ComparativeReplayResponseDTO> reply;
    QString failure;
    QString failureDetails;
    try {
        const std::shared_ptr<ComparativeValuationServing> client = makeClient();
        reply = co_await client->replay(artifact);
    } catch (const std::exception& error) {
        failure = failureOf(QStringLiteral("Replay & Verify"), error);
        failureDetails = ConsoleError::detailsOf(error);
    }
    if (!self)
        co_return;
    const bool wanted = m_replies.settle(ticket);
    publishLoading();
    if (!wanted)
        co_return; // a newer replay, a restore or the exhibit owns the screen
    if (!reply) {
        setError(failure, failureDetails);
        co_return;
    }
    // The verdict belongs to the artifact that was sent; another one on display now keeps its
    // own (empty) verdict.
    if (!m_currentResponse || !(m_currentResponse->artifact == artifact))
        co_return;
    const ComparativeReplayDTO& verdict = reply->replay;
    // A verdict says which artifact it checked by that artifact's output digest: one about
    // another artifact says nothing of the figures on display, whatever it found.
    if (verdict.originalOutputSha256.compare(artifact.outputSha256, Qt::CaseInsensitive) != 0) {
        // Digests were compared without regard to case, as hexadecimal letters mean the same in
        // either. The verdict is not stored, and m_lastReplay stays as it was.
        setError(replayOfAnotherArtifact(verdict, artifact), QString());
        co_return;
    }
    setLastReplay(verdict);
    // The reproduced flag alone chooses the sentence. The digest match is merely reported, so a
    // reproduced replay can also read "match = false".
    if (verdict.reproduced)
        setStatusMessage(
            QStringLiteral("Deterministic replay verified (SHA-256 match = ") +
            (verdict.outputSha256Match ? QStringLiteral("true") : QStringLiteral("false")) + u')');
    else
        setStatusMessage(QStringLiteral("Replay mismatch detected (max price diff ") +
                         ComparativeTexts::shortestDecimal(verdict.maxAbsPriceDiff) + u')');
}

void ComparativeValuationViewModel::loadOfflineReferenceExhibit()
{
    ++m_userActions;
    // Tried before requests are set aside: if the exhibit does not load, a running valuation goes
    // on and the scenario stays.
    if (!showReferenceExhibit())
        return;
    const QString setAside = supersedeDisplayRequests();
    startNewScenario();
    setStatusMessage(
        QStringLiteral("Loaded offline Python reference exhibit (not a live server request)."));
    explainUnavailableService();
    // Added last, because explainUnavailableService may have replaced the status. The detail is
    // passed along, as setStatusMessage would remove it.
    if (!setAside.isEmpty())
        setStatus(withSentence(m_statusMessage.value_or(QString()), setAside), m_statusDetail);
    announceDisplayReplaced();
}

// Shared by the user's load and the filling on arrival. It supersedes no request and starts no
// scenario; a caller that needs this does it itself.
bool ComparativeValuationViewModel::showReferenceExhibit()
{
    ComparativeValuationResponseDTO exhibit;
    try {
        // Decoded into a local first, so a failure leaves the figures on display untouched and
        // just sets the error.
        exhibit = ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
            m_referenceExhibitSource ? m_referenceExhibitSource() : QByteArray());
    } catch (const ConsoleError& error) {
        setErrorMessage(QStringLiteral("Failed to load offline reference exhibit: ") +
                        error.description());
        return false;
    }
    m_referenceExhibit = exhibit;
    setCurrentResponse(exhibit);
    setLastReplay(std::nullopt);
    setIsOfflineReferenceExhibit(true);
    setErrorMessage(std::nullopt);
    return true;
}

void ComparativeValuationViewModel::explainUnavailableService()
{
    // Without a catalogue error there is nothing to explain, so callers need no test of their own.
    const std::optional<QString> failure = m_capabilitiesError;
    if (!failure)
        return;
    // One calm notice in place of an error stacked over what is shown: what the user sees, and
    // why; the service's own words are its detail.
    const QString detail = failureWithDetails(*failure, m_capabilitiesErrorDetails);
    // Empties the error and its details, so the detail text above has to be built beforehand.
    setCapabilitiesError(std::nullopt, QString());
    const QString service = QStringLiteral("The comparative service ") +
                            (m_capabilitiesUnreachable ? QStringLiteral("cannot be reached")
                                                       : QStringLiteral("is not available"));
    // The wording follows the exhibit flag, which callers must have set for the display they
    // describe.
    setStatus(service + (m_isOfflineReferenceExhibit
                             ? QStringLiteral(", so the offline reference exhibit is shown (not a "
                                              "live server request).")
                             : QStringLiteral(", so no presets are loaded; the valuation on "
                                              "display stays.")),
              detail);
}

QString ComparativeValuationViewModel::supersedeDisplayRequests()
{
    // Asked before the two calls below: once a request is superseded it no longer counts as
    // awaited, and the sentence would come out empty.
    const QString setAside = setAsideSentence(m_replies.isAwaited(Request::valuation),
                                              m_replies.isAwaited(Request::replay));
    m_replies.supersede(Request::valuation);
    m_replies.supersede(Request::replay);
    // Nobody waits for them any more: the run buttons come back at once.
    publishLoading();
    return setAside;
}

void ComparativeValuationViewModel::saveCurrentArtifact()
{
    if (!m_currentResponse)
        return;
    const ComparativeValuationArtifactDTO& artifact = m_currentResponse->artifact;
    const QString title = localTitle(artifact);
    // Whole seconds, as the entry is stored.
    const SavedComparativeArtifactEntry entry{artifact.id(), title, wholeSecondFloor(m_now()),
                                              *m_currentResponse, m_isOfflineReferenceExhibit};
    QList<SavedComparativeArtifactEntry> entries = m_savedArtifacts;
    // The artifact's id identifies an entry: saving the same one again replaces the old entry and
    // moves it to the front.
    entries.removeIf([&entry](const auto& saved) { return saved.id == entry.id; });
    entries.prepend(entry);
    // Stored first and shown after: if writing fails, the list on screen stays as it was, and
    // persistSavedArtifacts has set the error.
    if (!persistSavedArtifacts(entries))
        return;
    setSavedArtifacts(entries);
    setStatusMessage(savedArtifactNotice(title));
}

void ComparativeValuationViewModel::restoreSavedArtifact(const SavedComparativeArtifactEntry& entry)
{
    ++m_userActions;
    // Comes before the new figures, so a late reply to an earlier request finds its ticket
    // superseded and cannot overwrite the restore.
    const QString setAside = supersedeDisplayRequests();
    startNewScenario();
    // Just the figures are restored; the form is not written to here, and the notice tells where
    // the two differ.
    setCurrentResponse(entry.response);
    setLastReplay(std::nullopt);
    setIsOfflineReferenceExhibit(
        restoredAsOffline(entry.response, entry.isOfflineReferenceExhibit));
    // An error of a run or replay before no longer describes the screen.
    setErrorMessage(std::nullopt);
    setStatusMessage(
        withSentence(QStringLiteral("Restored saved artifact: ") + entry.title, setAside));
    announceDisplayReplaced();
}

// Gives nullopt both when nothing is on display and when the artifact cannot be encoded; the
// caller cannot tell these apart.
std::optional<QString> ComparativeValuationViewModel::exportJSONString() const
{
    if (!m_currentResponse)
        return std::nullopt;
    try {
        return QString::fromUtf8(ComparativeJSONCodec::encode(m_currentResponse->artifact));
    } catch (const ConsoleError&) {
        return std::nullopt;
    }
}

void ComparativeValuationViewModel::saveToConsoleLibrary(SavedResearchStore& store,
                                                         const NoticeCallback& onNotice)
{
    if (!m_currentResponse)
        return;
    // Saves to the user's own list first. The library save below goes ahead even if this one
    // failed, and each reports its own failure.
    saveCurrentArtifact();
    // The console's notice tells of this save: the list's own line of the same save would stand
    // beside it as a second banner.
    const QString listNotice = savedArtifactNotice(localTitle(m_currentResponse->artifact));
    const ComparativeValuationResponseDTO response = *m_currentResponse;
    const ComparativeValuationArtifactDTO& artifact = response.artifact;
    const ComparativeValuationResultDTO& result = artifact.result;
    // QMap keeps its keys sorted, so a reader goes through the summary in key order and not in the
    // order written here.
    const QMap<QString, QString> summary{
        {QStringLiteral("Euro v2"),
         ConsoleFormatters::currency(modelValueOf(result, europeanEngineId), 4, false)},
        {QStringLiteral("Amer CRR"),
         ConsoleFormatters::currency(modelValueOf(result, latticeEngineId), 4, false)},
        {QStringLiteral("Early Ex"),
         ConsoleFormatters::currency(result.earlyExercise.earlyExercisePremium, 4, false)},
        {QStringLiteral("SHA-256"), artifact.outputSha256.left(10)},
    };

    const bool offline = m_isOfflineReferenceExhibit;
    // The two encoders capture locals by reference and must run before this method returns. The
    // outcome callback holds copies besides the view model, so it does not depend on those locals.
    ResearchSnapshotSave::write(
        store,
        {laboratoryId, ConsoleDestination::comparativeValuation, libraryTitle(artifact),
         librarySubtitle(artifact), summary},
        [&artifact] { return ComparativeJSONCodec::encode(artifact.request); },
        [&response, offline] { return ComparativeSnapshotResponse::encode(response, offline); },
        this,
        [this, onNotice, listNotice](const ResearchSnapshotSave& outcome) {
            if (!outcome.saved) {
                setErrorMessage(m_snapshotSaveFailure.remember(
                    outcome.failureSentence(QStringLiteral("Could not save snapshot: "))));
                return;
            }
            // Clears the failure of an earlier library save if it is still on display, and leaves
            // other errors alone.
            if (m_snapshotSaveFailure.shownIn(m_errorMessage))
                setErrorMessage(std::nullopt);
            if (onNotice) {
                // Cleared just when it is still the list's own line; a status set in the meantime
                // stays. Without a callback this branch is skipped and the list's line remains as
                // the user's confirmation.
                if (m_statusMessage == listNotice)
                    setStatusMessage(std::nullopt);
                onNotice(
                    QStringLiteral("Saved Comparative Valuation artifact to Research Library."));
            }
        });
}

bool ComparativeValuationViewModel::restoreFromConsoleArtifact(
    const ResearchArtifactEnvelope& envelope)
{
    return showConsoleArtifact(readConsoleArtifact(envelope));
}

// Touches no member, so an envelope can be examined without disturbing the display. The outcome is
// one of three: meant for another destination, unreadable with a reason, or read.
ConsoleArtifactReading<ComparativeSnapshotReading>
ComparativeValuationViewModel::readConsoleArtifact(const ResearchArtifactEnvelope& envelope)
{
    using Reading = ConsoleArtifactReading<ComparativeSnapshotReading>;
    if (envelope.destination != ConsoleDestination::comparativeValuation)
        return Reading::notOurs();
    const QByteArray responseText = envelope.responseJSON.toUtf8();
    try {
        // The same text is read twice: once for the valuation and once for the offline label saved
        // with it, which the valuation type does not carry.
        return Reading::read(ComparativeSnapshotReading{
            ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(responseText),
            ComparativeSnapshotResponse::offlineReferenceExhibit(responseText)});
    } catch (const ConsoleError& error) {
        return Reading::unreadable(error.description());
    }
}

// False means that nothing was read and nothing on display has changed. On success it follows the
// order of restoreSavedArtifact but raises the restored mark in place of announceDisplayReplaced,
// which would clear it.
bool ComparativeValuationViewModel::showConsoleArtifact(
    ConsoleArtifactReading<ComparativeSnapshotReading> reading)
{
    if (!reading)
        return false;
    ++m_userActions;
    const QString setAside = supersedeDisplayRequests();
    startNewScenario();
    setCurrentResponse(reading->response);
    setLastReplay(std::nullopt);
    setIsOfflineReferenceExhibit(restoredAsOffline(reading->response, reading->savedAsOffline));
    // What was said of the valuation shown before no longer describes the screen; the window's
    // notice announces the restore, once. What the restore set aside is said here.
    setStatusMessage(setAside.isEmpty() ? std::nullopt : std::optional(setAside));
    setErrorMessage(std::nullopt);
    // The window's notice of the restore stands until the user changes what was restored.
    m_restoredScenarioUntouched = true;
    return true;
}

// ---- The saved list -----------------------------------------------------------------------

bool ComparativeValuationViewModel::persistSavedArtifacts(
    const QList<SavedComparativeArtifactEntry>& entries)
{
    // Without a settings store, or with a stored list that could not be copied elsewhere, writing
    // is refused. Writing in the second case would destroy the only copy of the unread entries.
    if (!m_defaults || m_savedListProtected) {
        setErrorMessage(m_savedListFailure.remember(
            QStringLiteral("Could not save the artifact list: the stored list could not be read "
                           "or set aside, so it is not saved over.")));
        return false;
    }
    QByteArray bytes;
    try {
        // New entries are put in front, so the cut to the limit drops the oldest ones.
        bytes = ComparativeJSONCodec::encode(entries.mid(0, savedArtifactsLimit));
    } catch (const ConsoleError& error) {
        setErrorMessage(m_savedListFailure.remember(
            QStringLiteral("Could not save the artifact list: ") + error.description()));
        return false;
    }
    m_defaults->setValue(savedArtifactsKey, bytes);
    // setValue alone changes the value in memory. sync writes it out and brings status up to date,
    // so the test below has to come after it.
    m_defaults->sync();
    if (m_defaults->status() != QSettings::NoError) {
        setErrorMessage(m_savedListFailure.remember(
            QStringLiteral("Could not save the artifact list: the settings file ") +
            m_defaults->fileName() + QStringLiteral(" could not be written.")));
        return false;
    }
    if (m_savedListFailure.shownIn(m_errorMessage))
        setErrorMessage(std::nullopt);
    return true;
}

// Copies unread entries to the second key and tells whether they were written. m_defaults must not
// be null; loadSavedArtifacts tests that before it calls.
bool ComparativeValuationViewModel::setAside(const QList<QByteArray>& rawEntries)
{
    // Starts from what is already kept and adds to it, so entries set aside earlier are not
    // overwritten.
    QVariantList kept = m_defaults->value(unreadableSavedArtifactsKey).toList();
    for (const QByteArray& raw : rawEntries)
        kept.append(raw);
    m_defaults->setValue(unreadableSavedArtifactsKey, kept);
    m_defaults->sync();
    return m_defaults->status() == QSettings::NoError;
}

void ComparativeValuationViewModel::loadSavedArtifacts()
{
    if (!m_defaults)
        return;
    const QVariant stored = m_defaults->value(savedArtifactsKey);
    // No stored value is the normal state of a first start: the list stays empty and no error is
    // set.
    if (!stored.isValid())
        return;
    const QByteArray bytes = stored.toByteArray();

    std::optional<Json::Reader> document;
    try {
        document = Json::Reader::parse(bytes, Json::Reader::Source::ownFile);
    } catch (const Json::DecodeError&) {
    }
    // Entry by entry: an entry that no longer reads costs only itself.
    QList<SavedComparativeArtifactEntry> entries;
    QList<QByteArray> unreadable;
    const bool isList = document && document->isArray();
    // Covers both a text that does not parse and valid JSON that is not an array. There are no
    // entries to separate, so the stored bytes are kept whole.
    if (!isList) {
        unreadable.append(bytes);
    } else {
        for (const Json::Reader& element : document->toArray()) {
            try {
                entries.append(
                    ComparativeJSONCodec::decode<SavedComparativeArtifactEntry>(element));
            } catch (const ConsoleError&) {
                unreadable.append(rawEntryText(element.value()));
            }
        }
    }
    // Entries that did read are available at once, whatever happens to the others below.
    m_savedArtifacts = entries;
    if (unreadable.isEmpty())
        return;

    const QString what = !isList                  ? QStringLiteral("The saved artifact list")
                         : unreadable.size() == 1 ? QStringLiteral("1 saved artifact")
                                                  : QString::number(unreadable.size()) +
                                                        QStringLiteral(" saved artifacts");
    // An unreadable list is one thing however many entries it held, so plural wording is for two
    // or more entries of a readable list.
    const bool plural = isList && unreadable.size() > 1;
    // The copy must succeed before the stored list is rewritten below; in the other order a failed
    // copy would lose the unread entries.
    if (!setAside(unreadable)) {
        // No copy elsewhere: the stored value must survive until it can be kept.
        m_savedListProtected = true;
        m_savedArtifactsError =
            what +
            QStringLiteral(" could not be read, and could not be set aside; new saves "
                           "will not replace ") +
            (plural ? QStringLiteral("them.") : QStringLiteral("it."));
        return;
    }
    // Writes back just the entries that read: of three with one unreadable, two remain. The next
    // start then finds a clean list and does not set the same entry aside again.
    m_defaults->setValue(savedArtifactsKey, ComparativeJSONCodec::encode(entries));
    m_defaults->sync();
    m_savedArtifactsError = what + QStringLiteral(" could not be read and ") +
                            (plural ? QStringLiteral("were") : QStringLiteral("was")) +
                            QStringLiteral(" set aside under \"") + unreadableSavedArtifactsKey +
                            QStringLiteral("\".");
}
