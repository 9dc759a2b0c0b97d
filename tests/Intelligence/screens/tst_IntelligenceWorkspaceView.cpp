/*
 * Checks what the assistant's screen shows, sends and hands on for given replies of the research
 * service. Tests of the screen alone use a harness that builds the view around its own view model
 * and records each hand-off to the modeler; tests of shortcuts, notices and moves between
 * laboratories build the console's whole window. Either way a test routes its replies first, then
 * acts, waits for the outcome, and reads widgets and recorded requests. The service is shared by
 * the tests, and its routes and requests are cleared before each one.
 */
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
#include "Platform/TextExcerpt.h"
#include "support/ConsoleTestWindow.h"
#include "support/FakeResearchService.h"
#include "support/HtmlErrorPage.h"
#include "support/LargeIntelligenceReply.h"
#include "support/ShownToolTip.h"
#include "views/UrlRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;

// Qt Test stores data columns as QVariant, so both types need a metatype before they can be used
// with addColumn and QFETCH. The declarations have to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ModelerInputs)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString chatPath = QStringLiteral("/api/intelligence/chat");

// A reply as JSON text; "\/" stands for "/" so that moc never meets "//" in a raw string.
Reply replyOf(const char* json)
{
    // The bytes go out unchanged with status 200, so a row can send JSON of the wrong types, which
    // a reply built from a QJsonObject could state less plainly.
    return Reply::text(200, QByteArray(json), "application/json");
}

// The two snake_case values are expected on the turn card as "Restored Snapshot" and
// "Educational", and the two follow-ups as buttons in this order.
const char* const answerWithFollowups = R"({"answer": "Spread costs $3.10.", "symbol": "NVDA",
    "response_mode": "restored_snapshot", "classification": "educational",
    "suggested_followups": ["What if IV drops?", "Compare 145/155"]})";

// One call of the screen's open closure. The harness fills it from a braced list, so the order of
// the fields must stay that of the closure's parameters.
struct OpenedModeler
{
    std::optional<ModelerInputs> inputs;
    std::optional<ModelerPerspective> perspective;
    std::optional<QString> prompt;
    IntelligenceHandoffNotice notice;
};

// Sends press and release to the widget's centre as window input, so what would stop a user's
// click, such as a disabled button, stops this one too.
void click(QWidget& widget)
{
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, widget.rect().center());
}

// The assistant screen on a view model whose client talks to the loopback research service, with
// the window's two closures recorded.
struct Harness
{
    // The client gets the service's address directly and an empty set of auth headers, so requests
    // from the harness carry no session. The last closure does nothing.
    explicit Harness(FakeResearchService& service)
        : viewModel(
              std::make_shared<LiveNativeIntelligenceClient>(transport, service.baseUrl()),
              [] { return AuthHeaders(); }, [] {})
    {
    }

    // The screen is built and shown at the first call, so a test can prepare the view model
    // beforehand and see whether the screen picks up what is already there. A test that needs
    // another size resizes it afterwards.
    IntelligenceWorkspaceView& screen()
    {
        if (!m_screen) {
            m_screen = std::make_unique<IntelligenceWorkspaceView>(
                viewModel, [this](const std::optional<ModelerInputs>& inputs,
                                  const std::optional<ModelerPerspective>& perspective,
                                  const std::optional<QString>& prompt,
                                  const IntelligenceHandoffNotice& notice) {
                    // Nothing opens here: the hand-off is only recorded, and tests read the list
                    // to see how often the modeler was called and with what.
                    opened.append({inputs, perspective, prompt, notice});
                });
            m_screen->resize(1280, 900);
            m_screen->show();
        }
        return *m_screen;
    }

    template <typename T = QWidget> T* find(const QString& objectName)
    {
        // Builds the screen if it is not there yet. A null result means no such widget exists, and
        // several tests wait for exactly that.
        return screen().findChild<T*>(objectName);
    }

    template <typename T = QWidget> QList<T*> findAll(const QString& objectName)
    {
        return screen().findChildren<T*>(objectName);
    }

    // Types the question into the composer and presses Return, as a user asks.
    void ask(const QString& question)
    {
        // Returns right after the key press, without waiting for the reply, so a test can look at
        // the screen while the question is on its way.
        auto* editor =
            find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"));
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClicks(editor, question);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    void askAndWait(const QString& question)
    {
        // The count is taken before asking, so the wait works however many turns there are
        // already. It suits only questions that get an answer: a failed one adds no turn and the
        // wait would run out.
        const qsizetype before = viewModel.turns().size();
        ask(question);
        QTRY_COMPARE(viewModel.turns().size(), before + 1);
        // One more pass through the events lets updates that were queued with the new turn run
        // before the test reads the screen.
        QCoreApplication::processEvents();
    }

    // Clicks the "Research Starters" tab, then the starter with this title.
    void chooseStarter(const QString& title)
    {
        auto* tabs = find<ConsoleSegmentedTabStrip>(QStringLiteral("intelligenceSubTabPicker"));
        QVERIFY(tabs);
        click(*tabs->findChild<QAbstractButton*>(QStringLiteral("Research Starters")));
        QAbstractButton* starter = nullptr;
        // The search stays within the stage now shown, because the introduction on the
        // conversation stage has starters of its own.
        for (QAbstractButton* button : screen().currentStage()->findChildren<QAbstractButton*>())
            if (button->accessibleName() == title)
                starter = button;
        QVERIFY2(starter, qPrintable(title));
        click(*starter);
    }

    QList<IntelligenceTurnCard*> cards() { return screen().transcript()->turnCards(); }

    // Declared before the view model, whose client is built on it: members are constructed in this
    // order and destroyed in reverse, so the transport outlives the client held by the view model.
    HttpTransport transport;
    NativeIntelligenceViewModel viewModel;
    QList<OpenedModeler> opened;

private:
    // Declared last so that it is destroyed first: the screen works on the view model, and its
    // closure writes to the list of recorded hand-offs.
    std::unique_ptr<IntelligenceWorkspaceView> m_screen;
};

// Whether the whole widget shows in the scroll area's viewport.
bool shownWhole(const QScrollArea& area, const QWidget& widget)
{
    // The widget's rectangle is moved into the viewport's coordinates, where all four edges have
    // to fit. A widget taller or wider than the viewport can therefore not pass.
    const QRect shown(widget.mapTo(area.viewport(), QPoint(0, 0)), widget.size());
    return area.viewport()->rect().contains(shown);
}

QString labelText(QWidget* root, const QString& objectName)
{
    auto* label = root->findChild<ConsoleTextLabel*>(objectName);
    // A missing label gives a text such as "(no scenarioDeltaHeadline)", so the comparison fails
    // with the reason in its output instead of reading through a null pointer.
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
        // The service lives as long as the test class. Without this a test would see the routes of
        // the one before it, and request counts would not start at zero.
        m_service.clearRoutes();
        m_service.clearRequests();
    }

    void emptyConversationShowsTheIntroduction()
    {
        Harness harness(m_service);
        QVERIFY(harness.find(QStringLiteral("emptySessionHero"))->isVisible());
        // The identifier doubles as the failure message, so a missing starter is named in the
        // output.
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
        // The delay keeps the question on its way while the checks below run. They do not wait, so
        // they have to be through before the 400 ms are over.
        slow.delay = 400ms;
        m_service.route("POST", chatPath, slow);
        Harness harness(m_service);
        harness.ask(QStringLiteral("Model a spread."));

        // Looked up straight after the key press, with no wait, so the card of the question has to
        // be put up while Return is being handled.
        QWidget* pending = harness.find(QStringLiteral("pendingTurn"));
        QVERIFY(pending && pending->isVisible());
        QCOMPARE(
            pending->findChild<IntelligenceRichText*>(QStringLiteral("questionText"))->plainText(),
            QStringLiteral("Model a spread."));
        QVERIFY(!harness.find(QStringLiteral("emptySessionHero"))->isVisible());
        auto* editor =
            harness.find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"));
        QCOMPARE(editor->text(), QString());
        // The sent question has left the composer, yet it stays writable, so the next one can be
        // typed before the answer is in.
        QVERIFY(!editor->isReadOnly());
        QVERIFY(!harness.find<QAbstractButton>(QStringLiteral("intelligenceSubmitButton"))
                     ->isEnabled());
        QVERIFY(!harness.find<QAbstractButton>(QStringLiteral("newIntelligenceSessionButton"))
                     ->isEnabled());
        QVERIFY(harness.find(QStringLiteral("intelligenceBusyIndicator"))->isVisible());

        QTRY_COMPARE(harness.cards().size(), 1);
        // The pending card may go a little later than the turn card comes, so its absence is
        // waited for rather than read once.
        QTRY_VERIFY(!harness.find(QStringLiteral("pendingTurn")));
        auto* panel = harness.cards().first()->findChild<ConsolePanelCard*>(
            QStringLiteral("turnAnswerPanel"));
        QVERIFY(panel);
        // The title joins the reply's symbol with a fixed phrase. The eyebrow comes from
        // response_mode and the badge from classification, with underscores turned into spaces and
        // words capitalised.
        QCOMPARE(panel->title(), QStringLiteral("NVDA \u00b7 Research Interpretation"));
        QCOMPARE(panel->eyebrow(), QStringLiteral("Restored Snapshot"));
        QCOMPARE(panel->trailingBadge(), QStringLiteral("Educational"));
        QCOMPARE(labelText(&harness.screen(), QStringLiteral("intelligenceTurnCount")),
                 QStringLiteral("1 turn"));
        QVERIFY(harness.find<QAbstractButton>(QStringLiteral("newIntelligenceSessionButton"))
                    ->isEnabled());
    }

    void typingWhileAQuestionIsInFlight_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("the first is answered") << true;
        QTest::newRow("the first fails: it stays in the transcript") << false;
    }

    // The composer takes the next question while one is in flight; Return then asks nothing
    // and loses nothing, and once the answer is in, Return asks what was typed.
    void typingWhileAQuestionIsInFlight()
    {
        QFETCH(bool, answered);
        Reply first = answered ? replyOf(R"({"answer": "Theta is time decay."})")
                               : Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                                               QStringLiteral("Engine down.")}});
        first.delay = 500ms;
        // The first question takes the first reply, answer or failure; the second is meant for
        // what is typed meanwhile. A question sent too early would use it up and spoil the counts
        // below.
        m_service.routeSequence("POST", chatPath, {first, replyOf(R"({"answer": "Vega."})")});
        Harness harness(m_service);
        auto* editor =
            harness.find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"));
        harness.ask(QStringLiteral("What is theta?"));
        QVERIFY(harness.viewModel.isBusy());
        QTest::keyClicks(editor, QStringLiteral("And vega?"));
        QCOMPARE(editor->text(), QStringLiteral("And vega?"));
        QCOMPARE(harness.viewModel.draft(), QStringLiteral("And vega?"));
        // Return while busy must neither send nor erase. The text is compared at once and again
        // when the first question is over, and the request count then still stands at 1.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(editor->text(), QStringLiteral("And vega?"));
        QTRY_VERIFY(!harness.viewModel.isBusy());
        QCOMPARE(m_service.requestCount(chatPath), 1);
        QCOMPARE(editor->text(), QStringLiteral("And vega?"));
        // The failed question cannot return to the composer, where "And vega?" stands, so it is
        // kept as a failed question instead.
        QCOMPARE(harness.viewModel.failedQuestions().size(), answered ? 0 : 1);

        QTest::keyClick(editor, Qt::Key_Return);
        // Only answered questions become turns: two when the first was answered, one when it
        // failed and just the second got its reply.
        QTRY_COMPARE(harness.viewModel.turns().size(), answered ? 2 : 1);
        // The last recorded request must carry the text typed during the wait, which shows that
        // Return sent the draft and not the first question again.
        QCOMPARE(m_service.requests(chatPath).last().jsonBody().value(QStringLiteral("message")),
                 QJsonValue(QStringLiteral("And vega?")));
        QCOMPARE(editor->text(), QString());
    }

    void followUpClickSendsIt()
    {
        m_service.route("POST", chatPath, replyOf(answerWithFollowups));
        Harness harness(m_service);
        harness.askAndWait(QStringLiteral("first"));
        // These buttons belong to the first card, so they are taken before the click that adds a
        // second one.
        const QList<QPushButton*> followups = harness.cards().first()->followupButtons();
        QCOMPARE(followups.size(), 2);
        QCOMPARE(followups[0]->accessibleName(), QStringLiteral("What if IV drops?"));
        click(*followups[0]);
        QTRY_COMPARE(harness.cards().size(), 2);
        // The text of the button is sent as the message word for word, just as if it had been
        // typed.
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
        // Forty paragraphs make an answer far taller than the small screen set below, so the
        // second turn starts well outside the first view.
        for (int i = 0; i < 40; ++i)
            longAnswer += QStringLiteral("Paragraph %1 of a long answer.\n\n").arg(i);
        m_service.route("POST", chatPath,
                        Reply::json(QJsonObject{{QStringLiteral("answer"), longAnswer}}));
        Harness harness(m_service);
        harness.screen().resize(1020, 560); // the introduction is taller than the transcript
        harness.askAndWait(QStringLiteral("first"));
        harness.askAndWait(QStringLiteral("second"));
        QScrollArea* area = harness.screen().transcript()->scrollArea();
        // The card's y position within the scrolled widget is the scroll value that would put the
        // card at the top of the viewport.
        const int top = harness.cards().last()->mapTo(area->widget(), QPoint(0, 0)).y();
        QVERIFY(top > 0);
        // The bar cannot go past its maximum, so a last card too short to fill the viewport ends
        // lower than the top. For instance, a card at 3000 with a maximum of 2800 is expected at
        // 2800. The wait allows for scrolling after the layout.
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
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("spotRequest");

        // A hand-off carries no spot, whatever its "needs_spot" says: the modeler always opens
        // at the middle of the strikes, on its spot field, and the console asks for the price.
        const QString noSpot = QStringLiteral("The answer gave no spot price");
        // Four strikes are needed and three are given, so the set is dropped for the defaults 88,
        // 94, 106 and 112, whose middle is (88 + 112) / 2 = 100. The 45 days and the volatility of
        // 24 are kept.
        QTest::newRow("iron condor with three strikes: its default strikes, at their middle")
            << QByteArray(R"({"answer": "a", "modeler_handoff": {"available": true,
                "strategy": "iron_condor", "strikes": [90, 95, 105], "dte_days": 45,
                "implied_volatility_pct": 24, "illustrative_prompt": "Model it."}})")
            << ModelerInputs{ModelerStrategy::ironCondor, 100, {88, 94, 106, 112}, 45, 24, 4.5, 0}
            << std::optional<QString>(QStringLiteral("Model it.")) << QStringList()
            << QStringLiteral("$100.00");
        // The strikes 95 and 105 fit the spread that stands in, so they are kept and the spot is
        // their middle, 100. Days and volatility are not given and come out as 30 each.
        QTest::newRow("unknown strategy: a bull call spread on its strikes, with both notices")
            << QByteArray(R"({"answer": "a", "modeler_handoff": {"available": true,
                "strategy": "butterfly", "strikes": [95, 105]}})")
            << ModelerInputs{ModelerStrategy::bullCallSpread, 100, {95, 105}, 30, 30, 4.5, 0}
            << std::optional<QString>() << QStringList{QStringLiteral("\u201cbutterfly\u201d")}
            << noSpot;
        // The middle is (430 + 470) / 2 = 450. The request for the price names the symbol here
        // because the reply has one.
        QTest::newRow("SPY iron condor without a spot: at the middle of its strikes, not $100")
            << QByteArray(R"({"answer": "a", "symbol": "SPY", "modeler_handoff": {"available":
                true, "strategy": "iron_condor", "strikes": [430, 440, 460, 470], "dte_days": 30,
                "implied_volatility_pct": 16, "needs_spot": true}})")
            << ModelerInputs{ModelerStrategy::ironCondor, 450, {430, 440, 460, 470}, 30, 16, 4.5, 0}
            << std::optional<QString>() << QStringList()
            << QStringLiteral("The answer gave no spot price for SPY: the modeler placed the "
                              "underlying at $450.00");
        // The reply's claim changes nothing: (500 + 510) / 2 = 505 is still only a placeholder,
        // and the price is still asked for.
        QTest::newRow("QQQ 500/510 that says it needs no spot: at 505, never at $100")
            << QByteArray(R"({"answer": "a", "symbol": "QQQ", "modeler_handoff": {"available":
                true, "strategy": "bull_call_spread", "strikes": [500, 510], "needs_spot":
                false}})")
            << ModelerInputs{ModelerStrategy::bullCallSpread, 505, {500, 510}, 30, 30, 4.5, 0}
            << std::optional<QString>() << QStringList()
            << QStringLiteral("no spot price for QQQ: the modeler placed the underlying at "
                              "$505.00");
        // With a single strike the middle is that strike itself, 95.
        QTest::newRow("one strike that says it needs no spot: at the strike")
            << QByteArray(R"({"answer": "a", "modeler_handoff": {"available": true,
                "strategy": "long_put", "strikes": [95], "needs_spot": false}})")
            << ModelerInputs{ModelerStrategy::longPut, 95, {95}, 30, 30, 4.5, 0}
            << std::optional<QString>() << QStringList() << QStringLiteral("$95.00");
        // Without strikes the spread takes its defaults, 97 and 105, and the spot is (97 + 105) /
        // 2 = 101.
        QTest::newRow("no strikes: the default strikes, at their middle")
            << QByteArray(R"({"answer": "a", "modeler_handoff": {"available": true,
                "strategy": "bull_call_spread", "needs_spot": false}})")
            << ModelerInputs{ModelerStrategy::bullCallSpread, 101, {97, 105}, 30, 30, 4.5, 0}
            << std::optional<QString>() << QStringList() << QStringLiteral("$101.00");
    }

    void handoffOpensTheModeler()
    {
        QFETCH(QByteArray, reply);
        QFETCH(ModelerInputs, inputs);
        QFETCH(std::optional<QString>, prompt);
        QFETCH(QStringList, notes);
        QFETCH(QString, spotRequest);
        m_service.route("POST", chatPath, Reply::text(200, reply, "application/json"));
        Harness harness(m_service);
        harness.askAndWait(QStringLiteral("Model a condor."));
        auto* open = harness.find<QAbstractButton>(QStringLiteral("handoffOpenInModelerButton"));
        QVERIFY(open);
        click(*open);
        // Exactly one record shows that a click opens the modeler once, and makes the reading of
        // the first entry below valid.
        QCOMPARE(harness.opened.size(), 1);
        const OpenedModeler& opened = harness.opened.first();
        QCOMPARE(opened.inputs, std::optional<ModelerInputs>(inputs));
        QCOMPARE(opened.perspective, std::optional<ModelerPerspective>(ModelerPerspective::time));
        QCOMPARE(opened.prompt, prompt);
        // The sizes are compared first, so the loop below can use one index for both lists.
        QCOMPARE(opened.notice.notes.size(), notes.size());
        // A row gives only the telling fragment of each note, so wording around it may change
        // without touching the rows.
        for (qsizetype i = 0; i < notes.size(); ++i)
            QVERIFY2(opened.notice.notes[i].contains(notes[i]), qPrintable(opened.notice.notes[i]));
        // The optional is checked before it is read through: a hand-off without a request for the
        // price ends the test here.
        QVERIFY(opened.notice.spotRequest);
        QVERIFY2(opened.notice.spotRequest->contains(spotRequest),
                 qPrintable(*opened.notice.spotRequest));
        QVERIFY(opened.notice.spotRequest->contains(QStringLiteral("Type the current price")));
    }

    void whichModelerBlockShows_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("exhibit");
        QTest::addColumn<bool>("handoff");
        QTest::newRow("hand-off not available")
            << QByteArray(R"({"answer": "a", "modeler_handoff": {"available": false}})") << false
            << false;
        // Even an empty visualization object counts as one, and it wins over the hand-off, so the
        // answer does not offer two ways into the modeler.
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
        // Presence alone is compared, not visibility: a block that does not apply must not be
        // built at all.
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
        // The underlying price, the one strike and the days come from the scenario's parameters;
        // the volatility is not among them and comes out as 30.
        QCOMPARE(harness.opened.first().inputs,
                 std::optional<ModelerInputs>(
                     ModelerInputs{ModelerStrategy::longPut, 80, {75}, 20, 30, 4.5, 0}));
        // The scenario's "volatility_view" selects this perspective, where a plain hand-off opens
        // on the time perspective.
        QCOMPARE(harness.opened.first().perspective,
                 std::optional<ModelerPerspective>(ModelerPerspective::volatility));
        // The visualization brings no prompt of its own, so the question that was asked is handed
        // over in its place.
        QCOMPARE(harness.opened.first().prompt,
                 std::optional<QString>(QStringLiteral("Model a put.")));
        QVERIFY(harness.opened.first().notice.notes.isEmpty());
        QVERIFY(!harness.opened.first().notice.spotRequest); // the visualization gave its spot
    }

    void handoffThroughTheWindowSwitchesToTheModeler_data()
    {
        QTest::addColumn<QByteArray>("handoff");
        QTest::addColumn<double>("underlying");
        QTest::addColumn<QString>("noticeOnceSpotGiven");
        QTest::newRow("needs no spot, it says: the spot field still waits at the strike")
            << QByteArray(R"("strategy": "long_call", "strikes": [105], "needs_spot": false)")
            << 105.0 << QString();
        QTest::newRow("needs a spot: the spot field waits at the strike")
            << QByteArray(R"("strategy": "long_call", "strikes": [105], "needs_spot": true)")
            << 105.0 << QString();
        // The strikes 100 and 110 have their middle at 105, so this row shares the $105.00 check
        // with the others though its structure is another one.
        QTest::newRow("a structure the modeler lacks: its note stays once the spot is typed")
            << QByteArray(R"("strategy": "butterfly", "strikes": [100, 110])") << 105.0
            << QStringLiteral("The Derivatives Modeler does not know the structure "
                              "\u201cbutterfly\u201d; it opened a Bull Call Spread instead.");
    }

    // Through the window: the modeler takes the structure and comes to the front on its scenario
    // stage, the keyboard in its spot field, and the console says why; the assistant screen that
    // held the button goes without harm. Once the user types the price, the request for it
    // leaves the notice.
    void handoffThroughTheWindowSwitchesToTheModeler()
    {
        QFETCH(QByteArray, handoff);
        QFETCH(double, underlying);
        QFETCH(QString, noticeOnceSpotGiven);
        // The row's fragment is spliced into the open modeler_handoff object, and the closing
        // braces end that object and then the reply. A row must therefore hold members only,
        // without braces or a trailing comma.
        m_service.route("POST", chatPath,
                        Reply::text(200,
                                    R"({"answer": "a", "modeler_handoff": {"available": true,
            "dte_days": 60, "illustrative_prompt": "Model a 60-day call.", )" +
                                        handoff + "}}",
                                    "application/json"));
        m_service.route("GET", QStringLiteral("/api/auth/session"),
                        Reply::json(QJsonObject{{QStringLiteral("authenticated"), false}}));
        ConsoleTestWindow console(m_service);
        ConsoleWorkspace& workspace = console.workspace;
        QMainWindow& window = console.window;
        NativeModelerViewModel& modeler = console.viewModel<ModelerLaboratory>();
        NativeIntelligenceViewModel& assistant = console.viewModel<IntelligenceLaboratory>();
        assistant.setDraft(QStringLiteral("Model a call."));
        assistant.send();
        QTRY_COMPARE(assistant.turns().size(), 1);
        auto* open =
            window.findChild<QAbstractButton*>(QStringLiteral("handoffOpenInModelerButton"));
        QVERIFY(open);
        // The button belongs to the assistant's screen, which this click takes away, so the
        // pointer must not be used again afterwards.
        click(*open);
        QCOMPARE(workspace.activeDestination(), ConsoleDestination::modeler);
        QCOMPARE(modeler.inputs().underlying, underlying);
        QCOMPARE(modeler.inputs().dteDays, 60);
        QCOMPARE(modeler.perspective(), ModelerPerspective::time);
        QCOMPARE(modeler.promptInput(), QStringLiteral("Model a 60-day call."));
        // The modeler opened on its first preset; the handed structure is not that preset.
        QCOMPARE(modeler.selectedPresetTitle(), std::nullopt);
        // The search goes through the whole window: the assistant's screen is gone, not merely
        // hidden behind the modeler.
        QVERIFY(!window.findChild<IntelligenceWorkspaceView*>());
        QVERIFY(modeler.spotAwaitsEntry());
        QCOMPARE(modeler.selectedTab(), ModelerWorkspaceTab::scenario);
        QVERIFY(workspace.notice());
        QVERIFY2(workspace.notice()->contains(QStringLiteral("$105.00")),
                 qPrintable(*workspace.notice()));
        // Every text contains the empty string, so the rows without a lasting note pass here in
        // any case; the comparison at the end is what tests them.
        QVERIFY(workspace.notice()->contains(noticeOnceSpotGiven));
        auto* spot = window.findChild<QLineEdit*>(QStringLiteral("underlyingSpotField"));
        QVERIFY(spot);
        // The focus may arrive after the screen has changed, so it is waited for. Typing before
        // that could send the price to another widget.
        QTRY_VERIFY(spot->hasFocus());
        // The user types the price: the modeler takes it, stops waiting, and the console no
        // longer asks for it.
        QTest::keyClicks(spot, QStringLiteral("118.4"));
        // Return commits the typed price; the checks after it expect the modeler to have taken the
        // value without a further wait.
        QTest::keyClick(spot, Qt::Key_Return);
        QCOMPARE(modeler.inputs().underlying, 118.4);
        QVERIFY(!modeler.spotAwaitsEntry());
        // A notice that is gone counts as an empty text, which is what the rows without a lasting
        // note expect.
        QCOMPARE(workspace.notice().value_or(QString()), noticeOnceSpotGiven);
    }

    // The window's notice about a hand-off speaks of that hand-off only: a later one whose answer
    // gave its spot leaves no word of a price the modeler no longer holds.
    void aLaterHandoffLeavesNoStaleSpotNotice()
    {
        // The first reply gives strikes but no spot and so calls for a price; the second brings a
        // visualization with an underlying price of 100. The order matters, as the second has to
        // clear what the first left.
        m_service.routeSequence(
            "POST", chatPath,
            {replyOf(R"({"answer": "a", "symbol": "SPY", "modeler_handoff": {"available": true,
                "strategy": "iron_condor", "strikes": [430, 440, 460, 470], "needs_spot": true}})"),
             replyOf(R"({"answer": "b", "visualization": {"scenario": {"parameters":
                {"strategy": "long_call", "underlying_price": 100, "strike_k1": 100}}}})")});
        m_service.route("GET", QStringLiteral("/api/auth/session"),
                        Reply::json(QJsonObject{{QStringLiteral("authenticated"), false}}));
        ConsoleTestWindow console(m_service);
        // Ctrl+1 comes first because the modeler is in front after the first hand-off. The
        // question is then typed into whatever has the focus, so this also relies on the shortcut
        // putting the keyboard in the composer.
        const auto ask = [&console](const QString& question) {
            NativeIntelligenceViewModel& assistant = console.viewModel<IntelligenceLaboratory>();
            const qsizetype before = assistant.turns().size();
            QTest::keyClick(&console.window, Qt::Key_1, Qt::ControlModifier);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClicks(focused, question);
            QTest::keyClick(focused, Qt::Key_Return);
            QTRY_COMPARE(assistant.turns().size(), before + 1);
        };
        const auto press = [&console](const QString& objectName) {
            // value(0) gives null when no button has this name, and the check after it then names
            // the missing one.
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
        // The notice itself is the failure message, so a stale one can be read in the test output.
        QVERIFY2(!console.workspace.notice(),
                 qPrintable(console.workspace.notice().value_or(QString())));
    }

    void citationsTab()
    {
        // Takes the http and https addresses that the screen opens, so it has to be in place
        // before the link is clicked and last until the list is compared.
        UrlRecorder desktop({QStringLiteral("http"), QStringLiteral("https")});
        // The three citations differ in their address: one has https, one has http, and one has
        // none. The breakdown fills only the observed part, which leaves the other two parts to
        // show their empty notes.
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
        // The turn arrived while the other tab was shown, so the note about having no turn must
        // give way once this tab is opened again.
        QTRY_VERIFY(!harness.find(QStringLiteral("noActiveTurn")));
        auto* epistemic = harness.find<ConsolePanelCard>(QStringLiteral("epistemicPanel"));
        QCOMPARE(epistemic->eyebrow(), QStringLiteral("Public Research Only"));
        QCOMPARE(epistemic->trailingBadge(), QStringLiteral("Grounded Narration"));
        QCOMPARE(epistemic->badgeTint(), ConsoleTheme::electricBlue());
        QStringList notes;
        for (auto* note : harness.findAll<ConsoleTextLabel>(QStringLiteral("epistemicEmptyNote")))
            notes.append(note->text());
        // The observed part has an entry and shows no note. The two texts belong to the parts
        // without entries, in the order in which the panel holds them.
        QCOMPARE(notes,
                 (QStringList{QStringLiteral("No theoretical option model outputs attached."),
                              QStringLiteral("None reported.")}));
        auto* citations = harness.find<ConsolePanelCard>(QStringLiteral("citationsPanel"));
        QCOMPARE(citations->eyebrow(), QStringLiteral("3 Attached Citations"));
        QCOMPARE(harness.findAll(QStringLiteral("citationRow")).size(), 3);
        const QList<QAbstractButton*> links =
            harness.findAll<QAbstractButton>(QStringLiteral("openReferenceButton"));
        // Three rows but one button: the citations with an http address or with none are listed
        // without a link.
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
        // The focus moves to the composer some time after the click, so it is waited for.
        QTRY_VERIFY(editor->hasFocus());

        harness.viewModel.setSelectedTab(IntelligenceWorkspaceTab::starters);
        // Taken after the tab has changed, since the current stage is a different widget for each
        // tab.
        QWidget* stage = harness.screen().currentStage();
        QList<QAbstractButton*> cards;
        for (QAbstractButton* button : stage->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QStringLiteral("AAPL cash-secured put"))
                cards.append(button);
        // The introduction offers this starter too, so a count of one also shows that the search
        // is limited to the right stage.
        QCOMPARE(cards.size(), 1);
        click(*cards.first());
        QCOMPARE(harness.viewModel.selectedTab(), IntelligenceWorkspaceTab::transcript);
        // The keyboard goes with the prompt, so the user edits or asks it at once.
        QTRY_VERIFY(editor->hasFocus());
        // One more turn of the event loop lets any focus change still queued take effect; the
        // keyboard has to be in the composer after that as well.
        QTest::qWait(0);
        QVERIFY(editor->hasFocus());
        QCOMPARE(editor->text(),
                 QStringLiteral("Model a hypothetical 30-day AAPL cash-secured put. "
                                "Break down theoretical premium, capital at risk, "
                                "breakeven, and expiration payoff."));
        // Choosing a starter only fills the composer. The request goes out when the user asks, so
        // none may have been recorded.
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
        // The counter works on the trimmed text and reads 0, while the hint goes by the raw text,
        // which is not empty. The submit button follows the trimmed text and stays disabled.
        QTest::newRow("spaces hide the hint, count nothing")
            << QStringLiteral("   ") << "0 / 1600 chars" << false << false << false;
        // The draft is 44 characters long with its two outer spaces; the counter shows the 42
        // between them.
        QTest::newRow("42 characters") << QStringLiteral(" %1 ").arg(QString(42, u'x'))
                                       << "42 / 1600 chars" << false << false << true;
        // One character over the limit of 1600 is enough to change the colour and to disable the
        // submit button.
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
        // The draft is set before the screen exists, as the lookup below is what builds it. The
        // screen therefore has to show the state it finds in the view model, not only later
        // changes.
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
        // The first question is answered and the second fails, so one conversation goes through a
        // notice and an error in turn.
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
        // The card may be removed a little after the view model has dropped its turn, so the empty
        // list is waited for.
        QTRY_COMPARE(harness.cards().size(), 0);
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(),
                 QStringLiteral("Started a fresh native Intelligence research session."));
        QCOMPARE(banner->tint(), ConsoleTheme::signalCyan());

        harness.viewModel.setStatusNotice(QStringLiteral("Kept notice."));
        harness.ask(QStringLiteral("second"));
        QTRY_VERIFY(harness.viewModel.errorMessage().has_value());
        // Set again once the error stands, so that both texts are present and the next checks show
        // which one wins.
        harness.viewModel.setStatusNotice(QStringLiteral("Kept notice."));
        QCOMPARE(banner->text(), QStringLiteral("Research engine unavailable."));
        QCOMPARE(banner->tint(), ConsoleTheme::crimson());
        // The question that failed found the composer blank and was put back there, ready to be
        // sent again.
        QCOMPARE(
            harness.find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"))
                ->text(),
            QStringLiteral("second"));
        // The first dismissal clears the error alone, so the notice beneath it appears; the second
        // one clears the notice, and the banner goes.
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
        // The headline joins the two summaries of the reply with an arrow.
        QCOMPARE(labelText(block, QStringLiteral("scenarioDeltaHeadline")),
                 QStringLiteral("45 DTE \u2192 30 DTE"));
        // Amounts get two decimals and a sign: 1.5 becomes +1.50 and -150 becomes -150.00. The
        // reply gives no breakevens, and each missing one reads "None".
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
        ConsoleTestWindow console(m_service);
        QMainWindow& window = console.window;
        // Looked up afresh at every use: the assistant's screen is built again when the user comes
        // back to it, so a stored pointer would be left dangling.
        const auto composer = [&window] {
            return window.findChild<IntelligenceComposerEditor*>(
                QStringLiteral("intelligenceComposerEditor"));
        };
        // Types wherever the focus is instead of naming the composer, so a shortcut that leaves
        // the keyboard elsewhere shows up as missing text.
        const auto typeIntoFocus = [](const QString& text) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClicks(focus, text);
        };
        // Only the launch is given time to settle. After the shortcuts that follow, the focus is
        // compared at once and has to be right when the key press returns.
        QTRY_COMPARE(QApplication::focusWidget(), composer()); // at launch

        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(console.workspace.activeDestination(), ConsoleDestination::modeler);
        QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(console.workspace.activeDestination(), ConsoleDestination::intelligence);
        QCOMPARE(QApplication::focusWidget(), composer());
        typeIntoFocus(QStringLiteral("What is theta?"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(console.viewModel<IntelligenceLaboratory>().turns().size(), 1);
        // The message must arrive complete; a first letter lost while the focus was moving would
        // show here.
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
        // The shortcut does two things from the modeler: it brings the assistant to the front and
        // drops the earlier conversation.
        QVERIFY(console.viewModel<IntelligenceLaboratory>().turns().isEmpty());
        // Moves the keyboard out of the composer first, since otherwise the shortcut could do
        // nothing and the focus check would still pass.
        window.findChild<QWidget*>(QStringLiteral("newIntelligenceSessionButton"))->setFocus();
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), composer());
        typeIntoFocus(QStringLiteral("Next question"));
        QCOMPARE(composer()->text(), QStringLiteral("Next question"));

        // Ctrl+1 while another of the assistant's tabs shows brings the conversation back, the
        // keyboard in the composer.
        auto* tabs =
            window.findChild<ConsoleSegmentedTabStrip*>(QStringLiteral("intelligenceSubTabPicker"));
        // The strip is found after the last move between laboratories. From here on the test stays
        // in the assistant, so the pointer can be used again for the starters below.
        click(*tabs->findChild<QAbstractButton*>(QStringLiteral("Epistemic & Citations")));
        QCOMPARE(console.viewModel<IntelligenceLaboratory>().selectedTab(),
                 IntelligenceWorkspaceTab::epistemic);
        QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(console.viewModel<IntelligenceLaboratory>().selectedTab(),
                 IntelligenceWorkspaceTab::transcript);
        QCOMPARE(QApplication::focusWidget(), composer());
        typeIntoFocus(QStringLiteral(" too"));
        // The new letters follow the old ones, so the draft and the cursor at its end both
        // survived the change of tab.
        QCOMPARE(composer()->text(), QStringLiteral("Next question too"));

        // A template chosen by Space on the Research Starters tab: the prompt and the keyboard
        // are in the composer.
        click(*tabs->findChild<QAbstractButton*>(QStringLiteral("Research Starters")));
        QAbstractButton* starter = nullptr;
        // The single equals sign is an assignment: the expression is tried again until the stage
        // holds a button, and the variable keeps the one found.
        QTRY_VERIFY(starter = window.findChild<QWidget*>(QStringLiteral("startersStage"))
                                  ->findChild<QAbstractButton*>());
        starter->setFocus(Qt::TabFocusReason);
        // Space presses a focused button, so this path reaches the starter without the mouse.
        QTest::keyClick(starter, Qt::Key_Space);
        QCOMPARE(console.viewModel<IntelligenceLaboratory>().selectedTab(),
                 IntelligenceWorkspaceTab::transcript);
        QTRY_COMPARE(QApplication::focusWidget(), composer());
        // Lets queued focus changes run, then looks again, because the button that was pressed had
        // the focus and its stage has just been replaced.
        QTest::qWait(0);
        QCOMPARE(QApplication::focusWidget(), composer());
    }

    // A question that fails while a template waits in the composer keeps every character in the
    // transcript, and Put Back brings it into the composer after the template.
    void failedQuestionStaysInTheTranscript()
    {
        Reply failure = Reply::json(
            503, QJsonObject{{QStringLiteral("error"), QStringLiteral("Try again later.")}});
        // Half a second leaves time to choose a starter before the failure arrives. If the failure
        // came first, the question would go back to the blank composer and no card would be made.
        failure.delay = 500ms;
        m_service.route("POST", chatPath, failure);
        Harness harness(m_service);
        const QString question = QStringLiteral("my carefully written question,\nwith a second "
                                                "line");
        auto* editor =
            harness.find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"));
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("my carefully written question,"));
        // Shift+Return adds a line break where Return alone would send. The question is typed in
        // two parts for that reason and compared later with its line break in place.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor, QStringLiteral("with a second line"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The starter may be chosen only once the request has reached the service, so that the
        // question is certain to be on its way.
        QTRY_COMPARE(m_service.requestCount(chatPath), 1);

        // Meanwhile a research starter is chosen.
        harness.chooseStarter(QStringLiteral("Iron condor payoff plateau"));
        const QString prompt =
            QStringLiteral("Model a hypothetical 45-day iron condor and explain where breakevens "
                           "sit relative to the short strikes and wing protection.");
        QCOMPARE(editor->text(), prompt);

        QTRY_VERIFY(harness.viewModel.errorMessage().has_value());
        // The failure must not push the question into the composer, where the starter's prompt now
        // stands.
        QCOMPARE(editor->text(), prompt);
        QWidget* failed = harness.find(QStringLiteral("failedQuestion"));
        QVERIFY(failed && failed->isVisible());
        QCOMPARE(
            failed->findChild<IntelligenceRichText*>(QStringLiteral("questionText"))->plainText(),
            question);
        QCOMPARE(labelText(failed, QStringLiteral("failedQuestionReason")),
                 QStringLiteral("Not answered: Try again later."));

        click(*failed->findChild<QAbstractButton*>(QStringLiteral("failedQuestionPutBackButton")));
        // The question is appended after a blank line, so putting it back costs the user nothing
        // of what the composer already held.
        QCOMPARE(editor->text(), prompt + QStringLiteral("\n\n") + question);
        QTRY_VERIFY(!harness.find(QStringLiteral("failedQuestion")));
        QVERIFY(editor->hasFocus());
    }

    // A question that failed comes back into the blank composer; a research starter chosen next
    // takes its place there, and the question stays in the transcript to be put back. A second
    // starter over the first one's prompt keeps nothing more: a click brings that prompt back.
    void templateOverAPutBackQuestion()
    {
        m_service.route("POST", chatPath,
                        Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                                      QStringLiteral("Engine down.")}}));
        Harness harness(m_service);
        auto* editor =
            harness.find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"));
        harness.ask(QStringLiteral("Why did skew steepen?"));
        QTRY_VERIFY(harness.viewModel.errorMessage().has_value());
        // The composer was blank when the failure came, so the question is back in it and nothing
        // has been set aside yet.
        QCOMPARE(editor->text(), QStringLiteral("Why did skew steepen?"));
        QVERIFY(!harness.find(QStringLiteral("keptDraft")));

        // The first starter replaces words the user wrote, which are then kept. The second
        // replaces only the first starter's prompt, which is not kept.
        click(*harness.find(QStringLiteral("starter_iron-condor")));
        click(*harness.find(QStringLiteral("starter_aapl-csp")));
        QCOMPARE(editor->text(),
                 QStringLiteral("Model a hypothetical 30-day AAPL cash-secured put. Break down "
                                "theoretical premium, capital at risk, breakeven, and expiration "
                                "payoff."));
        const QList<QWidget*> kept = harness.findAll(QStringLiteral("keptDraft"));
        // Two starters were chosen but just one text was the user's own, so one card is expected,
        // not two.
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first()->isVisible());
        QCOMPARE(kept.first()
                     ->findChild<IntelligenceRichText*>(QStringLiteral("questionText"))
                     ->plainText(),
                 QStringLiteral("Why did skew steepen?"));
        // A kept draft uses the same label as a failed question, but gives another reason: the
        // text was displaced, not refused.
        QCOMPARE(labelText(kept.first(), QStringLiteral("failedQuestionReason")),
                 QStringLiteral("Kept from the composer when a research template took its "
                                "place."));

        click(*kept.first()->findChild<QAbstractButton*>(
            QStringLiteral("failedQuestionPutBackButton")));
        // The end of the second starter's prompt, a blank line and then the question: the same
        // joining as for a failed question.
        QVERIFY(editor->text().endsWith(QStringLiteral("payoff.\n\nWhy did skew steepen?")));
        QTRY_VERIFY(!harness.find(QStringLiteral("keptDraft")));
        QVERIFY(editor->hasFocus());
    }

    void repliesThatCannotBeRead_data()
    {
        // An empty title means that no unreadable block may be shown, and an empty banner means
        // that the reply becomes a turn. The last column marks the row whose layout is checked in
        // full.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("huge");

        // The JSON ends inside a string, so nothing of it can be used; the parser's own reason is
        // expected among the parts shown.
        QTest::newRow("cut short")
            << Reply::text(200, "{\"answer\": \"The spread costs", "application/json")
            << "The Reply Could Not Be Read"
            << "unterminated string" << QString() << QString() << false;
        // Two members have the wrong type, yet the answer is still shown. The row looks for the
        // message about the citations only.
        QTest::newRow("wrong types: the rest is shown")
            << replyOf(R"({"answer": "Kept.", "citations": "none", "inference_used": "yes"})")
            << "Part of the Reply Could Not Be Read"
            << "\u201ccitations\u201d is text, not a list."
            << "Kept." << QString() << false;
        // Qt's JSON parser accepts 1024 levels of nesting; 1100 arrays inside the object go past
        // that, so the whole reply counts as unreadable although its answer came first.
        QTest::newRow("nested past the reader's limit")
            << Reply::text(200,
                           "{\"answer\": \"x\", \"visualization\": " + QByteArray(1100, '[') +
                               QByteArray(1100, ']') + "}",
                           "application/json")
            << "The Reply Could Not Be Read"
            << "too deeply nested" << QString() << QString() << false;
        // The error member is there but empty, so the banner falls back on the status code and its
        // reason phrase instead of showing no words.
        QTest::newRow("an error without text gives the reason phrase")
            << Reply::json(404, QJsonObject{{QStringLiteral("error"), QString()}}) << QString()
            << QString() << QString() << "Server returned HTTP 404: Not Found" << false;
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
        // A reply with a failing status makes no turn, so these rows use the plain ask, wait for
        // the error and end here.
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
            // The parts are joined first, so the expected fragment may stand in any of them and a
            // failure prints them all.
            QVERIFY2(parts.join(u'\n').contains(part), qPrintable(parts.join(u'\n')));
        }
        auto* markdown = card->findChild<IntelligenceMarkdownView*>();
        QVERIFY(markdown);
        if (!answer.isEmpty())
            QCOMPARE(markdown->texts().first(), answer);
        // The rows with short replies end here; what follows counts the blocks of the large
        // answer.
        if (!huge)
            return;
        // Read on a worker, then laid out in slices after its first screens; the window answers
        // meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(markdown->isComplete(), 20000);
        int paragraphs = 0;
        QList<int> tableRows;
        for (const IntelligenceMarkdownBlock& block : markdown->blocks()) {
            // The comparison adds 1 for a paragraph and 0 for any other kind.
            paragraphs += block.kind == IntelligenceMarkdownBlock::Kind::paragraph;
            if (block.kind == IntelligenceMarkdownBlock::Kind::table)
                tableRows.append(int(block.rows.size()));
        }
        QCOMPARE(paragraphs, LargeIntelligenceReply::megabyte.paragraphs);
        // Compared as a list, so the answer must hold exactly one table and that table all of its
        // rows.
        QCOMPARE(tableRows, QList<int>{LargeIntelligenceReply::megabyte.tableRows});
        // An empty list of omissions means that nothing was left out for the sake of size.
        QVERIFY(markdown->omissions().isEmpty());
        QCOMPARE(card->followupButtons().size(), LargeIntelligenceReply::followupCount);
        QCOMPARE(harness.viewModel.turns().first().response.citations.size(),
                 LargeIntelligenceReply::citationCount);
    }

    // A server's error page of megabytes: the banner names the status in words, as the other
    // laboratories do, and "Show Details" opens the page's start with the count of bytes left
    // out; a status notice after it carries no details.
    void aFailedReplysPageIsBehindShowDetails()
    {
        // Four megabytes of markup are far more than a banner can hold, so the reply exercises the
        // path that shortens it.
        const QByteArray page = htmlErrorPage(4 * 1024 * 1024);
        m_service.route("POST", chatPath, Reply::text(500, page, "text/html"));
        Harness harness(m_service);
        harness.ask(QStringLiteral("Price a 30-day SPY straddle."));
        QTRY_VERIFY(harness.viewModel.errorMessage().has_value());
        auto* banner = harness.find<ConsoleBannerBar>(QStringLiteral("intelligenceBanner"));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("Server returned HTTP 500: Internal Server Error"));
        QCOMPARE(banner->tint(), ConsoleTheme::crimson());
        auto* showDetails =
            banner->findChild<QAbstractButton*>(QStringLiteral("bannerDetailsButton"));
        QVERIFY(showDetails && showDetails->isVisible());
        click(*showDetails);
        auto* details = banner->findChild<QPlainTextEdit*>(QStringLiteral("bannerDetails"));
        QVERIFY(details && details->isVisible());
        const QString whole = QString::fromUtf8(page);
        // Compared with the excerpt of the same page made here, so the test follows the shared
        // limit instead of repeating its value.
        QCOMPARE(details->toPlainText(), TextExcerpt::of(whole));
        // The limit counts characters, the message counts bytes: what lies past the limit is
        // encoded as UTF-8 again to get the expected number.
        QVERIFY(details->toPlainText().endsWith(
            QStringLiteral("%1 more bytes not shown.")
                .arg(whole.mid(TextExcerpt::characterLimit).toUtf8().size())));

        click(*banner->findChild<QAbstractButton*>(QStringLiteral("bannerDismissButton")));
        // Dismissing the error has to drop its details too, or the next message would offer a page
        // that does not belong to it.
        QCOMPARE(harness.viewModel.errorDetails(), QString());
        harness.viewModel.newConversation();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->details(), QString());
        // The banner and its button are the same widgets as before, so the earlier pointers still
        // hold; the button is only hidden.
        QVERIFY(!showDetails->isVisible());
    }

    // In a long conversation the question just sent and its progress row come into view.
    void pendingQuestionComesIntoView()
    {
        QString longAnswer;
        for (int i = 0; i < 40; ++i)
            longAnswer += QStringLiteral("Paragraph %1 of a long answer.\n\n").arg(i);
        // Holds the same answer as the quick route, but gets its delay only later, so the first
        // two questions are answered at once.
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
        // Back at the very top, the end of the transcript is out of view, so the next question can
        // only be seen if the screen scrolls to it.
        area->verticalScrollBar()->setValue(0);
        slow.delay = 2s;
        // Replaces the quick route for the third question alone, the earlier two having been
        // answered.
        m_service.route("POST", chatPath, slow);
        harness.ask(QStringLiteral("third"));
        QWidget* pending = harness.find(QStringLiteral("pendingTurn"));
        QVERIFY(pending);
        // The whole card has to come into view within the two seconds of the delay, because the
        // answer then takes its place.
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
        // The reply is held back for 300 ms, and the starter has to be in the composer before it
        // comes. Otherwise the question would return there and have no card to scroll to.
        harness.chooseStarter(QStringLiteral("Covered call decomposition"));
        QTRY_VERIFY(harness.viewModel.errorMessage().has_value());
        QWidget* failed = harness.find(QStringLiteral("failedQuestion"));
        QVERIFY(failed);
        QScrollArea* area = harness.screen().transcript()->scrollArea();
        // The layout may change once more after the card appears, so its position is tried until
        // it fits instead of being read once.
        QTRY_VERIFY(shownWhole(*area, *failed));
    }

    void unbrokenTextStaysInsideItsCard_data()
    {
        // The two texts differ in whether they offer spaces to break at. The long word is the
        // harder case, since wrapping by words alone would leave it wider than the card.
        QTest::addColumn<QString>("classification");
        QTest::newRow("a classification of words") << QStringLiteral(
            "educational research only, not investment advice for any account of any kind");
        QTest::newRow("a snake_case classification, one long word")
            << QStringLiteral("symbolic_research_only_not_investment_advice_for_any_account");
    }

    // At the smallest window, unbroken text (a 500-character address, a hash, a long symbol, a
    // snake_case classification) wraps inside its card at any character, and the title and
    // badge end with "…" and a tool tip rather than overlap; no card is cut, and an earlier
    // exhibit keeps its "Open in Modeler" in sight.
    void unbrokenTextStaysInsideItsCard()
    {
        QFETCH(QString, classification);
        // The fixed start has 29 characters, so with 470 letters and the closing slash the address
        // is 500 long, with no space in it.
        const QString url =
            QStringLiteral("https://research.example.org/") + QString(470, u'a') + u'/';
        const QString hash = QString::fromLatin1(QByteArray(64, 'f'));
        const QString symbol = QStringLiteral("SPY_2025_12_19_IRON_CONDOR_430_440_460_470_WEEKLY_"
                                              "ADJUSTED_SERIES_WITH_A_SECOND_LEG_GROUP_AND_NOTES");
        // This reply carries a visualization and so gets an exhibit with its button; the next one
        // has none. Both share the long symbol and the classification.
        QJsonObject exhibit{
            {QStringLiteral("answer"), QStringLiteral("A put.")},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("classification"), classification},
            {QStringLiteral("visualization"),
             QJsonObject{{QStringLiteral("scenario"),
                          QJsonObject{{QStringLiteral("parameters"),
                                       QJsonObject{{QStringLiteral("strategy"), "long_put"},
                                                   {QStringLiteral("underlying_price"), 80},
                                                   {QStringLiteral("strike_k1"), 75}}}}}}}};
        // The markers repeat on purpose of the layout check: the address stands in a paragraph and
        // in a code block, the digest in a paragraph and in a list item.
        QJsonObject reply{
            {QStringLiteral("answer"),
             QStringLiteral("See %1 for the note.\n\nDigest %2\n\n- item %2\n\n```\n%1\n```")
                 .arg(url, hash)},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("classification"), classification},
            {QStringLiteral("response_mode"), QString(90, u'm')}};
        m_service.routeSequence("POST", chatPath, {Reply::json(exhibit), Reply::json(reply)});
        m_service.route("GET", QStringLiteral("/api/auth/session"),
                        Reply::json(QJsonObject{{QStringLiteral("authenticated"), false}}));
        ConsoleTestWindow console(m_service);
        console.window.resize(1020, 700);
        NativeIntelligenceViewModel& assistant = console.viewModel<IntelligenceLaboratory>();
        // The second question ends in one word of 128 characters, two digests in a row, so the
        // question's own text has to wrap as well.
        for (const QString& question : {QStringLiteral("q"), QStringLiteral("q ") + hash + hash}) {
            assistant.setDraft(question);
            assistant.send();
            QTRY_VERIFY(!assistant.isBusy());
        }
        // A failed question ends the busy state too, so the count of turns confirms that both were
        // answered.
        QCOMPARE(assistant.turns().size(), 2);
        auto* area = console.window.findChild<QScrollArea*>(QStringLiteral("transcriptScrollArea"));
        QTRY_COMPARE(
            console.window.findChildren<ConsolePanelCard*>(QStringLiteral("turnAnswerPanel"))
                .size(),
            2);
        QCoreApplication::processEvents();
        // Content no wider than the viewport means that nothing has to be scrolled sideways to be
        // read.
        QVERIFY2(area->widget()->width() <= area->viewport()->width(),
                 qPrintable(QStringLiteral("%1 wide in %2")
                                .arg(area->widget()->width())
                                .arg(area->viewport()->width())));
        for (auto* panel :
             console.window.findChildren<ConsolePanelCard*>(QStringLiteral("turnAnswerPanel"))) {
            const QRect card(panel->mapTo(area->widget(), QPoint(0, 0)), panel->size());
            // QRect::right() is the last column inside the rectangle, so a value below the width
            // means the card ends within the viewport.
            QVERIFY(card.right() < area->viewport()->width());
            auto* title = panel->findChild<ConsoleTextLabel*>(QStringLiteral("panelTitle"));
            auto* badge = panel->findChild<ConsoleBadge*>(QStringLiteral("panelBadge"));
            QVERIFY(!title->geometry().intersects(badge->geometry()));
            // The title must really be shortened here, or the tool tip check after it would prove
            // nothing about the cut text.
            QVERIFY(title->isTruncated());
            QCOMPARE(shownToolTip(*title),
                     symbol + QStringLiteral(" \u00b7 Research Interpretation"));
            // A badge narrower than its size hint cannot show its whole text, so it is the tool
            // tip that must give the full classification.
            QVERIFY2(
                badge->width() < badge->sizeHint().width(),
                qPrintable(
                    QStringLiteral("%1 of %2").arg(badge->width()).arg(badge->sizeHint().width())));
            QCOMPARE(shownToolTip(*badge), panel->trailingBadge());
            // The point at the badge's full width, mapped to the card, is the badge's right edge.
            QVERIFY(badge->mapTo(panel, QPoint(badge->width(), 0)).x() < panel->width());
            // Runs once for the card with the exhibit and not at all for the other; the count
            // after the loop makes sure that the button was there to be checked.
            for (auto* button : panel->findChildren<QAbstractButton*>(
                     QStringLiteral("exhibitOpenInModelerButton"))) {
                const QRect shown(button->mapTo(panel, QPoint(0, 0)), button->size());
                QVERIFY2(shown.right() < panel->width(),
                         qPrintable(QStringLiteral("button reaches %1 of %2")
                                        .arg(shown.right())
                                        .arg(panel->width())));
            }
            auto* markdown = panel->findChild<IntelligenceMarkdownView*>();
            const QRect answer(markdown->mapTo(panel, QPoint(0, 0)), markdown->size());
            QVERIFY(answer.right() < panel->width());
            // Each text block is measured on its own, so one that sticks out is named by its first
            // 40 characters and the position it reaches.
            for (int i = 0; i < markdown->texts().size(); ++i)
                QVERIFY2(markdown->textRect(i).right() < markdown->width(),
                         qPrintable(markdown->texts()[i].left(40) +
                                    QStringLiteral(" reaches %1 of %2")
                                        .arg(markdown->textRect(i).right())
                                        .arg(markdown->width())));
        }
        // The exhibit belongs to the earlier turn, and its button has to survive the arrival of
        // the second answer.
        QCOMPARE(console.window
                     .findChildren<QAbstractButton*>(QStringLiteral("exhibitOpenInModelerButton"))
                     .size(),
                 1);
    }

    // Leaving the assistant and coming back finds every answer laid out as it was: the screen is
    // built again around the same layout, with nothing to read or measure.
    void transcriptIsKeptWhenComingBack()
    {
        m_service.route(
            "POST", chatPath,
            Reply::text(200, LargeIntelligenceReply::replyBody(LargeIntelligenceReply::medium),
                        "application/json"));
        m_service.route("GET", QStringLiteral("/api/auth/session"),
                        Reply::json(QJsonObject{{QStringLiteral("authenticated"), false}}));
        ConsoleTestWindow console(m_service);
        NativeIntelligenceViewModel& assistant = console.viewModel<IntelligenceLaboratory>();
        assistant.setDraft(QStringLiteral("Model the SPY iron condor."));
        assistant.send();
        QTRY_COMPARE(assistant.turns().size(), 1);
        // Looks for the view each time, because leaving the assistant destroys it and coming back
        // makes another.
        const auto answer = [&console] {
            return console.window.findChild<IntelligenceMarkdownView*>();
        };
        QTRY_VERIFY(answer());
        // The last slice can bring the scroll bar in, which narrows and so lengthens the answer
        // once more: its height is taken once every entry is measured at the width the layouts
        // left it, with no layout pending.
        const auto settled = [&answer] {
            // Layout requests are delivered at once, then other events, then the requests those
            // events caused. Only after that does completeness mean that the size will hold.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return answer()->isComplete();
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        // Taken only after the layout has settled, these two sizes are what the rebuilt screen has
        // to reach again.
        const int width = answer()->width();
        const int height = answer()->height();

        QTest::keyClick(&console.window, Qt::Key_2, Qt::ControlModifier);
        // The view is gone as soon as the shortcut returns, so what is found later is a new widget
        // and not the old one shown again.
        QVERIFY(!answer());
        QTest::keyClick(&console.window, Qt::Key_1, Qt::ControlModifier);
        // Whole at once, before the window's loop turns even once.
        QVERIFY(answer());
        QVERIFY(answer()->isComplete());
        QCOMPARE(answer()->texts().size(), LargeIntelligenceReply::medium.paragraphs + 2);
        QTRY_VERIFY(settled());
        QCOMPARE(answer()->width(), width);
        QCOMPARE(answer()->height(), height);

        // A new conversation lets the answer go.
        assistant.newConversation();
        // The layout kept for the answer goes with its turn; the view may disappear a little
        // later, hence the wait.
        QTRY_VERIFY(!answer());
    }

    // Tab follows the screen as it reads: the section tabs and New Session, the cards of the
    // transcript, then the composer.
    void tabFollowsReadingOrder()
    {
        m_service.route("POST", chatPath, replyOf(answerWithFollowups));
        Harness harness(m_service);
        QWidget& screen = harness.screen();
        // Tab moves the focus only within an active window, and without one
        // QApplication::focusWidget() gives null, which would end the walk below after its first
        // step.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // Presses Tab from the first section tab and notes each widget that gets the focus. The
        // walk ends when a widget comes round a second time or nothing has the focus, so it cannot
        // loop for ever.
        const auto tabOrder = [&screen] {
            QList<QWidget*> order;
            auto* tabs = screen.findChild<ConsoleSegmentedTabStrip*>(
                QStringLiteral("intelligenceSubTabPicker"));
            QWidget* first = tabs->findChildren<QAbstractButton*>().first();
            first->setFocus(Qt::TabFocusReason);
            for (QWidget* focus = first; focus && !order.contains(focus);
                 focus = QApplication::focusWidget()) {
                order.append(focus);
                QTest::keyClick(focus, Qt::Key_Tab);
            }
            return order;
        };
        const auto before = [](const QList<QWidget*>& order, QWidget* a, QWidget* b) {
            // Both must have been reached: indexOf gives -1 for a missing widget, which would
            // otherwise pass for the earliest place in the order.
            return order.contains(a) && order.contains(b) && order.indexOf(a) < order.indexOf(b);
        };
        auto* newSession = harness.find(QStringLiteral("newIntelligenceSessionButton"));
        auto* composer = harness.find(QStringLiteral("intelligenceComposerEditor"));
        QList<QWidget*> order = tabOrder();
        QWidget* starter = harness.find(QStringLiteral("starter_nvda-bull-spread"));
        QVERIFY(before(order, newSession, starter));
        QVERIFY(before(order, starter, composer));

        harness.askAndWait(QStringLiteral("first"));
        // Walked again because the answer has replaced the introduction's starters with a card and
        // its follow-up buttons.
        order = tabOrder();
        QWidget* followup = harness.cards().first()->followupButtons().first();
        QVERIFY(before(order, newSession, followup));
        QVERIFY2(before(order, followup, composer), qPrintable(QStringLiteral("%1 before %2")
                                                                   .arg(order.indexOf(followup))
                                                                   .arg(order.indexOf(composer))));

        // Submit, beside the composer on its right, once there is a question to submit.
        QTest::keyClicks(composer, QStringLiteral("next"));
        auto* submit = harness.find(QStringLiteral("intelligenceSubmitButton"));
        // Tab passes over disabled widgets, so the button can only be in the order once the
        // composer holds some text.
        QVERIFY(submit->isEnabled());
        order = tabOrder();
        QVERIFY2(before(order, composer, submit), qPrintable(QStringLiteral("%1 before %2")
                                                                 .arg(order.indexOf(composer))
                                                                 .arg(order.indexOf(submit))));
    }
};

// Widgets need a QApplication, which this macro creates. The class is defined in a .cpp file, so
// the code that moc generates for it has to be included after it.
QTEST_MAIN(tst_IntelligenceWorkspaceView)
#include "tst_IntelligenceWorkspaceView.moc"
