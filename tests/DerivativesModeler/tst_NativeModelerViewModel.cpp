/*
 * Runs the modeler's view model against a fake HTTP service and checks what reaches its public
 * state. A test gives the service its replies, builds a view model over the real client, edits it
 * or starts a request, and then compares inputs, report, surface, banners and change signals with
 * figures worked out locally. Requests are coroutines: a test either awaits one at once, or holds
 * its reply behind a gate, acts as the user would, releases the gate and only then awaits. The
 * transport, the service and a header counter are shared by the tests and reset before each one.
 * Most tests come in pairs, a "_data" slot with the rows and a slot of the same name that runs
 * once per row.
 */
#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerSnapshotPayload.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "DerivativesModeler/NativeModelerReplyReaders.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "Platform/JsonRecord.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/ModelerComparisonReplies.h"
#include "support/ReplyGate.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;
using Edit = std::function<void(NativeModelerViewModel&)>;
// An entry through one of the ways into scenario A; the refusal it met, if any.
using Entry = std::function<std::optional<QString>(NativeModelerViewModel&)>;
using Reading = std::function<double(const ModelerInputs&)>;

namespace {

// Gives a reference to entry 0 of the preset list. The tests take it as the scenario a fresh view
// model opens on, which opensOnTheFirstPreset checks; many expected figures below (spot 142,
// strikes 140 and 150, 45 days, volatility 38) are this preset's.
const ModelerPreset& firstPreset()
{
    return ModelerPresets::all().first();
}

// The names serve twice: NotificationLog builds signal names from them by adding "Changed()", and
// prints them in the order given here. A test that expects several names in one text, such as
// "inputs x2, comparisonReport", depends on this order and not on the order of emission.
const QList<QByteArray> publishedProperties = {
    "selectedTab",      "promptInput", "inputs",       "comparisonInputs",    "perspective",
    "perContract",      "inspectCol",  "inspectRow",   "selectedPresetTitle", "authoritativeOutput",
    "comparisonReport", "isLoading",   "statusBanner", "errorBanner",
};

// Which change signals a view model emitted, e.g. "inputs x2, comparisonReport".
class NotificationLog
{
public:
    // Attaches one spy per published property. The view model has to outlive the use of the log,
    // and changes made before the log is built are not counted, so tests set up their starting
    // state first.
    explicit NotificationLog(NativeModelerViewModel& viewModel)
    {
        // The leading "2" is the code Qt's SIGNAL() macro puts before a signature; the string form
        // of QSignalSpy needs it, since the signal is chosen at run time. A name with no such
        // signal gives an invalid spy that counts nothing, so a renamed property must be renamed
        // in the list too.
        for (const QByteArray& property : publishedProperties)
            m_spies.push_back(std::make_unique<QSignalSpy>(
                &viewModel, QByteArray("2" + property + "Changed()").constData()));
    }

    // Joins the properties that emitted at least once; a count is added from two up, so one
    // emission reads "inputs" and two read "inputs x2". An empty text means that no listed signal
    // was emitted. Derived figures such as metrics are not in the list and do not show here.
    QString changed() const
    {
        QStringList names;
        // Spy i belongs to name i because the constructor pushes them in list order; the two
        // containers are walked with one index.
        for (size_t i = 0; i < m_spies.size(); ++i) {
            const qsizetype count = m_spies[i]->count();
            if (count > 0)
                names.append(QString::fromLatin1(publishedProperties[qsizetype(i)]) +
                             (count > 1 ? QStringLiteral(" x%1").arg(count) : QString()));
        }
        return names.join(QStringLiteral(", "));
    }

    // Forgets the emissions so far but keeps the spies attached, so one log can serve two steps of
    // a test.
    void clear()
    {
        for (const auto& spy : m_spies)
            spy->clear();
    }

private:
    // Held through pointers because a QSignalSpy is a QObject and cannot be copied or moved when
    // the vector grows.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// The scenario the fake service answers with. It differs from the opening preset in strategy,
// spot, volatility and strikes but not in days, so an applied reply is easy to tell from one that
// was dropped. Rate and dividend are left out on purpose of the shape: serverLongCall shows them
// read as 4.5 and 0.
QJsonObject longCallParameters()
{
    return {{QStringLiteral("strategy"), QStringLiteral("long_call")},
            {QStringLiteral("underlying_price"), 250},
            {QStringLiteral("dte_days"), 45},
            {QStringLiteral("implied_volatility_pct"), 34},
            {QStringLiteral("strike_k1"), 260}};
}

// longCallParameters() as the view model should hold it: spot 250, one strike at 260, 45 days,
// volatility 34, rate 4.5, dividend 0. The two must be changed together, and longCallForThePreset
// with them. Days and rate equal the preset's, which is why that sentence does not mention them.
const ModelerInputs serverLongCall{ModelerStrategy::longCall, 250, {260}, 45, 34, 4.5, 0};
// What the status line says after "rendered: ‹title›." when the service renders its long call
// for the first preset's spread: each figure against the one asked, and scenario B following.
const QString longCallForThePreset = QStringLiteral(
    " The service rendered strategy Long Call, not the Bull Call Spread asked; strikes $260, not "
    "the $140 / $150 asked; spot $250, not the $142 asked; volatility 34%, not the 38% asked. "
    "Scenario B follows it: the same Long Call $260, at B's own spot, days, volatility and rate.");

// Scenario B at its own market with scenario A's structure.
ModelerInputs withStructureOf(ModelerInputs b, const ModelerInputs& a)
{
    // `b` is a copy, so the caller's scenario stays as it was. Only strategy and strikes move
    // over; spot, days, volatility, rate and dividend remain B's. They have to move together,
    // because the number of strikes depends on the strategy.
    b.kind = a.kind;
    b.strikes = a.strikes;
    return b;
}

// A rendered surface with one 2 x 2 days-axis trace, of the scenario `parameters` (the
// service's long call unless given).
QJsonObject renderedSurface(const QString& title,
                            const QJsonObject& parameters = longCallParameters())
{
    // The columns are spots 240 and 260, the rows are 0 and 45 days, and z holds one inner array
    // per row: day 0 has 1 and 2, day 45 has 3 and 4. The small grid cannot be mistaken for a
    // local preview, which has 28 columns.
    const QJsonObject trace{{QStringLiteral("type"), QStringLiteral("surface")},
                            {QStringLiteral("x"), QJsonArray{240, 260}},
                            {QStringLiteral("y"), QJsonArray{0, 45}},
                            {QStringLiteral("z"), QJsonArray{QJsonArray{1, 2}, QJsonArray{3, 4}}}};
    // The title comes back as the output's title and in the status line, so tests use it to tell
    // replies apart. The perspective is named "time_surface_3d" whatever the request asked for.
    return {{QStringLiteral("scenario"),
             QJsonObject{{QStringLiteral("parameters"), parameters},
                         {QStringLiteral("perspective"), QStringLiteral("time_surface_3d")}}},
            {QStringLiteral("didactic"), QJsonObject{{QStringLiteral("strategy_title"), title}}},
            {QStringLiteral("interactive_plot"),
             QJsonObject{{QStringLiteral("data"), QJsonArray{trace}}}}};
}

// Makes the service wait a fixed time before it answers. This suits tests in which the order of
// two replies is enough; where a test must act while the request is surely open, it uses held()
// instead.
Reply delayed(Reply reply, std::chrono::milliseconds delay)
{
    reply.delay = delay;
    return reply;
}

// Keeps the reply back until the test releases the gate, so what happens in between does not
// depend on the speed of the machine. The gate is shared between test and reply, and a test that
// awaits the request without releasing it would wait for a reply that is not sent.
Reply held(Reply reply, const std::shared_ptr<ReplyGate>& gate)
{
    reply.heldUntil = gate;
    return reply;
}

// The parameters a service writes back for `inputs`, each figure changed by `rewrite` (its own
// digits, or another figure).
QJsonObject echoOf(const ModelerInputs& inputs, const std::function<void(QJsonObject&)>& rewrite)
{
    // Starts from the very object the client would send for these inputs, then lets `rewrite`
    // change it in place. Keys the callback leaves alone therefore match the request exactly, and
    // a row tests just the figure it names.
    QJsonObject parameters = LiveNativeModelerClient::parametersDict(inputs);
    rewrite(parameters);
    return parameters;
}

// The prompt and the parameters a request to the service was sent with.
QString promptSentTo(const FakeResearchService::Request& request)
{
    // A body without a prompt gives an empty text here, so a comparison with a non-empty prompt
    // also proves that the key was sent.
    return request.jsonBody().value(QStringLiteral("prompt")).toString();
}

// Gives the parameters object of a render or interpretation request. A comparison sends its
// scenarios under other keys such as "scenario_b", so it is read separately where needed.
QJsonObject parametersSentTo(const FakeResearchService::Request& request)
{
    return request.jsonBody().value(QStringLiteral("parameters")).toObject();
}

// Everything a reply could replace on screen but the status line, in one text that a
// comparison shows whole.
QString shownBesidesTheStatus(const NativeModelerViewModel& vm)
{
    // Without an output the surface reads "local", and without a report the line reads "local 0".
    // The text leaves out the prompt, the inspected cell and the busy state, so a test that cares
    // for one of these has to check it by itself.
    const auto& output = vm.authoritativeOutput();
    const auto& report = vm.comparisonReport();
    // The strings go into one arg() call, which fills the numbered places in a single pass;
    // chained calls would look for places again inside a title or an error message that happens to
    // contain a percent sign and a digit.
    return QString::fromUtf8(Json::encodePretty(vm.inputs()) +
                             Json::encodePretty(vm.comparisonInputs())) +
           QStringLiteral("surface: %1\nreport: %2 %3\nerror: %4\ntab: %5\n")
               .arg(output ? output->title : QStringLiteral("local"),
                    report && report->isServerVerified ? QStringLiteral("server")
                                                       : QStringLiteral("local"),
                    QString::number(report ? report->totalChange : 0),
                    vm.errorBanner().value_or(QStringLiteral("none")),
                    ModelerWorkspaceTabs::rawValue(vm.selectedTab())) +
           ModelerPerspectives::rawValue(vm.perspective());
}

// Adds the status line to the text above. Tests for a dropped reply compare the two separately,
// because a drop may change the status line ("not applied") while the figures must stay.
QString shownBy(const NativeModelerViewModel& vm)
{
    return shownBesidesTheStatus(vm) + QStringLiteral("\nstatus: ") +
           vm.statusBanner().value_or(QStringLiteral("none"));
}

// The modeler's three requests, each with the late reply the service gives it.
struct LateRequest
{
    // `path` is where the reply is routed and counted, `reply` what the service answers there, and
    // `start` the call on the view model that sends the request. Keeping the three together lets
    // one test body serve render, interpretation and comparison.
    QString path;
    Reply reply;
    std::function<QCoro::Task<>(NativeModelerViewModel&)> start;
};

// Builds the request for one word used in the data rows. "render" and "interpretation" are
// matched; any other word gives the comparison, so a misspelt kind would silently test that one.
// With `fails` the path and the call stay the same and the reply is an HTTP 503.
LateRequest lateRequest(const QString& kind, bool fails)
{
    // One failure serves the three kinds. Its text reaches the error banner when the reply is
    // still wanted, which makes an applied failure visible in shownBy().
    const Reply failure =
        Reply::json(503, QJsonObject{{QStringLiteral("error"), QStringLiteral("late failure")}});
    // The successes are chosen to differ from the opening state: render and interpretation bring
    // the long call at 250 in place of the spread at 142, and the comparison brings a total change
    // of 9.25 marked as the server's.
    if (kind == u"render")
        return {QStringLiteral("/api/modeler/generate"),
                fails ? failure : Reply::json(renderedSurface(QStringLiteral("Late"))),
                [](NativeModelerViewModel& vm) { return vm.renderAuthoritativeSurface(); }};
    if (kind == u"interpretation")
        return {QStringLiteral("/api/modeler/scenario"),
                fails
                    ? failure
                    : Reply::json(QJsonObject{
                          {QStringLiteral("parameters"), longCallParameters()},
                          {QStringLiteral("explanation"), QStringLiteral("Late interpretation.")}}),
                [](NativeModelerViewModel& vm) { return vm.interpretPromptWithServer(); }};
    return {QStringLiteral("/api/modeler/compare"),
            fails ? failure : Reply::json(fullComparison(9.25)),
            [](NativeModelerViewModel& vm) { return vm.compareWithServer(); }};
}

} // namespace

// Qt Test calls the private slots by name: initTestCase once, init before each test function and
// data row, and each test with its "_data" partner. Every test builds its own view model, so
// nothing but the members below carries over, and init() resets what would.
class tst_NativeModelerViewModel : public QObject
{
    Q_OBJECT

private:
    // Both are declared before any view model exists and live as long as the test object, so a
    // request still open when its view model goes away keeps a valid transport and a listening
    // service.
    HttpTransport m_transport;
    FakeResearchService m_service;
    // Counts how often the view model asked for headers. The count becomes the session header, so
    // request one of a test carries "client-1" and request two "client-2"; tests use it to tell
    // requests apart and to prove that no request was prepared.
    int m_headerCalls = 0;

    // Builds a view model over the real client, pointed at the fake service, so the tests cover
    // the encoding of requests and the reading of replies as well. Call it after the service has
    // started, since the base URL is read here.
    std::unique_ptr<NativeModelerViewModel> makeViewModel()
    {
        auto client = std::make_shared<LiveNativeModelerClient>(m_transport, m_service.baseUrl());
        // The provider is called when a request is made, not when the view model is built: tests
        // expect zero calls after a blank prompt and one after a render. It captures the test
        // object, which outlives the view models.
        return std::make_unique<NativeModelerViewModel>(client, [this] {
            ++m_headerCalls;
            return AuthHeaders{{QStringLiteral("X-Modeler-Session"),
                                QStringLiteral("client-%1").arg(m_headerCalls)}};
        });
    }

private slots:
    // Clears a setting that the machine's environment might carry, then starts the service. If the
    // start fails, Qt Test runs none of the tests, which is better than a long row of failed
    // requests.
    void initTestCase()
    {
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
        QVERIFY(m_service.start());
    }

    // Without this a route left by one test would answer the next one, and requests().first(),
    // requestCount() and "client-1" would refer to an earlier test or row.
    void init()
    {
        m_service.clearRoutes();
        m_service.clearRequests();
        m_headerCalls = 0;
    }

    // Pins the state the other tests start from. Many of them state expected values such as spot
    // 142 or B's volatility 35 without setting them, so a change to the opening state shows up
    // here first.
    void opensOnTheFirstPreset()
    {
        const auto viewModel = makeViewModel();
        QCOMPARE(viewModel->inputs(), firstPreset().inputs);
        // The opening scenario B is set by itself, not derived from A: it has spot 146 and 31
        // days, where syncComparisonDefaultFromA() would give 147.68 and 30. Tests that reset B or
        // load a scenario rely on this difference to see B change.
        QCOMPARE(viewModel->comparisonInputs(),
                 (ModelerInputs{ModelerStrategy::bullCallSpread, 146, {140, 150}, 31, 35, 4.5, 0}));
        QCOMPARE(viewModel->comparisonReport(),
                 ModelerComparisonReport::computeLocal(viewModel->inputs(),
                                                       viewModel->comparisonInputs()));
        QCOMPARE(viewModel->perspective(), ModelerPerspective::time);
        QCOMPARE(viewModel->selectedTab(), ModelerWorkspaceTab::scenario);
        QCOMPARE(viewModel->promptInput(), firstPreset().question);
        QCOMPARE(viewModel->selectedPresetTitle(), firstPreset().title);
        // The local preview grid has 28 columns, numbered 0 to 27, so column 14 lies in the
        // middle. Row 0 is the first row.
        QCOMPARE(viewModel->inspectCol(), 14);
        QCOMPARE(viewModel->inspectRow(), 0);
        QVERIFY(!viewModel->isLoading());
        QCOMPARE(viewModel->authoritativeOutput(), std::nullopt);
    }

    // Each row calls one setter and names the one property that may notify. The value has to
    // differ from the opening state, otherwise nothing is emitted and the row fails. isLoading has
    // no row, because requests change it.
    void settersNotifyOnlyTheirOwnChange_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("notified");
        QTest::newRow("selectedTab")
            << Edit([](auto& vm) { vm.setSelectedTab(ModelerWorkspaceTab::compare); })
            << "selectedTab";
        QTest::newRow("promptInput")
            << Edit([](auto& vm) { vm.setPromptInput(QStringLiteral("new")); }) << "promptInput";
        // setInputs() is the plain setter: it announces "inputs" and leaves the comparison report
        // alone. The edit functions, tested further down, recompute the report as well.
        QTest::newRow("inputs") << Edit([](auto& vm) {
            vm.setInputs(ModelerPresets::all()[1].inputs);
        }) << "inputs";
        QTest::newRow("comparisonInputs")
            << Edit([](auto& vm) { vm.setComparisonInputs(ModelerPresets::all()[1].inputs); })
            << "comparisonInputs";
        QTest::newRow("perspective")
            << Edit([](auto& vm) { vm.setPerspective(ModelerPerspective::payoff); })
            << "perspective";
        QTest::newRow("perContract")
            << Edit([](auto& vm) { vm.setPerContract(true); }) << "perContract";
        QTest::newRow("inspectCol") << Edit([](auto& vm) { vm.setInspectCol(3); }) << "inspectCol";
        QTest::newRow("inspectRow") << Edit([](auto& vm) { vm.setInspectRow(3); }) << "inspectRow";
        QTest::newRow("selectedPresetTitle")
            << Edit([](auto& vm) { vm.setSelectedPresetTitle(std::nullopt); })
            << "selectedPresetTitle";
        // The change here is from no output to an empty one, so an output with nothing in it still
        // counts as present.
        QTest::newRow("authoritativeOutput")
            << Edit([](auto& vm) { vm.setAuthoritativeOutput(ModelerAuthoritativeOutput()); })
            << "authoritativeOutput";
        QTest::newRow("comparisonReport")
            << Edit([](auto& vm) { vm.setComparisonReport(std::nullopt); }) << "comparisonReport";
        QTest::newRow("statusBanner")
            << Edit([](auto& vm) { vm.setStatusBanner(QStringLiteral("ok")); }) << "statusBanner";
        QTest::newRow("errorBanner")
            << Edit([](auto& vm) { vm.setErrorBanner(QStringLiteral("bad")); }) << "errorBanner";
    }

    // The edit runs twice against one log. The expected text has no "x2", so the second, equal
    // value must not emit; without that rule a bound field that writes back what it reads would
    // notify again for nothing.
    void settersNotifyOnlyTheirOwnChange()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, notified);
        const auto viewModel = makeViewModel();
        NotificationLog log(*viewModel);
        edit(*viewModel);
        edit(*viewModel); // the same value again changes nothing
        QCOMPARE(log.changed(), notified);
    }

    // The screens read scenario A's figures; each is computed once per change of what it
    // depends on, and only then announced.
    void figuresFollowScenarioAOnly()
    {
        // These three signals are watched by hand because NotificationLog follows just the stored
        // properties, not the figures derived from them.
        const auto viewModel = makeViewModel();
        QSignalSpy metrics(viewModel.get(), &NativeModelerViewModel::metricsChanged);
        QSignalSpy curves(viewModel.get(), &NativeModelerViewModel::payoffCurvesChanged);
        QSignalSpy surface(viewModel.get(), &NativeModelerViewModel::surfaceGridChanged);

        // The volatility moves from 38 to 52, which metrics, payoff curves and surface all depend
        // on, so each is announced exactly once.
        viewModel->editIvPct(52);
        QCOMPARE(metrics.count(), 1);
        QCOMPARE(curves.count(), 1);
        QCOMPARE(surface.count(), 1);
        // A reference, so `a` shows scenario A as it stands at each later comparison. The expected
        // figures are computed from it with the sizes the view model uses: 60 for the curves, 28
        // by 20 for the surface.
        const ModelerInputs& a = viewModel->inputs();
        QCOMPARE(viewModel->metrics(), NativeModelerMath::computeMetrics(a));
        QCOMPARE(viewModel->payoffCurves(), ModelerPayoffCurveSet::preview(a, 60));
        QCOMPARE(viewModel->activeSurfaceGrid(), ModelerSurfaceGrid::preview(a, false, 28, 20));
        QCOMPARE(viewModel->legTiles().size(), a.legs().size());
        QCOMPARE(viewModel->legTiles().first().texts, ModelerLegTileTexts::of(a, a.legs().first()));

        // The perspective decides the surface's second axis (the flag turns from false to true),
        // so the grid is announced again. Metrics and curves do not depend on it; their counts are
        // still 1 at the end of the test.
        viewModel->setPerspective(ModelerPerspective::volatility);
        QCOMPARE(surface.count(), 2);
        QCOMPARE(viewModel->activeSurfaceGrid(), ModelerSurfaceGrid::preview(a, true, 28, 20));

        // Four actions that leave scenario A and the axis alone: an equal value, the per-contract
        // display, an edit of B and a move of the inspected column. A figure recomputed for one of
        // them would raise a count below.
        viewModel->editIvPct(52); // the same value again
        viewModel->setPerContract(true);
        viewModel->editComparisonIvPct(20);
        viewModel->setInspectCol(3);
        QCOMPARE(metrics.count(), 1);
        QCOMPARE(curves.count(), 1);
        QCOMPARE(surface.count(), 2);
    }

    // Two outputs that differ in nothing but their explanation must compare as different. If
    // equality skipped that field, the setter would take the second for the first, emit nothing,
    // and the screen would go on showing the old narrative.
    void outputWithOnlyANewExplanationStillNotifies()
    {
        const auto viewModel = makeViewModel();
        ModelerAuthoritativeOutput output;
        viewModel->setAuthoritativeOutput(output);
        NotificationLog log(*viewModel);
        output.explanation = QStringLiteral("A new narrative.");
        viewModel->setAuthoritativeOutput(output);
        QCOMPARE(log.changed(), QStringLiteral("authoritativeOutput"));
    }

    // Columns give A's spot, days and volatility, then the same three for the B derived from it.
    // The rows together fix the rule: spot 4 percent up and rounded to the cent, about two thirds
    // of the days, volatility 3 points lower but at least 5.
    void scenarioBFromA_data()
    {
        QTest::addColumn<double>("spot");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("volatility");
        QTest::addColumn<double>("spotOfB");
        QTest::addColumn<int>("daysOfB");
        QTest::addColumn<double>("volatilityOfB");
        // Worked through: 142 x 1.04 = 147.68, 45 x 2 / 3 = 30 days, 38 - 3 = 35.
        QTest::newRow("142, 45 days, 38 %") << 142.0 << 45 << 38.0 << 147.68 << 30 << 35.0;
        QTest::newRow("100, 30 days, 20 %") << 100.0 << 30 << 20.0 << 104.0 << 20 << 17.0;
        QTest::newRow("0 days stay 0") << 100.0 << 0 << 20.0 << 104.0 << 0 << 17.0;
        // Two thirds of one day would round to 1, the same as A; the expected 0 keeps B nearer to
        // expiry than A. At 0 days there is nothing left to take off, so the row above stays at 0.
        QTest::newRow("1 day goes to 0") << 100.0 << 1 << 20.0 << 104.0 << 0 << 17.0;
        QTest::newRow("2 days go to 1") << 100.0 << 2 << 20.0 << 104.0 << 1 << 17.0;
        QTest::newRow("3 days go to 2") << 100.0 << 3 << 20.0 << 104.0 << 2 << 17.0;
        // Two thirds of 4 is 2.67, which must round to 3; cutting it off would give 2. For 2 days
        // the same rule gives 1.33 and so 1.
        QTest::newRow("4 days go to 3") << 100.0 << 4 << 20.0 << 104.0 << 3 << 17.0;
        QTest::newRow("volatility of 8 floors at 5") << 100.0 << 30 << 8.0 << 104.0 << 20 << 5.0;
        // 99.99 x 1.04 = 103.9896, stored as 103.99.
        QTest::newRow("spot rounds to the cent") << 99.99 << 30 << 20.0 << 103.99 << 20 << 17.0;
    }

    // Checks the derivation on a scenario that is not a preset. Rate 3 and dividend 1 differ from
    // the preset's 4.5 and 0, so the comparison also proves that B takes them, the strategy and
    // the strikes from A unchanged.
    void scenarioBFromA()
    {
        QFETCH(double, spot);
        QFETCH(int, days);
        QFETCH(double, volatility);
        QFETCH(double, spotOfB);
        QFETCH(int, daysOfB);
        QFETCH(double, volatilityOfB);
        const auto viewModel = makeViewModel();
        ModelerInputs a{
            ModelerStrategy::ironCondor, spot, {90, 95, 105, 110}, days, volatility, 3.0, 1.0};
        // setInputs() by itself leaves B as it was; the call after it derives B from the new A and
        // computes the report. The order matters, since B would otherwise come from the preset.
        viewModel->setInputs(a);
        viewModel->syncComparisonDefaultFromA();
        const ModelerInputs b = viewModel->comparisonInputs();
        QCOMPARE(b, (ModelerInputs{a.kind, spotOfB, a.strikes, daysOfB, volatilityOfB, a.ratePct,
                                   a.dividendPct}));
        QCOMPARE(viewModel->comparisonReport(), ModelerComparisonReport::computeLocal(a, b));
    }

    // Follows one view model through a preset and then a strategy pick, to show how they differ:
    // the preset replaces the scenario, question, perspective and banners, while the pick changes
    // the structure and leaves the status line.
    void applyPresetAndStrategyChange()
    {
        const auto viewModel = makeViewModel();
        // An output and an error are put in place first, so that the checks below see them removed
        // rather than find them absent from the start.
        viewModel->setAuthoritativeOutput(ModelerAuthoritativeOutput());
        viewModel->setErrorBanner(QStringLiteral("old failure"));
        const ModelerPreset& condor = ModelerPresets::all()[1];
        viewModel->applyPreset(condor);
        QCOMPARE(viewModel->inputs(), condor.inputs);
        QCOMPARE(viewModel->perspective(), ModelerPerspective::structure);
        QCOMPARE(viewModel->promptInput(), condor.question);
        QCOMPARE(viewModel->selectedPresetTitle(), QStringLiteral("Iron condor"));
        QCOMPARE(viewModel->authoritativeOutput(), std::nullopt);
        // B is derived from the new A: 215 x 1.04 = 223.6.
        QCOMPARE(viewModel->comparisonInputs().underlying, 223.6);
        // The inspected column is moved to the one nearest the new spot. The old index would point
        // at another price, because the grid's columns follow the scenario.
        QCOMPARE(viewModel->inspectCol(), viewModel->activeSurfaceGrid().nearestCol(215));
        QCOMPARE(viewModel->statusBanner(),
                 QStringLiteral("Loaded preset: Iron condor (local BSM active)."));
        QCOMPARE(viewModel->errorBanner(), std::nullopt);

        // The output was cleared by the preset, so it is set again to show that a strategy pick
        // clears it too: a surface of the old structure no longer describes A.
        viewModel->setAuthoritativeOutput(ModelerAuthoritativeOutput());
        viewModel->setStrategyKind(ModelerStrategy::longStrangle);
        // The pick keeps the market (spot 215) and replaces the strikes with defaults for the new
        // strategy: 198 and 232, each 17 away from the spot in whole dollars. The preset's title
        // goes, because the scenario is no longer that preset.
        QCOMPARE(viewModel->inputs(),
                 (ModelerInputs{ModelerStrategy::longStrangle, 215, {198, 232}, 45, 26, 4.5, 0}));
        QCOMPARE(viewModel->selectedPresetTitle(), std::nullopt);
        QCOMPARE(viewModel->authoritativeOutput(), std::nullopt);
        QCOMPARE(viewModel->comparisonInputs().kind, ModelerStrategy::longStrangle);
        QCOMPARE(
            viewModel->statusBanner(),
            QStringLiteral("Loaded preset: Iron condor (local BSM active).")); // left as it was
    }

    // Each row types one value and lists both scenarios as they should stand afterwards, so a row
    // also shows that the other scenario did not move. The values are out of range low or high,
    // and the nearest allowed one is stored.
    void typedEntriesAreClamped_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<ModelerInputs>("a");
        QTest::addColumn<ModelerInputs>("b");
        const ModelerInputs a = firstPreset().inputs;
        const ModelerInputs b{ModelerStrategy::bullCallSpread, 146, {140, 150}, 31, 35, 4.5, 0};
        // Takes the scenario by value, so each row starts from an unchanged copy and states just
        // the field that differs.
        const auto change = [](ModelerInputs inputs, auto edit) {
            edit(inputs);
            return inputs;
        };
        // Prices have a floor of 0.5 rather than 0. The upper end is treated differently:
        // savedScenarioRestores shows that too large a price is refused, not clamped.
        QTest::newRow("spot 0 stores 0.5") << Edit([](auto& vm) { vm.editUnderlying(0); })
                                           << change(a, [](auto& i) { i.underlying = 0.5; }) << b;
        QTest::newRow("strike 0 stores 0.5") << Edit([](auto& vm) { vm.editStrike(1, 0); })
                                             << change(a, [](auto& i) { i.strikes[1] = 0.5; }) << b;
        // Scenario A must keep at least one day, up to 1095. B may stand at 0 days, as the "B days
        // 0" row below shows.
        QTest::newRow("0 days store 1") << Edit([](auto& vm) { vm.editDteDays(0); })
                                        << change(a, [](auto& i) { i.dteDays = 1; }) << b;
        QTest::newRow("2000 days store 1095") << Edit([](auto& vm) { vm.editDteDays(2000); })
                                              << change(a, [](auto& i) { i.dteDays = 1095; }) << b;
        QTest::newRow("volatility 0.4 stores 1") << Edit([](auto& vm) { vm.editIvPct(0.4); })
                                                 << change(a, [](auto& i) { i.ivPct = 1; }) << b;
        QTest::newRow("volatility 500 stores 300")
            << Edit([](auto& vm) { vm.editIvPct(500); })
            << change(a, [](auto& i) { i.ivPct = 300; }) << b;
        QTest::newRow("rate -10 stores -5") << Edit([](auto& vm) { vm.editRatePct(-10); })
                                            << change(a, [](auto& i) { i.ratePct = -5; }) << b;
        QTest::newRow("rate 30 stores 25") << Edit([](auto& vm) { vm.editRatePct(30); })
                                           << change(a, [](auto& i) { i.ratePct = 25; }) << b;
        // -1 becomes 0, which is what the preset already holds, so A is expected unchanged. The
        // report is still expected, see the test below.
        QTest::newRow("dividend -1 stores 0")
            << Edit([](auto& vm) { vm.editDividendPct(-1); }) << a << b;
        QTest::newRow("dividend 40 stores 25")
            << Edit([](auto& vm) { vm.editDividendPct(40); })
            << change(a, [](auto& i) { i.dividendPct = 25; }) << b;
        // 0 days is a valid value for B, meaning expiry, and scenarioBFromA derives it for short
        // scenarios; clamping it to 1 as for A would make such a B impossible to type.
        QTest::newRow("B days 0 stay 0") << Edit([](auto& vm) { vm.editComparisonDteDays(0); }) << a
                                         << change(b, [](auto& i) { i.dteDays = 0; });
        QTest::newRow("B days 2000 store 1095")
            << Edit([](auto& vm) { vm.editComparisonDteDays(2000); }) << a
            << change(b, [](auto& i) { i.dteDays = 1095; });
        QTest::newRow("B volatility 0 stores 1")
            << Edit([](auto& vm) { vm.editComparisonIvPct(0); }) << a
            << change(b, [](auto& i) { i.ivPct = 1; });
        QTest::newRow("B rate 40 stores 25") << Edit([](auto& vm) { vm.editComparisonRatePct(40); })
                                             << a << change(b, [](auto& i) { i.ratePct = 25; });
        QTest::newRow("B spot 0 stores 0.5")
            << Edit([](auto& vm) { vm.editComparisonUnderlying(0); }) << a
            << change(b, [](auto& i) { i.underlying = 0.5; });
    }

    // Runs one typed entry on a fresh view model and checks both scenarios and the report.
    void typedEntriesAreClamped()
    {
        QFETCH(Edit, edit);
        QFETCH(ModelerInputs, a);
        QFETCH(ModelerInputs, b);
        const auto viewModel = makeViewModel();
        // With the report removed first, the one found afterwards must come from the edit. This
        // holds even for the dividend row, where the clamped value equals the stored one: an edit
        // recomputes the report although no input changed.
        viewModel->setComparisonReport(std::nullopt);
        edit(*viewModel);
        QCOMPARE(viewModel->inputs(), a);
        QCOMPARE(viewModel->comparisonInputs(), b);
        QCOMPARE(viewModel->comparisonReport(),
                 ModelerComparisonReport::computeLocal(a, b)); // recomputed at once
    }

    // A strategy can have more strike fields than the list holds. Typing into such a field first
    // fills the list with the spot up to that field, then stores the typed price, so the list
    // never has a gap.
    void strikeBeyondTheListFillsItWithTheSpot()
    {
        const auto viewModel = makeViewModel();
        ModelerInputs oneStrike = firstPreset().inputs;
        oneStrike.strikes = {140};
        viewModel->setInputs(oneStrike);
        NotificationLog log(*viewModel);
        // Field 1 does not exist yet: 142 is appended, then replaced by 155. That makes two
        // changes of the inputs, and one report computed after both.
        viewModel->editStrike(1, 155);
        QCOMPARE(viewModel->inputs().strikes, (QList<double>{140, 155}));
        QCOMPARE(log.changed(),
                 QStringLiteral("inputs x2, comparisonReport")); // the spot appended, then replaced

        log.clear();
        // An index outside the strategy's fields, above or below, changes nothing and announces
        // nothing, not even a new report. Without this check the fill step would grow the list
        // past what the strategy uses.
        viewModel->editStrike(2, 160); // a bull call spread has two strike fields
        viewModel->editStrike(-1, 160);
        QCOMPARE(log.changed(), QString());
    }

    // A spot that stands in for one nobody gave is awaited until the user types one (even the
    // same price) or another scenario brings its own; other edits leave it awaited.
    void spotAwaitsEntryUntilASpotIsGiven()
    {
        // The text is handed in by the caller and given back as it is; the view model adds the
        // rule for how long it stays.
        const QString notice = QStringLiteral("No spot was given: type the price.");
        const auto viewModel = makeViewModel();
        QSignalSpy changes(viewModel.get(), &NativeModelerViewModel::spotAwaitsEntryChanged);
        viewModel->setStandInSpotNotice(notice);
        // Edit functions return the refusal, if any, so "not" here reads as "was accepted". A
        // strike, a volatility and a new strategy are accepted and yet leave the notice, since
        // none of them says what the spot is.
        QVERIFY(!viewModel->editStrike(0, 139));
        QVERIFY(!viewModel->editIvPct(40));
        viewModel->setStrategyKind(ModelerStrategy::longStraddle);
        QCOMPARE(viewModel->standInSpotNotice(), notice);
        // 2e12 is over the largest price of 1e9. A refused entry gives no price, so the notice has
        // to stay.
        QVERIFY(viewModel->editUnderlying(2e12).has_value()); // refused: still awaited
        QVERIFY(viewModel->spotAwaitsEntry());
        // Types the number already stored. The inputs do not change, so the end of the notice
        // cannot hang on a change of value; it hangs on the user having entered a price.
        QVERIFY(!viewModel->editUnderlying(viewModel->inputs().underlying));
        QVERIFY(!viewModel->spotAwaitsEntry());
        QCOMPARE(viewModel->standInSpotNotice(), std::nullopt);
        // One signal when the notice appeared and one when it ended; the three accepted edits and
        // the refusal in between added none.
        QCOMPARE(changes.size(), 2);

        viewModel->setStandInSpotNotice(notice);
        viewModel->applyPreset(ModelerPresets::all().at(1));
        QVERIFY(!viewModel->spotAwaitsEntry());
    }

    // A new scenario brings its own spot even when the price is the same: a restore of a
    // snapshot at the stand-in's price, and a hand-off without a stand-in, end the notice.
    void aNewScenarioAtTheSamePriceEndsTheStandIn()
    {
        // The snapshot is saved from a view model as it opens, so its spot is 142, the same as in
        // the hand-off below.
        QTemporaryDir folder;
        SavedResearchStore vault(folder.path());
        const auto saving = makeViewModel();
        saving->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));

        const auto viewModel = makeViewModel();
        viewModel->adoptHandedStructure(firstPreset().inputs, QStringLiteral("stands in"));
        QVERIFY(viewModel->spotAwaitsEntry());
        QVERIFY(viewModel->restoreFromConsoleArtifact(vault.artifacts().first()));
        QCOMPARE(viewModel->standInSpotNotice(), std::nullopt);

        viewModel->adoptHandedStructure(firstPreset().inputs, QStringLiteral("stands in"));
        // The same structure without a notice: the absence of the argument must clear the earlier
        // notice, not keep it.
        viewModel->adoptHandedStructure(firstPreset().inputs);
        QCOMPARE(viewModel->standInSpotNotice(), std::nullopt);
    }

    // A snapshot saved while the spot stands in says so where the vault shows the spot; once
    // the user gives the price it is a spot like any other.
    void snapshotMarksAStandInSpot()
    {
        QTemporaryDir folder;
        SavedResearchStore vault(folder.path());
        const auto viewModel = makeViewModel();
        // The spot 505 lies between the strikes 500 and 510. It is used in three ways below: shown
        // with the mark, shown in the title without it, and stored as a plain number.
        ModelerInputs handed{ModelerStrategy::bullCallSpread, 505, {500, 510}, 30, 22, 4.5, 0};
        viewModel->adoptHandedStructure(handed, QStringLiteral("The answer gave no spot."));
        viewModel->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        const ResearchArtifactEnvelope standIn = vault.artifacts().first();
        QCOMPARE(standIn.summaryMetrics.value(QStringLiteral("Spot")),
                 QStringLiteral("$505.00 (stand-in)"));
        QCOMPARE(standIn.title, QStringLiteral("Bull Call Spread @ $505.00"));
        // The saved scenario is the scenario as it stands; the mark is for the eye only.
        QCOMPARE(Json::decode<ModelerInputs>(standIn.parametersJSON.toUtf8()), handed);

        // Entering the same 505 is enough to make it the user's own price, so the next snapshot
        // drops the mark although its scenario is identical.
        QVERIFY(!viewModel->editUnderlying(505));
        viewModel->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        QCOMPARE(vault.artifacts().first().summaryMetrics.value(QStringLiteral("Spot")),
                 QStringLiteral("$505.00"));
    }

    // Walks through the life of a server surface: applied, shown, set aside for a view with
    // another axis, shown again, and finally replaced by a local one when scenario A is edited.
    void renderShowsTheServiceSurfaceWhileItDescribesScenarioA()
    {
        m_service.route("POST", QStringLiteral("/api/modeler/generate"),
                        Reply::json(renderedSurface(QStringLiteral("Server call"))));
        const auto viewModel = makeViewModel();
        viewModel->setStatusBanner(QStringLiteral("before"));
        const ModelerInputs bBefore = viewModel->comparisonInputs();
        // Puts a report marked as the server's on screen. It describes the A that the reply
        // replaces, so keeping it would pair verified numbers with the wrong scenario; the check
        // below expects a local report.
        ModelerComparisonReport serverReport;
        serverReport.isServerVerified = true;
        viewModel->setComparisonReport(serverReport); // of the preset's A
        await(viewModel->renderAuthoritativeSurface());

        // One request asks the header provider exactly once, and the header it made is the one
        // that reached the service.
        QCOMPARE(m_headerCalls, 1);
        QCOMPARE(m_service.requests().first().header("X-Modeler-Session"), QByteArray("client-1"));
        QCOMPARE(viewModel->inputs(), serverLongCall);
        QCOMPARE(viewModel->perspective(), ModelerPerspective::time);
        QCOMPARE(viewModel->selectedTab(), ModelerWorkspaceTab::surface);
        QCOMPARE(viewModel->statusBanner(),
                 QStringLiteral("Authoritative server surface rendered: Server call.") +
                     longCallForThePreset);
        // B is not re-derived: it keeps its market and takes A's new structure, so that the
        // attribution is of one position moved, the A on screen, not the A the service replaced
        const ModelerInputs b = withStructureOf(bBefore, serverLongCall);
        // Worked out: B keeps 146, 31 days, volatility 35 and takes long call with strike 260 from
        // A. Had B kept the spread, the change from A to B would mix a different position with a
        // different market.
        QCOMPARE(viewModel->comparisonInputs(), b);
        QCOMPARE(viewModel->comparisonReport(),
                 ModelerComparisonReport::computeLocal(serverLongCall, b));
        QVERIFY(viewModel->showsServerSurface());
        QVERIFY(!viewModel->isLoading());
        const ModelerSurfaceGrid server = *viewModel->authoritativeOutput()->mainSurface;
        QCOMPARE(viewModel->activeSurfaceGrid(), server);
        QCOMPARE(viewModel->inspectCol(), 0); // 240 and 260 are equally near 250: the lower column

        // The volatility view needs volatility on its second axis, so the server's grid cannot be
        // drawn there and a local preview takes its place. The server's output is kept for the
        // views that can use it.
        viewModel->setPerspective(ModelerPerspective::volatility); // the server's rows are days
        QCOMPARE(viewModel->activeSurfaceGrid(),
                 ModelerSurfaceGrid::preview(serverLongCall, true, 28, 20));
        // The structure view uses the days axis too, so the same server grid comes back without a
        // new request.
        viewModel->setPerspective(ModelerPerspective::structure);
        QCOMPARE(viewModel->activeSurfaceGrid(), server);
        // 34 becomes 40, and the server's figures no longer describe A. The output object stays
        // stored, so its presence alone does not mean it is shown; showsServerSurface() is the
        // test for that.
        viewModel->editIvPct(40);
        QCOMPARE(viewModel->activeSurfaceGrid().xs.size(), 28);
        QVERIFY(viewModel->authoritativeOutput().has_value());
        // The surface is local now: no line goes on saying the server rendered it.
        QVERIFY(!viewModel->showsServerSurface());
        QCOMPARE(viewModel->statusBanner(), std::nullopt);
    }

    // The service writes back the scenario it rendered in its own digits: the surface is scenario
    // A's, and the figures the user set stay as set, on screen, in the next request and in a
    // snapshot. A scenario of the service's own, read from the prompt, becomes scenario A.
    void aRenderKeepsTheFiguresTheUserSet_data()
    {
        QTest::addColumn<QJsonObject>("echo");
        QTest::addColumn<ModelerInputs>("scenarioA");
        QTest::addColumn<QString>("said"); // after "rendered: Echo."

        // The user's volatility is 29 in place of the preset's 38, so the rows can tell a kept
        // user figure from a preset figure.
        ModelerInputs set = firstPreset().inputs;
        set.ivPct = 29;
        QTest::newRow("the volatility written as 28.999999999999996")
            << echoOf(set,
                      [](QJsonObject& echo) {
                          echo[QStringLiteral("implied_volatility_pct")] = 28.999999999999996;
                      })
            << set << QString();
        // Every price is off by a billionth, which has to count as the same scenario. Together
        // with the 150.01 row this brackets the tolerance: 1e-9 is rounding, one cent is another
        // strike.
        QTest::newRow("every price 1e-9 higher") << echoOf(set, [](QJsonObject& echo) {
            for (const char* key : {"underlying_price", "strike_k1", "strike_k2"})
                echo[QLatin1String(key)] = echo[QLatin1String(key)].toDouble() + 1e-9;
        }) << set << QString();
        QTest::newRow("the rate to 12 digits") << echoOf(set, [](QJsonObject& echo) {
            echo[QStringLiteral("risk_free_rate_pct")] = 4.50000000001;
        }) << set << QString();
        // A difference of one cent in one strike is enough to make it the service's scenario. A
        // takes it, the status line says what was asked and what was rendered, and B follows the
        // new strikes.
        ModelerInputs otherStrike = set;
        otherStrike.strikes = {140, 150.01};
        QTest::newRow("another strike: the service's scenario")
            << echoOf(set, [](QJsonObject& echo) { echo[QStringLiteral("strike_k2")] = 150.01; })
            << otherStrike
            << " The service rendered strikes $140 / $150.01, not the $140 / $150 asked. "
               "Scenario B follows it: the same Bull Call Spread $140 / $150.01, at B's own spot, "
               "days, volatility and rate.";
        // The sentence lists the volatility as 34 against 29, the figure the user typed, since the
        // comparison is with what was sent. Days and rate agree and are not named.
        QTest::newRow("another strategy: the service's scenario")
            << longCallParameters() << serverLongCall
            << " The service rendered strategy Long Call, not the Bull Call Spread asked; strikes "
               "$260, not the $140 / $150 asked; spot $250, not the $142 asked; volatility 34%, "
               "not the 29% asked. Scenario B follows it: the same Long Call $260, at B's own "
               "spot, days, volatility and rate.";
    }

    void aRenderKeepsTheFiguresTheUserSet()
    {
        QFETCH(QJsonObject, echo);
        QFETCH(ModelerInputs, scenarioA);
        QFETCH(QString, said);
        const QString path = QStringLiteral("/api/modeler/generate");
        m_service.route("POST", path, Reply::json(renderedSurface(QStringLiteral("Echo"), echo)));
        const auto viewModel = makeViewModel();
        // Typed before the render, so 29 is part of the request that the service echoes.
        viewModel->editIvPct(29);
        await(viewModel->renderAuthoritativeSurface());

        QCOMPARE(viewModel->inputs(), scenarioA);
        QVERIFY(viewModel->showsServerSurface());
        // The echo counts as a description of A, so the server's grid is what is drawn. If small
        // differences in digits were taken for another scenario, the surface would be refused or
        // the user's figures overwritten.
        QCOMPARE(viewModel->activeSurfaceGrid(), *viewModel->authoritativeOutput()->mainSurface);
        QCOMPARE(viewModel->statusBanner(),
                 QStringLiteral("Authoritative server surface rendered: Echo.") + said);
        // The second render shows what A really holds: QJsonObject compares numbers exactly, so an
        // echoed 142.000000001 kept in A would show here even if it looks right on screen.
        await(viewModel->renderAuthoritativeSurface());
        QCOMPARE(parametersSentTo(m_service.requests().last()),
                 LiveNativeModelerClient::parametersDict(scenarioA));
        QTemporaryDir folder;
        SavedResearchStore vault(folder.path());
        viewModel->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        // The same check for the snapshot: the parameters on file must be the scenario as set, not
        // the service's version of it.
        QCOMPARE(Json::decode<ModelerInputs>(vault.artifacts().first().parametersJSON.toUtf8()),
                 scenarioA);
    }

    // A render sends with scenario A only the prompt that made it: none (the client names the
    // strategy) once A was changed by hand or restored, never words typed since.
    void aRenderSendsTheTypedPromptNotOneLeftFromAnEarlierScenario_data()
    {
        // Each row leads a fresh view model to some scenario and prompt, then names the text the
        // render should carry.
        QTest::addColumn<Edit>("steps");
        QTest::addColumn<QString>("sentPrompt");

        const QString question = firstPreset().question;
        QTest::newRow("the preset as it opens") << Edit([](auto&) {}) << question;
        // The blanks are sent as typed; a render does not trim, unlike an interpretation. The row
        // also shows that blanks around the question do not make it a different prompt from the
        // one scenario A belongs to.
        QTest::newRow("the preset's question with blanks around it, as typed")
            << Edit([question](auto& vm) { vm.setPromptInput(u' ' + question + u'\n'); })
            << QString(u' ' + question + u'\n');
        QTest::newRow("a prompt typed, not parsed") << Edit([](auto& vm) {
            vm.setPromptInput(QStringLiteral("A 30-day SPY iron condor at 210"));
        }) << QStringLiteral("A 30-day SPY iron condor at 210");
        QTest::newRow("another strategy picked, then a prompt typed") << Edit([](auto& vm) {
            vm.setStrategyKind(ModelerStrategy::bearPutSpread);
            vm.setPromptInput(QStringLiteral("A 30-day SPY iron condor at 210"));
        }) << QStringLiteral("A 30-day SPY iron condor at 210");
        // The question on screen still asks for the preset's spread, which the user has replaced.
        // Sent along, it could lead the service back to the old strategy, so the client sends a
        // sentence that names the new one.
        QTest::newRow("another strategy picked")
            << Edit([](auto& vm) { vm.setStrategyKind(ModelerStrategy::bearPutSpread); })
            << QStringLiteral("Model a bear put spread.");
        QTest::newRow("the spot typed") << Edit([](auto& vm) { vm.editUnderlying(300); })
                                        << QStringLiteral("Model a bull call spread.");
        // 142 is the preset's own spot. With the figures back where they were, the question
        // describes them again and is sent; what counts is the state of the scenario, not that it
        // was once touched.
        QTest::newRow("the spot typed and set back") << Edit([](auto& vm) {
            vm.editUnderlying(300);
            vm.editUnderlying(142);
        }) << question;
        // The envelope is made by hand with an empty response object, so the restored scenario has
        // no prompt of its own and the client names the strategy.
        QTest::newRow("a restore") << Edit([](auto& vm) {
            vm.restoreFromConsoleArtifact(ResearchArtifactEnvelope::make(
                QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler,
                QStringLiteral("t"), QStringLiteral("s"),
                QString::fromUtf8(Json::encodePretty(serverLongCall)), QStringLiteral("{}"), {}));
        }) << QStringLiteral("Model a long call.");
        // The hand-off brings its own prompt, which made this scenario, so it goes out in place of
        // the sentence the client would write.
        QTest::newRow("a hand-off with its prompt") << Edit([](auto& vm) {
            vm.adoptHandedStructure(serverLongCall, std::nullopt, QStringLiteral("Model a call."));
        }) << QStringLiteral("Model a call.");
    }

    void aRenderSendsTheTypedPromptNotOneLeftFromAnEarlierScenario()
    {
        QFETCH(Edit, steps);
        QFETCH(QString, sentPrompt);
        const QString path = QStringLiteral("/api/modeler/generate");
        m_service.route("POST", path, Reply::json(renderedSurface(QStringLiteral("Rendered"))));
        const auto viewModel = makeViewModel();
        steps(*viewModel);
        // Copied before the render because the reply replaces A with the long call; the request
        // has to be compared with the scenario that was on screen when it was sent.
        const ModelerInputs scenarioA = viewModel->inputs();
        await(viewModel->renderAuthoritativeSurface());
        QCOMPARE(m_service.requestCount(path), 1);
        QCOMPARE(promptSentTo(m_service.requests().last()), sentPrompt);
        QCOMPARE(parametersSentTo(m_service.requests().last()),
                 LiveNativeModelerClient::parametersDict(scenarioA));
    }

    // A prompt read to scenario A's own figures gives no other scenario: a render on its way
    // still describes A and is applied. A comparison is about B too, which the parsed scenario
    // derives anew; and a preset given again is the user's choice, which a reply never replaces.
    void aPromptReadToTheSameFiguresKeepsARenderOnItsWay_data()
    {
        // `renderEcho` is what the render answers with and is empty for the comparison row.
        // `notAppliedBecause` does double duty: empty means the reply must be applied, otherwise
        // it is the reason the status line has to give.
        QTest::addColumn<QString>("request");
        QTest::addColumn<QJsonObject>("renderEcho");
        QTest::addColumn<Edit>("newScenario");
        QTest::addColumn<QString>("notAppliedBecause");

        // The prompt on screen parsed again (Return in it): the render was sent with it.
        const Edit parsedToTheSameFigures = [](NativeModelerViewModel& vm) {
            // Runs a whole interpretation while the first request is still held. The check after
            // it makes sure that the figures really came back equal, since the row would otherwise
            // test an ordinary change of scenario.
            await(vm.interpretPromptWithServer());
            QCOMPARE(vm.inputs(), firstPreset().inputs);
        };
        // The same figures from other words. The render carried the old words, and the service may
        // read its scenario from them, so its reply no longer belongs to what the user asks for.
        const Edit otherWordsParsedToTheSameFigures = [](NativeModelerViewModel& vm) {
            vm.setPromptInput(QStringLiteral("Model the 140/150 call spread, 45 days out."));
            await(vm.interpretPromptWithServer());
            QCOMPARE(vm.inputs(), firstPreset().inputs);
        };
        const QJsonObject sameFigures =
            LiveNativeModelerClient::parametersDict(firstPreset().inputs);
        // Off by 1e-9, the size of difference a render may have and still describe A. The row
        // proves that this tolerance also holds after the prompt was parsed again.
        const QJsonObject inItsDigits = echoOf(firstPreset().inputs, [](QJsonObject& echo) {
            echo[QStringLiteral("underlying_price")] = 142.000000001;
        });
        QTest::newRow("render, then a prompt parsed to the same figures")
            << QStringLiteral("render") << sameFigures << parsedToTheSameFigures << QString();
        QTest::newRow("render echoed in the service's digits, then a prompt parsed to the same "
                      "figures")
            << QStringLiteral("render") << inItsDigits << parsedToTheSameFigures << QString();
        // The render was sent with the words that were replaced.
        QTest::newRow("render, then other words parsed to the same figures")
            << QStringLiteral("render") << sameFigures << otherWordsParsedToTheSameFigures
            << QStringLiteral("the prompt was edited");
        QTest::newRow("render, then the same preset again")
            << QStringLiteral("render") << sameFigures
            << Edit([](auto& vm) { vm.applyPreset(firstPreset()); })
            << QStringLiteral("another scenario was loaded");
        // Parsing gives A the same figures but derives B anew: the opening B of 146 and 31 days
        // becomes 147.68 and 30. The comparison was asked about the old B, so its reply is
        // dropped.
        QTest::newRow("comparison, then a prompt parsed to the same figures")
            << QStringLiteral("comparison") << QJsonObject() << parsedToTheSameFigures
            << QStringLiteral("scenario B was changed");
    }

    void aPromptReadToTheSameFiguresKeepsARenderOnItsWay()
    {
        QFETCH(QString, request);
        QFETCH(QJsonObject, renderEcho);
        QFETCH(Edit, newScenario);
        QFETCH(QString, notAppliedBecause);
        // One body serves both requests; this flag picks the path, the reply, the call and the
        // command's name in the status line.
        const bool render = request == u"render";
        const QString path = render ? QStringLiteral("/api/modeler/generate")
                                    : QStringLiteral("/api/modeler/compare");
        const auto gate = std::make_shared<ReplyGate>();
        m_service.route("POST", path,
                        held(render
                                 ? Reply::json(renderedSurface(QStringLiteral("Late"), renderEcho))
                                 : Reply::json(fullComparison(9.25)),
                             gate));
        // The interpretation is not held. It has to finish while the first request waits, which is
        // the order of events under test.
        m_service.route("POST", QStringLiteral("/api/modeler/scenario"),
                        Reply::json(QJsonObject{
                            {QStringLiteral("parameters"),
                             LiveNativeModelerClient::parametersDict(firstPreset().inputs)}}));
        const auto viewModel = makeViewModel();
        // QCoro tasks start at once, so the request is on its way before the task is awaited. The
        // task is kept so that its end can be awaited after the gate opens.
        QCoro::Task<> onItsWay =
            render ? viewModel->renderAuthoritativeSurface() : viewModel->compareWithServer();
        QTRY_COMPARE(m_service.requestCount(path), 1); // the service holds it

        // The QCOMPARE inside a row's function returns from that function alone, not from the
        // test. The check that follows stops the test, so that a wrong setup is not reported as a
        // fault in what comes after.
        newScenario(*viewModel);
        if (QTest::currentTestFailed())
            return;
        const bool applies = notAppliedBecause.isEmpty();
        // Busy means that somebody still waits for the reply. If it will be dropped, the busy
        // state has to end now, with the change, and not when the held reply arrives.
        QCOMPARE(viewModel->isLoading(), applies);
        gate->release();
        await(std::move(onItsWay));

        QCOMPARE(viewModel->inputs(), firstPreset().inputs);
        // Whether the reply was applied is read from the screen: the surface or the report has to
        // be the server's. The inputs are equal in both outcomes and cannot show it.
        const bool applied = render ? viewModel->showsServerSurface()
                                    : viewModel->comparisonReport()->isServerVerified;
        QCOMPARE(applied, applies);
        if (!applies)
            QCOMPARE(viewModel->statusBanner(),
                     QStringLiteral("The reply to %1 was not applied: %2 while it was on its way.")
                         .arg(render ? QStringLiteral("Render Server Surface")
                                     : QStringLiteral("Run Server Comparison"),
                              notAppliedBecause));
    }

    // Lists the three commands with the full text expected. The comparison has one more sentence,
    // because it falls back to an attribution computed locally and has to say so.
    void aRequestThatGetsNoAnswerNamesItsCommand_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");
        QTest::newRow("render timed out")
            << "/api/modeler/generate"
            << "Render Server Surface got no answer: the request timed out.";
        QTest::newRow("interpretation timed out")
            << "/api/modeler/scenario"
            << "Parse Scenario got no answer: the request timed out.";
        QTest::newRow("comparison timed out")
            << "/api/modeler/compare"
            << "Run Server Comparison got no answer: the request timed out. Showing local BSM "
               "attribution.";
    }

    // A timeout says which command it ended, in the words every laboratory uses.
    void aRequestThatGetsNoAnswerNamesItsCommand()
    {
        QFETCH(QString, path);
        QFETCH(QString, failure);
        // The service answers after 2 seconds and the client gives up after 100 milliseconds, a
        // wide enough gap for the timeout to come first on a slow machine too.
        Reply late = Reply::json(QJsonObject{});
        late.delay = 2s;
        m_service.route("POST", path, late);
        LiveNativeModelerTimeouts impatient;
        impatient.scenario = impatient.generate = impatient.compare = 100ms;
        // Built by hand rather than through makeViewModel(), because the client needs the short
        // timeouts. The empty header provider shows that a view model works without one.
        NativeModelerViewModel viewModel(
            std::make_shared<LiveNativeModelerClient>(m_transport, m_service.baseUrl(), impatient),
            {});
        if (path.endsWith(u"generate"))
            await(viewModel.renderAuthoritativeSurface());
        else if (path.endsWith(u"scenario"))
            await(viewModel.interpretPromptWithServer());
        else
            await(viewModel.compareWithServer());
        QCOMPARE(viewModel.errorBanner(), std::optional(failure));
        QCOMPARE(viewModel.inputs(), firstPreset().inputs); // what was on screen stays
    }

    // A failed render may add an error and nothing else: scenario, status line and output stay.
    // The service's own words are joined to the HTTP status in the banner.
    void renderFailureKeepsTheState()
    {
        m_service.route("POST", QStringLiteral("/api/modeler/generate"),
                        Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                                      QStringLiteral("Renderer offline")}}));
        const auto viewModel = makeViewModel();
        viewModel->setStatusBanner(QStringLiteral("earlier status"));
        NotificationLog log(*viewModel);
        await(viewModel->renderAuthoritativeSurface());
        QCOMPARE(viewModel->errorBanner(),
                 QStringLiteral("Server returned HTTP 500: Renderer offline"));
        QCOMPARE(viewModel->statusBanner(), QStringLiteral("earlier status"));
        QCOMPARE(viewModel->inputs(), firstPreset().inputs);
        // Built after the status line was set, the log holds the request alone: busy on, busy off
        // and the error. A failure that cleared or rewrote another property would add a name here.
        QCOMPARE(log.changed(), QStringLiteral("isLoading x2, errorBanner"));
    }

    // An unreadable success (the announced 100 bytes, no JSON in them) is a failure that says
    // what failed: never "Server-Verified", never an authoritative surface.
    void unreadableRepliesAreNeverShownAsVerified()
    {
        // The text breaks off inside the parameters, after a title and a spot that could be read.
        // A reader that accepts part of a reply would find enough here to show "Server call" as a
        // rendered surface.
        const QByteArray cutShort =
            QByteArray("{\"didactic\": {\"strategy_title\": \"Server call\"}, \"scenario\": "
                       "{\"parameters\": {\"strategy\": \"long_call\", \"underlying_price\": 250, "
                       "\"dte_days\"")
                .left(100);
        QCOMPARE(cutShort.size(), 100);
        // The announced length is that of the cut text, so the transfer itself is complete and
        // succeeds with status 200. The fault lies in the content alone and has to be found by the
        // JSON reader.
        m_service.route("POST", QStringLiteral("/api/modeler/generate"),
                        Reply::text(200, cutShort, "application/json"));
        m_service.route("POST", QStringLiteral("/api/modeler/compare"),
                        Reply::text(200, cutShort, "application/json"));
        const auto viewModel = makeViewModel();
        viewModel->setStatusBanner(QStringLiteral("earlier status"));

        await(viewModel->renderAuthoritativeSurface());
        QVERIFY(!viewModel->authoritativeOutput());
        QCOMPARE(viewModel->statusBanner(), QStringLiteral("earlier status"));
        // The message starts with what was being read and why it failed; the parser's own detail
        // in the brackets is left open, so the test does not depend on its wording.
        QVERIFY2(viewModel->errorBanner()->startsWith(
                     QStringLiteral("The modeler service's reply could not be read: The data is "
                                    "not valid JSON (")),
                 qPrintable(viewModel->errorBanner().value_or(QString())));

        // The comparison gets the same text and must fall back to the local report, with the
        // sentence about it added after the reason. The status line set at the start has survived
        // both requests.
        await(viewModel->compareWithServer());
        QVERIFY(!viewModel->comparisonReport()->isServerVerified);
        QVERIFY2(viewModel->errorBanner()->endsWith(QStringLiteral(" Showing local BSM "
                                                                   "attribution.")),
                 qPrintable(viewModel->errorBanner().value_or(QString())));
        QCOMPARE(viewModel->statusBanner(), QStringLiteral("earlier status"));
    }

    // The plain path of an interpretation: the trimmed prompt goes out, the reply's scenario
    // becomes A, B is derived from it, and what belonged to the old scenario is removed.
    void interpretPrompt()
    {
        m_service.route(
            "POST", QStringLiteral("/api/modeler/scenario"),
            Reply::json(QJsonObject{{QStringLiteral("parameters"), longCallParameters()},
                                    {QStringLiteral("perspective"), QStringLiteral("auto")}}));
        const auto viewModel = makeViewModel();
        // Set to volatility first so that the later value "time" must come from the reply. A
        // perspective chosen before the request gives way; one chosen while it runs is kept, as
        // anInterpretationKeepsAPerspectiveChosenMeanwhile shows.
        viewModel->setPerspective(ModelerPerspective::volatility);
        viewModel->setAuthoritativeOutput(ModelerAuthoritativeOutput());
        viewModel->setPromptInput(QStringLiteral("  a long call \n"));
        await(viewModel->interpretPromptWithServer());

        QCOMPARE(m_service.requests().first().jsonBody().value(QStringLiteral("prompt")).toString(),
                 QStringLiteral("a long call"));
        QCOMPARE(viewModel->inputs(), serverLongCall);
        QCOMPARE(viewModel->perspective(),
                 ModelerPerspective::time); // the automatic choice is the time view
        QCOMPARE(viewModel->selectedPresetTitle(), std::nullopt);
        QCOMPARE(viewModel->authoritativeOutput(), std::nullopt);
        // 250 x 1.04 = 260, so B was derived anew. A render, in contrast, leaves B its own market.
        QCOMPARE(viewModel->comparisonInputs().underlying, 260.0);
        QCOMPARE(viewModel->statusBanner(), QStringLiteral("Interpreted scenario from prompt."));
    }

    // A prompt of blanks, a line break and a tab is empty once trimmed. The call has to end before
    // it turns busy, asks for headers or sends anything; zero header calls prove that no request
    // was even prepared.
    void blankPromptChangesNothing()
    {
        const auto viewModel = makeViewModel();
        viewModel->setPromptInput(QStringLiteral(" \n\t "));
        NotificationLog log(*viewModel);
        await(viewModel->interpretPromptWithServer());
        QCOMPARE(log.changed(), QString());
        QCOMPARE(m_service.requests().size(), 0);
        QCOMPARE(m_headerCalls, 0);
    }

    // Runs the comparison twice on one view model, first with success and then with a failure, to
    // show that the failure takes back what the success put on screen.
    void compareWithTheService()
    {
        // The replies are given in turn: the first request gets the full comparison, the second a
        // 502 whose body is HTML rather than JSON.
        m_service.routeSequence(
            "POST", QStringLiteral("/api/modeler/compare"),
            {Reply::json(fullComparison(1.2)), Reply::text(502, "<html></html>", "text/html")});
        const auto viewModel = makeViewModel();
        await(viewModel->compareWithServer());
        QVERIFY(viewModel->comparisonReport()->isServerVerified);
        QCOMPARE(viewModel->comparisonReport()->totalChange, 1.2);
        QCOMPARE(viewModel->selectedTab(), ModelerWorkspaceTab::compare);
        QCOMPARE(viewModel->statusBanner(),
                 QStringLiteral("5-Greek attribution computed via /api/modeler/compare."));
        // The second scenario travels under "scenario_b", and 146 is the opening B's spot, so the
        // request carries the B on screen and not one derived from A.
        const QJsonObject body = m_service.requests().first().jsonBody();
        QCOMPARE(body.value(QStringLiteral("scenario_b"))
                     .toObject()
                     .value(QStringLiteral("underlying_price"))
                     .toDouble(),
                 146.0);

        // The success moved the user to the comparison tab. Going back first makes the check below
        // meaningful: a failure must not move the tab.
        viewModel->setSelectedTab(ModelerWorkspaceTab::scenario);
        await(viewModel->compareWithServer());
        // The server's report is replaced by a local one, since the latest request brought no
        // verified figures.
        QCOMPARE(viewModel->comparisonReport(),
                 ModelerComparisonReport::computeLocal(viewModel->inputs(),
                                                       viewModel->comparisonInputs()));
        // An HTML body holds no readable message, so the banner uses the standard phrase for
        // status 502, while the raw body is kept apart in errorDetails().
        QCOMPARE(viewModel->errorBanner(),
                 QStringLiteral(
                     "Server returned HTTP 502: Bad Gateway. Showing local BSM attribution."));
        QCOMPARE(viewModel->errorDetails(), QStringLiteral("<html></html>"));
        QCOMPARE(viewModel->selectedTab(), ModelerWorkspaceTab::scenario);
        QCOMPARE(m_headerCalls, 2);
    }

    // The line saying the service computed the attribution goes when a local attribution takes
    // the service's place (an edit of either scenario, B reset), and stays while it is on show.
    void theServiceComparisonLineGoesWithItsAttribution_data()
    {
        // The flag says whether the server's report survives the action. The actions that change A
        // or B end it; those that change only what is looked at do not.
        QTest::addColumn<Edit>("userAction");
        QTest::addColumn<bool>("serverAttributionStays");

        QTest::newRow("scenario B's volatility entered")
            << Edit([](auto& vm) { vm.editComparisonIvPct(36); }) << false;
        QTest::newRow("scenario A's spot entered")
            << Edit([](auto& vm) { vm.editUnderlying(150); }) << false;
        // The opening B (146, 31 days) is not the derived one (147.68, 30 days), so this reset
        // really changes B and the server's report no longer fits.
        QTest::newRow("Reset Scenario B")
            << Edit([](auto& vm) { vm.syncComparisonDefaultFromA(); }) << false;
        QTest::newRow("another tab shown")
            << Edit([](auto& vm) { vm.setSelectedTab(ModelerWorkspaceTab::scenario); }) << true;
        QTest::newRow("another perspective")
            << Edit([](auto& vm) { vm.setPerspective(ModelerPerspective::volatility); }) << true;
    }

    void theServiceComparisonLineGoesWithItsAttribution()
    {
        QFETCH(Edit, userAction);
        QFETCH(bool, serverAttributionStays);
        m_service.route("POST", QStringLiteral("/api/modeler/compare"),
                        Reply::json(fullComparison(1.2)));
        const auto viewModel = makeViewModel();
        await(viewModel->compareWithServer());
        QVERIFY(viewModel->comparisonReport()->isServerVerified);

        // Acts after the comparison has been applied, unlike the late-reply tests, where the user
        // acts while it is still under way. Report and status line have to agree: a line about the
        // service over local figures would mislead.
        userAction(*viewModel);
        QCOMPARE(viewModel->comparisonReport()->isServerVerified, serverAttributionStays);
        QCOMPARE(viewModel->statusBanner(),
                 serverAttributionStays
                     ? std::optional(
                           QStringLiteral("5-Greek attribution computed via /api/modeler/compare."))
                     : std::nullopt);
    }

    // The older render answers last; its reply must not overwrite the newer one's. Nobody waits
    // for the older one once the newer was asked for, so the newer reply ends the busy state.
    // Replies are chosen by the prompt each request carries, so the order in which the two
    // requests reach the service does not matter.
    void staleRenderReplyIsDropped()
    {
        // One handler serves both requests and answers "older" 600 milliseconds later than
        // anything else, so the newer reply arrives first.
        m_service.routeHandler(
            "POST", QStringLiteral("/api/modeler/generate"),
            [](const FakeResearchService::Request& request) {
                const QString prompt =
                    request.jsonBody().value(QStringLiteral("prompt")).toString();
                return prompt == u"older"
                           ? delayed(Reply::json(renderedSurface(QStringLiteral("Older"))), 600ms)
                           : Reply::json(renderedSurface(QStringLiteral("Newer")));
            });
        const auto viewModel = makeViewModel();
        viewModel->setPromptInput(QStringLiteral("older"));
        // The prompt is read when the call is made, so changing it straight afterwards does not
        // alter the request already started. Both tasks then run side by side.
        QCoro::Task<> older = viewModel->renderAuthoritativeSurface();
        viewModel->setPromptInput(QStringLiteral("newer"));
        QCoro::Task<> newer = viewModel->renderAuthoritativeSurface();
        QVERIFY(viewModel->isLoading());
        await(std::move(newer));
        QCOMPARE(viewModel->authoritativeOutput()->title, QStringLiteral("Newer"));
        QVERIFY2(!viewModel->isLoading(), "the older request still runs, but nobody waits for it");
        // Awaiting the older task makes sure that its reply has been handled; without it the
        // checks below could pass just because the reply had not arrived. The status line still
        // speaks of "Newer", with no remark about the one that was overtaken.
        await(std::move(older));
        QCOMPARE(viewModel->authoritativeOutput()->title, QStringLiteral("Newer"));
        QCOMPARE(viewModel->statusBanner(),
                 QStringLiteral("Authoritative server surface rendered: Newer.") +
                     longCallForThePreset);
        QVERIFY(!viewModel->isLoading());
        QCOMPARE(m_service.requestCount(QStringLiteral("/api/modeler/generate")), 2);
    }

    // The same rule for a failure: an error from a comparison that a newer one has replaced must
    // not reach the banner, nor push the verified report aside for a local one.
    void staleComparisonFailureIsDropped()
    {
        // The older comparison (scenario B at 146) fails late; the newer one (B at 150) succeeds.
        m_service.routeHandler(
            "POST", QStringLiteral("/api/modeler/compare"),
            [](const FakeResearchService::Request& request) {
                // The handler tells the requests apart by B's spot, which the edit between the two
                // calls changes from 146 to 150. Both numbers are exact as doubles, so comparing
                // with equality is sound.
                const double spotOfB = request.jsonBody()
                                           .value(QStringLiteral("scenario_b"))
                                           .toObject()
                                           .value(QStringLiteral("underlying_price"))
                                           .toDouble();
                return spotOfB == 146
                           ? delayed(Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                                                   QStringLiteral("late")}}),
                                     600ms)
                           : Reply::json(fullComparison(2.5));
            });
        const auto viewModel = makeViewModel();
        QCoro::Task<> older = viewModel->compareWithServer();
        viewModel->editComparisonUnderlying(150);
        QCoro::Task<> newer = viewModel->compareWithServer();
        await(std::move(newer));
        await(std::move(older));
        // After both tasks have ended there is no error, and the total of 2.5 is the newer
        // reply's.
        QCOMPARE(viewModel->errorBanner(), std::nullopt);
        QCOMPARE(viewModel->comparisonReport()->totalChange, 2.5);
        QVERIFY(viewModel->comparisonReport()->isServerVerified);
    }

    // The reply arrives 200 milliseconds after the request, when the view model is already gone.
    // The coroutine holds its own state and has to find out that its owner no longer exists before
    // it stores or announces anything.
    void viewModelDestroyedDuringARequest()
    {
        m_service.route("POST", QStringLiteral("/api/modeler/generate"),
                        delayed(Reply::json(renderedSurface(QStringLiteral("Late"))), 200ms));
        auto viewModel = makeViewModel();
        QCoro::Task<> render = viewModel->renderAuthoritativeSurface();
        viewModel.reset();
        await(std::move(render)); // finishes without touching the destroyed view model
    }

    // Checks a saved snapshot from end to end: what the list shows, what the digest covers, what
    // the payload holds, and that the notice matches a file that really exists.
    void saveAnnouncesOnlyAWrittenSnapshot()
    {
        QTemporaryDir folder;
        SavedResearchStore vault(folder.path());
        const auto viewModel = makeViewModel();
        QStringList notices;
        // The callback writes into a local list by reference, so the test must let the write
        // finish before it returns; settle() on the next line does that and also orders the checks
        // after the write.
        viewModel->saveToConsoleLibrary(vault, [&](const QString& text) { notices.append(text); });
        QVERIFY(VaultWrites::settle(vault));

        QCOMPARE(vault.artifacts().size(), 1);
        const ResearchArtifactEnvelope envelope = vault.artifacts().first();
        QCOMPARE(envelope.laboratoryId, QStringLiteral("derivatives_modeler"));
        QCOMPARE(envelope.destination, ConsoleDestination::modeler);
        // The title uses the spot with two decimals, the subtitle days and volatility. The escaped
        // characters are a middle dot here and an ellipsis in the notice below.
        QCOMPARE(envelope.title, QStringLiteral("Bull Call Spread @ $142.00"));
        QCOMPARE(envelope.subtitle, QStringLiteral("45 DTE \u00b7 IV 38.0%"));
        QCOMPARE(envelope.summaryMetrics.value(QStringLiteral("Strategy")),
                 QStringLiteral("Bull Call Spread"));
        QCOMPARE(envelope.summaryMetrics.value(QStringLiteral("Spot")), QStringLiteral("$142.00"));
        QCOMPARE(envelope.summaryMetrics.value(QStringLiteral("Entry")), QStringLiteral("$4.27"));
        QCOMPARE(envelope.summaryMetrics.value(QStringLiteral("Delta")), QStringLiteral("+0.204"));
        QCOMPARE(envelope.summaryMetrics.value(QStringLiteral("DTE")), QStringLiteral("45d"));
        QVERIFY(envelope.digestMatches());
        // The parameters are scenario A alone in the same encoding the codec gives elsewhere; that
        // is what a restore reads. The response holds the wider payload with perspective, prompt
        // and metrics.
        QCOMPARE(envelope.parametersJSON,
                 QString::fromUtf8(Json::encodePretty(firstPreset().inputs)));
        const ModelerSnapshotPayload payload =
            Json::decode<ModelerSnapshotPayload>(envelope.responseJSON.toUtf8());
        QCOMPARE(payload.inputs, firstPreset().inputs);
        QCOMPARE(payload.perspective, ModelerPerspective::time);
        QCOMPARE(payload.prompt, firstPreset().question);
        QCOMPARE(payload.metrics, NativeModelerMath::computeMetrics(firstPreset().inputs));

        QCOMPARE(notices.size(), 1);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^Saved Modeler snapshot \\([0-9a-f]{12}\u2026\\)\\.$"))
                     .match(notices.first())
                     .hasMatch(),
                 qPrintable(notices.first()));
        // The notice shows the first 12 digits of the content's SHA-256, so it can be matched to
        // the entry it speaks of.
        QVERIFY(notices.first().contains(envelope.contentSHA256.left(12)));
        QVERIFY(QFile::exists(vault.storageURL()));
        // A second store opened on the same folder has nothing in memory and must read the file,
        // which proves that the entry was written and can be read back.
        QCOMPARE(SavedResearchStore(folder.path()).artifacts().size(), 1); // really on disk
    }

    // A plain file takes the place of the vault's parent folder, so the folder cannot be created
    // whatever rights the user has. The failure shows as an error banner, and the notice that
    // would claim a save must not come.
    void saveThatCannotBeWrittenIsNotAnnounced()
    {
        QTemporaryDir folder;
        QFile blocker(folder.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // the vault's folder path is a file
        blocker.close();
        SavedResearchStore vault(folder.filePath(QStringLiteral("not-a-folder/vault")));
        const auto viewModel = makeViewModel();
        QStringList notices;
        viewModel->saveToConsoleLibrary(vault, [&](const QString& text) { notices.append(text); });
        QVERIFY(VaultWrites::settle(vault));
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join(u'|')));
        QVERIFY(viewModel->errorBanner().has_value());
        QVERIFY2(viewModel->errorBanner()->startsWith(
                     QStringLiteral("Could not save research library: ")),
                 qPrintable(*viewModel->errorBanner()));
    }

    // NaN has no form in JSON, so encoding fails before anything is handed to the vault. This
    // failure is told through the notice callback, unlike a failed write, which goes to the error
    // banner; no entry and no file may be left behind.
    void saveOfAStateThatCannotBeEncoded()
    {
        QTemporaryDir folder;
        SavedResearchStore vault(folder.path());
        const auto viewModel = makeViewModel();
        ModelerInputs broken = firstPreset().inputs;
        broken.ivPct = std::numeric_limits<double>::quiet_NaN();
        // The plain setter takes the value unchecked; that is how the test gets a state into the
        // view model that typed fields would clamp.
        viewModel->setInputs(broken);
        QStringList notices;
        viewModel->saveToConsoleLibrary(vault, [&](const QString& text) { notices.append(text); });
        QVERIFY(VaultWrites::settle(vault));
        QCOMPARE(vault.artifacts().size(), 0);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().startsWith(QStringLiteral("Failed to save Modeler snapshot: ")),
                 qPrintable(notices.first()));
        QVERIFY(!QFile::exists(vault.storageURL()));
    }

    // Whatever can be saved can be restored: every way into scenario A (a typed field, a
    // service reply) accepts the same range per input as the snapshot reader, and default
    // strikes stay inside it. Each row enters a value at or past a bound, saves and restores.
    void savedScenarioRestores_data()
    {
        // `entry` brings a value into scenario A, `refused` says whether it is turned away, `read`
        // picks the figure to look at and `stored` is what it must hold afterwards.
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<Reading>("read");
        QTest::addColumn<double>("stored");

        const Reading spot = [](const ModelerInputs& a) { return a.underlying; };
        // value() gives 0 for an index the list does not hold, so a wrong number of strikes fails
        // a comparison instead of stopping the program. Index 3 is the highest strike of an iron
        // condor.
        const Reading firstStrike = [](const ModelerInputs& a) { return a.strikes.value(0); };
        const Reading lastStrike = [](const ModelerInputs& a) { return a.strikes.value(3); };
        const Reading days = [](const ModelerInputs& a) { return double(a.dteDays); };
        const Reading volatility = [](const ModelerInputs& a) { return a.ivPct; };
        const Reading rate = [](const ModelerInputs& a) { return a.ratePct; };
        const Reading dividend = [](const ModelerInputs& a) { return a.dividendPct; };
        // Passes on what the edit function returns, so a refusal reaches the test. The wrapper
        // also gives lambdas of different types the one type the column needs.
        const auto typed = [](auto edit) { return Entry(edit); };
        // A reply of the service's scenario interpretation, as the modeler adopts it.
        const auto replied = [](QJsonObject parameters) {
            // The parameters are captured by value, because the entry runs in the test slot, after
            // this function's locals are gone. Parameters the reader cannot use would leave A
            // unchanged and be seen by the comparison with `stored`.
            return Entry([parameters](NativeModelerViewModel& vm) -> std::optional<QString> {
                const auto inputs = NativeModelerReplyReaders::parseInputs(parameters);
                if (inputs)
                    vm.setInputs(*inputs);
                return std::nullopt;
            });
        };
        // Adds the strategy to a reply that states just the figure under test; the other figures
        // fall to the reader's defaults, which the "reads as missing" rows show: spot 100, 30
        // days, volatility 30, dividend 0.
        const auto condor = [](QJsonObject more) {
            more.insert(QStringLiteral("strategy"), QStringLiteral("iron_condor"));
            return more;
        };

        QTest::newRow("typed spot at the largest price")
            << typed([](auto& vm) { return vm.editUnderlying(1e9); }) << false << spot << 1e9;
        // Past 1e9 a price is refused and the preset's 142 stays, where days, volatility, rate and
        // dividend are pulled to the nearest bound.
        QTest::newRow("typed spot past it is refused")
            << typed([](auto& vm) { return vm.editUnderlying(2e9); }) << true << spot << 142.0;
        QTest::newRow("typed spot of 1e300 is refused")
            << typed([](auto& vm) { return vm.editUnderlying(1e300); }) << true << spot << 142.0;
        QTest::newRow("typed spot of 0 stores 0.5")
            << typed([](auto& vm) { return vm.editUnderlying(0); }) << false << spot << 0.5;
        QTest::newRow("typed strike at the largest price")
            << typed([](auto& vm) { return vm.editStrike(0, 1e9); }) << false << firstStrike << 1e9;
        QTest::newRow("typed strike past it is refused")
            << typed([](auto& vm) { return vm.editStrike(0, 1.5e9); }) << true << firstStrike
            << 140.0;
        QTest::newRow("typed 2000 days store 1095")
            << typed([](auto& vm) { return vm.editDteDays(2000); }) << false << days << 1095.0;
        QTest::newRow("typed volatility of 1e300 stores 300")
            << typed([](auto& vm) { return vm.editIvPct(1e300); }) << false << volatility << 300.0;
        QTest::newRow("typed rate of -1e300 stores -5")
            << typed([](auto& vm) { return vm.editRatePct(-1e300); }) << false << rate << -5.0;
        QTest::newRow("typed dividend of 40 stores 25")
            << typed([](auto& vm) { return vm.editDividendPct(40); }) << false << dividend << 25.0;
        // The default strikes of a condor lie on both sides of the spot. At 1e9 the upper ones
        // would pass the largest price, and the snapshot reader would then reject the whole
        // scenario, so they are held at 1e9.
        QTest::newRow("condor picked at the largest spot keeps its strikes in range")
            << typed([](auto& vm) {
                   vm.editUnderlying(1e9);
                   vm.setStrategyKind(ModelerStrategy::ironCondor);
                   return std::optional<QString>();
               })
            << false << lastStrike << 1e9;
        // The other end: strikes set below a spot of 0.5 would come to 0 or near it, so the lowest
        // is held at 0.5.
        QTest::newRow("condor picked at a 50-cent spot has strikes above 0") << typed([](auto& vm) {
            vm.editUnderlying(0.5);
            vm.setStrategyKind(ModelerStrategy::ironCondor);
            return std::optional<QString>();
        }) << false << firstStrike << 0.5;
        // Without strikes in the reply the reader makes its own from the spot. For 0.2 they are
        // held at 0.5, although the spot itself is lower.
        QTest::newRow("reply spot of 0.2 with default strikes")
            << replied({{QStringLiteral("strategy"), QStringLiteral("bull_call_spread")},
                        {QStringLiteral("underlying_price"), 0.2}})
            << false << firstStrike << 0.5;
        QTest::newRow("reply spot at the largest price, condor")
            << replied(condor({{QStringLiteral("underlying_price"), 1e9}})) << false << lastStrike
            << 1e9;
        QTest::newRow("reply spot past it reads as missing")
            << replied(condor({{QStringLiteral("underlying_price"), 2e9}})) << false << spot
            << 100.0;
        // Replies have wider ranges than typed fields: 36500 days against 1095, volatility up to
        // 1000 against 300, rates down to -100 against -5. A value past the bound is not clamped
        // but taken as absent and replaced by the default.
        QTest::newRow("reply of 36500 days")
            << replied(condor({{QStringLiteral("dte_days"), 36500}})) << false << days << 36500.0;
        QTest::newRow("reply past 36500 days reads as missing")
            << replied(condor({{QStringLiteral("dte_days"), 36501}})) << false << days << 30.0;
        QTest::newRow("reply volatility at 1000 %")
            << replied(condor({{QStringLiteral("implied_volatility_pct"), 1000}})) << false
            << volatility << 1000.0;
        QTest::newRow("reply volatility past 1000 % reads as missing")
            << replied(condor({{QStringLiteral("implied_volatility_pct"), 1000.5}})) << false
            << volatility << 30.0;
        QTest::newRow("reply rate at -100 %")
            << replied(condor({{QStringLiteral("risk_free_rate_pct"), -100}})) << false << rate
            << -100.0;
        QTest::newRow("reply dividend past 100 % reads as missing")
            << replied(condor({{QStringLiteral("dividend_yield_pct"), 101}})) << false << dividend
            << 0.0;
    }

    // Enters the value in one view model, saves, and restores in a fresh one. The two must end
    // with equal inputs, so widening a range at an entry without widening the snapshot reader
    // fails here.
    void savedScenarioRestores()
    {
        QFETCH(Entry, entry);
        QFETCH(bool, refused);
        QFETCH(Reading, read);
        QFETCH(double, stored);

        QTemporaryDir folder;
        SavedResearchStore vault(folder.path());
        const auto saving = makeViewModel();
        const ModelerInputs before = saving->inputs();
        const std::optional<QString> refusal = entry(*saving);
        QCOMPARE(refusal.has_value(), refused);
        // A refusal has to name the limit of 1000000000 so the user knows what to type instead,
        // and it must leave the whole scenario alone, not just the field.
        if (refused) {
            QVERIFY2(refusal->contains(QStringLiteral("$1000000000")), qPrintable(*refusal));
            QCOMPARE(saving->inputs(), before);
        }
        QCOMPARE(read(saving->inputs()), stored);

        saving->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        QCOMPARE(vault.artifacts().size(), 1);
        const auto restoring = makeViewModel();
        // On failure the saved JSON is printed, which shows the figure the reader turned down.
        QVERIFY2(restoring->restoreFromConsoleArtifact(vault.artifacts().first()),
                 qPrintable(vault.artifacts().first().parametersJSON));
        QCOMPARE(restoring->inputs(), saving->inputs());
    }

    // Saves in one view model and restores in another that shows a different scenario, so each
    // property checked must either come from the snapshot or visibly be left alone.
    void restoreReadsScenarioA()
    {
        QTemporaryDir folder;
        SavedResearchStore vault(folder.path());
        const auto saving = makeViewModel();
        saving->applyPreset(ModelerPresets::all()[6]); // cash-secured put, payoff perspective
        saving->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        const ResearchArtifactEnvelope envelope = vault.artifacts().first();

        // The restoring console shows another preset, with its question and its banner.
        const auto restoring = makeViewModel();
        // The restoring side gets its own preset, output, prompt and error first; with the opening
        // state, many of the checks below could pass without the restore doing anything.
        restoring->applyPreset(ModelerPresets::all()[1]);
        restoring->setAuthoritativeOutput(ModelerAuthoritativeOutput());
        restoring->setPromptInput(QStringLiteral("my prompt"));
        restoring->setErrorBanner(QStringLiteral("An earlier failure."));
        QVERIFY(restoring->restoreFromConsoleArtifact(envelope));
        QCOMPARE(restoring->inputs(), ModelerPresets::all()[6].inputs);
        // 176.8 is 170 x 1.04: B is derived from the restored A and not read from the snapshot.
        QCOMPARE(restoring->comparisonInputs().underlying, 176.8);
        QCOMPARE(restoring->comparisonReport(),
                 ModelerComparisonReport::computeLocal(restoring->inputs(),
                                                       restoring->comparisonInputs()));
        QCOMPARE(restoring->authoritativeOutput(), std::nullopt);
        QCOMPARE(restoring->selectedTab(), ModelerWorkspaceTab::surface);
        // The snapshot was made in the payoff view, but the restoring side keeps its own
        // perspective.
        QCOMPARE(restoring->perspective(), ModelerPresets::all()[1].perspective); // not restored
        // What described the scenario before the restore does not label the restored one.
        QCOMPARE(restoring->selectedPresetTitle(), std::nullopt);
        // The prompt is emptied, because "my prompt" has nothing to do with the restored scenario.
        QCOMPARE(restoring->promptInput(), QString());
        QCOMPARE(restoring->statusBanner(), std::nullopt);
        QCOMPARE(restoring->errorBanner(), std::nullopt); // it was about the scenario replaced
    }

    // A reply asked about a scenario the user has changed since would put back what the user
    // just replaced, or an error about a scenario no longer shown: it is dropped, and nobody
    // waits for it, so the busy state ends with the change while the service still holds the
    // request; once it lands, the status line says it was not applied. Changes that leave the
    // scenario as it was let the reply in.
    void lateRepliesNeverReplaceWhatTheUserDidSince_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<Edit>("userAction");
        QTest::addColumn<bool>("dropped");

        // The rule behind the last field: a reply is dropped when the user changed something the
        // request was sent with or its reply would replace. An interpretation also derives B anew,
        // so typing B's spot drops it, while a render keeps B's market and is still applied. The
        // prompt matters to render and interpretation, and not to a comparison.
        const QList<std::tuple<const char*, QString, Edit, bool>> cases{
            {"render, then a spot typed", QStringLiteral("render"),
             [](auto& vm) { vm.editUnderlying(150); }, true},
            {"render, then a strike typed", QStringLiteral("render"),
             [](auto& vm) { vm.editStrike(1, 155); }, true},
            {"render, then another strategy picked", QStringLiteral("render"),
             [](auto& vm) { vm.setStrategyKind(ModelerStrategy::longStraddle); }, true},
            {"interpretation, then the days typed", QStringLiteral("interpretation"),
             [](auto& vm) { vm.editDteDays(20); }, true},
            {"interpretation, then another strategy picked", QStringLiteral("interpretation"),
             [](auto& vm) { vm.setStrategyKind(ModelerStrategy::ironCondor); }, true},
            {"comparison, then scenario B's spot typed", QStringLiteral("comparison"),
             [](auto& vm) { vm.editComparisonUnderlying(150); }, true},
            {"comparison, then scenario A's volatility typed", QStringLiteral("comparison"),
             [](auto& vm) { vm.editIvPct(41); }, true},
            {"comparison, then Reset Scenario B", QStringLiteral("comparison"),
             [](auto& vm) { vm.syncComparisonDefaultFromA(); }, true},
            {"render, then another tab shown", QStringLiteral("render"),
             [](auto& vm) { vm.setSelectedTab(ModelerWorkspaceTab::compare); }, false},
            {"render, then a spot refused", QStringLiteral("render"),
             [](auto& vm) { vm.editUnderlying(2e12); }, false},
            {"interpretation, then the same days typed again", QStringLiteral("interpretation"),
             [](auto& vm) { vm.editDteDays(45); }, false},
            // A reply is measured against what was sent, not against the changes made since.
            {"render, then a spot typed and set back", QStringLiteral("render"),
             [](auto& vm) {
                 // 142 is the spot that was sent. The first edit would drop the reply; the second
                 // puts the scenario back, and the reply fits again.
                 vm.editUnderlying(150);
                 vm.editUnderlying(142);
             },
             false},
            {"interpretation, then the prompt typed and set back", QStringLiteral("interpretation"),
             [](auto& vm) {
                 // The prompt comes back with blanks and a line break around it. An interpretation
                 // sends the trimmed text, so this is the same prompt as the one sent.
                 const QString sent = vm.promptInput();
                 vm.setPromptInput(QStringLiteral("Model a long put."));
                 vm.setPromptInput(QStringLiteral("  ") + sent + QStringLiteral("\n"));
             },
             false},
            {"comparison, then scenario B's volatility typed and set back",
             QStringLiteral("comparison"),
             [](auto& vm) {
                 // 35 is the opening volatility of B, so after the second edit both scenarios are
                 // again those the request carried.
                 vm.editComparisonIvPct(20);
                 vm.editComparisonIvPct(35);
             },
             false},
            // The service may read a scenario from the prompt a render sends.
            {"render, then the prompt typed", QStringLiteral("render"),
             [](auto& vm) { vm.setPromptInput(QStringLiteral("Model a long put.")); }, true},
            {"interpretation, then the prompt typed", QStringLiteral("interpretation"),
             [](auto& vm) { vm.setPromptInput(QStringLiteral("Model a long put.")); }, true},
            {"comparison, then the prompt typed", QStringLiteral("comparison"),
             [](auto& vm) { vm.setPromptInput(QStringLiteral("Model a long put.")); }, false},
            {"interpretation, then scenario B's spot typed", QStringLiteral("interpretation"),
             [](auto& vm) { vm.editComparisonUnderlying(150); }, true},
            {"render, then scenario B's spot typed", QStringLiteral("render"),
             [](auto& vm) { vm.editComparisonUnderlying(150); }, false},
            {"comparison, then another perspective", QStringLiteral("comparison"),
             [](auto& vm) { vm.setPerspective(ModelerPerspective::volatility); }, false},
            {"render, then a preset", QStringLiteral("render"),
             [](auto& vm) { vm.applyPreset(ModelerPresets::all().at(1)); }, true},
            {"interpretation, then a preset", QStringLiteral("interpretation"),
             [](auto& vm) { vm.applyPreset(ModelerPresets::all().at(1)); }, true},
            {"comparison, then a preset", QStringLiteral("comparison"),
             [](auto& vm) { vm.applyPreset(ModelerPresets::all().at(1)); }, true},
            {"render, then a hand-off", QStringLiteral("render"),
             [](auto& vm) { vm.adoptHandedStructure(serverLongCall); }, true},
            {"comparison, then another strategy picked", QStringLiteral("comparison"),
             [](auto& vm) { vm.setStrategyKind(ModelerStrategy::longPut); }, true},
            // The view is the user's; the figures still describe scenario A, so they are kept
            // (the reply is still awaited) without taking the view back.
            {"render, then 3D Volatility", QStringLiteral("render"),
             [](auto& vm) { vm.setPerspective(ModelerPerspective::volatility); }, false},
            {"render, then 2D Payoff", QStringLiteral("render"),
             [](auto& vm) { vm.setPerspective(ModelerPerspective::payoff); }, false},
            {"interpretation, then 3D Structure", QStringLiteral("interpretation"),
             [](auto& vm) { vm.setPerspective(ModelerPerspective::structure); }, false},
        };
        // Each case becomes two rows, one with a good reply and one with a failure, since an error
        // about a scenario no longer shown is as unwanted as its figures.
        for (const auto& [name, request, action, dropped] : cases) {
            QTest::addRow("%s, late reply", name) << request << false << action << dropped;
            QTest::addRow("%s, late failure", name) << request << true << action << dropped;
        }
    }

    void lateRepliesNeverReplaceWhatTheUserDidSince()
    {
        QFETCH(QString, request);
        QFETCH(bool, fails);
        QFETCH(Edit, userAction);
        QFETCH(bool, dropped);
        const LateRequest late = lateRequest(request, fails);
        const auto gate = std::make_shared<ReplyGate>();
        // The reply is held from the start, so the user's action surely falls between sending and
        // answering.
        m_service.route("POST", late.path, held(late.reply, gate));
        const auto viewModel = makeViewModel();
        QCoro::Task<> onItsWay = late.start(*viewModel);
        QTRY_COMPARE(m_service.requestCount(late.path), 1); // the service holds it
        QVERIFY(viewModel->isLoading());

        userAction(*viewModel);
        // Taken after the action and before the reply: this is the state a dropped reply must
        // leave alone and a wanted one must change.
        const QString afterTheUser = shownBy(*viewModel);
        const QString figuresAfterTheUser = shownBesidesTheStatus(*viewModel);
        const ModelerPerspective chosen = viewModel->perspective();
        // Checked while the service still holds the reply, so the end of the busy state cannot
        // come from its arrival.
        QCOMPARE(viewModel->isLoading(), !dropped);
        gate->release();
        await(std::move(onItsWay)); // the late outcome has arrived
        QVERIFY(!viewModel->isLoading());
        // The two outcomes need opposite checks. For a drop the figures stay and the status line
        // explains; otherwise something must differ, be it the new figures or the error banner, or
        // a reply ignored by mistake would go unseen.
        if (dropped) {
            QCOMPARE(shownBesidesTheStatus(*viewModel), figuresAfterTheUser);
            const QString status = viewModel->statusBanner().value_or(QString());
            QVERIFY2(status.startsWith(u"The reply to ") && status.contains(u"not applied"),
                     qPrintable(status));
        } else
            QVERIFY2(shownBy(*viewModel) != afterTheUser, "the reply is still wanted");
        // Whatever a reply brings, it never takes the view back to a perspective the user left.
        QCOMPARE(viewModel->perspective(), chosen);
    }

    // Render Server Surface for 3D Time, then 3D Volatility while it is on its way: the view
    // stays 3D Volatility, drawn from local figures and labelled so (showsServerSurface), and
    // the tab stays where the user is. The service's surface is kept: 3D Time shows it.
    void aRenderForALeftPerspectiveKeepsTheUsersView()
    {
        const auto gate = std::make_shared<ReplyGate>();
        m_service.route(
            "POST", QStringLiteral("/api/modeler/generate"),
            held(Reply::json(renderedSurface(QStringLiteral("Long Call · 3D Time"))), gate));
        const auto viewModel = makeViewModel();
        // Tab and inspected column are set to values other than the opening ones, so that a later
        // change or lack of change can be seen.
        viewModel->setSelectedTab(ModelerWorkspaceTab::surface);
        viewModel->setInspectCol(20);
        QCoro::Task<> render = viewModel->renderAuthoritativeSurface();
        QTRY_COMPARE(m_service.requestCount(QStringLiteral("/api/modeler/generate")), 1);
        // The request names the perspective as "time_view", while the reply calls it
        // "time_surface_3d"; the two names belong to different directions and are not compared
        // with each other.
        QCOMPARE(m_service.requests().first().jsonBody().value(QStringLiteral("perspective")),
                 QStringLiteral("time_view"));
        // The user leaves the view the surface was asked for and changes the tab too. Neither is a
        // change of the scenario, so the request stays wanted.
        viewModel->setPerspective(ModelerPerspective::volatility);
        viewModel->setSelectedTab(ModelerWorkspaceTab::compare);
        QVERIFY2(viewModel->isLoading(), "the surface still describes scenario A");
        gate->release();
        await(std::move(render));

        QVERIFY(!viewModel->isLoading());
        QCOMPARE(viewModel->perspective(), ModelerPerspective::volatility);
        QCOMPARE(viewModel->selectedTab(), ModelerWorkspaceTab::compare);
        QCOMPARE(viewModel->inputs(), serverLongCall);
        QCOMPARE(viewModel->authoritativeOutput()->title, QStringLiteral("Long Call · 3D Time"));
        // The output has arrived and is stored, but its rows are days and this view needs
        // volatility, so the grid drawn is a local preview of the new scenario.
        QVERIFY(!viewModel->showsServerSurface());
        QCOMPARE(viewModel->activeSurfaceGrid(),
                 ModelerSurfaceGrid::preview(serverLongCall, true, 28, 20));
        // Scenario A went from spot 142 to 250, so the column chosen before, 20, would mark an
        // unrelated price; it moves to the one nearest the new spot in the grid that is drawn.
        QCOMPARE(viewModel->inspectCol(),
                 viewModel->activeSurfaceGrid().nearestCol(serverLongCall.underlying));
        // Because the view on screen is another one, the line names the perspective the surface
        // was rendered for.
        QCOMPARE(viewModel->statusBanner(),
                 QStringLiteral("Authoritative server surface rendered for 3D Time: Long Call · "
                                "3D Time.") +
                     longCallForThePreset);

        viewModel->setPerspective(ModelerPerspective::time);
        QVERIFY(viewModel->showsServerSurface());
        QCOMPARE(viewModel->activeSurfaceGrid(), *viewModel->authoritativeOutput()->mainSurface);
        viewModel->setPerspective(ModelerPerspective::payoff); // the payoff chart is local
        QVERIFY(!viewModel->showsServerSurface());
    }

    // The same surface drawn under a perspective on its axis: nothing the user sees moves but
    // the surface, which is the service's now. A render whose scenario is the one on screen
    // leaves the inspected cell where the user put it when the grid drawn does not change.
    void aRenderForALeftPerspectiveOnItsAxisShowsTheServersSurface()
    {
        const auto gate = std::make_shared<ReplyGate>();
        m_service.route("POST", QStringLiteral("/api/modeler/generate"),
                        held(Reply::json(renderedSurface(QStringLiteral("Late"))), gate));
        const auto viewModel = makeViewModel();
        QCoro::Task<> render = viewModel->renderAuthoritativeSurface();
        QTRY_COMPARE(m_service.requestCount(QStringLiteral("/api/modeler/generate")), 1);
        // The structure view shares the days axis with the time view that was requested, so the
        // surface can be drawn there as soon as it arrives.
        viewModel->setPerspective(ModelerPerspective::structure);
        gate->release();
        await(std::move(render));
        QCOMPARE(viewModel->perspective(), ModelerPerspective::structure);
        // A render that finds the user where it was asked for opens the surface tab; here the
        // perspective was changed meanwhile, so the tab stays.
        QCOMPARE(viewModel->selectedTab(), ModelerWorkspaceTab::scenario);
        QVERIFY(viewModel->showsServerSurface());
        QCOMPARE(viewModel->activeSurfaceGrid(), *viewModel->authoritativeOutput()->mainSurface);
        // Of the two columns 240 and 260, both 10 away from the spot 250, the lower one is taken,
        // as in the plain render test.
        QCOMPARE(viewModel->inspectCol(), 0); // the service's grid is not the one drawn before
    }

    // A prompt read while the user chose another perspective: the new scenario comes in, in the
    // perspective the user chose last, whatever the service read from the prompt.
    void anInterpretationKeepsAPerspectiveChosenMeanwhile()
    {
        const auto gate = std::make_shared<ReplyGate>();
        m_service.route(
            "POST", QStringLiteral("/api/modeler/scenario"),
            held(Reply::json(QJsonObject{
                     {QStringLiteral("parameters"), longCallParameters()},
                     {QStringLiteral("perspective"), QStringLiteral("time_surface_3d")}}),
                 gate));
        const auto viewModel = makeViewModel();
        QCoro::Task<> interpretation = viewModel->interpretPromptWithServer();
        QTRY_COMPARE(m_service.requestCount(QStringLiteral("/api/modeler/scenario")), 1);
        // The reply asks for the time view, and the new scenario must come in without it. In
        // interpretPrompt, where no choice was made during the request, the reply's perspective is
        // used.
        viewModel->setPerspective(ModelerPerspective::payoff);
        gate->release();
        await(std::move(interpretation));
        QCOMPARE(viewModel->inputs(), serverLongCall);
        QCOMPARE(viewModel->perspective(), ModelerPerspective::payoff);
    }

    // A reply that lands after a newer request of its kind was sent is dropped, whichever of the
    // two fails: the newer request's outcome is what stays on screen. The requests are told
    // apart by the session header, which the provider numbers per request.
    void aReplyOvertakenByANewerRequestIsDropped_data()
    {
        // Three kinds of request, with the older or the newer of the pair failing, make six rows.
        // Since exactly one of the two fails, the state after the newer reply differs from what
        // the older would leave.
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("olderFails");
        for (const char* kind : {"render", "interpretation", "comparison"}) {
            QTest::addRow("%s: the older succeeds late, the newer fails", kind)
                << QString::fromLatin1(kind) << false;
            QTest::addRow("%s: the older fails late, the newer succeeds", kind)
                << QString::fromLatin1(kind) << true;
        }
    }

    void aReplyOvertakenByANewerRequestIsDropped()
    {
        QFETCH(QString, request);
        QFETCH(bool, olderFails);
        const LateRequest older = lateRequest(request, olderFails);
        // The same request with the opposite outcome, sent to the same path; that is why a
        // handler, and not a fixed route, has to choose the reply.
        const LateRequest newer = lateRequest(request, !olderFails);
        const auto gate = std::make_shared<ReplyGate>();
        // The handler refers to this function's locals, so both requests must be finished before
        // the function returns. The older one is identified by the first number the header
        // provider gave out.
        m_service.routeHandler(
            "POST", older.path, [&](const FakeResearchService::Request& received) {
                return received.header("X-Modeler-Session") == "client-1" ? held(older.reply, gate)
                                                                          : newer.reply;
            });
        const auto viewModel = makeViewModel();
        QCoro::Task<> first = older.start(*viewModel);
        // Waits until the service has the older request before the newer is sent, so the newer one
        // really overtakes it.
        QTRY_COMPARE(m_service.requestCount(older.path), 1);
        await(newer.start(*viewModel));
        const QString afterTheNewer = shownBy(*viewModel);
        QVERIFY(!viewModel->isLoading());
        gate->release();
        await(std::move(first));
        // The status line is part of this comparison, so a reply overtaken by a newer one is
        // dropped without a word, unlike one dropped because the user changed the scenario.
        QCOMPARE(shownBy(*viewModel), afterTheNewer);
        QVERIFY(!viewModel->isLoading());
    }

    // A scenario given whole (a preset, a restore, a hand-off, an interpreted prompt) is a new
    // scenario: its number moves on, so refusals typed against the old one end even where the
    // values are equal, and the error banner about the old one goes. Edits keep the scenario.
    void aNewScenarioEndsWhatWasSaidOfTheOld_data()
    {
        // The three rows marked true bring figures equal to those on screen, so the new number
        // cannot come from a change of values.
        QTest::addColumn<Edit>("action");
        QTest::addColumn<bool>("newScenario");

        QTest::newRow("a preset, the one already shown")
            << Edit([](auto& vm) { vm.applyPreset(firstPreset()); }) << true;
        QTest::newRow("a restore of the scenario already shown") << Edit([](auto& vm) {
            vm.restoreFromConsoleArtifact(ResearchArtifactEnvelope::make(
                QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler,
                QStringLiteral("t"), QStringLiteral("s"),
                QString::fromUtf8(Json::encodePretty(firstPreset().inputs)), QStringLiteral("{}"),
                {}));
        }) << true;
        QTest::newRow("a hand-off of equal values")
            << Edit([](auto& vm) { vm.adoptHandedStructure(firstPreset().inputs); }) << true;
        QTest::newRow("a field edit") << Edit([](auto& vm) { vm.editRatePct(5); }) << false;
        // A new strategy changes the inputs much more than some presets would, and still it is an
        // edit: the user goes on working on the same scenario, so the number and the error stay.
        QTest::newRow("another strategy picked")
            << Edit([](auto& vm) { vm.setStrategyKind(ModelerStrategy::longCall); }) << false;
        QTest::newRow("scenario B edited")
            << Edit([](auto& vm) { vm.editComparisonRatePct(5); }) << false;
    }

    void aNewScenarioEndsWhatWasSaidOfTheOld()
    {
        QFETCH(Edit, action);
        QFETCH(bool, newScenario);
        const auto viewModel = makeViewModel();
        // An error is on screen from the start; whether it goes is one of the three signs of a new
        // scenario, next to the number and its signal.
        viewModel->setErrorBanner(QStringLiteral("Service unavailable"));
        QSignalSpy numbered(viewModel.get(), &NativeModelerViewModel::scenarioNumberChanged);
        const quint64 before = viewModel->scenarioNumber();
        action(*viewModel);
        QCOMPARE(viewModel->scenarioNumber() != before, newScenario);
        QCOMPARE(numbered.size(), newScenario ? 1 : 0);
        QCOMPARE(viewModel->errorBanner().has_value(), !newScenario);
    }

    // A prompt that was read adds exactly one to the number, even though several properties change
    // with it. The second request fails, and the number has to stay, since refusals typed against
    // the present scenario are still about what is shown.
    void anInterpretedPromptIsANewScenario()
    {
        m_service.route(
            "POST", QStringLiteral("/api/modeler/scenario"),
            Reply::json(QJsonObject{{QStringLiteral("parameters"), longCallParameters()}}));
        const auto viewModel = makeViewModel();
        const quint64 before = viewModel->scenarioNumber();
        await(viewModel->interpretPromptWithServer());
        QCOMPARE(viewModel->scenarioNumber(), before + 1);

        m_service.route(
            "POST", QStringLiteral("/api/modeler/scenario"),
            Reply::json(503, QJsonObject{{QStringLiteral("error"), QStringLiteral("down")}}));
        await(viewModel->interpretPromptWithServer());
        QCOMPARE(viewModel->scenarioNumber(), before + 1); // a failure gives no scenario
    }

    // A restore's notice names the scenario restored; once the user changes that scenario the
    // modeler says so (displayReplaced), and the notice goes. What leaves scenario A as it was
    // says nothing.
    void usersOwnChangeEndsWhatARestoreBrought_data()
    {
        QTest::addColumn<Edit>("action");
        QTest::addColumn<bool>("told");

        QTest::newRow("a field edit") << Edit([](auto& vm) { vm.editDividendPct(1); }) << true;
        QTest::newRow("a strike edit") << Edit([](auto& vm) { vm.editStrike(0, 138); }) << true;
        // The spot is 142 and so is the typed strike, so the fill with the spot already gives the
        // final value. It still lengthened the list, which is a change of the scenario, and the
        // signal must come although storing the typed price then changes nothing.
        QTest::newRow("a strike the list did not hold, typed at the spot") << Edit([](auto& vm) {
            ModelerInputs oneStrike = vm.inputs();
            oneStrike.strikes = {140};
            vm.setInputs(oneStrike);
            vm.editStrike(1, oneStrike.underlying);
        }) << true;
        QTest::newRow("another strategy picked")
            << Edit([](auto& vm) { vm.setStrategyKind(ModelerStrategy::longStraddle); }) << true;
        QTest::newRow("the same value typed again")
            << Edit([](auto& vm) { vm.editDteDays(45); }) << false;
        // 2e12 is over the largest price, so nothing is stored and there is nothing to tell.
        QTest::newRow("a refused spot") << Edit([](auto& vm) { vm.editUnderlying(2e12); }) << false;
        QTest::newRow("scenario B edited")
            << Edit([](auto& vm) { vm.editComparisonIvPct(20); }) << false;
        QTest::newRow("another perspective")
            << Edit([](auto& vm) { vm.setPerspective(ModelerPerspective::payoff); }) << false;
        QTest::newRow("per contract") << Edit([](auto& vm) { vm.setPerContract(true); }) << false;
    }

    // Needs no restore: displayReplaced follows the user's change itself, and whoever shows the
    // notice listens for it. The test asks just whether the signal came, not how often.
    void usersOwnChangeEndsWhatARestoreBrought()
    {
        QFETCH(Edit, action);
        QFETCH(bool, told);
        const auto viewModel = makeViewModel();
        QSignalSpy replaced(viewModel.get(), &NativeModelerViewModel::displayReplaced);
        action(*viewModel);
        QCOMPARE(!replaced.isEmpty(), told);
    }

    // The rows go from text that is no JSON, over JSON of the wrong shape, to a well-formed
    // scenario with one figure out of range. The last two matter most: 1e30 does not fit an
    // integer, and a strike of 1e300 is over the largest price.
    void unreadableSnapshotChangesNothing_data()
    {
        QTest::addColumn<QString>("parametersJSON");
        QTest::newRow("not JSON") << "not json";
        QTest::newRow("an array") << "[1, 2]";
        QTest::newRow("another laboratory's request") << R"({"prompt": "hello"})";
        QTest::newRow("1e30 days")
            << R"({"kind":"long_call","underlying":100,"strikes":[100],"dteDays":1e30,"ivPct":30,"ratePct":4.5,"dividendPct":0})";
        QTest::newRow("a strike of 1e300")
            << R"({"kind":"long_call","underlying":100,"strikes":[1e300],"dteDays":30,"ivPct":30,"ratePct":4.5,"dividendPct":0})";
    }

    // The restore has to check the whole snapshot before it stores anything. An empty log proves
    // that no property was touched on the way to the failure, neither banner nor tab.
    void unreadableSnapshotChangesNothing()
    {
        QFETCH(QString, parametersJSON);
        const auto viewModel = makeViewModel();
        const ResearchArtifactEnvelope envelope = ResearchArtifactEnvelope::make(
            QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler, QStringLiteral("t"),
            QStringLiteral("s"), parametersJSON, QStringLiteral("{}"), {});
        NotificationLog log(*viewModel);
        QVERIFY(!viewModel->restoreFromConsoleArtifact(envelope));
        QCOMPARE(log.changed(), QString());
    }

    // A snapshot pairs scenario A with the prompt it was made from, never with words typed since
    // that made nothing of it. The service's replies here read a long call from any prompt.
    void aSnapshotRecordsThePromptScenarioAWasMadeFrom_data()
    {
        // `steps` leads to the state to be saved; the other two columns are the prompt and the
        // scenario that the snapshot must pair. An empty prompt means that no prompt made this
        // scenario.
        QTest::addColumn<Edit>("steps");
        QTest::addColumn<QString>("savedPrompt");
        QTest::addColumn<ModelerInputs>("savedInputs");

        const QString typed = QStringLiteral("A 30-day SPY iron condor at 210");
        // Types the prompt with blanks around it. The rows expect `typed` without them, so the
        // snapshot keeps the trimmed text even when a render sent it as it was.
        const auto type = [typed](NativeModelerViewModel& vm) {
            vm.setPromptInput(QStringLiteral("  ") + typed + QStringLiteral("\n"));
        };
        QTest::newRow("as it opens")
            << Edit([](auto&) {}) << firstPreset().question << firstPreset().inputs;
        // The prompt asks for an iron condor, but nothing has read it; the snapshot still holds
        // the preset's spread and must name the preset's question.
        QTest::newRow("a prompt typed, not parsed")
            << Edit(type) << firstPreset().question << firstPreset().inputs;
        QTest::newRow("a prompt typed and parsed") << Edit([type](auto& vm) {
            type(vm);
            await(vm.interpretPromptWithServer());
        }) << typed << serverLongCall;
        // No prompt made a scenario changed by hand, until it is set back.
        QTest::newRow("a parsed scenario edited by hand") << Edit([type](auto& vm) {
            type(vm);
            await(vm.interpretPromptWithServer());
            vm.editDteDays(30);
        }) << QString() << ModelerInputs{ModelerStrategy::longCall, 250, {260}, 30, 34, 4.5, 0};
        // 45 days is what the parsed scenario had. With the edit undone the figures are again
        // those the prompt gave, and the prompt is recorded again.
        QTest::newRow("a parsed scenario edited by hand and set back") << Edit([type](auto& vm) {
            type(vm);
            await(vm.interpretPromptWithServer());
            vm.editDteDays(30);
            vm.editDteDays(45);
        }) << typed << serverLongCall;
        QTest::newRow("the preset's spot typed")
            << Edit([](auto& vm) { vm.editUnderlying(300); }) << QString()
            << ModelerInputs{ModelerStrategy::bullCallSpread, 300, {140, 150}, 45, 38, 4.5, 0};
        // A long call picked at spot 142 gets its default strike at the spot.
        QTest::newRow("another strategy picked")
            << Edit([](auto& vm) { vm.setStrategyKind(ModelerStrategy::longCall); }) << QString()
            << ModelerInputs{ModelerStrategy::longCall, 142, {142}, 45, 38, 4.5, 0};
        // The render sends the typed words, from which the service read scenario A.
        QTest::newRow("a prompt typed, then a render the service read a scenario from")
            << Edit([type](auto& vm) {
                   type(vm);
                   await(vm.renderAuthoritativeSurface());
               })
            << typed << serverLongCall;
        // The service rendered the scenario sent, which was set by hand: no prompt made it.
        QTest::newRow("a prompt typed, then a render of the scenario on screen")
            << Edit([type](auto& vm) {
                   vm.setInputs(serverLongCall);
                   type(vm);
                   await(vm.renderAuthoritativeSurface());
               })
            << QString() << serverLongCall;
        QTest::newRow("a prompt typed, then a preset") << Edit([type](auto& vm) {
            type(vm);
            vm.applyPreset(ModelerPresets::all().at(1));
        }) << ModelerPresets::all().at(1).question << ModelerPresets::all().at(1).inputs;
        QTest::newRow("a hand-off with its prompt") << Edit([](auto& vm) {
            vm.adoptHandedStructure(serverLongCall, std::nullopt, QStringLiteral("Model a call."));
        }) << QStringLiteral("Model a call.") << serverLongCall;
        QTest::newRow("a restore, then a prompt typed") << Edit([type](auto& vm) {
            vm.restoreFromConsoleArtifact(ResearchArtifactEnvelope::make(
                QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler,
                QStringLiteral("t"), QStringLiteral("s"),
                QString::fromUtf8(Json::encodePretty(serverLongCall)), QStringLiteral("{}"), {}));
            type(vm);
        }) << QString() << serverLongCall;
    }

    void aSnapshotRecordsThePromptScenarioAWasMadeFrom()
    {
        QFETCH(Edit, steps);
        QFETCH(QString, savedPrompt);
        QFETCH(ModelerInputs, savedInputs);
        m_service.route(
            "POST", QStringLiteral("/api/modeler/scenario"),
            Reply::json(QJsonObject{{QStringLiteral("parameters"), longCallParameters()}}));
        m_service.route("POST", QStringLiteral("/api/modeler/generate"),
                        Reply::json(renderedSurface(QStringLiteral("Rendered"))));
        const auto viewModel = makeViewModel();
        steps(*viewModel);
        // The steps include requests; an error here means that a row did not reach the state it
        // describes, which would make the checks of the snapshot meaningless.
        QVERIFY(!viewModel->errorBanner());

        QTemporaryDir folder;
        SavedResearchStore vault(folder.path());
        viewModel->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        // The prompt is stored in the response part of the envelope, together with the inputs it
        // belongs to, so the pair is read from there and not from the parameters.
        const ModelerSnapshotPayload payload =
            Json::decode<ModelerSnapshotPayload>(vault.artifacts().first().responseJSON.toUtf8());
        QCOMPARE(payload.inputs, savedInputs);
        QCOMPARE(payload.prompt, savedPrompt);
    }
};

// Starts the tests with a QCoreApplication, which gives the event loop that network replies and
// coroutines need without asking for a display. The moc output is included after it because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_NativeModelerViewModel)
#include "tst_NativeModelerViewModel.moc"
