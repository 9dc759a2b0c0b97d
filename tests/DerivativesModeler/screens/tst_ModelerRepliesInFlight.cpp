#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerReplyReaders.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "ModelerScreenHarness.h"
#include "Platform/JsonCodec.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/ConsoleTestWindow.h"
#include "support/FakeResearchService.h"
#include "support/LocaleEntryRows.h"
#include "support/ModelerComparisonReplies.h"
#include "support/RenderedLongCall.h"
#include "support/ReplyGate.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

// Every request of the modeler that can be on its way, against every action of the user that can
// come meanwhile, in the console's window: the reply is either applied or dropped, the busy state
// ending with the action that made it unwanted; a dropped reply the user asked for is named in
// the status line with the reason. The service holds each reply until the test lets it go, so the
// order of events is the test's, not a timer's.
using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;
using ModelerScreenInput::click;
using ModelerScreenInput::pick;
using ModelerScreenInput::type;

namespace {

const ModelerPreset& firstPreset()
{
    return ModelerPresets::all().first();
}

const ModelerInputs qqqSpread{ModelerStrategy::bullCallSpread, 505, {500, 510}, 30, 22, 4.5, 0};
const QString handedPrompt = QStringLiteral("Model the QQQ 500/510 call spread.");
const ModelerInputs savedLongPut{ModelerStrategy::longPut, 90, {85}, 20, 30, 4, 1};
const QString typedPrompt = QStringLiteral("A 30-day SPY iron condor at 210");

// The long call the service reads from the first preset's question (or renders for it).
const ModelerInputs serviceLongCall{ModelerStrategy::longCall, 250, {260}, 45, 34, 4.5, 0};

QJsonObject interpretation(const QString& strategy, double spot, double strike,
                           const QString& explanation)
{
    return {
        {QStringLiteral("parameters"), QJsonObject{{QStringLiteral("strategy"), strategy},
                                                   {QStringLiteral("underlying_price"), spot},
                                                   {QStringLiteral("dte_days"), 45},
                                                   {QStringLiteral("implied_volatility_pct"), 34},
                                                   {QStringLiteral("strike_k1"), strike}}},
        {QStringLiteral("explanation"), explanation}};
}

// The user's locale while a row needs another one; back to the test's at the row's end.
std::optional<LocaleEntryRows::DefaultLocale>& userLocale()
{
    static std::optional<LocaleEntryRows::DefaultLocale> locale;
    return locale;
}

// A render of the long call's surface whose scenario parameters are `parameters`.
QJsonObject renderedWith(const QJsonObject& parameters)
{
    QJsonObject reply = renderedLongCall(QStringLiteral("Rendered"));
    QJsonObject scenario = reply.value(QStringLiteral("scenario")).toObject();
    scenario.insert(QStringLiteral("parameters"), parameters);
    reply.insert(QStringLiteral("scenario"), scenario);
    return reply;
}

Reply held(Reply reply, const std::shared_ptr<ReplyGate>& gate)
{
    reply.heldUntil = gate;
    return reply;
}

NativeModelerViewModel& modeler(ConsoleTestWindow& console)
{
    return console.viewModel<ModelerLaboratory>();
}

// A stage of the modeler, as its tab strip shows it.
void showStage(ConsoleTestWindow& console, ModelerWorkspaceTab tab)
{
    modeler(console).setSelectedTab(tab);
    QCoreApplication::processEvents();
}

// Replaces the prompt's text key by key, without submitting it.
void typeIntoPrompt(ConsoleTestWindow& console, const QString& text)
{
    showStage(console, ModelerWorkspaceTab::scenario);
    auto* prompt = console.find<QLineEdit>(QStringLiteral("modelerPromptField"));
    QVERIFY(prompt);
    prompt->setFocus();
    prompt->selectAll();
    QTest::keyClick(prompt, Qt::Key_Backspace);
    QTest::keyClicks(prompt, text);
}

// Replaces a number field's text key by key, leaving it typed but not entered (no Return, no
// Tab), as the user sees it while a reply lands.
void typeWithoutEntering(ConsoleTestWindow& console, ModelerWorkspaceTab stage,
                         const QString& field, const QString& text)
{
    showStage(console, stage);
    auto* input = console.find<QLineEdit>(field);
    QVERIFY2(input, qPrintable(field));
    input->setFocus();
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
    QCOMPARE(input->text(), text);
}

// A modeler snapshot of a scenario other than any preset's.
ResearchArtifactEnvelope savedSnapshot()
{
    return ResearchArtifactEnvelope::make(
        QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler,
        QStringLiteral("Long Put @ $90.00"), QStringLiteral("20 DTE · IV 30.0%"),
        QString::fromUtf8(Json::encodePretty(savedLongPut)), QStringLiteral("{}"), {});
}

enum class Request
{
    render,
    interpretation,
    comparison
};

QString pathOf(Request request)
{
    switch (request) {
    case Request::render:
        return QStringLiteral("/api/modeler/generate");
    case Request::interpretation:
        return QStringLiteral("/api/modeler/scenario");
    case Request::comparison:
        break;
    }
    return QStringLiteral("/api/modeler/compare");
}

// The late reply of each request, and the one a second request of its kind gets at once.
Reply lateReply(Request request, bool fails)
{
    if (fails)
        return Reply::json(503,
                           QJsonObject{{QStringLiteral("error"), QStringLiteral("late failure")}});
    switch (request) {
    case Request::render:
        return Reply::json(renderedLongCall(QStringLiteral("Late")));
    case Request::interpretation:
        return Reply::json(interpretation(QStringLiteral("long_call"), 250, 260,
                                          QStringLiteral("Late interpretation.")));
    case Request::comparison:
        break;
    }
    return Reply::json(fullComparison(9.25));
}

Reply newerReply(Request request)
{
    switch (request) {
    case Request::render:
        return Reply::json(renderedLongCall(QStringLiteral("Newer")));
    case Request::interpretation:
        return Reply::json(interpretation(QStringLiteral("long_put"), 90, 85,
                                          QStringLiteral("Newer interpretation.")));
    case Request::comparison:
        break;
    }
    return Reply::json(fullComparison(2.5));
}

QCoro::Task<> start(Request request, NativeModelerViewModel& viewModel)
{
    switch (request) {
    case Request::render:
        return viewModel.renderAuthoritativeSurface();
    case Request::interpretation:
        return viewModel.interpretPromptWithServer();
    case Request::comparison:
        break;
    }
    return viewModel.compareWithServer();
}

// Whether the late reply's own result (or failure) is what the modeler shows.
bool showsTheLateReply(Request request, bool fails, const NativeModelerViewModel& viewModel)
{
    if (fails) {
        const QString failure = QStringLiteral("Server returned HTTP 503: late failure");
        const QString expected = request == Request::comparison
                                     ? failure + QStringLiteral(". Showing local BSM attribution.")
                                     : failure;
        return viewModel.errorBanner() == expected;
    }
    switch (request) {
    case Request::render:
        return viewModel.authoritativeOutput() &&
               viewModel.authoritativeOutput()->title == u"Late" &&
               viewModel.inputs() == serviceLongCall;
    case Request::interpretation:
        return viewModel.inputs() == serviceLongCall &&
               viewModel.statusBanner() == u"Late interpretation.";
    case Request::comparison:
        break;
    }
    return viewModel.comparisonReport() && viewModel.comparisonReport()->isServerVerified &&
           viewModel.comparisonReport()->totalChange == 9.25;
}

// Everything a reply could change on the modeler but the status line.
QString figures(const NativeModelerViewModel& vm)
{
    const auto& output = vm.authoritativeOutput();
    const auto& report = vm.comparisonReport();
    return QString::fromUtf8(Json::encodePretty(vm.inputs()) +
                             Json::encodePretty(vm.comparisonInputs())) +
           QStringLiteral("prompt: %1\nsurface: %2\nreport: %3 %4\nerror: %5\nperspective: %6")
               .arg(vm.promptInput(), output ? output->title : QStringLiteral("local"),
                    report && report->isServerVerified ? QStringLiteral("server")
                                                       : QStringLiteral("local"),
                    QString::number(report ? report->totalChange : 0),
                    vm.errorBanner().value_or(QStringLiteral("none")),
                    ModelerPerspectives::rawValue(vm.perspective()));
}

// What the user does while a reply is on its way.
using Action = std::function<void(ConsoleTestWindow&, Request)>;

void saveSnapshot(ConsoleTestWindow& console)
{
    console.press(Qt::Key_S);
    QVERIFY(VaultWrites::settle(console.workspace.savedResearchStore()));
}

const ResearchArtifactEnvelope& lastSaved(ConsoleTestWindow& console)
{
    return console.workspace.savedResearchStore().artifacts().first();
}

QString promptIn(const ResearchArtifactEnvelope& saved)
{
    return QJsonDocument::fromJson(saved.responseJSON.toUtf8())
        .object()
        .value(QStringLiteral("prompt"))
        .toString();
}

// The same request again, the way the user can ask for it while the first is on its way:
// Ctrl+R renders again; Return in the prompt field parses again (its button is disabled); Run
// Server Comparison is disabled, so clicking it sends nothing.
void sameRequestAgain(ConsoleTestWindow& console, Request request)
{
    NativeModelerViewModel& vm = modeler(console);
    switch (request) {
    case Request::render:
        console.press(Qt::Key_R);
        QTRY_VERIFY(vm.authoritativeOutput() && vm.authoritativeOutput()->title == u"Newer");
        return;
    case Request::interpretation: {
        showStage(console, ModelerWorkspaceTab::scenario);
        auto* prompt = console.find<QLineEdit>(QStringLiteral("modelerPromptField"));
        QVERIFY(prompt);
        prompt->setFocus();
        QTest::keyClick(prompt, Qt::Key_Return);
        QTRY_COMPARE(vm.statusBanner(),
                     std::optional<QString>(QStringLiteral("Newer interpretation.")));
        return;
    }
    case Request::comparison:
        break;
    }
    showStage(console, ModelerWorkspaceTab::compare);
    auto* run = console.find<QAbstractButton>(QStringLiteral("runServerComparisonButton"));
    QVERIFY(run);
    QVERIFY2(!run->isEnabled(), "a comparison is awaited");
    click(*run);
}

struct UserAction
{
    const char* name;
    Action act;
    // The prompt a snapshot saved afterwards records: the one its scenario A was made from.
    QString savedPrompt;
};

QList<UserAction> userActions()
{
    const QString question = firstPreset().question;
    const ModelerPreset& secondPreset = ModelerPresets::all().at(1);
    return {
        {"a new prompt typed",
         [](ConsoleTestWindow& console, Request) { typeIntoPrompt(console, typedPrompt); },
         question},
        {"a new prompt typed, then the old one typed back",
         [question](ConsoleTestWindow& console, Request) {
             typeIntoPrompt(console, typedPrompt);
             typeIntoPrompt(console, question);
         },
         question},
        {"scenario A's spot typed",
         [](ConsoleTestWindow& console, Request) {
             showStage(console, ModelerWorkspaceTab::scenario);
             auto* spot = console.find<QLineEdit>(QStringLiteral("underlyingSpotField"));
             QVERIFY(spot);
             type(*spot, QStringLiteral("150"));
             QCOMPARE(modeler(console).inputs().underlying, 150.0);
         },
         QString()},
        // Typed and not yet entered: the field shows the user another scenario than the one the
        // reply is about. (The next command, Ctrl+2, enters it.)
        {"scenario A's spot typed, not yet entered",
         [](ConsoleTestWindow& console, Request) {
             typeWithoutEntering(console, ModelerWorkspaceTab::scenario,
                                 QStringLiteral("underlyingSpotField"), QStringLiteral("150"));
             QCOMPARE(modeler(console).inputs().underlying, firstPreset().inputs.underlying);
         },
         QString()},
        // Text that Return refuses never becomes scenario A ("142.0" under de_DE): it changes
        // nothing the reply was asked about.
        {"scenario A's spot typed in another notation, not yet entered",
         [](ConsoleTestWindow& console, Request) {
             userLocale().emplace(QStringLiteral("de_DE"));
             typeWithoutEntering(console, ModelerWorkspaceTab::scenario,
                                 QStringLiteral("underlyingSpotField"), QStringLiteral("142.0"));
             QCOMPARE(modeler(console).inputs().underlying, firstPreset().inputs.underlying);
         },
         question},
        {"scenario B's spot typed",
         [](ConsoleTestWindow& console, Request) {
             showStage(console, ModelerWorkspaceTab::compare);
             auto* spot = console.find<QLineEdit>(QStringLiteral("scenarioBSpotField"));
             QVERIFY(spot);
             type(*spot, QStringLiteral("160"));
             QCOMPARE(modeler(console).comparisonInputs().underlying, 160.0);
         },
         question},
        {"scenario B's volatility typed, not yet entered",
         [](ConsoleTestWindow& console, Request) {
             typeWithoutEntering(console, ModelerWorkspaceTab::compare,
                                 QStringLiteral("scenarioBVolatilityField"), QStringLiteral("36"));
             QCOMPARE(modeler(console).comparisonInputs().ivPct, 35.0);
         },
         question},
        {"another preset chosen",
         [&secondPreset](ConsoleTestWindow& console, Request) {
             showStage(console, ModelerWorkspaceTab::scenario);
             auto* row = console.find<QAbstractButton>(secondPreset.title);
             QVERIFY(row);
             click(*row);
         },
         secondPreset.question},
        {"another strategy picked",
         [](ConsoleTestWindow& console, Request) {
             showStage(console, ModelerWorkspaceTab::scenario);
             auto* picker = console.find<QComboBox>(QStringLiteral("strategyPicker"));
             QVERIFY(picker);
             pick(*picker, picker->currentIndex() + 2);
             QVERIFY(modeler(console).inputs().kind != firstPreset().inputs.kind);
         },
         QString()},
        {"another perspective chosen",
         [](ConsoleTestWindow& console, Request) {
             showStage(console, ModelerWorkspaceTab::surface);
             auto* strip =
                 console.find<ConsoleSegmentedTabStrip>(QStringLiteral("modelerPerspectivePicker"));
             QVERIFY(strip);
             auto* volatility = strip->findChild<QAbstractButton*>(
                 ModelerPerspectives::rawValue(ModelerPerspective::volatility));
             QVERIFY(volatility);
             click(*volatility);
             QCOMPARE(modeler(console).perspective(), ModelerPerspective::volatility);
         },
         question},
        {"a snapshot restored from Saved Research",
         [](ConsoleTestWindow& console, Request) {
             await(console.workspace.restoreArtifact(savedSnapshot()));
             QCOMPARE(modeler(console).inputs(), savedLongPut);
         },
         QString()},
        {"a structure handed over by the assistant",
         [](ConsoleTestWindow& console, Request) {
             console.handOver(qqqSpread, std::nullopt, handedPrompt);
             QCOMPARE(modeler(console).inputs(), qqqSpread);
         },
         handedPrompt},
        {"the same request again", sameRequestAgain, question},
        {"Ctrl+S",
         [question](ConsoleTestWindow& console, Request) {
             saveSnapshot(console);
             // The snapshot holds what was shown when it was taken.
             QCOMPARE(Json::decode<ModelerInputs>(lastSaved(console).parametersJSON.toUtf8()),
                      firstPreset().inputs);
             QCOMPARE(promptIn(lastSaved(console)), question);
         },
         question},
        {"New Intelligence Session",
         [](ConsoleTestWindow& console, Request) {
             console.press(Qt::Key_N);
             QCOMPARE(console.workspace.activeDestination(), ConsoleDestination::intelligence);
         },
         question},
        {"another laboratory visited, then the modeler again",
         [](ConsoleTestWindow& console, Request) {
             console.press(Qt::Key_3);
             console.press(Qt::Key_2);
         },
         question},
    };
}

// The decided outcome of a cell: applied, or not applied with the status line's reason (empty:
// a newer request of its kind answers instead, so nothing is said of the older one).
struct Outcome
{
    bool applied = true;
    QString reason;
};

Outcome applied()
{
    return {};
}

Outcome notApplied(Request request, const char* reason)
{
    const QString command = request == Request::render ? QStringLiteral("Render Server Surface")
                            : request == Request::interpretation
                                ? QStringLiteral("Parse Scenario")
                                : QStringLiteral("Run Server Comparison");
    return {false, QStringLiteral("The reply to %1 was not applied: %2 while it was on its way.")
                       .arg(command, QString::fromLatin1(reason))};
}

Outcome answeredByTheNewer()
{
    return {false, QString()};
}

// The table: one outcome per request and action, in the order of userActions().
QList<Outcome> decidedOutcomes(Request r)
{
    const bool render = r == Request::render;
    const bool comparison = r == Request::comparison;
    const Outcome replaced = notApplied(r, "another scenario was loaded");
    return {
        comparison ? applied() : notApplied(r, "the prompt was edited"),
        applied(),
        notApplied(r, "scenario A was changed"),
        notApplied(r, "scenario A was changed"),
        applied(),
        render ? applied() : notApplied(r, "scenario B was changed"),
        render ? applied() : notApplied(r, "scenario B was changed"),
        replaced,
        notApplied(r, "scenario A was changed"),
        applied(),
        replaced,
        replaced,
        comparison ? applied() : answeredByTheNewer(),
        applied(),
        applied(),
        applied(),
    };
}

} // namespace

Q_DECLARE_METATYPE(Request)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(std::function<void(QJsonObject&)>)

class tst_ModelerRepliesInFlight : public QObject
{
    Q_OBJECT

    FakeResearchService m_service;
    std::unique_ptr<ConsoleTestWindow> m_console;

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        ConsoleTestWindow::resetService(m_service);
        m_console = std::make_unique<ConsoleTestWindow>(m_service);
    }

    void cleanup()
    {
        m_console.reset();
        userLocale().reset();
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    }

    // A render says what it rendered. Echoed to 12 digits it is scenario A as sent; with other
    // figures it is said figure by figure against what was asked, in the user's notation; with
    // another structure, scenario B takes that structure at its own market, so that A against B
    // is one position moved, and the status line says so.
    void aRenderSaysWhatItRendered_data()
    {
        using Parameters = std::function<void(QJsonObject&)>;
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Parameters>("echo");
        QTest::addColumn<QString>("said"); // after "Authoritative server surface rendered: …."
        QTest::addColumn<bool>("newStructure");
        QTest::addColumn<QString>("title"); // the service's title of the surface
        QTest::newRow("the scenario sent, to 12 digits")
            << "en_US" << Parameters([](QJsonObject& p) {
                   p.insert(QStringLiteral("underlying_price"), 142.000000000001);
                   p.insert(QStringLiteral("implied_volatility_pct"), 37.999999999999996);
               })
            << QString() << false << QStringLiteral("Rendered");
        QTest::newRow("another spot")
            << "en_US"
            << Parameters([](QJsonObject& p) { p.insert(QStringLiteral("underlying_price"), 150); })
            << "The service rendered spot $150, not the $142 asked." << false << QStringLiteral("Rendered");
        // A title a page long is quoted short: the sentence after it still reads.
        QTest::newRow("another spot, under a title a page long")
            << "en_US"
            << Parameters([](QJsonObject& p) { p.insert(QStringLiteral("underlying_price"), 150); })
            << "The service rendered spot $150, not the $142 asked." << false
            << QStringLiteral("<b>BOLD</b>") + QString(3000, u'S');
        QTest::newRow("another volatility, in the user's notation")
            << "de_DE" << Parameters([](QJsonObject& p) {
                   p.insert(QStringLiteral("implied_volatility_pct"), 38.5);
               })
            << "The service rendered volatility 38,5%, not the 38% asked." << false << QStringLiteral("Rendered");
        QTest::newRow("another structure")
            << "en_US" << Parameters([](QJsonObject& p) {
                   p.insert(QStringLiteral("strategy"), QStringLiteral("long_call"));
                   p.insert(QStringLiteral("strike_k1"), 260);
                   p.remove(QStringLiteral("strike_k2"));
               })
            << "The service rendered strategy Long Call, not the Bull Call Spread asked; strikes "
               "$260, not the $140 / $150 asked. Scenario B follows it: the same Long Call $260, "
               "at B's own spot, days, volatility and rate."
            << true << QStringLiteral("Rendered");
    }

    void aRenderSaysWhatItRendered()
    {
        using Parameters = std::function<void(QJsonObject&)>;
        QFETCH(QString, locale);
        QFETCH(Parameters, echo);
        QFETCH(QString, said);
        QFETCH(bool, newStructure);
        QFETCH(QString, title);
        userLocale().emplace(locale);
        NativeModelerViewModel& vm = modeler(*m_console);
        m_console->press(Qt::Key_2);
        const ModelerInputs sent = vm.inputs();
        const ModelerInputs bBefore = vm.comparisonInputs();
        QJsonObject parameters = NativeModelerReplyReaders::parametersDict(sent);
        echo(parameters);
        QJsonObject reply = renderedWith(parameters);
        reply.insert(QStringLiteral("didactic"),
                     QJsonObject{{QStringLiteral("strategy_title"), title}});
        m_service.route("POST", pathOf(Request::render), Reply::json(reply));

        await(vm.renderAuthoritativeSurface());
        const QString quotedTitle =
            title.size() > 40 ? title.left(40) + QChar(0x2026) : title; // cut after 40 characters
        const QString rendered =
            QStringLiteral("Authoritative server surface rendered: ") + quotedTitle + u'.';
        QCOMPARE(vm.statusBanner(),
                 std::optional(said.isEmpty() ? rendered : rendered + u' ' + said));
        if (said.isEmpty())
            QCOMPARE(vm.inputs(), sent); // the user's figures, not the service's digits
        const ModelerInputs& a = vm.inputs();
        const ModelerInputs& b = vm.comparisonInputs();
        QCOMPARE(b.kind, a.kind);
        QCOMPARE(b.strikes, a.strikes);
        QCOMPARE(b.kind != bBefore.kind, newStructure);
        // B keeps its own market.
        QCOMPARE(b.underlying, bBefore.underlying);
        QCOMPARE(b.dteDays, bBefore.dteDays);
        QCOMPARE(b.ivPct, bBefore.ivPct);
        QCOMPARE(vm.comparisonReport(), ModelerComparisonReport::computeLocal(a, b));
        QCOMPARE(m_console->shownBanner(QStringLiteral("modelerBanner")), *vm.statusBanner());
    }

    void everyReplyMeetsWhatItWasAskedFor_data()
    {
        QTest::addColumn<Request>("request");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("applies");
        QTest::addColumn<QString>("notAppliedText");
        QTest::addColumn<QString>("savedPrompt");

        const QList<std::pair<Request, const char*>> requests{
            {Request::render, "render"},
            {Request::interpretation, "interpretation"},
            {Request::comparison, "comparison"}};
        const QList<UserAction> actions = userActions();
        for (const auto& [request, requestName] : requests) {
            const QList<Outcome> outcomes = decidedOutcomes(request);
            Q_ASSERT(outcomes.size() == actions.size());
            for (qsizetype i = 0; i < actions.size(); ++i)
                for (const bool fails : {false, true})
                    QTest::addRow("%s, then %s: %s", requestName, actions[i].name,
                                  fails ? "late failure" : "late reply")
                        << request << fails << actions[i].act << outcomes[i].applied
                        << outcomes[i].reason << actions[i].savedPrompt;
        }
    }

    void everyReplyMeetsWhatItWasAskedFor()
    {
        QFETCH(Request, request);
        QFETCH(bool, fails);
        QFETCH(Action, action);
        QFETCH(bool, applies);
        QFETCH(QString, notAppliedText);
        QFETCH(QString, savedPrompt);
        ConsoleTestWindow& console = *m_console;
        NativeModelerViewModel& vm = modeler(console);
        console.press(Qt::Key_2);
        const auto gate = std::make_shared<ReplyGate>();
        m_service.routeSequence("POST", pathOf(request),
                                {held(lateReply(request, fails), gate), newerReply(request)});

        QCoro::Task<> onItsWay = start(request, vm);
        QTRY_COMPARE(m_service.requestCount(pathOf(request)), 1); // the service holds it
        QVERIFY(vm.isLoading());

        action(console, request);
        if (QTest::currentTestFailed())
            return;
        // Nobody waits for a reply that will not be applied: the busy state ends with the action.
        QCOMPARE(vm.isLoading(), applies);
        const QString figuresBefore = figures(vm);
        const std::optional<QString> statusBefore = vm.statusBanner();

        gate->release();
        await(std::move(onItsWay));
        QVERIFY(!vm.isLoading());
        if (applies) {
            QVERIFY2(showsTheLateReply(request, fails, vm), qPrintable(figures(vm)));
        } else {
            QCOMPARE(figures(vm), figuresBefore);
            QCOMPARE(vm.statusBanner(),
                     notAppliedText.isEmpty() ? statusBefore : std::optional(notAppliedText));
        }

        // The modeler's screen says it, wherever the user was when the reply landed.
        console.press(Qt::Key_2);
        QCOMPARE(console.shownBanner(QStringLiteral("modelerBanner")),
                 vm.errorBanner().value_or(vm.statusBanner().value_or(QString())));
        if (!applies && !notAppliedText.isEmpty())
            QCOMPARE(console.shownBanner(QStringLiteral("modelerBanner")), notAppliedText);

        // A snapshot pairs scenario A only with the prompt it was made from.
        saveSnapshot(console);
        QCOMPARE(Json::decode<ModelerInputs>(lastSaved(console).parametersJSON.toUtf8()),
                 vm.inputs());
        QCOMPARE(promptIn(lastSaved(console)), savedPrompt);
    }
};

QTEST_MAIN(tst_ModelerRepliesInFlight)
#include "tst_ModelerRepliesInFlight.moc"
