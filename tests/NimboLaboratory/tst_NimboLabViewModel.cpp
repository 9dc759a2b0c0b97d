/*
 * Exercises NimboLabViewModel end to end: the tests move its controls, let it send requests
 * through a real HTTP client to a fake service that the test program runs itself, and then read
 * back the state the screen would show. The data functions supply rows of edits and expected
 * results, while shared helpers build fixtures, replies and models. The fake service and its
 * transport are shared by the tests, so its routes and request log are cleared before each run.
 * Timing matters throughout: delayed replies and event loop waits place a restore, a second
 * refresh or the model's destruction between a request and its answer. Snapshots and exports go to
 * temporary folders and are read back from there.
 */
#include "NimboLaboratory/NimboExportFormatter.h"
#include "NimboLaboratory/NimboForecastSource.h"
#include "NimboLaboratory/NimboLabClient.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "NimboTestAnalyses.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "Platform/NumberFormat.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/HostileFiles.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Reply = FakeResearchService::Reply;
using ViewModelEdit = std::function<void(NimboLabViewModel&)>;
// Table columns carry these types through Qt's meta-type system. The macro has to stand at global
// scope, so it comes before the anonymous namespace rather than beside the tables that use it.
Q_DECLARE_METATYPE(ViewModelEdit)
Q_DECLARE_METATYPE(NimboExportFormat)
Q_DECLARE_METATYPE(NimboLabMode)

namespace {

// Used both to register replies and to count requests. Sharing one constant keeps a count of zero
// from meaning merely that the two spellings of the path differ.
const QString analyzeRoute = u"/api/nimbo/lab/analyze"_s;

// Decodes the resource again on every call and returns it by value, so a test can edit its
// analysis without disturbing the one another test compares against.
NimboLabAnalysisResponse fixture(const QString& resource)
{
    return NimboLabAnalysis::decode(NimboLabFixtures::loadResourceData(resource));
}

// Wraps an analysis as the 200 reply a service would send. It is written with the codec's own
// encoder, so the model's decoded analysis can be compared with the original as a whole. A delay
// makes the service hold the reply, which is how tests open a window for something to happen while
// a request is under way.
Reply analysisReply(const NimboLabAnalysisResponse& analysis, std::chrono::milliseconds delay = 0ms)
{
    Reply reply = Reply::text(200, NimboLabAnalysis::encodePretty(analysis), "application/json");
    reply.delay = delay;
    return reply;
}

// An analysis with cards whose eligibility and horizons each case needs.
NimboLabAnalysisResponse cardsAnalysis()
{
    NimboLabAnalysisResponse analysis = NimboTestAnalyses::smallAnalysis();
    // A copy, not a reference: renaming it leaves the first card as it was, and the append below
    // may reallocate the list without touching it. The copy also inherits the first card's
    // eligibility and its "21" horizon detail.
    EstimatorLabCard garch = analysis.estimators.first();
    garch.method = u"garch_t8"_s;
    garch.displayName = u"Student-t GARCH"_s;
    analysis.estimators.append(garch);
    // cards: nimbo_production (eligible, "21"), ewma (ineligible, "1"), garch_t8 (eligible, "21")
    TrajectoryStepPoint step;
    // The two paths differ in length on purpose: three steps for garch_t8 and one for
    // nimbo_production. A test can therefore tell from the size of the active trajectory whose
    // path it was given.
    for (qint64 session : {1, 5, 21}) {
        step.session = session;
        analysis.trajectories[u"garch_t8"_s].append(step);
    }
    // Session 3 matches none of the horizons the tests pick, so finding this path shows that it is
    // looked up by estimator and not by horizon.
    step.session = 3;
    analysis.trajectories[u"nimbo_production"_s].append(step);
    return analysis;
}

} // namespace

// QtTest runs the private slots in the order they are declared and feeds each test from the
// function of the same name ending in _data. initTestCase() runs once, and init() runs before
// every test function and again before every data row. A new case therefore needs a row, while a
// new test needs its slot declared here to be run at all.
class tst_NimboLabViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void opensOnThePanelFixtureWithDefaults();
    void selections_data();
    void selections();
    void unconvergedFitsArePassedOver_data();
    void unconvergedFitsArePassedOver();
    void hoveredOrSelectedStep_data();
    void hoveredOrSelectedStep();
    void togglingComparisonEstimators();
    void requestFromTheControls_data();
    void requestFromTheControls();
    void modeAndDatasetCoupling_data();
    void modeAndDatasetCoupling();
    void refreshKeepsOrReplacesThePrimaryEstimator_data();
    void refreshKeepsOrReplacesThePrimaryEstimator();
    void overlappingRefreshesAnsweredInReverseOrder();
    void restoreEndsTheWaitForARefresh_data();
    void restoreEndsTheWaitForARefresh();
    void aSwitchOvertakenByARestoreSendsNothing();
    void failedRefreshKeepsTheAnalysis();
    void aRequestThatGetsNoAnswerNamesItsCommand_data();
    void aRequestThatGetsNoAnswerNamesItsCommand();
    void fixtureFallbackIsAWarningUntilTheServiceAnswers();
    void failedRefreshMarksThePreviousAnalysis_data();
    void failedRefreshMarksThePreviousAnalysis();
    void viewModelGoneBeforeTheReply();
    void snapshotRoundTripThroughTheVault();
    void snapshotThatCannotBeWrittenIsNotAnnounced();
    void restoreShowsTheSeriesOfTheSnapshot_data();
    void restoreShowsTheSeriesOfTheSnapshot();
    void damagedOrForeignSnapshotsChangeNothing_data();
    void damagedOrForeignSnapshotsChangeNothing();
    void exportsThroughTheFilePanel();
    void jsonExportNamesTheForecastOnScreen_data();
    void jsonExportNamesTheForecastOnScreen();
    void everyExportHoldsTheHorizonItsNameSays_data();
    void everyExportHoldsTheHorizonItsNameSays();
    void exportsReplaceALinkNotItsTarget_data();
    void exportsReplaceALinkNotItsTarget();
    void digestCopy();

private:
    std::unique_ptr<NimboLabViewModel>
    makeViewModel(std::optional<NimboLabAnalysisResponse> initial = std::nullopt);

    // As members, the transport and the service outlive the models that tests create locally. A
    // reply that arrives after its model is gone still has both ends of the connection in place.
    HttpTransport m_transport;
    FakeResearchService m_service;
};

void tst_NimboLabViewModel::initTestCase()
{
    // makeViewModel() takes the service's base URL, so the service must be running first. If this
    // check fails, QtTest runs none of the test functions.
    QVERIFY(m_service.start());
}

void tst_NimboLabViewModel::init()
{
    // Request counts in the tests are absolute, such as exactly 1 after a switch. Without this
    // reset, a row would count the requests of the rows before it and could be answered by their
    // routes.
    m_service.clearRoutes();
    m_service.clearRequests();
}

std::unique_ptr<NimboLabViewModel>
tst_NimboLabViewModel::makeViewModel(std::optional<NimboLabAnalysisResponse> initial)
{
    // The last argument lets a bundled fixture stand in when the service gives no usable answer.
    // Tests that expect an error banner from this client must therefore use a reply that does not
    // trigger the fallback, such as 401 or 422; a 503 for a benchmark dataset brings up the
    // fixture instead.
    auto client = std::make_shared<NimboLabHTTPClient>(m_transport, m_service.baseUrl(), true);
    // With no initial analysis the model opens on the panel fixture, and with one it opens on what
    // it was given. Passing an analysis is the quick way to a known screen without a request.
    return std::make_unique<NimboLabViewModel>(client, std::move(initial));
}

void tst_NimboLabViewModel::opensOnThePanelFixtureWithDefaults()
{
    const auto model = makeViewModel();
    QCOMPARE(model->analysis(), fixture(NimboLabFixtures::panel242Resource));
    QCOMPARE(model->mode(), NimboLabMode::benchmark);
    QCOMPARE(model->datasetId(), NimboDatasetID::panel242Benchmark);
    QCOMPARE(model->symbolInput(), u"SPY"_s);
    QCOMPARE(model->selectedHorizon(), 21);
    QCOMPARE(model->primaryEstimator(), u"nimbo_production"_s);
    // The starting set matters to togglingComparisonEstimators(), which begins from these two
    // names and expects both to survive its toggles.
    QCOMPARE(model->comparisonEstimators(), QSet<QString>({u"yang_zhang"_s, u"ewma"_s}));
    QVERIFY(model->useCalibratedIntervals() && model->includeParameterBootstrap());
    QCOMPARE(model->selectedTab(), NimboLaboratoryTab::trajectoryAndFan);
    QVERIFY(!model->isLoading() && !model->errorBanner() && !model->statusBanner());
    QVERIFY(!model->hoveredSession());
    // The opening exhibit says what it is beside the figures: information, not a warning.
    const auto notice = model->analysisNotice();
    QVERIFY(notice && !notice->warning);
    QVERIFY2(notice->text.startsWith(u"Opening exhibit: a seeded simulation"_s),
             qPrintable(notice->text));
    // The notice belongs to the built-in opening exhibit. An analysis handed in by the caller
    // opens without one.
    QVERIFY(!makeViewModel(NimboTestAnalyses::smallAnalysis())->analysisNotice());
    // Requests may be queued for a later turn of the event loop, so the count is read after the
    // loop has run for a moment. Checked at once, it would be zero even if the constructor had
    // queued a request.
    QTest::qWait(20);
    QCOMPARE(m_service.requests().size(), 0); // nothing is fetched at start
    // A tab is found by its stable raw value, "trajectory_fan". The title shown to the user is not
    // accepted, so rewording a title cannot change which tab a stored value selects.
    QCOMPARE(NimboLaboratoryTabs::fromRawValue(u"trajectory_fan"),
             NimboLaboratoryTab::trajectoryAndFan);
    QVERIFY(!NimboLaboratoryTabs::fromRawValue(u"Trajectory & Fan"));
}

void tst_NimboLabViewModel::selections_data()
{
    // Each edit runs on a model built from cardsAnalysis() with the horizon at its default of 21.
    // The expected trajectory length identifies the estimator: 3 steps mean garch_t8 and 1 step
    // means nimbo_production.
    QTest::addColumn<ViewModelEdit>("edit");
    QTest::addColumn<QString>("activeCard");
    QTest::addColumn<bool>("hasDetail");
    QTest::addColumn<qint64>("trajectoryLength");

    // garch_t8 is eligible and carries a "21" detail, so the user's choice stands: its card, its
    // detail and its three steps (1, 5, 21) all become active together.
    QTest::newRow("eligible primary wins")
        << ViewModelEdit([](auto& m) { m.setPrimaryEstimator(u"garch_t8"_s); }) << u"garch_t8"_s
        << true << qint64(3);
    // The ewma card exists but is not eligible, so choosing it does not bring it forward. The
    // card, the detail and the one-step path come from nimbo_production instead.
    QTest::newRow("ineligible primary gives the analysis's own estimator")
        << ViewModelEdit([](auto& m) { m.setPrimaryEstimator(u"ewma"_s); }) << u"nimbo_production"_s
        << true << qint64(1);
    QTest::newRow("unknown primary and unknown active: first eligible card")
        << ViewModelEdit([](auto&) {}) << u"nimbo_production"_s << true << qint64(1);
    // The nimbo_production card has a detail for "21" and none for "5". The card stays active and
    // its path keeps its one step; the missing horizon empties the detail rather than moving the
    // choice to another estimator.
    QTest::newRow("horizon the card lacks")
        << ViewModelEdit([](auto& m) { m.setSelectedHorizon(5); }) << u"nimbo_production"_s << false
        << qint64(1);
}

void tst_NimboLabViewModel::selections()
{
    QFETCH(ViewModelEdit, edit);
    QFETCH(QString, activeCard);
    QFETCH(bool, hasDetail);
    QFETCH(qint64, trajectoryLength);
    auto model = makeViewModel(cardsAnalysis());
    edit(*model);
    // Returns from the test if there is no card, so the next check does not dereference nothing.
    QVERIFY(model->activeEstimatorCard());
    QCOMPARE(model->activeEstimatorCard()->method, activeCard);
    QCOMPARE(model->activeHorizonDetail() != nullptr, hasDetail);
    QCOMPARE(model->activeTrajectory().size(), trajectoryLength);
    // In this analysis the disagreement and the walk-forward metrics exist for 21 sessions alone,
    // so whether they are present depends on the horizon and not on the card. The row that picks 5
    // must find both missing, and the other rows must find both.
    QCOMPARE(model->activeDisagreement() != nullptr, model->selectedHorizon() == 21);
    QCOMPARE(model->activeWalkForwardMetrics().isEmpty(), model->selectedHorizon() != 21);
    QCOMPARE(m_service.requests().size(), 0); // re-selecting never fetches
}

using AnalysisEdit = std::function<void(NimboLabAnalysisResponse&)>;

namespace {

// Builds an edit that marks the named cards as failed fits and leaves their eligibility alone, so
// a row tests convergence apart from eligibility. An empty list gives an edit that changes
// nothing.
AnalysisEdit notConverged(QStringList methods, bool pinned = false)
{
    // Captures by value because the edit is stored in the data table and runs long after this
    // function has returned.
    return [=](NimboLabAnalysisResponse& analysis) {
        for (EstimatorLabCard& card : analysis.estimators)
            if (methods.contains(card.method)) {
                card.converged = false;
                // Written on the matched cards together with converged. With pinned set, the note
                // must speak of a parameter bound; otherwise it says that the fit did not
                // converge.
                card.boundaryHit = pinned;
            }
    };
}

} // namespace

// The one rule of which fit gives the forecast. Cards: nimbo_production (eligible, the analysis's
// active estimator, "21"), ewma (ineligible, "1"), garch_t8 (eligible, "21"); each case marks
// some fits as not converged (eligible all the same, as a service may send them).
void tst_NimboLabViewModel::unconvergedFitsArePassedOver_data()
{
    // The primary is what the user picks, the card is what gives the forecast, and passedOver is
    // the estimator the note has to explain. Card and passedOver are both filled when another fit
    // stands in, and passedOver alone is filled when there is no forecast to show.
    QTest::addColumn<QString>("primary");
    QTest::addColumn<AnalysisEdit>("edit");
    QTest::addColumn<QString>("card");       // empty: none
    QTest::addColumn<QString>("passedOver"); // empty: none
    QTest::addColumn<qint64>("trajectoryLength");
    QTest::addColumn<QString>("note");

    // The plain case: garch_t8 is eligible and converged, so it is used as picked, with its three
    // steps. Nothing was passed over, so there is nothing to say.
    QTest::newRow("converged primary: no note")
        << u"garch_t8"_s << notConverged({}) << u"garch_t8"_s << QString() << qint64(3)
        << QString();
    // The analysis's own estimator gives the Student-t fit's forecast (its resolved method): it
    // stands or falls with that fit, and gives no forecast in its place.
    QTest::newRow("unconverged primary: the estimator resolved to it gives none either")
        << u"garch_t8"_s << notConverged({u"garch_t8"_s}) << QString() << u"garch_t8"_s << qint64(0)
        << u"Student-t GARCH: fit did not converge, and no converged eligible estimator gives a "_s
           u"forecast."_s;
    // Traced through the cards in order: nimbo_production did not converge, ewma is ineligible,
    // and garch_t8 is the first that is both eligible and converged. The forecast and the three
    // steps are its own, while the note still explains nimbo_production.
    QTest::newRow("primary and active estimator unconverged: the first converged eligible")
        << u"nimbo_production"_s << notConverged({u"nimbo_production"_s}) << u"garch_t8"_s
        << u"nimbo_production"_s << qint64(3)
        << u"Nimbo Production Forecast: fit did not converge, so the forecast shown is "_s
           u"Student-t GARCH's."_s;
    // The same choice as in the row above. Only the reason in the note differs, because the card's
    // boundaryHit flag is set as well.
    QTest::newRow("pinned at a bound says so")
        << u"nimbo_production"_s << notConverged({u"nimbo_production"_s}, true) << u"garch_t8"_s
        << u"nimbo_production"_s << qint64(3)
        << u"Nimbo Production Forecast: fit pinned at a parameter bound, so the forecast shown is "_s
           u"Student-t GARCH's."_s;
    // EWMA converged but is ineligible: it never stands in for an eligible estimator.
    QTest::newRow("no converged eligible fit: no forecast, no trajectory")
        << u"nimbo_production"_s << notConverged({u"nimbo_production"_s, u"garch_t8"_s})
        << QString() << u"nimbo_production"_s << qint64(0)
        << u"Nimbo Production Forecast: fit did not converge, and no converged eligible "_s
           u"estimator gives a forecast."_s;
    // An ineligible primary is not put in front: the analysis's active estimator is, as before;
    // it resolves to a fit that did not converge, and says so in its own words.
    QTest::newRow("ineligible primary, active estimator resolved to an unconverged fit")
        << u"ewma"_s << notConverged({u"garch_t8"_s}) << QString() << u"nimbo_production"_s
        << qint64(0)
        << u"Nimbo Production Forecast: garch_t8's fit did not converge, and no converged "_s
           u"eligible estimator gives a forecast."_s;
    // Here ewma is skipped for being ineligible, not for a failed fit, so no estimator counts as
    // passed over and the note stays empty.
    QTest::newRow("ineligible primary, converged active estimator: no note")
        << u"ewma"_s << notConverged({}) << u"nimbo_production"_s << QString() << qint64(1)
        << QString();
    // The rule starts from nimbo_production because ewma is ineligible. That fit failed, so
    // garch_t8 takes its place. The note names nimbo_production, the estimator the rule began
    // with, and does not mention ewma although the user picked it.
    QTest::newRow("active estimator named by the service but unconverged, ineligible primary")
        << u"ewma"_s << notConverged({u"nimbo_production"_s}) << u"garch_t8"_s
        << u"nimbo_production"_s << qint64(3)
        << u"Nimbo Production Forecast: fit did not converge, so the forecast shown is "_s
           u"Student-t GARCH's."_s;
}

void tst_NimboLabViewModel::unconvergedFitsArePassedOver()
{
    QFETCH(QString, primary);
    QFETCH(AnalysisEdit, edit);
    QFETCH(QString, card);
    QFETCH(QString, passedOver);
    QFETCH(qint64, trajectoryLength);
    QFETCH(QString, note);
    NimboLabAnalysisResponse analysis = cardsAnalysis();
    // The edit has to come before the model is built, since the model is given the analysis at
    // construction and changing the local one afterwards would not be the case under test.
    edit(analysis);
    auto model = makeViewModel(analysis);
    model->setPrimaryEstimator(primary);
    // Holds the result of the choice: the card used, the one passed over and the sentence that
    // explains it. The checks below hold the model's separate getters and the written brief to
    // this one result.
    const NimboForecastSource source = model->forecastSource();
    // The table writes "no card" as an empty string, so a missing card is turned into one before
    // comparing. The same is done for passedOver and the note.
    QCOMPARE(source.card ? source.card->method : QString(), card);
    QCOMPARE(source.passedOver ? source.passedOver->method : QString(), passedOver);
    QCOMPARE(source.note().value_or(QString()), note);
    // The selections the screen reads are the same rule's.
    QCOMPARE(model->activeEstimatorCard(), source.card);
    // The horizon is still 21, for which both eligible cards have a detail. The detail is
    // therefore missing exactly in the rows where there is no card.
    QCOMPARE(model->activeHorizonDetail() != nullptr, !card.isEmpty());
    QCOMPARE(model->activeTrajectory().size(), trajectoryLength);
    // The brief's Active Forecast is the forecast on screen: it names the same card.
    const QString brief = QString::fromUtf8(model->exportData(NimboExportFormat::markdown));
    const QString lead = u"- **Primary Estimator**: "_s;
    // Cuts the estimator's name out of the brief: find the label, skip its length, and keep the
    // text up to the end of that line. A missing label fails here with the whole brief printed,
    // instead of producing an empty name further down.
    const qsizetype at = brief.indexOf(lead);
    QVERIFY2(at >= 0, qPrintable(brief));
    const QString named = brief.mid(at + lead.size()).section(u'\n', 0, 0);
    // The brief writes the service's names as code.
    const QString name = source.card ? source.card->displayName : source.passedOver->displayName;
    // A prefix is compared, so the line may go on after the closing backtick. In each row without
    // a card passedOver is filled, which is what allows the name above to be taken from it.
    QVERIFY2(named.startsWith(u'`' + name + u'`'), qPrintable(named));
}

void tst_NimboLabViewModel::hoveredOrSelectedStep_data()
{
    // The rows look up a step on the garch_t8 path, whose sessions are 1, 5 and 21. A hovered
    // session is looked up before the horizon, and a session the path does not hold gives the last
    // step.
    QTest::addColumn<std::optional<qint64>>("hovered");
    QTest::addColumn<qint64>("horizon");
    QTest::addColumn<qint64>("expectedSession");
    QTest::newRow("the horizon's step") << std::optional<qint64>() << qint64(5) << qint64(5);
    QTest::newRow("the hovered step") << std::optional<qint64>(1) << qint64(21) << qint64(1);
    // Session 7 is not on the path. Although the horizon's step 5 is there, the result is the last
    // step, 21: a hover without a match does not fall back to the horizon.
    QTest::newRow("a hovered session the path lacks falls to the last")
        << std::optional<qint64>(7) << qint64(5) << qint64(21);
    // The same fallback without a hover: 2 is not among 1, 5 and 21, so the last step is given
    // instead of no step.
    QTest::newRow("a horizon the path lacks falls to the last")
        << std::optional<qint64>() << qint64(2) << qint64(21);
}

void tst_NimboLabViewModel::hoveredOrSelectedStep()
{
    QFETCH(std::optional<qint64>, hovered);
    QFETCH(qint64, horizon);
    QFETCH(qint64, expectedSession);
    auto model = makeViewModel(cardsAnalysis());
    model->setPrimaryEstimator(u"garch_t8"_s);
    model->setHoveredSession(hovered);
    // Set after the hover, so the test also shows that changing the horizon keeps the hover. In
    // the row with 7 and 5, a cleared hover would give session 5 where 21 is expected.
    model->setSelectedHorizon(horizon);
    QCOMPARE(model->hoveredOrSelectedStep()->session, expectedSession);

    // No card at all: the analysis's own estimator's trajectory, and no detail.
    NimboLabAnalysisResponse bare = cardsAnalysis();
    // Without cards there is no eligibility to judge, so the path is looked up directly under the
    // analysis's activeEstimator. The detail belongs to a card and is therefore missing too.
    bare.estimators.clear();
    bare.activeEstimator = u"garch_t8"_s;
    auto empty = makeViewModel(bare);
    QVERIFY(!empty->activeEstimatorCard() && !empty->activeHorizonDetail());
    QCOMPARE(empty->activeTrajectory().size(), 3);
    // No path is stored under this name, so there is no last step to fall back to. The result is
    // empty, and callers must test it before reading a session.
    bare.activeEstimator = u"none"_s;
    QVERIFY(!makeViewModel(bare)->hoveredOrSelectedStep());
}

void tst_NimboLabViewModel::togglingComparisonEstimators()
{
    auto model = makeViewModel();
    // Counts the notifications. Every toggle announces itself, including the one that undoes the
    // toggle before it.
    QSignalSpy changed(model.get(), &NimboLabViewModel::comparisonEstimatorsChanged);
    model->toggleComparisonEstimator(u"close"_s);
    model->toggleComparisonEstimator(u"close"_s);
    // Names are not checked against the analysis's cards: an unknown one is added like the rest.
    // From yang_zhang and ewma, close goes in and out again and this name stays, which leaves
    // three.
    model->toggleComparisonEstimator(u"not_an_estimator"_s);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(model->comparisonEstimators(),
             QSet<QString>({u"yang_zhang"_s, u"ewma"_s, u"not_an_estimator"_s}));
}

void tst_NimboLabViewModel::requestFromTheControls_data()
{
    // The typed text is what stands in the symbol field. The expected symbol is empty where the
    // request must carry none, which is not the same as carrying an empty string.
    QTest::addColumn<NimboLabMode>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<QString>>("symbol");
    // The padding includes a newline as well as spaces, and both ends are trimmed before the
    // upper-casing: " aapl \n" becomes "AAPL".
    QTest::newRow("live equity trims and upper-cases")
        << NimboLabMode::liveEquity << u" aapl \n"_s << std::optional<QString>(u"AAPL"_s);
    // A field holding nothing but spaces counts as blank after trimming. A live request therefore
    // still has a symbol to ask for.
    QTest::newRow("live equity with a blank field sends SPY")
        << NimboLabMode::liveEquity << u"   "_s << std::optional<QString>(u"SPY"_s);
    // The field keeps its text when the mode changes, so MSFT may still stand there. It must not
    // leak into a request whose series is named by the dataset.
    QTest::newRow("benchmark sends no symbol")
        << NimboLabMode::benchmark << u"MSFT"_s << std::optional<QString>();
    QTest::newRow("synthetic sends no symbol")
        << NimboLabMode::synthetic << u"MSFT"_s << std::optional<QString>();
}

void tst_NimboLabViewModel::requestFromTheControls()
{
    QFETCH(NimboLabMode, mode);
    QFETCH(QString, typed);
    QFETCH(std::optional<QString>, symbol);
    auto model = makeViewModel();
    model->setMode(mode);
    model->setSymbolInput(typed);
    // Both changed controls differ from their defaults (21 and on), so the request has to follow
    // the controls. The bootstrap flag is left alone and must arrive with its default, on.
    model->setSelectedHorizon(5);
    model->setUseCalibratedIntervals(false);
    const NimboLabAnalyzeRequest request = model->buildCurrentRequest();
    QCOMPARE(request.symbol, symbol);
    QCOMPARE(request.horizonSessions, 5);
    QVERIFY(!request.useCalibratedIntervals && request.includeParameterBootstrap);
    // The test sets neither value, so these are the figures a request carries when nobody chooses
    // them. Changing a default changes what is asked of the service, and this is where that shows.
    QCOMPARE(request.simulationPaths, 2048);
    QCOMPARE(request.seed, 249);
}

void tst_NimboLabViewModel::modeAndDatasetCoupling_data()
{
    // A row places the controls with the plain setters, then makes one choice with selectMode() or
    // selectDataset(). Those two functions keep mode and dataset in agreement and start the
    // request.
    QTest::addColumn<NimboLabMode>("startMode");
    QTest::addColumn<NimboDatasetID>("startDataset");
    QTest::addColumn<ViewModelEdit>("select");
    QTest::addColumn<NimboLabMode>("mode");
    QTest::addColumn<NimboDatasetID>("dataset");
    // Says whether the old error is gone right after the choice, before an answer comes. Selecting
    // a mode clears it at once, while selecting a dataset leaves it standing at that point.
    QTest::addColumn<bool>("errorCleared");

    // These helpers turn an enum value into an edit for the table. The value is captured by copy
    // because the row outlives this function.
    const auto mode = [](NimboLabMode m) {
        return ViewModelEdit([m](auto& vm) { vm.selectMode(m); });
    };
    const auto dataset = [](NimboDatasetID d) {
        return ViewModelEdit([d](auto& vm) { vm.selectDataset(d); });
    };
    using M = NimboLabMode;
    using D = NimboDatasetID;
    // The synthetic demo is no benchmark series, so benchmark mode cannot keep it and goes to
    // panel242Benchmark.
    QTest::newRow("benchmark leaves the synthetic dataset")
        << M::synthetic << D::syntheticRegimeDemo << mode(M::benchmark) << M::benchmark
        << D::panel242Benchmark << true;
    // The dataset already fits the mode, so the user's earlier choice is kept and not reset to
    // panel242Benchmark.
    QTest::newRow("benchmark keeps a benchmark dataset")
        << M::liveEquity << D::goog20042018Benchmark << mode(M::benchmark) << M::benchmark
        << D::goog20042018Benchmark << true;
    QTest::newRow("synthetic takes the synthetic dataset")
        << M::benchmark << D::spy20082018Benchmark << mode(M::synthetic) << M::synthetic
        << D::syntheticRegimeDemo << true;
    // Live equity names its series by symbol, so the dataset is left as it was. It is still there
    // when the user returns to benchmark mode.
    QTest::newRow("live equity keeps the dataset")
        << M::benchmark << D::spy20082018Benchmark << mode(M::liveEquity) << M::liveEquity
        << D::spy20082018Benchmark << true;
    // The coupling works in the other direction as well: picking a benchmark dataset means leaving
    // live equity, because a live request would not ask for that dataset.
    QTest::newRow("a benchmark dataset leaves live equity")
        << M::liveEquity << D::panel242Benchmark << dataset(D::goog20042018Benchmark)
        << M::benchmark << D::goog20042018Benchmark << false;
    QTest::newRow("the synthetic dataset selects synthetic mode")
        << M::benchmark << D::panel242Benchmark << dataset(D::syntheticRegimeDemo) << M::synthetic
        << D::syntheticRegimeDemo << false;
}

void tst_NimboLabViewModel::modeAndDatasetCoupling()
{
    QFETCH(NimboLabMode, startMode);
    QFETCH(NimboDatasetID, startDataset);
    QFETCH(ViewModelEdit, select);
    QFETCH(NimboLabMode, mode);
    QFETCH(NimboDatasetID, dataset);
    QFETCH(bool, errorCleared);
    // A refusal with a message of its own. It reaches the error banner even for benchmark
    // datasets, where this client could use a fixture, so the end of the test can wait for that
    // text.
    m_service.route("POST", analyzeRoute, Reply::json(422, {{u"error"_s, u"refused"_s}}));
    auto model = makeViewModel();
    model->setMode(startMode);
    model->setDatasetId(startDataset);
    // Placed just before the choice so that the banner has something to lose. The row then decides
    // whether it must still be there when the selecting call returns.
    model->setErrorBanner(u"old failure"_s);
    select(*model);
    // Coupled at once; the request goes out on the next turn of the event loop.
    QCOMPARE(model->mode(), mode);
    QCOMPARE(model->datasetId(), dataset);
    QCOMPARE(model->errorBanner().has_value(), !errorCleared);
    QCOMPARE(m_service.requestCount(analyzeRoute), 0);
    // Lets the event loop run until the queued request has arrived. The zero checked just above
    // holds because nothing has turned the loop since the choice was made.
    QTRY_COMPARE(m_service.requestCount(analyzeRoute), 1);
    // Reads the body as the service received it. Mode and dataset are compared by their raw
    // values, so the coupled pair must be what was sent and not just what the model reports.
    const QJsonObject sent = m_service.requests(analyzeRoute).first().jsonBody();
    QCOMPARE(sent.value(u"mode"_s).toString(), NimboLabModes::rawValue(mode));
    QCOMPARE(sent.value(u"dataset_id"_s).toString(), NimboDatasetIDs::rawValue(dataset));
    // Waits for the reply to be applied. By then "old failure" must be gone in all rows, replaced
    // by the service's message.
    QTRY_COMPARE(model->errorBanner(), std::optional<QString>(u"refused"_s));
}

void tst_NimboLabViewModel::refreshKeepsOrReplacesThePrimaryEstimator_data()
{
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("afterwards");
    // The GOOG reply has an eligible ewma card, so the estimator the user picked survives the
    // change of analysis.
    QTest::newRow("an eligible card keeps it") << u"ewma"_s << u"ewma"_s;
    // The reply offers no card that could carry this choice. The model takes the reply's active
    // estimator rather than point at one that has nothing to show.
    QTest::newRow("a missing card gives the reply's own")
        << u"parkinson"_s << u"nimbo_production"_s;
}

void tst_NimboLabViewModel::refreshKeepsOrReplacesThePrimaryEstimator()
{
    QFETCH(QString, primary);
    QFETCH(QString, afterwards);
    const auto goog = fixture(NimboLabFixtures::goog148Resource);
    m_service.route("POST", analyzeRoute, analysisReply(goog));
    auto model = makeViewModel();
    model->setDatasetId(NimboDatasetID::goog20042018Benchmark);
    model->setPrimaryEstimator(primary);
    model->setStatusBanner(u"kept"_s);
    // Created after the controls are set, so it counts the refresh alone: one change to busy and
    // one back make the 2 expected below.
    QSignalSpy loading(model.get(), &NimboLabViewModel::isLoadingChanged);
    // Waits for the refresh to finish, so the checks that follow see the reply applied. Tests that
    // need the request still open call refreshAnalysis() without waiting.
    await(model->refreshAnalysis());
    QCOMPARE(model->analysis(), goog);
    QCOMPARE(model->primaryEstimator(), afterwards);
    QCOMPARE(loading.size(), 2);
    QVERIFY(!model->isLoading());
    QVERIFY(!model->statusBanner());   // a confirmation about the analysis it replaced
    QVERIFY(!model->analysisNotice()); // the service's own answer to the strip

    // A reply whose card of that name is not eligible replaces it too.
    NimboLabAnalysisResponse ineligible = goog;
    // Takes eligibility away from the card named primary and leaves the other cards as they were.
    // The card is still in the reply, so this separates "not eligible" from "not there".
    for (EstimatorLabCard& card : ineligible.estimators)
        card.eligible = card.method != primary && card.eligible;
    // Registering the route again replaces the earlier reply, so the second refresh gets the
    // edited analysis. The primary is set once more because the first refresh may have replaced
    // it.
    m_service.route("POST", analyzeRoute, analysisReply(ineligible));
    model->setPrimaryEstimator(primary);
    await(model->refreshAnalysis());
    QCOMPARE(model->primaryEstimator(), ineligible.activeEstimator);
}

void tst_NimboLabViewModel::overlappingRefreshesAnsweredInReverseOrder()
{
    const auto goog = fixture(NimboLabFixtures::goog148Resource);
    const auto spy = fixture(NimboLabFixtures::spy94Resource);
    // Chooses the reply by the dataset in the request and not by counting calls, so it does not
    // depend on which request arrives first. It captures the two analyses by reference and may run
    // only while this test does; init() drops the route before the next one.
    m_service.routeHandler("POST", analyzeRoute, [&](const FakeResearchService::Request& request) {
        const bool first =
            request.jsonBody().value(u"dataset_id"_s) == u"GOOG_2004_2018_BENCHMARK"_s;
        // The delays turn the order round: the older GOOG request is answered after 500 ms, the
        // newer SPY request after 20 ms.
        return first ? analysisReply(goog, 500ms) : analysisReply(spy, 20ms);
    });
    auto model = makeViewModel();
    model->setDatasetId(NimboDatasetID::goog20042018Benchmark);
    // Not waited for, on purpose. Waiting would let the first refresh finish before the second
    // began, and the two would never overlap.
    model->refreshAnalysis();
    model->setDatasetId(NimboDatasetID::spy20082018Benchmark);
    model->refreshAnalysis();
    QVERIFY(model->isLoading());
    QTRY_COMPARE(model->analysis().subject.identifier, u"SPY"_s);
    // The older request still runs, but nobody waits for it: the laboratory is not busy.
    QVERIFY(!model->isLoading());
    // Its reply arrives meanwhile, and is dropped.
    QTest::qWait(600);
    // The 600 ms wait outlasts the older reply's 500 ms, so by now GOOG has arrived. Had it been
    // applied, the newest request would have lost to the slowest one.
    QCOMPARE(model->analysis(), spy);
    QVERIFY(!model->isLoading());
    // Both requests reached the service, so the older one was overtaken while under way and not
    // simply left unsent.
    QCOMPARE(m_service.requestCount(analyzeRoute), 2);
}

void tst_NimboLabViewModel::restoreEndsTheWaitForARefresh_data()
{
    // A late success and a late failure both have to be dropped: one would replace the restored
    // analysis, the other would raise an error about a request nobody waits for.
    QTest::addColumn<Reply>("lateReply");
    QTest::newRow("a late analysis")
        << analysisReply(fixture(NimboLabFixtures::goog148Resource), 500ms);
    // The factory call has no place for a delay, so it is set on the finished reply. It must be
    // long enough for the restore to come first.
    Reply refusal = Reply::json(401, {});
    refusal.delay = 500ms;
    QTest::newRow("a late refusal") << refusal;
}

// A snapshot is restored while the service holds a refresh: the laboratory is not busy from that
// moment, and the reply, when it comes, changes nothing of what the user chose.
void tst_NimboLabViewModel::restoreEndsTheWaitForARefresh()
{
    QFETCH(Reply, lateReply);
    m_service.route("POST", analyzeRoute, lateReply);
    auto model = makeViewModel();
    QSignalSpy loading(model.get(), &NimboLabViewModel::isLoadingChanged);
    model->refreshAnalysis();
    QVERIFY(model->isLoading());
    // Makes sure the request has been sent before the restore. Without this wait the restore could
    // overtake a request still on its way out, which is a different case and has its own test
    // below.
    QTRY_COMPARE(m_service.requestCount(analyzeRoute), 1); // the service holds it

    const auto spy = fixture(NimboLabFixtures::spy94Resource);
    // Starts from the current controls and changes three values. Horizon 5 and garch_normal differ
    // from the defaults, 21 and nimbo_production, so finding them afterwards shows that they came
    // from the snapshot.
    NimboLabAnalyzeRequest saved = model->buildCurrentRequest();
    saved.datasetId = NimboDatasetID::spy20082018Benchmark;
    saved.horizonSessions = 5;
    saved.primaryEstimator = u"garch_normal"_s;
    const auto envelope =
        ResearchArtifactEnvelope::make(u"nimbo_forecast"_s, ConsoleDestination::nimboForecast,
                                       u"t"_s, u"s"_s, QString::fromUtf8(Json::encodePretty(saved)),
                                       QString::fromUtf8(NimboLabAnalysis::encodePretty(spy)), {});
    QVERIFY(model->restoreFromConsoleArtifact(envelope));
    QVERIFY(!model->isLoading());
    // One change when the refresh began and one when the restore ended the wait. The count is
    // checked again after the late reply, which must not add a third by ending a busy state that
    // is already over.
    QCOMPARE(loading.size(), 2);

    // Longer than the 500 ms for which the service holds the reply, so the checks below run after
    // it has arrived.
    QTest::qWait(800); // the held reply arrives meanwhile
    QCOMPARE(model->analysis(), spy);
    QCOMPARE(model->datasetId(), NimboDatasetID::spy20082018Benchmark);
    QCOMPARE(model->selectedHorizon(), 5);
    QCOMPARE(model->primaryEstimator(), u"garch_normal"_s);
    QVERIFY(!model->errorBanner());
    QVERIFY(!model->isLoading());
    QCOMPARE(loading.size(), 2);
}

// A dataset switch queues its request; a restore in the same turn of the event loop takes the
// screen first. The switch asked for what the screen no longer shows: its request never goes
// out, the busy state ends with the restore, and the restored snapshot stays.
void tst_NimboLabViewModel::aSwitchOvertakenByARestoreSendsNothing()
{
    // A request that did go out would be answered with GOOG at once, so a failure would show
    // twice: in the count and in the analysis on screen.
    m_service.route("POST", analyzeRoute,
                    analysisReply(fixture(NimboLabFixtures::goog148Resource)));
    auto model = makeViewModel();
    model->selectDataset(NimboDatasetID::goog20042018Benchmark);
    // Selecting a dataset makes the model busy immediately, although its request waits for the
    // next turn of the loop. Something has to end that state even if the request is never sent.
    QVERIFY(model->isLoading());
    const auto spy = fixture(NimboLabFixtures::spy94Resource);
    // The parameters are an empty object, so the restore has to manage with what the analysis
    // itself says.
    QVERIFY(model->restoreFromConsoleArtifact(ResearchArtifactEnvelope::make(
        u"nimbo_forecast"_s, ConsoleDestination::nimboForecast, u"t"_s, u"s"_s, u"{}"_s,
        QString::fromUtf8(NimboLabAnalysis::encodePretty(spy)), {})));
    QVERIFY(!model->isLoading());
    // Checking right after the restore would prove nothing, because the queued call would not have
    // had its turn yet.
    QTest::qWait(100); // the turn the switch's request would have gone out in, and its answer
    QVERIFY(!model->isLoading());
    QCOMPARE(m_service.requestCount(analyzeRoute), 0);
    QCOMPARE(model->analysis(), spy);
}

void tst_NimboLabViewModel::failedRefreshKeepsTheAnalysis()
{
    const auto goog = fixture(NimboLabFixtures::goog148Resource);
    // A first successful refresh puts GOOG on screen in place of the opening fixture. Keeping the
    // analysis can then be told apart from going back to the one the model started with.
    m_service.route("POST", analyzeRoute, analysisReply(goog));
    auto model = makeViewModel();
    model->setDatasetId(NimboDatasetID::goog20042018Benchmark);
    await(model->refreshAnalysis());
    // The client may use fixtures, yet a 401 does not bring one up. The refusal is reported, and
    // the analysis stays because it was already there.
    m_service.route("POST", analyzeRoute, Reply::json(401, {}));
    await(model->refreshAnalysis());
    QCOMPARE(model->analysis(), goog);
    // Worded as every laboratory words a failed reply, the body behind "Show Details".
    QCOMPARE(model->errorBanner(),
             std::optional<QString>(u"Server returned HTTP 401: Unauthorized"_s));
    // The details hold the reply's body as it came, here the two characters of an empty JSON
    // object. The status line is worded separately in the banner.
    QCOMPARE(model->errorDetails(), u"{}"_s);
    QVERIFY(!model->isLoading());
    // The next refresh clears the error first.
    m_service.route("POST", analyzeRoute, analysisReply(goog));
    await(model->refreshAnalysis());
    QVERIFY(!model->errorBanner());
    QCOMPARE(model->errorDetails(), QString());
}

void tst_NimboLabViewModel::aRequestThatGetsNoAnswerNamesItsCommand_data()
{
    // The failure column is the banner text, and "(none)" stands for no banner at all. The notice
    // is filled where a fixture takes the answer's place, because the problem is then told beside
    // the figures and not in the banner.
    QTest::addColumn<NimboLabMode>("mode");
    QTest::addColumn<bool>("fixtureFallback");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("notice"); // how the analysis notice begins; empty: not checked

    // Held for 2 s against the 100 ms the test allows, so the timeout comes first by a wide
    // margin. The analysis in it is never meant to be seen.
    Reply late = analysisReply(fixture(NimboLabFixtures::spy94Resource), 2s);
    // The fallback is switched on here, and the timeout is an error all the same: in live equity
    // no bundled fixture takes the answer's place.
    QTest::newRow("live equity timed out")
        << NimboLabMode::liveEquity << true << late
        << u"Analyze got no answer: the request timed out."_s << QString();
    // The same timeout in a mode that does have a fixture, with the fallback switched off. This
    // shows that the flag, not the mode alone, decides between an error and a fixture.
    QTest::newRow("benchmark timed out, no bundled fixture to stand in")
        << NimboLabMode::benchmark << false << late
        << u"Analyze got no answer: the request timed out."_s << QString();
    // The fixture stands in for the answer, and the notice beside it names the command.
    QTest::newRow("benchmark timed out, its bundled fixture stands in")
        << NimboLabMode::benchmark << true << late << u"(none)"_s
        << u"Analyze got no answer: the request timed out. Showing the bundled fixture "_s
           u"nimbo_panel_242.json in place of the research service's answer."_s;
    // A reply that came is a failure of its own, told in its own words.
    QTest::newRow("live equity answered with an error")
        << NimboLabMode::liveEquity << true
        << Reply::json(503, {{u"error"_s, u"Feed closed"_s}})
        << u"Feed closed"_s << QString();
}

// A timeout says which command it ended, in the words every laboratory uses: a switch, Return
// and Ctrl+R all ask what Analyze asks.
void tst_NimboLabViewModel::aRequestThatGetsNoAnswerNamesItsCommand()
{
    QFETCH(NimboLabMode, mode);
    QFETCH(bool, fixtureFallback);
    QFETCH(Reply, reply);
    QFETCH(QString, failure);
    QFETCH(QString, notice);

    m_service.route("POST", analyzeRoute, reply);
    // Shortens the wait for the analyze command and leaves the other timeouts at their defaults.
    NimboLabHTTPTimeouts impatient;
    impatient.analyze = 100ms;
    // Built by hand because makeViewModel() fixes the fallback to on and keeps the default
    // timeouts, and the rows need to vary the first and shorten the second.
    NimboLabViewModel model(std::make_shared<NimboLabHTTPClient>(m_transport, m_service.baseUrl(),
                                                                 fixtureFallback,
                                                                 NimboLabHTTPClient::TokenProvider(),
                                                                 AuthHeaderProvider(), impatient),
                            std::nullopt);
    const NimboLabAnalysisResponse shown = model.analysis();
    model.setMode(mode);
    // Has an effect in the live equity rows. In benchmark mode the request carries no symbol, so
    // the text is ignored.
    model.setSymbolInput(u"AAPL"_s);
    await(model.refreshAnalysis());
    QCOMPARE(model.errorBanner().value_or(u"(none)"_s), failure);
    // This holds in the fallback row too, although an analysis was applied there: the model opens
    // on the panel fixture, and the fixture that takes the answer's place for the default dataset
    // is that same one.
    QCOMPARE(model.analysis(), shown); // what was on screen stays
    QVERIFY(!model.isLoading());
    if (!notice.isEmpty()) {
        const auto shownNotice = model.analysisNotice();
        // A fixture in place of an answer is a warning, unlike the opening exhibit, whose notice
        // is plain information. The user asked the service for something and is looking at
        // something else.
        QVERIFY(shownNotice && shownNotice->warning);
        QVERIFY2(shownNotice->text.startsWith(notice), qPrintable(shownNotice->text));
    }
}

void tst_NimboLabViewModel::fixtureFallbackIsAWarningUntilTheServiceAnswers()
{
    // Unlike a 401 or a 422, a 503 on a benchmark dataset makes the client use that dataset's
    // bundled fixture, nimbo_spy_94.json for this one.
    m_service.route("POST", analyzeRoute, Reply::json(503, {}));
    auto model = makeViewModel();
    model->setDatasetId(NimboDatasetID::spy20082018Benchmark);
    await(model->refreshAnalysis());
    const QString fallback = u"Server returned HTTP 503: Service Unavailable. Showing the "_s
                             u"bundled fixture nimbo_spy_94.json in place of the research "_s
                             u"service's answer."_s;
    const auto notice = model->analysisNotice();
    QVERIFY(notice && notice->warning);
    // The full text has two parts: why the fixture is shown, and a reminder that its series is
    // simulated.
    QCOMPARE(notice->text, fallback + u" It is a seeded simulation, not market history."_s);
    QCOMPARE(model->analysis().subject.identifier, u"SPY"_s);
    // The analysis is the fixture's own, under its own digest: the failure is told beside it.
    QCOMPARE(model->analysis(), fixture(NimboLabFixtures::spy94Resource));
    // The fallback is neither an error nor a confirmation, so both banners stay empty. That leaves
    // the status banner free for the export below.
    QVERIFY(!model->errorBanner() && !model->statusBanner());

    // An export's confirmation takes the banner; the warning stays with the fixture's figures.
    QTemporaryDir folder;
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    // The scripted panel answers with this path as if the user had chosen it. A panel without an
    // answer counts as cancelled.
    panels->saveAnswer = folder.filePath(u"trace.csv"_s);
    model->setFilePanelPresenter(panels);
    await(model->presentSaveExportPanel(NimboExportFormat::csv));
    QCOMPARE(model->statusBanner(),
             std::optional<QString>(u"Saved reproducible CSV artifact to trace.csv."_s));
    // Compares the whole notice, text and warning flag, with the one taken before the export.
    // Saving a file does not make the figures any less a fixture's.
    QCOMPARE(model->analysisNotice(), notice);

    m_service.route("POST", analyzeRoute,
                    analysisReply(fixture(NimboLabFixtures::goog148Resource)));
    model->setDatasetId(NimboDatasetID::goog20042018Benchmark);
    await(model->refreshAnalysis());
    QVERIFY(!model->analysisNotice()); // the service answers again
    // The line about trace.csv spoke of the fixture's figures. It goes when the service's analysis
    // takes their place.
    QVERIFY(!model->statusBanner());
}

void tst_NimboLabViewModel::failedRefreshMarksThePreviousAnalysis_data()
{
    // Each edit changes what the controls ask for and leads to one request. The mark is needed
    // when that request names another series than the one still on screen.
    QTest::addColumn<ViewModelEdit>("ask");
    QTest::addColumn<QString>("marked"); // empty: nothing to mark
    // selectDataset() starts the request by itself, so this edit does not call refreshAnalysis().
    // The dataset is named in the text by its title, not by its raw value.
    QTest::newRow("a benchmark dataset after a live analysis")
        << ViewModelEdit([](NimboLabViewModel& model) {
               model.selectDataset(NimboDatasetID::panel242Benchmark);
           })
        << u"Showing the previous analysis of GOOG: the request for Panel 242 (GOOG + SPY) "_s
           u"failed."_s;
    // Typing a symbol sends nothing, so the edit has to ask for the refresh. The typed " aapl"
    // appears as AAPL in the notice, the same form the request uses.
    QTest::newRow("another symbol in live equity") << ViewModelEdit([](NimboLabViewModel& model) {
        model.setSymbolInput(u" aapl"_s);
        model.refreshAnalysis();
    }) << u"Showing the previous analysis of GOOG: the request for AAPL (Live Equity) failed."_s;
    QTest::newRow("the synthetic mode")
        << ViewModelEdit(
               [](NimboLabViewModel& model) { model.selectMode(NimboLabMode::synthetic); })
        << u"Showing the previous analysis of GOOG: the request for Synthetic Multi-Regime "_s
           u"failed."_s;
    // The request fails here as well, but the analysis on screen is of the very series that was
    // asked for. There is no mismatch to warn about, and the error banner alone tells of the
    // failure.
    QTest::newRow("the same series again")
        << ViewModelEdit([](NimboLabViewModel& model) { model.refreshAnalysis(); }) << QString();
}

// A live analysis is on display; the service then answers 401 to whatever the strip asks for
// next. The figures stay, and the laboratory says they are the older analysis's until a
// request succeeds: a banner the user dismisses is not enough.
void tst_NimboLabViewModel::failedRefreshMarksThePreviousAnalysis()
{
    QFETCH(ViewModelEdit, ask);
    QFETCH(QString, marked);
    // The live analysis of GOOG, as a service answers for the symbol asked.
    NimboLabAnalysisResponse goog = fixture(NimboLabFixtures::goog148Resource);
    // The fixture comes as a benchmark analysis. Changing its mode makes it match the live request
    // for GOOG, so the first refresh leaves no notice behind.
    goog.mode = NimboLabMode::liveEquity;
    m_service.route("POST", analyzeRoute, analysisReply(goog));
    auto model = makeViewModel();
    model->setMode(NimboLabMode::liveEquity);
    model->setSymbolInput(u"GOOG"_s);
    await(model->refreshAnalysis());
    QVERIFY(!model->analysisNotice());

    m_service.route("POST", analyzeRoute, Reply::json(401, {}));
    ask(*model);
    // The edits drop their refresh handles, so the test watches the service instead: one request
    // from the setup and one from the edit. Waiting for the second before testing isLoading()
    // makes sure the check is about that request.
    QTRY_COMPARE(m_service.requestCount(analyzeRoute), 2);
    QTRY_VERIFY(!model->isLoading());
    QCOMPARE(model->analysis(), goog);
    QCOMPARE(model->errorBanner(),
             std::optional<QString>(u"Server returned HTTP 401: Unauthorized"_s));
    // Does what the user does by closing the banner. The notice is read afterwards, to show that
    // it does not depend on the banner still being open.
    model->setErrorBanner(std::nullopt); // dismissed
    const auto notice = model->analysisNotice();
    if (marked.isEmpty()) {
        QVERIFY(!notice);
    } else {
        QVERIFY(notice && notice->warning);
        QCOMPARE(notice->text, marked);
    }

    // Ctrl+S and the exports keep to the analysis on display, not to the strip.
    QTemporaryDir folder;
    // By now the controls may ask for Panel 242, AAPL or the synthetic series, while the screen
    // still shows live GOOG. The snapshot and the file name have to describe the screen.
    SavedResearchStore vault(folder.path());
    model->saveToConsoleLibrary(vault, {});
    // Saving hands the write to the vault, so the test waits for it to finish before it reads the
    // list of artifacts.
    QVERIFY(VaultWrites::settle(vault));
    const ResearchArtifactEnvelope saved = vault.artifacts().first();
    QVERIFY(saved.title.startsWith(u"Nimbo GOOG "_s));
    // The saved parameters are decoded and compared by value. Taken from the controls, they would
    // describe a request that failed and would not match the analysis stored beside them.
    const auto parameters = Json::decode<NimboLabAnalyzeRequest>(saved.parametersJSON.toUtf8());
    QCOMPARE(parameters.mode, NimboLabMode::liveEquity);
    QCOMPARE(parameters.symbol, std::optional<QString>(u"GOOG"_s));
    QVERIFY(
        model->exportFileName(NimboExportFormat::json).startsWith(u"nimbo-forecast-lab-goog-"_s));

    // The next answer is the screen's again: the analysis of what the strip asks for.
    m_service.routeHandler("POST", analyzeRoute, [](const FakeResearchService::Request& asked) {
        // Answers according to the request it receives, because each row leaves the controls
        // asking for a different series.
        const auto sent = Json::decode<NimboLabAnalyzeRequest>(asked.body);
        NimboLabAnalysisResponse analysis = NimboLabFixtures::fixtureResponse(sent);
        // The fixture lookup supplies a bundled analysis, so for live equity the mode and the
        // symbol are written over it to make the answer match the question. Reading the symbol is
        // sound here: a live request carries one even when the field is blank.
        if (sent.mode == NimboLabMode::liveEquity) {
            analysis.mode = NimboLabMode::liveEquity;
            analysis.subject.identifier = *sent.symbol;
        }
        return analysisReply(analysis);
    });
    await(model->refreshAnalysis());
    QVERIFY(!model->analysisNotice());
}

void tst_NimboLabViewModel::viewModelGoneBeforeTheReply()
{
    m_service.route("POST", analyzeRoute,
                    analysisReply(fixture(NimboLabFixtures::goog148Resource), 200ms));
    auto model = makeViewModel();
    // Started and not waited for, so the refresh is still in progress when the model is destroyed
    // on the next line.
    model->refreshAnalysis();
    model.reset();
    // The request reaches the service even though the model is gone, so there really is a reply to
    // come. Without this check the test could pass with nothing under way.
    QTRY_COMPARE(m_service.requestCount(analyzeRoute), 1);
    // Outlasts the reply's 200 ms delay. The test passes if the program survives the arrival, so
    // whatever runs then must not touch the destroyed model.
    QTest::qWait(300); // the reply arrives with nobody to apply it to
}

void tst_NimboLabViewModel::snapshotRoundTripThroughTheVault()
{
    QTemporaryDir folder;
    SavedResearchStore vault(folder.path());
    const auto spy = fixture(NimboLabFixtures::spy94Resource);
    // A condition for the rest of the test: the analysis was computed for 21 sessions, so a 5
    // found in the snapshot can have come only from the screen.
    QCOMPARE(spy.selectedHorizonSessions, 21);
    m_service.route("POST", analyzeRoute, analysisReply(spy));
    auto model = makeViewModel();
    model->setDatasetId(NimboDatasetID::spy20082018Benchmark);
    await(model->refreshAnalysis());
    // The horizon and estimator on screen are what the snapshot holds; a dataset chosen after
    // the reply is not (it produced nothing on screen).
    model->setSelectedHorizon(5);
    model->setPrimaryEstimator(u"garch_normal"_s);
    model->setDatasetId(NimboDatasetID::goog20042018Benchmark);
    // Points to the detail for 5 sessions of garch_normal. It is used until the subtitle is
    // checked, and the model's analysis is not replaced in between.
    const HorizonForecastDetail* onScreen = model->activeHorizonDetail();
    QVERIFY(onScreen);
    // Formatted to two decimals, as the vault shows it. The restored laboratory is held to the
    // same string, so a slip to another horizon or estimator shows up as a different figure.
    const QString expectedSigma = NumberFormat::fixed(onScreen->annualizedVolPct, 2) + u'%';

    QStringList notices;
    model->saveToConsoleLibrary(vault, [&](const QString& text) { notices.append(text); });
    QVERIFY(VaultWrites::settle(vault));
    // Comparing the whole list also shows that the save was announced once and not repeated.
    QCOMPARE(notices, QStringList{u"Saved Nimbo Forecast snapshot to Research Library."_s});
    QCOMPARE(vault.artifacts().size(), 1);
    const ResearchArtifactEnvelope saved = vault.artifacts().first();
    QCOMPARE(saved.laboratoryId, u"nimbo_forecast"_s);
    QCOMPARE(saved.destination, ConsoleDestination::nimboForecast);
    // The figures are the Gaussian fit's, put in front by the user: they are named after it, not
    // after the analysis's own resolved method.
    QCOMPARE(saved.title, u"Nimbo SPY \u00b7 5d (garch_normal)"_s);
    // The calibration status comes from the detail on screen, so the subtitle follows the chosen
    // horizon and estimator as the title does.
    QCOMPARE(saved.subtitle, spy.subject.displayName + u" \u00b7 "_s + onScreen->calibrationStatus);
    QCOMPARE(saved.summaryMetrics.value(u"Horizon"_s), u"5d"_s);
    QCOMPARE(saved.summaryMetrics.value(u"Mode"_s), u"benchmark"_s);
    QCOMPARE(saved.summaryMetrics.value(u"Method"_s), u"garch_normal"_s);
    QCOMPARE(saved.summaryMetrics.value(u"Expected \u03c3"_s), expectedSigma);
    // The envelope carries a digest of its own. It has to agree with the stored content as the
    // vault hands it back.
    QVERIFY(saved.digestMatches());
    const auto parameters = Json::decode<NimboLabAnalyzeRequest>(saved.parametersJSON.toUtf8());
    // The controls say GOOG by now. The saved dataset is SPY, the one that produced the figures.
    QCOMPARE(parameters.datasetId, NimboDatasetID::spy20082018Benchmark);
    QCOMPARE(parameters.horizonSessions, 5);
    QCOMPARE(parameters.primaryEstimator, u"garch_normal"_s);
    // The analysis is stored whole and unedited: the 5 and garch_normal are in the parameters,
    // while the response keeps its own horizon of 21.
    QCOMPARE(NimboLabAnalysis::decode(saved.responseJSON.toUtf8()), spy);

    // The library file was really written, and a fresh laboratory shows what was saved: the
    // same analysis at the same horizon and estimator, the same figure as the vault's.
    SavedResearchStore reread(folder.path());
    // Read by a second store opened on the same folder, so the artifact must come from disk and
    // not from the first store's memory.
    QCOMPARE(reread.artifacts().size(), 1);
    auto restored = makeViewModel();
    // Gives the fresh laboratory an estimator and banners that the restore has to overwrite or
    // clear. With the defaults, a restore that skipped them could go unnoticed.
    restored->setPrimaryEstimator(u"ewma"_s);
    restored->setStatusBanner(u"Copied SHA-256 artifact digest\u2026"_s);
    restored->setErrorBanner(u"Authorized Yarvo session required."_s); // a refresh that failed
    QVERIFY(restored->restoreFromConsoleArtifact(reread.artifacts().first()));
    QCOMPARE(restored->analysis(), spy);
    QCOMPARE(restored->mode(), NimboLabMode::benchmark);
    QCOMPARE(restored->selectedHorizon(), 5);
    QCOMPARE(restored->primaryEstimator(), u"garch_normal"_s);
    QCOMPARE(NumberFormat::fixed(restored->activeHorizonDetail()->annualizedVolPct, 2) + u'%',
             expectedSigma);
    // The window announces the restore; the laboratory's older confirmation is gone, and the
    // stage still says the series is simulated.
    QVERIFY(!restored->statusBanner());
    QVERIFY(!restored->errorBanner());
    // The series is a seeded simulation, so the restored view says so as information. A restore is
    // something the user asked for, not a failure, and so there is no warning flag.
    const auto notice = restored->analysisNotice();
    QVERIFY(notice && !notice->warning);
    QCOMPARE(notice->text, u"Restored snapshot of a simulated series, not market history."_s);
    // The one request is the first model's refresh. A restore shows the stored analysis and does
    // not ask the service for a new one.
    QCOMPARE(m_service.requestCount(analyzeRoute), 1); // restoring sends nothing
}

void tst_NimboLabViewModel::snapshotThatCannotBeWrittenIsNotAnnounced()
{
    QTemporaryDir folder;
    // The library's folder is a file: the write fails.
    QFile blocker(folder.filePath(u"blocked"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path runs through the file just created, so no folder can be made there. This provokes
    // the failure without relying on permissions, which would not stop a privileged user.
    SavedResearchStore vault(folder.filePath(u"blocked/inside"_s));
    auto model = makeViewModel();
    int notices = 0;
    model->saveToConsoleLibrary(vault, [&](const QString&) { ++notices; });
    // The failure is known once the write has been tried, so the banner and the count of notices
    // are read after that.
    QVERIFY(VaultWrites::settle(vault));
    QCOMPARE(notices, 0);
    QVERIFY2(model->errorBanner()->startsWith(u"Could not save research library: "_s),
             qPrintable(*model->errorBanner()));

    // An analysis that cannot be written is refused before the library is touched.
    QTemporaryDir good;
    SavedResearchStore writable(good.path());
    NimboLabAnalysisResponse broken = NimboTestAnalyses::smallAnalysis();
    // JSON has no way to write infinity, so the encoding fails before there is anything to store.
    // One such value is enough to refuse the whole snapshot.
    broken.meanReversion.alpha = std::numeric_limits<double>::infinity();
    auto unwritable = makeViewModel(broken);
    unwritable->saveToConsoleLibrary(writable, [&](const QString&) { ++notices; });
    QVERIFY(VaultWrites::settle(writable));
    // The counter is shared by both halves of the test, so zero here means that neither failed
    // save was announced.
    QCOMPARE(notices, 0);
    QVERIFY(writable.artifacts().isEmpty());
    // The wording differs from the library's own failure above. It tells a snapshot that could not
    // be produced from a library that could not be written.
    QVERIFY(unwritable->errorBanner()->startsWith(u"Could not save snapshot: "_s));
}

void tst_NimboLabViewModel::restoreShowsTheSeriesOfTheSnapshot_data()
{
    // labDataset is what the laboratory shows before the restore. It differs from the expected
    // dataset in each row, so a restore that left the dataset alone would fail.
    QTest::addColumn<NimboDatasetID>("labDataset");
    QTest::addColumn<QString>("analysisResource"); // empty: a live-equity analysis
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<NimboDatasetID>("expectedDataset");
    QTest::addColumn<QString>("expectedSymbol");

    // Writes the parameters as a saved request would hold them. Rows without a usable request pass
    // an empty object in place of this text.
    const auto request = [](NimboLabMode mode, NimboDatasetID dataset,
                            std::optional<QString> symbol = std::nullopt) {
        NimboLabAnalyzeRequest saved;
        saved.mode = mode;
        saved.datasetId = dataset;
        saved.symbol = symbol;
        saved.horizonSessions = 21;
        return QString::fromUtf8(Json::encodePretty(saved));
    };
    // The parameters and the analysis agree on benchmark mode, so the saved dataset is taken. The
    // synthetic state the laboratory was in must not survive the restore.
    QTest::newRow("benchmark snapshot into the synthetic lab")
        << NimboDatasetID::syntheticRegimeDemo << NimboLabFixtures::spy94Resource
        << request(NimboLabMode::benchmark, NimboDatasetID::spy20082018Benchmark)
        << NimboDatasetID::spy20082018Benchmark << u"SPY"_s;
    QTest::newRow("synthetic snapshot into a benchmark lab")
        << NimboDatasetID::goog20042018Benchmark << NimboLabFixtures::syntheticRegimeResource
        << request(NimboLabMode::synthetic, NimboDatasetID::syntheticRegimeDemo)
        << NimboDatasetID::syntheticRegimeDemo << u"SPY"_s;
    // The dataset and the symbol both come back from the parameters. GOOG's dataset stays selected
    // behind a live AAPL analysis, as the controls had it when the snapshot was saved.
    QTest::newRow("live equity snapshot brings back its symbol")
        << NimboDatasetID::syntheticRegimeDemo << QString()
        << request(NimboLabMode::liveEquity, NimboDatasetID::goog20042018Benchmark, u"AAPL"_s)
        << NimboDatasetID::goog20042018Benchmark << u"AAPL"_s;
    // Parameters that do not read (or disagree with the analysis): the series the analysis
    // names, or the mode's own coupling.
    QTest::newRow("unreadable parameters, benchmark analysis, synthetic lab")
        << NimboDatasetID::syntheticRegimeDemo << NimboLabFixtures::spy94Resource << u"{}"_s
        << NimboDatasetID::spy20082018Benchmark << u"SPY"_s;
    QTest::newRow("unreadable parameters, synthetic analysis, benchmark lab")
        << NimboDatasetID::goog20042018Benchmark << NimboLabFixtures::syntheticRegimeResource
        << u"{}"_s << NimboDatasetID::syntheticRegimeDemo << u"SPY"_s;
    // The parameters read well but speak of synthetic mode, while the analysis is a benchmark one.
    // The analysis decides: its own series, SPY, is selected and the saved dataset is ignored.
    QTest::newRow("parameters of another mode than the analysis")
        << NimboDatasetID::syntheticRegimeDemo << NimboLabFixtures::spy94Resource
        << request(NimboLabMode::synthetic, NimboDatasetID::syntheticRegimeDemo)
        << NimboDatasetID::spy20082018Benchmark << u"SPY"_s;
    // MSFT in the parameters does not match AAPL in the analysis, so the parameters are set aside
    // as a whole, with their GOOG dataset. The laboratory's synthetic dataset does not suit live
    // equity either, and panel242Benchmark is the result.
    QTest::newRow("parameters of another symbol than the live analysis")
        << NimboDatasetID::syntheticRegimeDemo << QString()
        << request(NimboLabMode::liveEquity, NimboDatasetID::goog20042018Benchmark, u"MSFT"_s)
        << NimboDatasetID::panel242Benchmark << u"AAPL"_s;
}

void tst_NimboLabViewModel::restoreShowsTheSeriesOfTheSnapshot()
{
    QFETCH(NimboDatasetID, labDataset);
    QFETCH(QString, analysisResource);
    QFETCH(QString, parameters);
    QFETCH(NimboDatasetID, expectedDataset);
    QFETCH(QString, expectedSymbol);
    NimboLabAnalysisResponse analysis;
    // No bundled fixture is used for live equity, so the analysis is made from the small one by
    // setting its mode and symbol.
    if (analysisResource.isEmpty()) {
        analysis = NimboTestAnalyses::smallAnalysis();
        analysis.mode = NimboLabMode::liveEquity;
        analysis.subject.identifier = u"AAPL"_s;
    } else {
        analysis = fixture(analysisResource);
    }
    auto model = makeViewModel();
    model->setDatasetId(labDataset);
    // The plain setters are used to put the laboratory in a matching pair of mode and dataset, as
    // a user would have left it, without asking the service for anything.
    model->setMode(labDataset == NimboDatasetID::syntheticRegimeDemo ? NimboLabMode::synthetic
                                                                     : NimboLabMode::benchmark);
    const auto envelope = ResearchArtifactEnvelope::make(
        u"nimbo_forecast"_s, ConsoleDestination::nimboForecast, u"t"_s, u"s"_s, parameters,
        QString::fromUtf8(NimboLabAnalysis::encodePretty(analysis)), {});
    QVERIFY(model->restoreFromConsoleArtifact(envelope));
    QCOMPARE(model->mode(), analysis.mode);
    QCOMPARE(model->datasetId(), expectedDataset);
    QCOMPARE(model->symbolInput(), expectedSymbol);
    // The next refresh asks for the restored series, not for the one the lab showed before.
    const NimboLabAnalyzeRequest next = model->buildCurrentRequest();
    // Checked on the built request as well as on the controls, because the request is what the
    // next refresh sends. Its horizon and estimator are covered by the round trip test.
    QCOMPARE(next.mode, analysis.mode);
    QCOMPARE(next.datasetId, expectedDataset);
    QCOMPARE(m_service.requestCount(analyzeRoute), 0);
}

void tst_NimboLabViewModel::damagedOrForeignSnapshotsChangeNothing_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("response");
    const QString valid = QString::fromUtf8(
        NimboLabAnalysis::encodePretty(fixture(NimboLabFixtures::goog148Resource)));
    // The analysis is valid and the laboratory id is this one's, so the destination alone has to
    // cause the refusal.
    QTest::newRow("another laboratory's snapshot") << ConsoleDestination::modeler << valid;
    QTest::newRow("response that is not JSON")
        << ConsoleDestination::nimboForecast << u"{not json"_s;
    // Removes one member from an otherwise valid analysis. Text that parses as JSON is not enough:
    // an incomplete analysis is refused, not filled in with defaults.
    QTest::newRow("response missing a key") << ConsoleDestination::nimboForecast
                                            << QString::fromUtf8(NimboTestAnalyses::withMember(
                                                   valid.toUtf8(), u"regime"_s, std::nullopt));
}

void tst_NimboLabViewModel::damagedOrForeignSnapshotsChangeNothing()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, response);
    auto model = makeViewModel();
    // Moves the horizon away from its default of 21. A restore that reset the controls before
    // finding the damage would be caught by the check for 5.
    model->setSelectedHorizon(5);
    const NimboLabAnalysisResponse before = model->analysis();
    const auto envelope = ResearchArtifactEnvelope::make(u"nimbo_forecast"_s, destination, u"t"_s,
                                                         u"s"_s, u"{}"_s, response, {});
    // Watches the signal and not just the final value, so a banner that was set and taken back
    // during the failed restore would be noticed too.
    QSignalSpy status(model.get(), &NimboLabViewModel::statusBannerChanged);
    QVERIFY(!model->restoreFromConsoleArtifact(envelope));
    QCOMPARE(model->analysis(), before);
    QCOMPARE(model->selectedHorizon(), 5);
    QCOMPARE(status.size(), 0);
}

void tst_NimboLabViewModel::exportsThroughTheFilePanel()
{
    QTemporaryDir folder;
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    const auto spy = fixture(NimboLabFixtures::spy94Resource);
    // The analysis's horizon must differ from the 5 chosen below. Otherwise the names ending in 5d
    // and 21d could not show which of the two horizons each format follows.
    QCOMPARE(spy.selectedHorizonSessions, 21);
    auto model = makeViewModel(spy);
    model->setFilePanelPresenter(panels);
    model->setSelectedHorizon(5); // the brief follows the horizon on screen

    panels->saveAnswer = folder.filePath(u"brief.md"_s);
    await(model->presentSaveExportPanel(NimboExportFormat::markdown));
    // The name is recorded as the panel was offered it, apart from the path it answers with. The
    // identifier appears in lower case, followed by the horizon on screen.
    QCOMPARE(panels->suggestedNames.last(), u"nimbo-forecast-lab-spy-5d.md"_s);
    QFile brief(*panels->saveAnswer);
    QVERIFY(brief.open(QIODevice::ReadOnly));
    const QString briefText = QString::fromUtf8(brief.readAll());
    // The file has to equal the formatter's output for 5 sessions and the current estimator, byte
    // for byte after decoding. The checks after it tie single lines of that text to what the model
    // shows.
    QCOMPARE(briefText, NimboExportFormatter::markdown(spy, 5, model->primaryEstimator()));
    // The brief's figures are the 5-session ones the ribbon shows.
    QVERIFY(briefText.contains(u"## Active Forecast (5-Session Horizon)"_s));
    QVERIFY(briefText.contains(
        u"- **Expected Annualized Volatility**: "_s +
        NumberFormat::fixed(model->activeHorizonDetail()->annualizedVolPct, 2) + u"%"_s));
    QVERIFY(briefText.contains(u"## Walk-Forward Accuracy & Coverage (`H = 5`)"_s));
    QCOMPARE(model->statusBanner(),
             std::optional<QString>(u"Saved reproducible MD artifact to brief.md."_s));

    // The JSON is the analysis as computed, and is named for its own horizon.
    panels->saveAnswer = folder.filePath(u"analysis.json"_s);
    await(model->presentSaveExportPanel(NimboExportFormat::json));
    // The picker still stands at 5, but the JSON holds an analysis computed for 21 sessions, and
    // so its name says 21d.
    QCOMPARE(panels->suggestedNames.last(), u"nimbo-forecast-lab-spy-21d.json"_s);
    QFile json(*panels->saveAnswer);
    QVERIFY(json.open(QIODevice::ReadOnly));
    // Read back through the decoder, so the file must be a complete analysis that can be loaded
    // again.
    QCOMPARE(NimboLabAnalysis::decode(json.readAll()), model->analysis());

    // Cancelled: nothing written, no banner touched.
    model->setStatusBanner(std::nullopt);
    // An empty answer is how the scripted panel reports that the user cancelled.
    panels->saveAnswer.reset();
    await(model->presentSaveExportPanel(NimboExportFormat::csv));
    // The panel was opened and offered a name before it was cancelled, so this format's name can
    // be checked without writing a file.
    QCOMPARE(panels->suggestedNames.last(), u"nimbo-forecast-lab-spy-21d.csv"_s);
    QVERIFY(!model->statusBanner() && !model->errorBanner());

    // A folder that does not exist: the failure is told.
    panels->saveAnswer = folder.filePath(u"missing/trace.csv"_s);
    await(model->presentSaveExportPanel(NimboExportFormat::csv));
    QVERIFY(model->errorBanner()->startsWith(u"Could not export research artifact: "_s));
    // The export does not create missing folders on the way, and it leaves nothing at the chosen
    // path.
    QVERIFY(!QFile::exists(*panels->saveAnswer));
    // Once an export is written again, that failure is no longer shown.
    panels->saveAnswer = folder.filePath(u"trace.csv"_s);
    await(model->presentSaveExportPanel(NimboExportFormat::csv));
    // A successful export clears the message of the failed one. Left in place, it would contradict
    // the confirmation beside it.
    QCOMPARE(model->errorBanner(), std::nullopt);
    QCOMPARE(model->statusBanner(),
             std::optional<QString>(u"Saved reproducible CSV artifact to trace.csv."_s));

    // An identifier from the service never makes the panel propose another folder.
    NimboLabAnalysisResponse hostile = NimboTestAnalyses::smallAnalysis();
    // Dots and slashes are dropped and the rest is put in lower case, so "../../.SPY/x" becomes
    // "spyx". The proposed name then holds no path separator and cannot lead out of the folder the
    // panel opens in.
    hostile.subject.identifier = u"../../.SPY/x"_s;
    auto named = makeViewModel(hostile);
    named->setFilePanelPresenter(panels);
    panels->saveAnswer.reset();
    await(named->presentSaveExportPanel(NimboExportFormat::json));
    QCOMPARE(panels->suggestedNames.last(), u"nimbo-forecast-lab-spyx-21d.json"_s);
}

void tst_NimboLabViewModel::jsonExportNamesTheForecastOnScreen_data()
{
    // The file name gets an estimator part when the forecast on screen is not that of the
    // analysis's resolved method. The cards to spoil and the estimator to pick are what bring that
    // about.
    QTest::addColumn<QStringList>("unconverged"); // cards marked as fits that did not converge
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("the analysis's own forecast")
        << QStringList() << u"nimbo_production"_s << u"nimbo-forecast-lab-goog-21d.json"_s;
    // garch_t8 is the method the analysis resolved to, so picking it by hand shows the same
    // forecast and the name stays short.
    QTest::newRow("Student-t GARCH, the analysis's resolved method")
        << QStringList() << u"garch_t8"_s << u"nimbo-forecast-lab-goog-21d.json"_s;
    QTest::newRow("EWMA put in front")
        << QStringList() << u"ewma"_s << u"nimbo-forecast-lab-goog-ewma-21d.json"_s;
    // nimbo_production takes its forecast from the Student-t fit. When that fit has not converged,
    // garch_normal steps in, and the name has to say so although the user changed nothing.
    QTest::newRow("Gaussian GARCH stands in for the unconverged Student-t fit")
        << QStringList{u"garch_t8"_s} << u"nimbo_production"_s
        << u"nimbo-forecast-lab-goog-garch_normal-21d.json"_s;
    QTest::newRow("Gaussian GARCH stands in for Student-t GARCH put in front")
        << QStringList{u"garch_t8"_s} << u"garch_t8"_s
        << u"nimbo-forecast-lab-goog-garch_normal-21d.json"_s;
}

// The reproducible JSON is the analysis byte for byte, its digest the file's: whatever estimator
// the screen shows, the bytes stay, and the name the save panel proposes says which forecast was
// on screen when it is not the analysis's own resolved one.
void tst_NimboLabViewModel::jsonExportNamesTheForecastOnScreen()
{
    QFETCH(QStringList, unconverged);
    QFETCH(QString, primary);
    QFETCH(QString, fileName);
    NimboLabAnalysisResponse goog = fixture(NimboLabFixtures::goog148Resource);
    for (EstimatorLabCard& card : goog.estimators)
        if (unconverged.contains(card.method))
            card.converged = false;
    auto model = makeViewModel(goog);
    model->setPrimaryEstimator(primary);
    // The export equals the encoding of the whole analysis in each row, so the choice of estimator
    // reaches the file's name and never its content.
    QCOMPARE(model->exportData(NimboExportFormat::json), NimboLabAnalysis::encodePretty(goog));
    // The digest worked out for the analysis on display still equals the one the analysis carries.
    // Putting another estimator in front must not disturb that.
    QCOMPARE(NimboExportFormatter::canonicalDigestHex(model->analysis()), goog.exportDigestSha256);

    QTemporaryDir folder;
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    // The file is saved under the expected name, but this does not decide the test: the name the
    // model proposed is recorded separately and compared below.
    panels->saveAnswer = folder.filePath(fileName);
    model->setFilePanelPresenter(panels);
    await(model->presentSaveExportPanel(NimboExportFormat::json));
    // The list holds one entry, which also shows that the panel was opened once.
    QCOMPARE(panels->suggestedNames, QStringList{fileName});
    QCOMPARE(model->statusBanner(),
             std::optional(u"Saved reproducible JSON artifact to "_s + fileName + u'.'));
    // The name says which estimator's forecast the screen showed: the snapshot's method.
    QTemporaryDir vaultFolder;
    SavedResearchStore vault(vaultFolder.path());
    model->saveToConsoleLibrary(vault, {});
    QVERIFY(VaultWrites::settle(vault));
    const QString method = vault.artifacts().first().summaryMetrics.value(u"Method"_s);
    // Ties the file name to the snapshot in both directions. With EWMA in front the method is ewma
    // and the name contains "-ewma-"; where the method is the resolved one, the name must not
    // contain it.
    QCOMPARE(fileName.contains(u'-' + method + u'-'), method != goog.resolvedMethod);
    // The brief and the CSV keep their names.
    QCOMPARE(model->exportFileName(NimboExportFormat::markdown),
             u"nimbo-forecast-lab-goog-21d.md"_s);
}

// A file's name and its content name the same horizon, whatever the picker says: the horizon is
// read back from each file, not from the code that named it.
void tst_NimboLabViewModel::everyExportHoldsTheHorizonItsNameSays_data()
{
    // The analysis's horizon and the picker's are separate columns because the formats follow
    // different ones: the brief follows the picker, the JSON follows the analysis, and the CSV
    // follows the horizon of the rows it holds.
    QTest::addColumn<NimboExportFormat>("format");
    QTest::addColumn<qint64>("analysisHorizon");
    QTest::addColumn<qint64>("horizonOnScreen");
    QTest::addColumn<QString>("fileName");
    // The ll suffix is needed: QtTest checks that a value's type is the column's own, and a plain
    // int would not match qint64.
    QTest::newRow("brief, picker moved to 5")
        << NimboExportFormat::markdown << 21ll << 5ll << u"nimbo-forecast-lab-goog-5d.md"_s;
    QTest::newRow("brief at the analysis's horizon")
        << NimboExportFormat::markdown << 21ll << 21ll << u"nimbo-forecast-lab-goog-21d.md"_s;
    QTest::newRow("JSON, picker moved to 5")
        << NimboExportFormat::json << 21ll << 5ll << u"nimbo-forecast-lab-goog-21d.json"_s;
    // The reverse of the row above: with the analysis at 5 and the picker at 21, the JSON is named
    // 5d. A name that followed the larger value or the default would fail here.
    QTest::newRow("JSON of a 5-session analysis, picker at 21")
        << NimboExportFormat::json << 5ll << 21ll << u"nimbo-forecast-lab-goog-5d.json"_s;
    QTest::newRow("CSV, picker moved to 5")
        << NimboExportFormat::csv << 21ll << 5ll << u"nimbo-forecast-lab-goog-21d.csv"_s;
    // Neither the analysis's 5 nor the picker's 1 appears in the name. The CSV's rows are for 21
    // sessions, and the name follows them.
    QTest::newRow("CSV of a 5-session analysis, picker at 1")
        << NimboExportFormat::csv << 5ll << 1ll << u"nimbo-forecast-lab-goog-21d.csv"_s;
}

void tst_NimboLabViewModel::everyExportHoldsTheHorizonItsNameSays()
{
    QFETCH(NimboExportFormat, format);
    QFETCH(qint64, analysisHorizon);
    QFETCH(qint64, horizonOnScreen);
    QFETCH(QString, fileName);
    NimboLabAnalysisResponse goog = fixture(NimboLabFixtures::goog148Resource);
    goog.selectedHorizonSessions = analysisHorizon;
    auto model = makeViewModel(goog);
    model->setSelectedHorizon(horizonOnScreen);

    QCOMPARE(model->exportFileName(format), fileName);
    // Takes the number between the last hyphen and the "d" before the extension:
    // "nimbo-forecast-lab-goog-21d.csv" gives "21". The content is then compared with what the
    // name says and not with the row's own columns.
    const QRegularExpressionMatch named =
        QRegularExpression(u"-(\\d+)d\\.[a-z]+$"_s).match(fileName);
    QVERIFY(named.hasMatch());
    const QString horizon = named.captured(1);
    const QString text = QString::fromUtf8(model->exportData(format));
    switch (format) {
    case NimboExportFormat::markdown:
        // The brief states its horizon in two sections, the forecast and the walk-forward
        // accuracy. Both are checked, since they could come from different sources.
        QVERIFY(text.contains(u"## Active Forecast ("_s + horizon + u"-Session Horizon)"_s));
        QVERIFY(text.contains(u"(`H = "_s + horizon + u"`)"_s));
        break;
    case NimboExportFormat::json:
        QCOMPARE(QString::number(NimboLabAnalysis::decode(text.toUtf8()).selectedHorizonSessions),
                 horizon);
        break;
    case NimboExportFormat::csv: {
        // Skipping empty parts drops the piece after a final newline, which would otherwise be
        // tested as a row.
        QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        // Asks for a header and at least one row. With no rows, the loop below would pass without
        // having checked anything.
        QVERIFY(lines.size() > 1);
        // Takes the header out of the list while checking it, so the loop sees data rows only. The
        // last two columns are the ones that name the horizon and the method.
        QVERIFY2(lines.takeFirst().endsWith(u",horizon_sessions,method"_s),
                 "the columns say which");
        for (const QString& line : lines)
            QVERIFY2(line.endsWith(u',' + horizon + u",garch_t8"_s), qPrintable(line));
        break;
    }
    }
}

void tst_NimboLabViewModel::exportsReplaceALinkNotItsTarget_data()
{
    // The format travels through the table as an int and is turned back into the enum where it is
    // used.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::newRow("reproducible JSON") << int(NimboExportFormat::json) << u"chosen.json"_s;
    QTest::newRow("research brief") << int(NimboExportFormat::markdown) << u"chosen.md"_s;
    QTest::newRow("walk-forward CSV") << int(NimboExportFormat::csv) << u"chosen.csv"_s;
}

// A link planted at the chosen name is replaced by the export; the file it pointed to, in
// another folder, stays as it was.
void tst_NimboLabViewModel::exportsReplaceALinkNotItsTarget()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QTemporaryDir folder;
    // Puts a link at the path the panel will answer with and keeps a record of the target, so that
    // the test can later tell whether the target was altered.
    const HostileFiles::PlantedLink planted = HostileFiles::plantLink(folder.path(), name);
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->saveAnswer = planted.linkPath;
    auto model = makeViewModel(NimboTestAnalyses::smallAnalysis());
    model->setFilePanelPresenter(panels);

    await(model->presentSaveExportPanel(NimboExportFormat(format)));
    // Finding a link at the chosen place is no error: the export goes through and replaces it.
    QCOMPARE(model->errorBanner(), std::optional<QString>());
    // An export that opened the path and wrote to it would follow the link and change the target.
    // The helper's description of any damage is also the message printed on failure.
    QVERIFY2(planted.targetDamage().isEmpty(), qPrintable(planted.targetDamage()));
    // Reads the chosen path as a regular file and compares it with a fresh export, so the link
    // must have given way to a file with the complete content.
    QCOMPARE(HostileFiles::regularFileBytes(planted.linkPath),
             model->exportData(NimboExportFormat(format)));
}

void tst_NimboLabViewModel::digestCopy()
{
    auto model = makeViewModel(NimboTestAnalyses::smallAnalysis());
    QString pasted;
    // The model writes through this function instead of a system clipboard. The test can then
    // catch the text, and it needs no GUI application.
    model->setPasteboardWriter([&](const QString& text) { pasted = text; });
    model->copyDigestToPasteboard();
    const QString digest = NimboExportFormatter::canonicalDigestHex(model->analysis());
    QCOMPARE(pasted, digest);
    // SHA-256 gives 32 bytes, and each takes two hexadecimal digits, hence 64 characters.
    QCOMPARE(digest.size(), 64);
    // The banner shows the first 12 digits followed by an ellipsis, while the text copied above is
    // the full digest. The shortening must not reach the clipboard.
    QCOMPARE(model->statusBanner(),
             std::optional<QString>(u"Copied SHA-256 artifact digest "_s + digest.left(12) +
                                    u"\u2026 to clipboard."_s));
}

// Runs the tests under a QCoreApplication, with an event loop but no display. The moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_NimboLabViewModel)
#include "tst_NimboLabViewModel.moc"
