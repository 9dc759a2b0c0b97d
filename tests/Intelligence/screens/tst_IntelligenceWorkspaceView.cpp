#include "ConsoleLaboratoryScreens.h"
#include "ConsoleWorkspace.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/LiveNativeIntelligenceClient.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Intelligence/Views/IntelligenceComposerEditor.h"
#include "Intelligence/Views/IntelligenceMarkdownTable.h"
#include "Intelligence/Views/IntelligenceMarkdownView.h"
#include "Intelligence/Views/IntelligenceRichText.h"
#include "Intelligence/Views/IntelligenceTranscriptStage.h"
#include "Intelligence/Views/IntelligenceTurnCard.h"
#include "Intelligence/Views/IntelligenceWorkspaceView.h"
#include "Platform/HttpTransport.h"
#include "Shell/ConsoleActions.h"
#include "WorkspaceView.h"
#include "support/FakeResearchService.h"
#include "support/LargeIntelligenceReply.h"
#include "support/LoopbackWorkspaceServices.h"
#include "views/UrlRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;

Q_DECLARE_METATYPE(ModelerInputs)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString chatPath = QStringLiteral("/api/intelligence/chat");

// A reply as JSON text; "\/" stands for "/" so that moc never meets "//" in a raw string.
Reply replyOf(const char* json)
{
    return Reply::text(200, QByteArray(json), "application/json");
}

const char* const answerWithFollowups = R"({"answer": "Spread costs $3.10.", "symbol": "NVDA",
    "response_mode": "restored_snapshot", "classification": "educational",
    "suggested_followups": ["What if IV drops?", "Compare 145/155"]})";

struct OpenedModeler
{
    std::optional<ModelerInputs> inputs;
    std::optional<ModelerPerspective> perspective;
    std::optional<QString> prompt;
    bool spotAwaitsEntry = false;
};

void click(QWidget& widget)
{
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, widget.rect().center());
}

// The assistant screen on a view model whose client talks to the loopback research service, with
// the window's two closures recorded.
struct Harness
{
    explicit Harness(FakeResearchService& service)
        : viewModel(
              std::make_shared<LiveNativeIntelligenceClient>(transport, service.baseUrl()),
              [] { return AuthHeaders(); }, [] {})
    {
    }

    IntelligenceWorkspaceView& screen()
    {
        if (!m_screen) {
            m_screen = std::make_unique<IntelligenceWorkspaceView>(
                viewModel,
                [this](const std::optional<ModelerInputs>& inputs,
                       const std::optional<ModelerPerspective>& perspective,
                       const std::optional<QString>& prompt, bool spotAwaitsEntry) {
                    opened.append({inputs, perspective, prompt, spotAwaitsEntry});
                },
                [this](const QString& notice) { notices.append(notice); });
            m_screen->resize(1280, 900);
            m_screen->show();
        }
        return *m_screen;
    }

    template <typename T = QWidget> T* find(const QString& objectName)
    {
        return screen().findChild<T*>(objectName);
    }

    template <typename T = QWidget> QList<T*> findAll(const QString& objectName)
    {
        return screen().findChildren<T*>(objectName);
    }

    // Types the question into the composer and presses Return, as a user asks.
    void ask(const QString& question)
    {
        auto* editor =
            find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"));
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClicks(editor, question);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    void askAndWait(const QString& question)
    {
        const qsizetype before = viewModel.turns().size();
        ask(question);
        QTRY_COMPARE(viewModel.turns().size(), before + 1);
        QCoreApplication::processEvents();
    }

    // Clicks the "Research Starters" tab, then the starter with this title.
    void chooseStarter(const QString& title)
    {
        auto* tabs = find<ConsoleSegmentedTabStrip>(QStringLiteral("intelligenceSubTabPicker"));
        QVERIFY(tabs);
        click(*tabs->findChild<QAbstractButton*>(QStringLiteral("Research Starters")));
        QAbstractButton* starter = nullptr;
        for (QAbstractButton* button : screen().currentStage()->findChildren<QAbstractButton*>())
            if (button->accessibleName() == title)
                starter = button;
        QVERIFY2(starter, qPrintable(title));
        click(*starter);
    }

    QList<IntelligenceTurnCard*> cards() { return screen().transcript()->turnCards(); }

    HttpTransport transport;
    NativeIntelligenceViewModel viewModel;
    QList<OpenedModeler> opened;
    QStringList notices;

private:
    std::unique_ptr<IntelligenceWorkspaceView> m_screen;
};

// The console's window as the application builds it: the workspace view in a main window whose
// shortcuts (Ctrl+1 to Ctrl+7, Ctrl+N) are the console's own actions, on the loopback service.
struct ConsoleWindow
{
    explicit ConsoleWindow(FakeResearchService& service) : workspace(servicesOn(service))
    {
        auto* content = new WorkspaceView(workspace, &window);
        window.setCentralWidget(content);
        window.addActions(content->consoleActions().modules());
        window.addAction(content->consoleActions().newSession());
        window.resize(1440, 920);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    NativeIntelligenceViewModel& assistant()
    {
        return workspace.laboratory<IntelligenceLaboratory>()->viewModel();
    }

    QTemporaryDir library;
    HttpTransport transport;
    ConsoleWorkspace workspace;
    QMainWindow window;

private:
    ConsoleWorkspace::Services servicesOn(FakeResearchService& service)
    {
        ConsoleWorkspace::Services services =
            loopbackWorkspaceServices(service, transport, library.path());
        services.laboratories = ConsoleLaboratoryScreens::registrations();
        return services;
    }
};

// Whether the whole widget shows in the scroll area's viewport.
bool shownWhole(const QScrollArea& area, const QWidget& widget)
{
    const QRect shown(widget.mapTo(area.viewport(), QPoint(0, 0)), widget.size());
    return area.viewport()->rect().contains(shown);
}

QString labelText(QWidget* root, const QString& objectName)
{
    auto* label = root->findChild<ConsoleTextLabel*>(objectName);
    return label ? label->text() : QStringLiteral("(no %1)").arg(objectName);
}

} // namespace

// The assistant screen offscreen against the loopback research service, driven by clicks and
// keys on widgets found by their identifiers.
class tst_IntelligenceWorkspaceView : public QObject
{
    Q_OBJECT

private:
    FakeResearchService m_service;

private slots:
    void initTestCase()
    {
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
        qputenv("XCTestConfigurationFilePath", "yarvo-tests");
        QVERIFY(m_service.start());
    }

    void init()
    {
        m_service.clearRoutes();
        m_service.clearRequests();
    }

    void emptyConversationShowsTheIntroduction()
    {
        Harness harness(m_service);
        QVERIFY(harness.find(QStringLiteral("emptySessionHero"))->isVisible());
        for (const char* id : {"nvda-bull-spread", "amd-call-exits", "aapl-csp", "iron-condor",
                               "straddle-vega", "covered-call"})
            QVERIFY2(harness.find(QStringLiteral("starter_") + QString::fromLatin1(id)), id);
        QCOMPARE(labelText(&harness.screen(), QStringLiteral("intelligenceTurnCount")),
                 QStringLiteral("0 turns"));
        QVERIFY(!harness.find(QStringLiteral("intelligenceBusyIndicator"))->isVisible());
    }

    // Asking shows the question in flight at once; the answer becomes a turn card.
    void askingShowsThePendingQuestionThenTheTurn()
    {
        Reply slow = replyOf(answerWithFollowups);
        slow.delay = 400ms;
        m_service.route("POST", chatPath, slow);
        Harness harness(m_service);
        harness.ask(QStringLiteral("Model a spread."));

        QWidget* pending = harness.find(QStringLiteral("pendingTurn"));
        QVERIFY(pending && pending->isVisible());
        QCOMPARE(
            pending->findChild<IntelligenceRichText*>(QStringLiteral("questionText"))->plainText(),
            QStringLiteral("Model a spread."));
        QVERIFY(!harness.find(QStringLiteral("emptySessionHero"))->isVisible());
        auto* editor =
            harness.find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"));
        QCOMPARE(editor->text(), QString());
        QVERIFY(editor->isReadOnly());
        QVERIFY(!harness.find<QAbstractButton>(QStringLiteral("intelligenceSubmitButton"))
                     ->isEnabled());
        QVERIFY(!harness.find<QAbstractButton>(QStringLiteral("newIntelligenceSessionButton"))
                     ->isEnabled());
        QVERIFY(harness.find(QStringLiteral("intelligenceBusyIndicator"))->isVisible());

        QTRY_COMPARE(harness.cards().size(), 1);
        QTRY_VERIFY(!harness.find(QStringLiteral("pendingTurn")));
        auto* panel = harness.cards().first()->findChild<ConsolePanelCard*>(
            QStringLiteral("turnAnswerPanel"));
        QVERIFY(panel);
        QCOMPARE(panel->title(), QStringLiteral("NVDA \u00b7 Research Interpretation"));
        QCOMPARE(panel->eyebrow(), QStringLiteral("Restored Snapshot"));
        QCOMPARE(panel->trailingBadge(), QStringLiteral("Educational"));
        QCOMPARE(labelText(&harness.screen(), QStringLiteral("intelligenceTurnCount")),
                 QStringLiteral("1 turn"));
        QVERIFY(!editor->isReadOnly());
        QVERIFY(harness.find<QAbstractButton>(QStringLiteral("newIntelligenceSessionButton"))
                    ->isEnabled());
    }

    void followUpClickSendsIt()
    {
        m_service.route("POST", chatPath, replyOf(answerWithFollowups));
        Harness harness(m_service);
        harness.askAndWait(QStringLiteral("first"));
        const QList<QPushButton*> followups = harness.cards().first()->followupButtons();
        QCOMPARE(followups.size(), 2);
        QCOMPARE(followups[0]->accessibleName(), QStringLiteral("What if IV drops?"));
        click(*followups[0]);
        QTRY_COMPARE(harness.cards().size(), 2);
        QCOMPARE(m_service.requests(chatPath)
                     .last()
                     .jsonBody()
                     .value(QStringLiteral("message"))
                     .toString(),
                 QStringLiteral("What if IV drops?"));
    }

    // Each new turn comes to the top of the transcript, however long the answers before it.
    void newTurnScrollsToTheTop()
    {
        QString longAnswer;
        for (int i = 0; i < 40; ++i)
            longAnswer += QStringLiteral("Paragraph %1 of a long answer.\n\n").arg(i);
        m_service.route("POST", chatPath,
                        Reply::json(QJsonObject{{QStringLiteral("answer"), longAnswer}}));
        Harness harness(m_service);
        harness.screen().resize(1020, 560); // the introduction is taller than the transcript
        harness.askAndWait(QStringLiteral("first"));
        harness.askAndWait(QStringLiteral("second"));
        QScrollArea* area = harness.screen().transcript()->scrollArea();
        const int top = harness.cards().last()->mapTo(area->widget(), QPoint(0, 0)).y();
        QVERIFY(top > 0);
        QTRY_COMPARE(area->verticalScrollBar()->value(),
                     std::min(top, area->verticalScrollBar()->maximum()));

        // A new conversation shows the introduction from its top.
        harness.viewModel.newConversation();
        QCOMPARE(area->verticalScrollBar()->value(), 0);
    }

    void handoffOpensTheModeler_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<ModelerInputs>("inputs");
        QTest::addColumn<std::optional<QString>>("prompt");
        QTest::addColumn<bool>("spotAwaitsEntry");
        QTest::addColumn<QStringList>("notice");

        const QString noSpot = QStringLiteral("The answer gave no spot price");
        QTest::newRow("iron condor with three strikes: its default strikes, no spot given")
            << QByteArray(R"({"answer": "a", "modeler_handoff": {"available": true,
                "strategy": "iron_condor", "strikes": [90, 95, 105], "dte_days": 45,
                "implied_volatility_pct": 24, "illustrative_prompt": "Model it."}})")
            << ModelerInputs{ModelerStrategy::ironCondor, 100, {88, 94, 106, 112}, 45, 24, 4.5, 0}
            << std::optional<QString>(QStringLiteral("Model it.")) << true
            << QStringList{noSpot, QStringLiteral("$100.00")};
        QTest::newRow("unknown strategy: a bull call spread on its strikes, with both notices")
            << QByteArray(R"({"answer": "a", "modeler_handoff": {"available": true,
                "strategy": "butterfly", "strikes": [95, 105]}})")
            << ModelerInputs{ModelerStrategy::bullCallSpread, 100, {95, 105}, 30, 30, 4.5, 0}
            << std::optional<QString>() << true
            << QStringList{QStringLiteral("\u201cbutterfly\u201d"), noSpot};
        QTest::newRow("SPY iron condor without a spot: at the middle of its strikes, not $100")
            << QByteArray(R"({"answer": "a", "symbol": "SPY", "modeler_handoff": {"available":
                true, "strategy": "iron_condor", "strikes": [430, 440, 460, 470], "dte_days": 30,
                "implied_volatility_pct": 16, "needs_spot": true}})")
            << ModelerInputs{ModelerStrategy::ironCondor, 450, {430, 440, 460, 470}, 30, 16, 4.5, 0}
            << std::optional<QString>() << true
            << QStringList{QStringLiteral("The answer gave no spot price for SPY"),
                           QStringLiteral("$450.00")};
        QTest::newRow("a hand-off that needs no spot keeps 100 and says nothing")
            << QByteArray(R"({"answer": "a", "modeler_handoff": {"available": true,
                "strategy": "long_put", "strikes": [95], "needs_spot": false}})")
            << ModelerInputs{ModelerStrategy::longPut, 100, {95}, 30, 30, 4.5, 0}
            << std::optional<QString>() << false << QStringList();
    }

    void handoffOpensTheModeler()
    {
        QFETCH(QByteArray, reply);
        QFETCH(ModelerInputs, inputs);
        QFETCH(std::optional<QString>, prompt);
        QFETCH(bool, spotAwaitsEntry);
        QFETCH(QStringList, notice);
        m_service.route("POST", chatPath, Reply::text(200, reply, "application/json"));
        Harness harness(m_service);
        harness.askAndWait(QStringLiteral("Model a condor."));
        auto* open = harness.find<QAbstractButton>(QStringLiteral("handoffOpenInModelerButton"));
        QVERIFY(open);
        click(*open);
        QCOMPARE(harness.opened.size(), 1);
        QCOMPARE(harness.opened.first().inputs, std::optional<ModelerInputs>(inputs));
        QCOMPARE(harness.opened.first().perspective,
                 std::optional<ModelerPerspective>(ModelerPerspective::time));
        QCOMPARE(harness.opened.first().prompt, prompt);
        QCOMPARE(harness.opened.first().spotAwaitsEntry, spotAwaitsEntry);
        QCOMPARE(harness.notices.size(), notice.isEmpty() ? 0 : 1);
        for (const QString& part : std::as_const(notice))
            QVERIFY2(harness.notices.first().contains(part), qPrintable(harness.notices.first()));
    }

    void whichModelerBlockShows_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("exhibit");
        QTest::addColumn<bool>("handoff");
        QTest::newRow("hand-off not available")
            << QByteArray(R"({"answer": "a", "modeler_handoff": {"available": false}})") << false
            << false;
        QTest::newRow("visualization and available hand-off: only the exhibit")
            << QByteArray(R"({"answer": "a", "visualization": {}, "modeler_handoff":
                {"available": true}})")
            << true << false;
        QTest::newRow("neither") << QByteArray(R"({"answer": "a"})") << false << false;
    }

    void whichModelerBlockShows()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, exhibit);
        QFETCH(bool, handoff);
        m_service.route("POST", chatPath, Reply::text(200, reply, "application/json"));
        Harness harness(m_service);
        harness.askAndWait(QStringLiteral("q"));
        QCOMPARE(harness.find(QStringLiteral("inlineModelExhibit")) != nullptr, exhibit);
        QCOMPARE(harness.find(QStringLiteral("modelerHandoffBlock")) != nullptr, handoff);
    }

    void exhibitOpensTheModelerOnTheVisualization()
    {
        m_service.route("POST", chatPath, replyOf(R"({"answer": "a", "visualization": {"scenario":
            {"perspective": "volatility_view", "parameters": {"strategy": "long_put",
            "underlying_price": 80, "strike_k1": 75, "dte_days": 20}}}})"));
        Harness harness(m_service);
        harness.askAndWait(QStringLiteral("Model a put."));
        auto* open = harness.find<QAbstractButton>(QStringLiteral("exhibitOpenInModelerButton"));
        QVERIFY(open);
        click(*open);
        QCOMPARE(harness.opened.size(), 1);
        QCOMPARE(harness.opened.first().inputs,
                 std::optional<ModelerInputs>(
                     ModelerInputs{ModelerStrategy::longPut, 80, {75}, 20, 30, 4.5, 0}));
        QCOMPARE(harness.opened.first().perspective,
                 std::optional<ModelerPerspective>(ModelerPerspective::volatility));
        QCOMPARE(harness.opened.first().prompt,
                 std::optional<QString>(QStringLiteral("Model a put.")));
        QVERIFY(harness.notices.isEmpty());
    }

    void handoffThroughTheWindowSwitchesToTheModeler_data()
    {
        QTest::addColumn<QByteArray>("needsSpot");
        QTest::addColumn<double>("underlying");
        QTest::addColumn<bool>("spotAwaitsEntry");
        QTest::newRow("with a spot: the surface at 100") << QByteArray("false") << 100.0 << false;
        QTest::newRow("without a spot: the spot field waits at the strike")
            << QByteArray("true") << 105.0 << true;
    }

    // Through the window: the modeler takes the structure and comes to the front, and the
    // assistant screen that held the button goes without harm. Without a spot the scenario stage
    // comes first, the keyboard in its spot field, and the console says why.
    void handoffThroughTheWindowSwitchesToTheModeler()
    {
        QFETCH(QByteArray, needsSpot);
        QFETCH(double, underlying);
        QFETCH(bool, spotAwaitsEntry);
        QTemporaryDir library;
        HttpTransport transport;
        m_service.route("POST", chatPath,
                        Reply::text(200,
                                    R"({"answer": "a", "modeler_handoff": {"available": true,
            "strategy": "long_call", "strikes": [105], "dte_days": 60, "needs_spot": )" +
                                        needsSpot +
                                        R"(, "illustrative_prompt": "Model a 60-day call."}})",
                                    "application/json"));
        m_service.route("GET", QStringLiteral("/api/auth/session"),
                        Reply::json(QJsonObject{{QStringLiteral("authenticated"), false}}));
        ConsoleWorkspace::Services services =
            loopbackWorkspaceServices(m_service, transport, library.path());
        services.laboratories = ConsoleLaboratoryScreens::registrations();
        ConsoleWorkspace workspace(std::move(services));
        NativeModelerViewModel& modeler = workspace.laboratory<ModelerLaboratory>()->viewModel();
        WorkspaceView window(workspace);
        window.resize(1440, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        NativeIntelligenceViewModel& assistant =
            workspace.laboratory<IntelligenceLaboratory>()->viewModel();
        assistant.setDraft(QStringLiteral("Model a call."));
        assistant.send();
        QTRY_COMPARE(assistant.turns().size(), 1);
        auto* open =
            window.findChild<QAbstractButton*>(QStringLiteral("handoffOpenInModelerButton"));
        QVERIFY(open);
        click(*open);
        QCOMPARE(workspace.activeDestination(), ConsoleDestination::modeler);
        QCOMPARE(modeler.inputs(),
                 (ModelerInputs{ModelerStrategy::longCall, underlying, {105}, 60, 30, 4.5, 0}));
        QCOMPARE(modeler.perspective(), ModelerPerspective::time);
        QCOMPARE(modeler.promptInput(), QStringLiteral("Model a 60-day call."));
        // The modeler opened on its first preset; the handed call is not that preset.
        QCOMPARE(modeler.selectedPresetTitle(), std::nullopt);
        QVERIFY(!window.findChild<IntelligenceWorkspaceView*>());
        QCOMPARE(modeler.spotAwaitsEntry(), spotAwaitsEntry);
        if (!spotAwaitsEntry) {
            QCOMPARE(modeler.selectedTab(), ModelerWorkspaceTab::surface);
            QVERIFY(!workspace.notice());
            return;
        }
        QCOMPARE(modeler.selectedTab(), ModelerWorkspaceTab::scenario);
        QVERIFY(workspace.notice());
        QVERIFY2(workspace.notice()->contains(QStringLiteral("$105.00")),
                 qPrintable(*workspace.notice()));
        auto* spot = window.findChild<QLineEdit*>(QStringLiteral("underlyingSpotField"));
        QVERIFY(spot);
        QTRY_VERIFY(spot->hasFocus());
        // The user types the price: the modeler takes it and stops waiting.
        QTest::keyClicks(spot, QStringLiteral("118.4"));
        QTest::keyClick(spot, Qt::Key_Return);
        QCOMPARE(modeler.inputs().underlying, 118.4);
        QVERIFY(!modeler.spotAwaitsEntry());
    }

    // The window's notice about a hand-off speaks of that hand-off only: a later one whose answer
    // gave its spot leaves no word of a price the modeler no longer holds.
    void aLaterHandoffLeavesNoStaleSpotNotice()
    {
        m_service.routeSequence(
            "POST", chatPath,
            {replyOf(R"({"answer": "a", "symbol": "SPY", "modeler_handoff": {"available": true,
                "strategy": "iron_condor", "strikes": [430, 440, 460, 470], "needs_spot": true}})"),
             replyOf(R"({"answer": "b", "visualization": {"scenario": {"parameters":
                {"strategy": "long_call", "underlying_price": 100, "strike_k1": 100}}}})")});
        m_service.route("GET", QStringLiteral("/api/auth/session"),
                        Reply::json(QJsonObject{{QStringLiteral("authenticated"), false}}));
        ConsoleWindow console(m_service);
        const auto ask = [&console](const QString& question) {
            NativeIntelligenceViewModel& assistant = console.assistant();
            const qsizetype before = assistant.turns().size();
            QTest::keyClick(&console.window, Qt::Key_1, Qt::ControlModifier);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClicks(focused, question);
            QTest::keyClick(focused, Qt::Key_Return);
            QTRY_COMPARE(assistant.turns().size(), before + 1);
        };
        const auto press = [&console](const QString& objectName) {
            auto* open = console.window.findChildren<QAbstractButton*>(objectName).value(0);
            QVERIFY2(open, qPrintable(objectName));
            click(*open);
        };

        ask(QStringLiteral("Model a SPY condor."));
        press(QStringLiteral("handoffOpenInModelerButton"));
        QVERIFY(console.workspace.notice());
        QVERIFY2(console.workspace.notice()->contains(QStringLiteral("$450.00")),
                 qPrintable(*console.workspace.notice()));

        ask(QStringLiteral("Model a call."));
        press(QStringLiteral("exhibitOpenInModelerButton"));
        QCOMPARE(console.workspace.activeDestination(), ConsoleDestination::modeler);
        QCOMPARE(console.workspace.laboratory<ModelerLaboratory>()->viewModel().inputs().underlying,
                 100.0);
        QVERIFY2(!console.workspace.notice(),
                 qPrintable(console.workspace.notice().value_or(QString())));
    }

    void citationsTab()
    {
        UrlRecorder desktop({QStringLiteral("http"), QStringLiteral("https")});
        m_service.route("POST", chatPath, replyOf(R"({"answer": "a", "inference_used": true,
            "data_boundary": "public_research_only", "epistemic_breakdown": {"observed": ["o1"]},
            "citations": [{"title": "Cboe primer", "source": "Cboe", "date": "2024-03-01",
            "url": "https:\/\/www.cboe.com\/education\/"}, {"title": "10-K", "source": "SEC",
            "date": "2024-02-21", "url": "http:\/\/sec.gov\/"}, {"title": "Desk note"}]})"));
        Harness harness(m_service);
        auto* tabs =
            harness.find<ConsoleSegmentedTabStrip>(QStringLiteral("intelligenceSubTabPicker"));
        click(*tabs->findChild<QAbstractButton*>(QStringLiteral("Epistemic & Citations")));
        QCOMPARE(harness.viewModel.selectedTab(), IntelligenceWorkspaceTab::epistemic);
        QVERIFY(harness.find(QStringLiteral("noActiveTurn"))->isVisible());

        click(*tabs->findChild<QAbstractButton*>(QStringLiteral("Conversation & Exhibits")));
        harness.askAndWait(QStringLiteral("q"));
        click(*tabs->findChild<QAbstractButton*>(QStringLiteral("Epistemic & Citations")));
        QTRY_VERIFY(!harness.find(QStringLiteral("noActiveTurn")));
        auto* epistemic = harness.find<ConsolePanelCard>(QStringLiteral("epistemicPanel"));
        QCOMPARE(epistemic->eyebrow(), QStringLiteral("Public Research Only"));
        QCOMPARE(epistemic->trailingBadge(), QStringLiteral("Grounded Narration"));
        QCOMPARE(epistemic->badgeTint(), ConsoleTheme::electricBlue());
        QStringList notes;
        for (auto* note : harness.findAll<ConsoleTextLabel>(QStringLiteral("epistemicEmptyNote")))
            notes.append(note->text());
        QCOMPARE(notes,
                 (QStringList{QStringLiteral("No theoretical option model outputs attached."),
                              QStringLiteral("None reported.")}));
        auto* citations = harness.find<ConsolePanelCard>(QStringLiteral("citationsPanel"));
        QCOMPARE(citations->eyebrow(), QStringLiteral("3 Attached Citations"));
        QCOMPARE(harness.findAll(QStringLiteral("citationRow")).size(), 3);
        const QList<QAbstractButton*> links =
            harness.findAll<QAbstractButton>(QStringLiteral("openReferenceButton"));
        QCOMPARE(links.size(), 1);
        click(*links.first());
        QCOMPARE(desktop.opened,
                 (QList<QUrl>{QUrl(QStringLiteral("https://www.cboe.com/education/"))}));
    }

    void startersPutAPromptInTheComposer()
    {
        Harness harness(m_service);
        auto* editor =
            harness.find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"));
        click(*harness.find(QStringLiteral("starter_iron-condor")));
        QCOMPARE(
            editor->text(),
            QStringLiteral("Model a hypothetical 45-day iron condor and explain where breakevens "
                           "sit relative to the short strikes and wing protection."));
        QTRY_VERIFY(editor->hasFocus());

        harness.viewModel.setSelectedTab(IntelligenceWorkspaceTab::starters);
        QWidget* stage = harness.screen().currentStage();
        QList<QAbstractButton*> cards;
        for (QAbstractButton* button : stage->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QStringLiteral("AAPL cash-secured put"))
                cards.append(button);
        QCOMPARE(cards.size(), 1);
        click(*cards.first());
        QCOMPARE(harness.viewModel.selectedTab(), IntelligenceWorkspaceTab::transcript);
        QCOMPARE(editor->text(),
                 QStringLiteral("Model a hypothetical 30-day AAPL cash-secured put. "
                                "Break down theoretical premium, capital at risk, "
                                "breakeven, and expiration payoff."));
        QCOMPARE(m_service.requestCount(chatPath), 0);
    }

    void counterAndPlaceholder_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("crimson");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<bool>("canSubmit");
        QTest::newRow("empty") << QString() << "0 / 1600 chars" << false << true << false;
        QTest::newRow("spaces hide the hint, count nothing")
            << QStringLiteral("   ") << "0 / 1600 chars" << false << false << false;
        QTest::newRow("42 characters") << QStringLiteral(" %1 ").arg(QString(42, u'x'))
                                       << "42 / 1600 chars" << false << false << true;
        QTest::newRow("1601 characters turn the counter crimson")
            << QString(1601, u'x') << "1601 / 1600 chars" << true << false << false;
    }

    void counterAndPlaceholder()
    {
        QFETCH(QString, draft);
        QFETCH(QString, counter);
        QFETCH(bool, crimson);
        QFETCH(bool, placeholder);
        QFETCH(bool, canSubmit);
        Harness harness(m_service);
        harness.viewModel.setDraft(draft);
        auto* label =
            harness.find<ConsoleTextLabel>(QStringLiteral("intelligenceCharacterCounter"));
        QCOMPARE(label->text(), counter);
        QCOMPARE(label->color(), crimson ? ConsoleTheme::crimson() : ConsoleTheme::tertiaryInk());
        QCOMPARE(harness.find(QStringLiteral("intelligenceComposerPlaceholder"))->isVisible(),
                 placeholder);
        QCOMPARE(
            harness.find<QAbstractButton>(QStringLiteral("intelligenceSubmitButton"))->isEnabled(),
            canSubmit);
    }

    // One banner at a time, the error first; dismissing it uncovers the notice.
    void bannersAndNewSession()
    {
        m_service.routeSequence(
            "POST", chatPath,
            {replyOf(R"({"answer": "a"})"),
             Reply::json(500, {{QStringLiteral("error"),
                                QStringLiteral("Research engine unavailable.")}})});
        Harness harness(m_service);
        harness.askAndWait(QStringLiteral("first"));
        auto* banner = harness.find<ConsoleBannerBar>(QStringLiteral("intelligenceBanner"));
        QVERIFY(!banner->isVisible());

        click(*harness.find<QAbstractButton>(QStringLiteral("newIntelligenceSessionButton")));
        QVERIFY(harness.viewModel.turns().isEmpty());
        QTRY_COMPARE(harness.cards().size(), 0);
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(),
                 QStringLiteral("Started a fresh native Intelligence research session."));
        QCOMPARE(banner->tint(), ConsoleTheme::signalCyan());

        harness.viewModel.setStatusNotice(QStringLiteral("Kept notice."));
        harness.ask(QStringLiteral("second"));
        QTRY_VERIFY(harness.viewModel.errorMessage().has_value());
        harness.viewModel.setStatusNotice(QStringLiteral("Kept notice."));
        QCOMPARE(banner->text(), QStringLiteral("Research engine unavailable."));
        QCOMPARE(banner->tint(), ConsoleTheme::crimson());
        QCOMPARE(
            harness.find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"))
                ->text(),
            QStringLiteral("second"));
        click(*banner->findChild<QAbstractButton*>());
        QCOMPARE(banner->text(), QStringLiteral("Kept notice."));
        click(*banner->findChild<QAbstractButton*>());
        QVERIFY(!banner->isVisible());
        QVERIFY(!harness.viewModel.statusNotice());
    }

    void scenarioDeltaBlock()
    {
        m_service.route("POST", chatPath, replyOf(R"({"answer": "a", "visualization": {
            "scenario_diff": {"previous_summary": "45 DTE", "current_summary": "30 DTE",
            "delta_option_premium_per_share": 1.5, "delta_option_premium_per_contract": -150}}})"));
        Harness harness(m_service);
        harness.askAndWait(QStringLiteral("q"));
        QWidget* block = harness.find(QStringLiteral("scenarioDeltaBlock"));
        QVERIFY(block);
        QCOMPARE(labelText(block, QStringLiteral("scenarioDeltaHeadline")),
                 QStringLiteral("45 DTE \u2192 30 DTE"));
        QCOMPARE(labelText(block, QStringLiteral("scenarioDeltaFigures")),
                 QStringLiteral("Premium \u0394: +1.50 / sh (-150.00 / contract) \u00b7 Breakeven: "
                                "None \u2192 None"));
    }

    // The console as a user meets it: Ctrl+1, a click on the rail and New Session (Ctrl+N) each
    // leave the keyboard in the composer, so what is typed next is the question and Return asks
    // it. Keys go through the window; nothing calls an action.
    void arrivingPutsTheKeyboardInTheComposer()
    {
        m_service.route("POST", chatPath, replyOf(R"({"answer": "Theta is time decay."})"));
        m_service.route("GET", QStringLiteral("/api/auth/session"),
                        Reply::json(QJsonObject{{QStringLiteral("authenticated"), false}}));
        ConsoleWindow console(m_service);
        QMainWindow& window = console.window;
        const auto composer = [&window] {
            return window.findChild<IntelligenceComposerEditor*>(
                QStringLiteral("intelligenceComposerEditor"));
        };
        const auto typeIntoFocus = [](const QString& text) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClicks(focus, text);
        };
        QTRY_COMPARE(QApplication::focusWidget(), composer()); // at launch

        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(console.workspace.activeDestination(), ConsoleDestination::modeler);
        QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(console.workspace.activeDestination(), ConsoleDestination::intelligence);
        QCOMPARE(QApplication::focusWidget(), composer());
        typeIntoFocus(QStringLiteral("What is theta?"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(console.assistant().turns().size(), 1);
        QCOMPARE(m_service.requests(chatPath).first().jsonBody().value(QStringLiteral("message")),
                 QJsonValue(QStringLiteral("What is theta?")));

        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
        click(*window.findChild<QWidget*>(QStringLiteral("intelligenceNavigation")));
        QCOMPARE(console.workspace.activeDestination(), ConsoleDestination::intelligence);
        QCOMPARE(QApplication::focusWidget(), composer());

        // New Session from elsewhere in the window, and from the assistant with the keyboard
        // left on another control.
        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), composer());
        QVERIFY(console.assistant().turns().isEmpty());
        window.findChild<QWidget*>(QStringLiteral("newIntelligenceSessionButton"))->setFocus();
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), composer());
        typeIntoFocus(QStringLiteral("Next question"));
        QCOMPARE(composer()->text(), QStringLiteral("Next question"));
    }

    // A question that fails while a template waits in the composer keeps every character in the
    // transcript, and Put Back brings it into the composer after the template.
    void failedQuestionStaysInTheTranscript()
    {
        Reply failure = Reply::json(
            503, QJsonObject{{QStringLiteral("error"), QStringLiteral("Try again later.")}});
        failure.delay = 500ms;
        m_service.route("POST", chatPath, failure);
        Harness harness(m_service);
        const QString question = QStringLiteral("my carefully written question,\nwith a second "
                                                "line");
        auto* editor =
            harness.find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"));
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("my carefully written question,"));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor, QStringLiteral("with a second line"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(m_service.requestCount(chatPath), 1);

        // Meanwhile a research starter is chosen.
        harness.chooseStarter(QStringLiteral("Iron condor payoff plateau"));
        const QString prompt =
            QStringLiteral("Model a hypothetical 45-day iron condor and explain where breakevens "
                           "sit relative to the short strikes and wing protection.");
        QCOMPARE(editor->text(), prompt);

        QTRY_VERIFY(harness.viewModel.errorMessage().has_value());
        QCOMPARE(editor->text(), prompt);
        QWidget* failed = harness.find(QStringLiteral("failedQuestion"));
        QVERIFY(failed && failed->isVisible());
        QCOMPARE(
            failed->findChild<IntelligenceRichText*>(QStringLiteral("questionText"))->plainText(),
            question);
        QCOMPARE(labelText(failed, QStringLiteral("failedQuestionReason")),
                 QStringLiteral("Not answered: Try again later."));

        click(*failed->findChild<QAbstractButton*>(QStringLiteral("failedQuestionPutBackButton")));
        QCOMPARE(editor->text(), prompt + QStringLiteral("\n\n") + question);
        QTRY_VERIFY(!harness.find(QStringLiteral("failedQuestion")));
        QVERIFY(editor->hasFocus());
    }

    void repliesThatCannotBeRead_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("huge");

        QTest::newRow("cut short")
            << Reply::text(200, "{\"answer\": \"The spread costs", "application/json")
            << "The Reply Could Not Be Read"
            << "unterminated string" << QString() << QString() << false;
        QTest::newRow("wrong types: the rest is shown")
            << replyOf(R"({"answer": "Kept.", "citations": "none", "inference_used": "yes"})")
            << "Part of the Reply Could Not Be Read"
            << "\u201ccitations\u201d is text, not a list."
            << "Kept." << QString() << false;
        QTest::newRow("nested past the reader's limit")
            << Reply::text(200,
                           "{\"answer\": \"x\", \"visualization\": " + QByteArray(1100, '[') +
                               QByteArray(1100, ']') + "}",
                           "application/json")
            << "The Reply Could Not Be Read"
            << "too deeply nested" << QString() << QString() << false;
        QTest::newRow("an error without text gives the reason phrase")
            << Reply::json(404, QJsonObject{{QStringLiteral("error"), QString()}}) << QString()
            << QString() << QString() << "Intelligence request failed: Not Found (HTTP 404)."
            << false;
        QTest::newRow("a one-megabyte answer is read whole")
            << Reply::text(200, LargeIntelligenceReply::replyBody(), "application/json")
            << QString() << QString() << QString() << QString() << true;
    }

    // What the turn shows of a reply the console cannot read, or the banner of a failure
    // without words; a huge answer arrives whole.
    void repliesThatCannotBeRead()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, title);
        QFETCH(QString, part);
        QFETCH(QString, answer);
        QFETCH(QString, banner);
        QFETCH(bool, huge);
        m_service.route("POST", chatPath, reply);
        Harness harness(m_service);
        if (!banner.isEmpty()) {
            harness.ask(QStringLiteral("q"));
            QTRY_VERIFY(harness.viewModel.errorMessage().has_value());
            auto* bar = harness.find<ConsoleBannerBar>(QStringLiteral("intelligenceBanner"));
            QVERIFY(bar->isVisible());
            QCOMPARE(bar->text(), banner);
            QVERIFY(harness.cards().isEmpty());
            return;
        }
        harness.askAndWait(QStringLiteral("q"));
        QTRY_COMPARE(harness.cards().size(), 1);
        IntelligenceTurnCard* card = harness.cards().first();
        QWidget* block = card->findChild<QWidget*>(QStringLiteral("unreadableReplyBlock"));
        if (title.isEmpty()) {
            QVERIFY(!block);
        } else {
            QVERIFY(block && block->isVisible());
            QCOMPARE(labelText(block, QStringLiteral("unreadableReplyTitle")), title);
            QStringList parts;
            for (auto* label :
                 block->findChildren<ConsoleTextLabel*>(QStringLiteral("unreadablePart")))
                parts.append(label->text());
            QVERIFY2(parts.join(u'\n').contains(part), qPrintable(parts.join(u'\n')));
        }
        auto* markdown = card->findChild<IntelligenceMarkdownView*>();
        QVERIFY(markdown);
        if (!answer.isEmpty())
            QCOMPARE(markdown->texts().first()->plainText(), answer);
        if (!huge)
            return;
        // Built in slices after its first screens; the window answers meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(markdown->isComplete(), 20000);
        QCOMPARE(markdown->tables().size(), 1);
        QCOMPARE(markdown->tables().first()->rowCount(), LargeIntelligenceReply::tableRowCount);
        int paragraphs = 0;
        for (IntelligenceRichText* text : markdown->texts())
            paragraphs += text->objectName() == QStringLiteral("markdownParagraph");
        QCOMPARE(paragraphs, LargeIntelligenceReply::paragraphCount);
        QCOMPARE(card->followupButtons().size(), LargeIntelligenceReply::followupCount);
        QCOMPARE(harness.viewModel.turns().first().response.citations.size(),
                 LargeIntelligenceReply::citationCount);
    }

    // In a long conversation the question just sent and its progress row come into view.
    void pendingQuestionComesIntoView()
    {
        QString longAnswer;
        for (int i = 0; i < 40; ++i)
            longAnswer += QStringLiteral("Paragraph %1 of a long answer.\n\n").arg(i);
        Reply slow = Reply::json(QJsonObject{{QStringLiteral("answer"), longAnswer}});
        m_service.route("POST", chatPath,
                        Reply::json(QJsonObject{{QStringLiteral("answer"), longAnswer}}));
        Harness harness(m_service);
        harness.screen().resize(1020, 700);
        harness.askAndWait(QStringLiteral("first"));
        harness.askAndWait(QStringLiteral("second"));
        QScrollArea* area = harness.screen().transcript()->scrollArea();
        // The user scrolls back up to read the first answer, then asks again.
        QTRY_VERIFY(area->verticalScrollBar()->value() > 0);
        area->verticalScrollBar()->setValue(0);
        slow.delay = 2s;
        m_service.route("POST", chatPath, slow);
        harness.ask(QStringLiteral("third"));
        QWidget* pending = harness.find(QStringLiteral("pendingTurn"));
        QVERIFY(pending);
        QTRY_VERIFY(shownWhole(*area, *pending));
    }

    // A failed question's card comes into full view, wherever the transcript stood: in an empty
    // conversation the introduction returns above it when the progress row goes.
    void failedQuestionComesIntoView()
    {
        Reply failure = Reply::json(
            503, QJsonObject{{QStringLiteral("error"), QStringLiteral("Try again later.")}});
        failure.delay = 300ms;
        m_service.route("POST", chatPath, failure);
        Harness harness(m_service);
        harness.screen().resize(1020, 700);
        harness.ask(QStringLiteral("a question the service will not answer"));
        // Meanwhile a research starter fills the composer, so the question keeps a card of its
        // own.
        QTRY_COMPARE(m_service.requestCount(chatPath), 1);
        harness.chooseStarter(QStringLiteral("Covered call decomposition"));
        QTRY_VERIFY(harness.viewModel.errorMessage().has_value());
        QWidget* failed = harness.find(QStringLiteral("failedQuestion"));
        QVERIFY(failed);
        QScrollArea* area = harness.screen().transcript()->scrollArea();
        QTRY_VERIFY(shownWhole(*area, *failed));
    }

    // At the smallest window, unbroken text (a 500-character address, a hash, a long symbol)
    // wraps inside its card at any character, and the title and badge end with "…" and a tool
    // tip rather than overlap.
    void unbrokenTextStaysInsideItsCard()
    {
        const QString url =
            QStringLiteral("https://research.example.org/") + QString(470, u'a') + u'/';
        const QString hash = QString::fromLatin1(QByteArray(64, 'f'));
        const QString symbol = QStringLiteral("SPY_2025_12_19_IRON_CONDOR_430_440_460_470_WEEKLY_"
                                              "ADJUSTED_SERIES_WITH_A_SECOND_LEG_GROUP_AND_NOTES");
        const QString classification = QStringLiteral(
            "educational research only, not investment advice for any account of any kind");
        QJsonObject reply{
            {QStringLiteral("answer"),
             QStringLiteral("See %1 for the note.\n\nDigest %2\n\n- item %2\n\n```\n%1\n```")
                 .arg(url, hash)},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("classification"), classification},
            {QStringLiteral("response_mode"), QString(90, u'm')}};
        m_service.route("POST", chatPath, Reply::json(reply));
        m_service.route("GET", QStringLiteral("/api/auth/session"),
                        Reply::json(QJsonObject{{QStringLiteral("authenticated"), false}}));
        ConsoleWindow console(m_service);
        console.window.resize(1020, 700);
        NativeIntelligenceViewModel& assistant = console.assistant();
        assistant.setDraft(QStringLiteral("q ") + hash + hash);
        assistant.send();
        QTRY_COMPARE(assistant.turns().size(), 1);
        auto* area = console.window.findChild<QScrollArea*>(QStringLiteral("transcriptScrollArea"));
        QTRY_VERIFY(console.window.findChild<ConsolePanelCard*>(QStringLiteral("turnAnswerPanel")));
        QCoreApplication::processEvents();
        auto* panel =
            console.window.findChild<ConsolePanelCard*>(QStringLiteral("turnAnswerPanel"));
        QVERIFY2(area->widget()->width() <= area->viewport()->width(),
                 qPrintable(QStringLiteral("%1 wide in %2")
                                .arg(area->widget()->width())
                                .arg(area->viewport()->width())));
        const QRect card(panel->mapTo(area->widget(), QPoint(0, 0)), panel->size());
        QVERIFY(card.right() < area->viewport()->width());
        for (IntelligenceRichText* text : area->widget()->findChildren<IntelligenceRichText*>()) {
            const QRect shown(text->mapTo(area->widget(), QPoint(0, 0)), text->size());
            QVERIFY2(
                shown.right() <= card.right(),
                qPrintable(text->plainText().left(40) + QStringLiteral(" reaches %1, the card %2")
                                                            .arg(shown.right())
                                                            .arg(card.right())));
        }
        auto* title = panel->findChild<ConsoleTextLabel*>(QStringLiteral("panelTitle"));
        auto* badge = panel->findChild<ConsoleBadge*>(QStringLiteral("panelBadge"));
        QVERIFY(!title->geometry().intersects(badge->geometry()));
        QVERIFY(title->isTruncated());
        QCOMPARE(title->toolTip(), symbol + QStringLiteral(" \u00b7 Research Interpretation"));
        QVERIFY(badge->width() < badge->sizeHint().width());
        QCOMPARE(badge->toolTip(), panel->trailingBadge());
    }
};

QTEST_MAIN(tst_IntelligenceWorkspaceView)
#include "tst_IntelligenceWorkspaceView.moc"
