/*
 * Runs one scenario for each pairing of a user action with a late answer or a late failure. A
 * first question is answered at once, a second is held at a gate, the action runs, and the gate is
 * then released. The checks compare the view model's turns, draft, failed questions and error with
 * what the row expects, and last of all the widgets with the view model. Each row gets a console
 * of its own, while the service is shared.
 */
#include "ConsoleWorkspace.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Intelligence/Views/IntelligenceComposerEditor.h"
#include "Intelligence/Views/IntelligenceTurnCard.h"
#include "Intelligence/Views/IntelligenceWorkspaceView.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/ConsoleTestWindow.h"
#include "support/FakeResearchService.h"
#include "support/ReplyGate.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

// The assistant's one request, a question, against every action of the user that can come while
// it is on its way, in the console's window. The answer always lands in the conversation it was
// asked in; what the user typed, chose or restored meanwhile stays beside it, and a question that
// fails goes back to a blank composer or, when the composer holds other words, stays in the
// transcript. The service holds the reply until the test lets it go.
using Reply = FakeResearchService::Reply;

namespace {

const QString chatPath = QStringLiteral("/api/intelligence/chat");
const QString question = QStringLiteral("What does theta do to the spread?");
const QString typedMeanwhile = QStringLiteral("And vega?");
// The title must match the accessible name of a starter button and the prompt the text that button
// puts in the composer, so both change together with the starter itself.
const QString starterTitle = QStringLiteral("Iron condor payoff plateau");
const QString starterPrompt =
    QStringLiteral("Model a hypothetical 45-day iron condor and explain where breakevens sit "
                   "relative to the short strikes and wing protection.");

// The earlier answer: follow-ups to click and a structure to hand to the modeler.
Reply earlierAnswer()
{
    // The strike of 105 is what the hand-off action later looks for in the modeler, and the one
    // follow-up gives another action its button to click.
    return Reply::text(200, R"({"answer": "The spread costs $3.10.", "symbol": "NVDA",
        "suggested_followups": ["What if IV drops?"],
        "modeler_handoff": {"available": true, "strategy": "long_call", "strikes": [105],
            "dte_days": 60, "needs_spot": false, "illustrative_prompt": "Model a 60-day call."}})",
                       "application/json");
}

// The reply waits for the gate whether it succeeds or fails, so the test decides when the question
// ends. The 503 carries its own words, which the test expects as the error message.
Reply lateReply(bool fails, const std::shared_ptr<ReplyGate>& gate)
{
    Reply reply =
        fails ? Reply::json(503,
                            QJsonObject{{QStringLiteral("error"), QStringLiteral("late failure")}})
              : Reply::json(QJsonObject{
                    {QStringLiteral("answer"), QStringLiteral("Theta erodes it daily.")}});
    reply.heldUntil = gate;
    return reply;
}

// The artifact's title and the snapshot's question hold the same text, by which the restored turn
// is recognised after the action and again after the answer.
ResearchArtifactEnvelope savedSnapshot()
{
    const QJsonObject snapshot{{QStringLiteral("question"), QStringLiteral("Saved question")},
                               {QStringLiteral("answer"), QStringLiteral("Saved answer.")},
                               {QStringLiteral("observedFacts"), QJsonArray()},
                               {QStringLiteral("modeledFacts"), QJsonArray()},
                               {QStringLiteral("limitations"), QJsonArray()},
                               {QStringLiteral("citations"), QJsonArray()}};
    return ResearchArtifactEnvelope::make(
        QStringLiteral("intelligence_research"), ConsoleDestination::intelligence,
        QStringLiteral("Saved question"), QStringLiteral("Conversational Quantitative Research"),
        QStringLiteral(R"({"question": "Saved question"})"),
        QString::fromUtf8(QJsonDocument(snapshot).toJson()), {});
}

NativeIntelligenceViewModel& assistant(ConsoleTestWindow& console)
{
    return console.viewModel<IntelligenceLaboratory>();
}

IntelligenceComposerEditor* composer(ConsoleTestWindow& console)
{
    return console.find<IntelligenceComposerEditor>(QStringLiteral("intelligenceComposerEditor"));
}

void typeInComposer(ConsoleTestWindow& console, const QString& text)
{
    IntelligenceComposerEditor* editor = composer(console);
    // A failed check leaves only this helper, not the test that called it; the test asks for the
    // failure itself once the action has returned.
    QVERIFY(editor);
    editor->setFocus();
    QTest::keyClicks(editor, text);
}

// Returns as soon as Return is pressed, without waiting for an answer. While a question is on its
// way the text simply stays in the composer, which one of the actions relies on.
void ask(ConsoleTestWindow& console, const QString& text)
{
    typeInComposer(console, text);
    QTest::keyClick(composer(console), Qt::Key_Return);
}

void clickTab(ConsoleTestWindow& console, const QString& title)
{
    auto* tabs = console.find<ConsoleSegmentedTabStrip>(QStringLiteral("intelligenceSubTabPicker"));
    QVERIFY(tabs);
    // A tab button is found by its object name, which is the same as its visible title.
    auto* tab = tabs->findChild<QAbstractButton*>(title);
    QVERIFY2(tab, qPrintable(title));
    QTest::mouseClick(tab, Qt::LeftButton, Qt::NoModifier, tab->rect().center());
}

// A mouse event reaches the button the way a user's click does, so a disabled button ignores it.
// The actions that expect a refusal depend on this.
void clickButton(QAbstractButton& button)
{
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
}

using Action = std::function<void(ConsoleTestWindow&)>;

struct UserAction
{
    const char* name;
    // Runs while the second question is held, so it must not wait for that answer: the gate opens
    // only after the action has returned.
    Action act;
    // What the composer holds after the action (empty: it is blank).
    QString composerAfter;
    // A turn the action added before the answer lands.
    bool addsATurn = false;
};

QList<UserAction> userActions()
{
    return {
        {"a new question typed in the composer",
         [](ConsoleTestWindow& console) { typeInComposer(console, typedMeanwhile); },
         typedMeanwhile},
        {"a research starter chosen",
         [](ConsoleTestWindow& console) {
             clickTab(console, QStringLiteral("Research Starters"));
             QAbstractButton* starter = nullptr;
             // Buttons of the same name on a stage that is not shown are passed over; should
             // several visible ones match, the last is taken.
             for (auto* button : console.view->findChildren<QAbstractButton*>())
                 if (button->accessibleName() == starterTitle && button->isVisible())
                     starter = button;
             QVERIFY(starter);
             clickButton(*starter);
         },
         starterPrompt},
        {"the Epistemic & Citations tab shown",
         [](ConsoleTestWindow& console) {
             clickTab(console, QStringLiteral("Epistemic & Citations"));
             QCOMPARE(assistant(console).selectedTab(), IntelligenceWorkspaceTab::epistemic);
         },
         QString()},
        {"a snapshot restored from Saved Research",
         [](ConsoleTestWindow& console) {
             await(console.workspace.restoreArtifact(savedSnapshot()));
             // The restored turn is added after the earlier one, so the row is marked as adding a
             // turn and the late answer is expected in third place.
             QCOMPARE(assistant(console).turns().last().question, QStringLiteral("Saved question"));
         },
         QString(), true},
        {"the same question typed again, Return pressed",
         [](ConsoleTestWindow& console) { ask(console, question); }, question},
        {"a follow-up of the earlier answer clicked",
         [](ConsoleTestWindow& console) {
             auto* card =
                 console.find<IntelligenceTurnCard>(QStringLiteral("intelligenceTurnCard"));
             QVERIFY(card);
             const QList<QPushButton*> followups = card->followupButtons();
             QVERIFY(!followups.isEmpty());
             QVERIFY2(!followups.first()->isEnabled(), "a question is on its way");
             // The click on the disabled button must send nothing; the test's later count of two
             // requests would show a third.
             clickButton(*followups.first());
         },
         QString()},
        {"Ctrl+S",
         [](ConsoleTestWindow& console) {
             console.press(Qt::Key_S);
             // The save has to settle before the list of artifacts is read, or the new one might
             // not be in it yet.
             QVERIFY(VaultWrites::settle(console.workspace.savedResearchStore()));
             // The snapshot holds the last answered turn, not the question on its way.
             QCOMPARE(console.workspace.savedResearchStore().artifacts().first().title,
                      QStringLiteral("Earlier question"));
         },
         QString()},
        // Refused while asking, and seen to be: the command is disabled wherever it is
        // offered, as the assistant's own New Session button is.
        {"New Intelligence Session",
         [](ConsoleTestWindow& console) {
             console.view->installToolbar(console.window);
             auto* toolbarButton =
                 console.find<QToolButton>(QStringLiteral("toolbarNewSessionButton"));
             QVERIFY(toolbarButton);
             QTRY_VERIFY(toolbarButton->isVisible());
             QVERIFY(!toolbarButton->isEnabled());
             QVERIFY(!console.view->consoleActions().newSession()->isEnabled());
             auto* ownButton =
                 console.find<QAbstractButton>(QStringLiteral("newIntelligenceSessionButton"));
             QVERIFY(ownButton && !ownButton->isEnabled());
             // Both ways in are tried, the disabled button and the shortcut; the one remaining
             // turn shows that neither cleared the conversation.
             clickButton(*toolbarButton);
             console.press(Qt::Key_N);
             QCOMPARE(assistant(console).turns().size(), 1);
         },
         QString()},
        {"the earlier answer opened in the modeler",
         [](ConsoleTestWindow& console) {
             auto* open =
                 console.find<QAbstractButton>(QStringLiteral("handoffOpenInModelerButton"));
             QVERIFY(open);
             clickButton(*open);
             QCOMPARE(console.workspace.activeDestination(), ConsoleDestination::modeler);
             QCOMPARE(console.viewModel<ModelerLaboratory>().inputs().strikes, QList<double>{105});
         },
         QString()},
        {"another laboratory visited, then the assistant again",
         [](ConsoleTestWindow& console) {
             console.press(Qt::Key_3);
             console.press(Qt::Key_1);
         },
         QString()},
    };
}

} // namespace

// Qt Test keeps data columns as QVariant, so the function type needs a metatype, declared outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Action)

class tst_IntelligenceRepliesInFlight : public QObject
{
    Q_OBJECT

    FakeResearchService m_service;
    // Made anew for each row, so no turn or draft passes from one to the next. It is declared
    // after the service and therefore destroyed before it.
    std::unique_ptr<ConsoleTestWindow> m_console;

private slots:
    void initTestCase()
    {
        qputenv("XCTestConfigurationFilePath", "yarvo-tests");
        QVERIFY(m_service.start());
    }

    void init()
    {
        ConsoleTestWindow::resetService(m_service);
        m_console = std::make_unique<ConsoleTestWindow>(m_service);
    }

    void cleanup()
    {
        // The console goes before the variable is unset, so it does not outlive its address
        // setting.
        m_console.reset();
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    }

    void everyAnswerLandsInItsConversation_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("composerAfter");
        QTest::addColumn<bool>("addsATurn");
        // Ten actions times two outcomes give twenty rows. The row name carries both, so a failure
        // tells which pairing broke.
        for (const UserAction& action : userActions())
            for (const bool fails : {false, true})
                QTest::addRow("a question, then %s: %s", action.name,
                              fails ? "late failure" : "late answer")
                    << fails << action.act << action.composerAfter << action.addsATurn;
    }

    void everyAnswerLandsInItsConversation()
    {
        QFETCH(bool, fails);
        QFETCH(Action, action);
        QFETCH(QString, composerAfter);
        QFETCH(bool, addsATurn);
        ConsoleTestWindow& console = *m_console;
        NativeIntelligenceViewModel& vm = assistant(console);
        const auto gate = std::make_shared<ReplyGate>();
        // The sequence gives the first question its answer at once and ties the second to the
        // gate; a third request would break the count checked at the end.
        m_service.routeSequence("POST", chatPath, {earlierAnswer(), lateReply(fails, gate)});
        console.press(Qt::Key_1);
        ask(console, QStringLiteral("Earlier question"));
        QTRY_COMPARE(vm.turns().size(), 1);
        // The second question can only be sent once the first is over, because Return asks nothing
        // while the assistant is busy.
        QTRY_VERIFY(!vm.isBusy());

        ask(console, question);
        // Waiting for the request to arrive makes sure the action meets a question that is really
        // on its way, not one still being sent.
        QTRY_COMPARE(m_service.requestCount(chatPath), 2); // the service holds the second
        QVERIFY(vm.isBusy());
        QCOMPARE(vm.pendingQuestion(), std::optional<QString>(question));

        action(console);
        // A failed check inside the action ends only that function, so the test has to stop here
        // itself.
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(vm.isBusy(), "the answer is still awaited");
        QCOMPARE(vm.draft(), composerAfter);
        // Counted after the action, so a restored snapshot is included: with it there are 2 turns
        // before the answer and 3 after, otherwise 1 and 2.
        const qsizetype turnsBefore = vm.turns().size();
        QCOMPARE(turnsBefore, addsATurn ? 2 : 1);

        gate->release();
        QTRY_VERIFY(!vm.isBusy());
        QVERIFY(console.view->consoleActions().newSession()->isEnabled()); // offered again
        QCOMPARE(m_service.requestCount(chatPath), 2); // nothing else was asked meanwhile
        QVERIFY(!vm.pendingQuestion());
        // Nothing of the conversation the question was asked in went.
        QCOMPARE(vm.turns().first().question, QStringLiteral("Earlier question"));
        if (addsATurn)
            QCOMPARE(vm.turns().at(1).question, QStringLiteral("Saved question"));
        if (!fails) {
            QCOMPARE(vm.turns().size(), turnsBefore + 1);
            QCOMPARE(vm.turns().last().question, question);
            QCOMPARE(vm.turns().last().response.answer, QStringLiteral("Theta erodes it daily."));
            QCOMPARE(vm.draft(), composerAfter);
            QVERIFY(vm.failedQuestions().isEmpty());
        } else {
            QCOMPARE(vm.turns().size(), turnsBefore);
            QCOMPARE(vm.errorMessage(), std::optional<QString>(QStringLiteral("late failure")));
            // The question comes back where nothing else stands, else it stays in the transcript.
            const bool composerHeldIt =
                composerAfter.isEmpty() || composerAfter.trimmed() == question;
            // With "And vega?" in the composer that text stays and one failed question is kept.
            // With a blank composer the question returns to it, and with the same question typed
            // again the draft already equals it, so nothing is kept in either case.
            QCOMPARE(vm.draft(), composerAfter.isEmpty() ? question : composerAfter);
            QCOMPARE(vm.failedQuestions().size(), composerHeldIt ? 0 : 1);
            if (!composerHeldIt)
                QCOMPARE(vm.failedQuestions().first().text, question);
        }

        // The assistant's screen shows it, wherever the user was when the answer landed.
        console.press(Qt::Key_1);
        QCOMPARE(console.view
                     ->findChildren<IntelligenceTurnCard*>(QStringLiteral("intelligenceTurnCard"))
                     .size(),
                 vm.turns().size());
        QCOMPARE(composer(console)->text(), vm.draft());
        // The card must exist exactly when a failed question is kept, so a leftover card fails
        // this as surely as a missing one.
        QCOMPARE(console.find(QStringLiteral("failedQuestion")) != nullptr,
                 !vm.failedQuestions().isEmpty());
        // The error takes precedence over the notice, and with neither the banner text is expected
        // to be empty.
        QCOMPARE(console.shownBanner(QStringLiteral("intelligenceBanner")),
                 vm.errorMessage().value_or(vm.statusNotice().value_or(QString())));
    }
};

QTEST_MAIN(tst_IntelligenceRepliesInFlight)
#include "tst_IntelligenceRepliesInFlight.moc"
