/*
 * Follows a research conversation from the composer to the vault: a draft is sent through the live
 * client to a loopback service, and comes back as a turn, as an error with the question returned,
 * or as a question kept in the transcript. Tests that only need the outcome use ask(), which
 * awaits the send. Tests about the time in between hold on to the task from send(), change the
 * model while the reply is delayed, and await the task afterwards. Later tests save a turn to a
 * vault in a temporary folder, restore it into another model and offer it snapshots it must
 * refuse.
 */
#include "Intelligence/IntelligenceSnapshot.h"
#include "Intelligence/IntelligenceStarterPreset.h"
#include "Intelligence/IntelligenceTexts.h"
#include "Intelligence/LiveNativeIntelligenceClient.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "IntelligenceTestSupport.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;

namespace {

const QString chatPath = QStringLiteral("/api/intelligence/chat");

// Without a session the key is left out, while an empty string is sent as "session": "".
// sessionTokenRules() relies on telling these two replies apart.
QJsonObject answer(const QString& text, const std::optional<QString>& session = std::nullopt)
{
    QJsonObject reply{{QStringLiteral("answer"), text}};
    if (session)
        reply.insert(QStringLiteral("session"), *session);
    return reply;
}

// A text of `count` copies of one user-perceived character.
QString repeated(const QString& character, int count)
{
    return character.repeated(count);
}

// The "session" each request carried, or "-" when it carried none.
QStringList sentTokens(const FakeResearchService& service)
{
    // One entry for each request on the chat path, in order of arrival. A token sent as an empty
    // string would appear as "" and not as "-", so it could not pass for a missing one.
    QStringList tokens;
    for (const auto& request : service.requests(chatPath))
        tokens.append(
            request.jsonBody().value(QStringLiteral("session")).toString(QStringLiteral("-")));
    return tokens;
}

// Only the response varies. sessionTokenRules() restores successfully from such an envelope, so a
// refusal elsewhere must come from the response and not from the placeholder title or parameters
// around it.
ResearchArtifactEnvelope envelopeWithResponse(const QString& responseJSON)
{
    return ResearchArtifactEnvelope::make(
        QStringLiteral("intelligence_research"), ConsoleDestination::intelligence,
        QStringLiteral("Restored?"), QString(), QStringLiteral("{}"), responseJSON, {});
}

} // namespace

// The conversation against the loopback research service and a real vault.
class tst_NativeIntelligenceViewModel : public QObject
{
    Q_OBJECT

private:
    HttpTransport m_transport;
    FakeResearchService m_service;
    // Raised by the callback each model from makeViewModel() gets. It shows that the callback runs
    // once for an answered question and not for a failed one.
    int m_completedTurns = 0;

    // Wires a model to the live client, so requests really cross the loopback. Headers are passed
    // as a function that returns the copy captured here. The caller owns the model alone and may
    // destroy it in the middle of a question.
    std::unique_ptr<NativeIntelligenceViewModel> makeViewModel(AuthHeaders headers = {})
    {
        return std::make_unique<NativeIntelligenceViewModel>(
            std::make_shared<LiveNativeIntelligenceClient>(m_transport, m_service.baseUrl()),
            [headers] { return headers; }, [this] { ++m_completedTurns; });
    }

    // Sends `draft` and waits for the outcome.
    static void ask(NativeIntelligenceViewModel& model, const QString& draft)
    {
        // send() takes its question from the draft, so the draft must be set first. A failed
        // question does not throw out of the await; it is read from errorMessage() afterwards.
        model.setDraft(draft);
        await(model.send());
    }

private slots:
    void initTestCase()
    {
        // The client prefers an accepted base URL from this variable to the one it is given, so a
        // leftover value would bypass the loopback service.
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
        QVERIFY(m_service.start());
    }

    void init()
    {
        // Runs before each data row as well, so request counts and the completed-turn count start
        // from zero every time.
        m_service.clearRoutes();
        m_service.clearRequests();
        m_completedTurns = 0;
    }

    // The limit counts what a reader sees as one character, whatever its UTF-16 length.
    void draftLimit_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("canSend");
        QTest::addColumn<QString>("counter");

        const QString flag = QStringLiteral("\U0001F1FA\U0001F1F8"); // 4 code units
        const QString accented = QStringLiteral("e\u0301");          // 2 code units
        // Three emoji of 2 code units each and two joiners of one make 8 code units that are read
        // as a single character.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // The raw draft is 1606 characters long. The three blanks and breaks on either side are
        // not counted, which puts it exactly at the limit.
        QTest::newRow("1600 letters within blanks and line breaks")
            << QStringLiteral("  \n") + repeated(QStringLiteral("a"), 1600) +
                   QStringLiteral(" \t\n")
            << true << "1600 / 1600 chars";
        QTest::newRow("1601 letters")
            << repeated(QStringLiteral("a"), 1601) << false << "1601 / 1600 chars";
        // Regional indicators pair up two by two, so a long run of them must be counted as flags,
        // neither as code units nor as single code points.
        QTest::newRow("1600 flags are 6400 code units")
            << repeated(flag, 1600) << true << "1600 / 1600 chars";
        // 3202 code units that read as 1601 characters. The limit is crossed by one character,
        // whatever the number of units.
        QTest::newRow("1601 combining accents")
            << repeated(accented, 1601) << false << "1601 / 1600 chars";
        QTest::newRow("1600 family emoji") << repeated(family, 1600) << true << "1600 / 1600 chars";
        // Nothing is left after trimming, so the counter shows 0 and there is no question to send.
        QTest::newRow("blanks and line breaks only")
            << QStringLiteral(" \n\t \r\n") << false << "0 / 1600 chars";
        QTest::newRow("empty") << QString() << false << "0 / 1600 chars";
        QTest::newRow("one character") << QStringLiteral(" ?") << true << "1 / 1600 chars";
    }

    void draftLimit()
    {
        QFETCH(QString, draft);
        QFETCH(bool, canSend);
        QFETCH(QString, counter);
        // No route is set for these rows. For a sendable draft only the arrival of a request is
        // checked, not what became of it.
        auto model = makeViewModel();
        model->setDraft(draft);
        QCOMPARE(model->canSend(), canSend);
        QCOMPARE(IntelligenceTexts::draftCounter(draft), counter);

        // A draft that cannot be sent changes nothing and reaches no one.
        await(model->send());
        QCOMPARE(m_service.requestCount(chatPath), canSend ? 1 : 0);
        // Checked only for a refused draft, since sending a valid one empties the composer first.
        if (!canSend)
            QCOMPARE(model->draft(), draft);
    }

    void answeredQuestionBecomesATurn()
    {
        m_service.route(
            "POST", chatPath,
            Reply::json(answer(QStringLiteral("Spread costs $3.10."), QStringLiteral("sess-1"))));
        const AuthHeaders identity{{QStringLiteral("X-Modeler-Session"), QStringLiteral("c-1")}};
        auto model = makeViewModel(identity);
        // A tab other than the transcript and an old notice are set beforehand, so that the jump
        // to the transcript and the clearing of the notice are visible changes.
        model->setSelectedTab(IntelligenceWorkspaceTab::starters);
        model->setStatusNotice(QStringLiteral("Earlier notice."));
        QSignalSpy pending(model.get(), &NativeIntelligenceViewModel::pendingQuestionChanged);
        QSignalSpy busy(model.get(), &NativeIntelligenceViewModel::isBusyChanged);

        model->setDraft(QStringLiteral("  Model a spread.\n"));
        // The task runs at once up to its first wait, so everything send() does before the network
        // is done when it returns. Holding the task instead of awaiting it lets the state in
        // flight be read.
        QCoro::Task<> sending = model->send();
        // Before any answer: the composer is empty and the question is in flight.
        QCOMPARE(model->draft(), QString());
        QCOMPARE(model->pendingQuestion(),
                 std::optional<QString>(QStringLiteral("Model a spread.")));
        QVERIFY(model->isBusy());
        QVERIFY(!model->canSend());
        QVERIFY(!model->statusNotice());
        await(std::move(sending));

        QCOMPARE(model->turns().size(), 1);
        const IntelligenceTurn& turn = model->turns().first();
        QCOMPARE(turn.question, QStringLiteral("Model a spread."));
        QCOMPARE(turn.response.answer, QStringLiteral("Spread costs $3.10."));
        QVERIFY(!turn.id.isNull());
        // Compared by address: latestTurn() points at the entry in the model's own list and not at
        // a copy.
        QCOMPARE(model->latestTurn(), &turn);
        QCOMPARE(model->sessionToken(), std::optional<QString>(QStringLiteral("sess-1")));
        QCOMPARE(model->selectedTab(), IntelligenceWorkspaceTab::transcript);
        QVERIFY(!model->isBusy());
        QVERIFY(!model->pendingQuestion());
        // Two signals each: one when the question goes out and one when it is settled. A third
        // would mean the state flickered in between.
        QCOMPARE(pending.size(), 2);
        QCOMPARE(busy.size(), 2);
        QCOMPARE(m_completedTurns, 1);

        // The body holds the trimmed question and nothing else: a first question has no token yet,
        // so there is no "session" key.
        const FakeResearchService::Request request = m_service.requests(chatPath).first();
        QCOMPARE(request.header("X-Modeler-Session"), QByteArray("c-1"));
        QCOMPARE(request.jsonBody(),
                 (QJsonObject{{QStringLiteral("message"), QStringLiteral("Model a spread.")}}));
    }

    // The first non-empty token is adopted, an empty or missing one keeps it, a new one
    // replaces it, and only a new conversation forgets it.
    void sessionTokenRules()
    {
        // Replies are used up in order, one for each question. "a" goes out without a token and
        // brings sess-1; "b", "c" and "d" carry sess-1, and the empty and missing tokens in the
        // replies to "b" and "c" do not disturb it. The reply to "d" brings sess-2, which would go
        // out with the next question.
        m_service.routeSequence("POST", chatPath,
                                {Reply::json(answer(QStringLiteral("1"), QStringLiteral("sess-1"))),
                                 Reply::json(answer(QStringLiteral("2"), QString())),
                                 Reply::json(answer(QStringLiteral("3"))),
                                 Reply::json(answer(QStringLiteral("4"), QStringLiteral("sess-2"))),
                                 Reply::json(answer(QStringLiteral("5")))});
        auto model = makeViewModel();
        for (const char* question : {"a", "b", "c", "d"})
            ask(*model, QString::fromLatin1(question));
        QCOMPARE(model->sessionToken(), std::optional<QString>(QStringLiteral("sess-2")));
        QCOMPARE(sentTokens(m_service),
                 (QStringList{QStringLiteral("-"), QStringLiteral("sess-1"),
                              QStringLiteral("sess-1"), QStringLiteral("sess-1")}));

        // A restored turn leaves the token alone.
        const IntelligenceTurn restored =
            IntelligenceSnapshot::of(model->turns().first()).restoredTurn();
        // The turn has been through a snapshot and back and is encoded once more here, so the
        // envelope holds JSON in the model's own form and the restore succeeds.
        QVERIFY(model->restoreFromConsoleArtifact(envelopeWithResponse(
            QString::fromUtf8(Json::encodePretty(IntelligenceSnapshot::of(restored))))));
        QCOMPARE(model->sessionToken(), std::optional<QString>(QStringLiteral("sess-2")));

        model->newConversation();
        QVERIFY(!model->sessionToken());
        // The question after a new conversation must go out without sess-2, as if it were the
        // first.
        ask(*model, QStringLiteral("e"));
        QCOMPARE(sentTokens(m_service).last(), QStringLiteral("-"));
    }

    void failedSendGivesTheQuestionBack()
    {
        m_service.routeSequence(
            "POST", chatPath,
            {Reply::json(answer(QStringLiteral("first"), QStringLiteral("sess-1"))),
             Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                           QStringLiteral("Research engine unavailable.")}})});
        auto model = makeViewModel();
        // One answered question gives the model a turn, a token and a completed count of 1, so the
        // failure that follows has something it could wrongly change.
        ask(*model, QStringLiteral("first"));
        // An answer moves the view to the transcript. With another tab chosen, the check below
        // shows that a failure leaves the user where they were.
        model->setSelectedTab(IntelligenceWorkspaceTab::epistemic);

        ask(*model, QStringLiteral("  Why the spread?\n"));
        QCOMPARE(model->draft(), QStringLiteral("  Why the spread?\n")); // exactly as typed
        QCOMPARE(model->errorMessage(),
                 std::optional<QString>(QStringLiteral("Research engine unavailable.")));
        QCOMPARE(model->turns().size(), 1);
        QCOMPARE(model->sessionToken(), std::optional<QString>(QStringLiteral("sess-1")));
        QCOMPARE(model->selectedTab(), IntelligenceWorkspaceTab::epistemic);
        QVERIFY(!model->isBusy());
        QVERIFY(!model->pendingQuestion());
        QCOMPARE(m_completedTurns, 1);
    }

    // A question that gets no answer says which command it ended, in the words every laboratory
    // uses; the question comes back to the composer.
    void aQuestionThatGetsNoAnswerNamesItsCommand()
    {
        Reply late = Reply::json(answer(QStringLiteral("late"), QStringLiteral("sess-1")));
        // Two seconds of delay against the 100 ms limit given to the client below. The model is
        // built by hand because makeViewModel() offers no timeout.
        late.delay = 2s;
        m_service.route("POST", chatPath, late);
        NativeIntelligenceViewModel model(
            std::make_shared<LiveNativeIntelligenceClient>(m_transport, m_service.baseUrl(), 100ms),
            [] { return AuthHeaders(); }, [] {});
        ask(model, QStringLiteral("Why the spread?"));
        // The client alone reports "The request timed out."; the model puts the command in front
        // and goes on in lower case.
        QCOMPARE(model.errorMessage(), std::optional<QString>(QStringLiteral(
                                           "Submit got no answer: the request timed out.")));
        QCOMPARE(model.draft(), QStringLiteral("Why the spread?"));
    }

    // A page that cannot stand in the banner goes with its error as the details, while the
    // question kept in the transcript names the failure in words; an error the service words
    // itself brings no details.
    void aFailedReplysPageGoesWithItsError()
    {
        const QByteArray page = "<html><body><h1>502 Bad Gateway</h1></body></html>";
        m_service.routeSequence(
            "POST", chatPath,
            {Reply::text(502, page, "text/html"),
             Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                           QStringLiteral("Research engine unavailable.")}})});
        auto model = makeViewModel();
        QSignalSpy errorChanges(model.get(), &NativeIntelligenceViewModel::errorMessageChanged);
        // The composer is occupied while the follow-up is asked, so the failed question cannot
        // return there and is kept among the failed questions, where its reason can be checked.
        model->setDraft(QStringLiteral("and a second thought"));
        model->submitFollowup(QStringLiteral("Why the spread?"));
        // submitFollowup() hands back no task to await. The model is already busy when it returns,
        // so waiting for the end of that state is waiting for the outcome.
        QTRY_VERIFY(!model->isBusy());
        const QString worded = QStringLiteral("Server returned HTTP 502: Bad Gateway");
        QCOMPARE(model->errorMessage(), std::optional<QString>(worded));
        QCOMPARE(model->errorDetails(), QString::fromUtf8(page));
        // The message and its details change together under one signal, so a listener never sees
        // the new sentence with the old page.
        QCOMPARE(errorChanges.size(), 1);
        QCOMPARE(model->failedQuestions().size(), 1);
        QCOMPARE(model->failedQuestions().first().reason, worded);

        ask(*model, QStringLiteral("Why now?"));
        QCOMPARE(model->errorMessage(),
                 std::optional<QString>(QStringLiteral("Research engine unavailable.")));
        // The page from the 502 must not linger behind an error that brings no details of its own.
        QCOMPARE(model->errorDetails(), QString());

        // Dismissed, an error takes its details with it.
        model->setErrorMessage(QStringLiteral("earlier"), QStringLiteral("page"));
        QCOMPARE(model->errorDetails(), QStringLiteral("page"));
        model->setErrorMessage(std::nullopt);
        QCOMPARE(model->errorDetails(), QString());
    }

    // Text that reaches the composer while the question is in flight (a template chosen, words
    // typed) stays there when the question fails, and the question stays in the transcript with
    // every character as typed; blanks typed meanwhile give way to the question.
    void failedSendLosesNeitherTheQuestionNorTheDraft_data()
    {
        // "meanwhile" is what reaches the composer while the question is in flight, and "draft" is
        // what the composer must hold after the failure.
        QTest::addColumn<bool>("templateChosen");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("keptInTranscript");
        const QString question = QStringLiteral("  my carefully written question\n");
        QTest::newRow("a template inserted")
            << true << QStringLiteral("Model a hypothetical 45-day iron condor.")
            << QStringLiteral("Model a hypothetical 45-day iron condor.") << true;
        QTest::newRow("text typed") << false << QStringLiteral("and a second thought")
                                    << QStringLiteral("and a second thought") << true;
        // A composer with only blanks counts as empty, so the question returns there and no second
        // copy is kept in the transcript.
        QTest::newRow("blanks typed: the question comes back")
            << false << QStringLiteral(" \n") << question << false;
    }

    void failedSendLosesNeitherTheQuestionNorTheDraft()
    {
        QFETCH(bool, templateChosen);
        QFETCH(QString, meanwhile);
        QFETCH(QString, draft);
        QFETCH(bool, keptInTranscript);
        const QString question = QStringLiteral("  my carefully written question\n");
        Reply failure = Reply::json(
            503, QJsonObject{{QStringLiteral("error"), QStringLiteral("Try again later.")}});
        // Keeps the question in flight long enough for the composer to change before the failure
        // arrives.
        failure.delay = 300ms;
        m_service.route("POST", chatPath, failure);
        auto model = makeViewModel();
        model->setDraft(question);
        QCoro::Task<> sending = model->send();
        // Once the request has been counted, the question has left the composer, so the text put
        // in below is clearly later than the send.
        QTRY_COMPARE(m_service.requestCount(chatPath), 1);
        // Both ways of filling the composer are tried. It is empty at this point, so inserting the
        // template displaces no draft and adds no entry of its own to the failed questions.
        if (templateChosen)
            model->insertDraft(meanwhile);
        else
            model->setDraft(meanwhile);
        // Created after the composer was changed, so the one signal expected below belongs to the
        // failure.
        QSignalSpy failedChanges(model.get(), &NativeIntelligenceViewModel::failedQuestionsChanged);
        await(std::move(sending));

        QCOMPARE(model->draft(), draft);
        QCOMPARE(model->errorMessage(), std::optional<QString>(QStringLiteral("Try again later.")));
        QVERIFY(model->turns().isEmpty());
        if (!keptInTranscript) {
            QVERIFY(model->failedQuestions().isEmpty());
            return;
        }
        QCOMPARE(failedChanges.size(), 1);
        QCOMPARE(model->failedQuestions().size(), 1);
        // A copy, because putting the question back removes its entry from the model's list while
        // the id and text are still needed here.
        const IntelligenceFailedQuestion failed = model->failedQuestions().first();
        QCOMPARE(failed.text, question);
        QCOMPARE(failed.reason, QStringLiteral("Try again later."));
        // No turn had been completed when it was asked, so its place is at the very start of the
        // transcript.
        QCOMPARE(failed.afterTurnCount, 0);

        // Put back after what the composer holds, never in its place.
        model->putBackFailedQuestion(failed.id);
        // The two texts are joined by an empty line, and the question keeps its own leading blanks
        // and closing line break.
        QCOMPARE(model->draft(), draft + QStringLiteral("\n\n") + question);
        QVERIFY(model->failedQuestions().isEmpty());
    }

    // A follow-up asked from its button leaves the question the user was typing in the composer.
    void followUpKeepsTheTypedDraft()
    {
        m_service.route("POST", chatPath, Reply::json(answer(QStringLiteral("ok"))));
        auto model = makeViewModel();
        model->setDraft(QStringLiteral("half-written question"));
        model->submitFollowup(QStringLiteral("What if IV drops?"));
        // The question comes from the argument, so unlike send() on a typed draft this path has no
        // reason to empty the composer.
        QCOMPARE(model->pendingQuestion(),
                 std::optional<QString>(QStringLiteral("What if IV drops?")));
        QCOMPARE(model->draft(), QStringLiteral("half-written question"));
        QTRY_COMPARE(model->turns().size(), 1);
        QCOMPARE(model->turns().first().question, QStringLiteral("What if IV drops?"));
        QCOMPARE(model->draft(), QStringLiteral("half-written question"));

        // One character over the limit of 1600. The follow-up is dropped before a request is made,
        // and the refused text does not land in the composer.
        model->submitFollowup(QString(1601, u'x')); // cannot be asked: nothing changes
        QCOMPARE(model->draft(), QStringLiteral("half-written question"));
        QCOMPARE(m_service.requestCount(chatPath), 1);
    }

    // A failed question stands where it was asked, goes back into a blank composer as typed, and
    // outlives a fresh conversation (at its start).
    void failedQuestionsKeepTheirPlace()
    {
        Reply failure = Reply::json(
            500, QJsonObject{{QStringLiteral("error"), QStringLiteral("Engine down.")}});
        // Leaves time to type "third". Without text in the composer, "second" would return there
        // and never become a failed question.
        failure.delay = 200ms;
        m_service.routeSequence("POST", chatPath,
                                {Reply::json(answer(QStringLiteral("first"))), failure});
        auto model = makeViewModel();
        ask(*model, QStringLiteral("first"));
        model->setDraft(QStringLiteral("second"));
        QCoro::Task<> sending = model->send();
        QTRY_COMPARE(m_service.requestCount(chatPath), 2);
        model->setDraft(QStringLiteral("third"));
        await(std::move(sending));
        QCOMPARE(model->failedQuestions().size(), 1);
        // Asked after one completed turn, so it stands behind that turn and not at the start.
        QCOMPARE(model->failedQuestions().first().afterTurnCount, 1);

        // Emptied so that the put-back further down finds a blank composer and restores the
        // question alone, with no empty line before it.
        model->setDraft(QString());
        model->putBackFailedQuestion(QUuid::createUuid()); // no such question: nothing changes
        QCOMPARE(model->failedQuestions().size(), 1);

        QSignalSpy started(model.get(), &NativeIntelligenceViewModel::conversationStarted);
        model->newConversation();
        QCOMPARE(started.size(), 1);
        QCOMPARE(model->failedQuestions().size(), 1);
        // The place is a count of turns. The new conversation has none, so the old value of 1
        // would point past its end and is set to 0.
        QCOMPARE(model->failedQuestions().first().afterTurnCount, 0);
        model->putBackFailedQuestion(model->failedQuestions().first().id);
        // Exactly the question, without the separator that is used when the composer already holds
        // text.
        QCOMPARE(model->draft(), QStringLiteral("second"));
        QVERIFY(model->failedQuestions().isEmpty());
    }

    void newConversationIsRefusedWhileBusy()
    {
        Reply slow = Reply::json(answer(QStringLiteral("late"), QStringLiteral("sess-9")));
        slow.delay = 300ms;
        m_service.route("POST", chatPath, slow);
        auto model = makeViewModel();
        model->setDraft(QStringLiteral("q"));
        QCoro::Task<> sending = model->send();
        // Set up after send() has run to its first wait, so only the refused newConversation()
        // could cause a signal here.
        QSignalSpy notices(model.get(), &NativeIntelligenceViewModel::statusNoticeChanged);
        model->newConversation();
        QCOMPARE(notices.size(), 0);
        QCOMPARE(model->pendingQuestion(), std::optional<QString>(QStringLiteral("q")));
        await(std::move(sending));
        QCOMPARE(model->turns().size(), 1); // landed in the conversation it was asked in

        // The draft, the error and the tab are filled in, and the late answer has left a turn and
        // the token sess-9. The checks below then show what a new conversation clears and that the
        // draft is not part of it.
        model->setDraft(QStringLiteral("kept draft"));
        model->setErrorMessage(QStringLiteral("old error"));
        model->setSelectedTab(IntelligenceWorkspaceTab::starters);
        model->newConversation();
        QVERIFY(model->turns().isEmpty());
        QVERIFY(!model->sessionToken());
        QVERIFY(!model->errorMessage());
        QCOMPARE(model->statusNotice(),
                 std::optional<QString>(
                     QStringLiteral("Started a fresh native Intelligence research session.")));
        QCOMPARE(model->selectedTab(), IntelligenceWorkspaceTab::transcript);
        QCOMPARE(model->draft(), QStringLiteral("kept draft"));
    }

    void followUpAndTemplate()
    {
        m_service.route("POST", chatPath, Reply::json(answer(QStringLiteral("ok"))));
        auto model = makeViewModel();
        model->setErrorMessage(QStringLiteral("old"));
        model->setSelectedTab(IntelligenceWorkspaceTab::starters);
        // Inserting a template only prepares a question: it fills the composer, drops the old
        // error and shows the transcript, but sends nothing.
        model->insertDraft(QStringLiteral("Template prompt."));
        QCOMPARE(model->draft(), QStringLiteral("Template prompt."));
        QVERIFY(!model->errorMessage());
        QCOMPARE(model->selectedTab(), IntelligenceWorkspaceTab::transcript);
        QCOMPARE(m_service.requestCount(chatPath), 0);

        // The composer still holds the template's prompt, yet the turn must carry the follow-up's
        // text.
        model->submitFollowup(QStringLiteral("What if IV drops?"));
        QTRY_COMPARE(model->turns().size(), 1);
        QCOMPARE(model->turns().first().question, QStringLiteral("What if IV drops?"));
    }

    void templateKeepsTheDraftItReplaces_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("kept");
        // The same preset that templateKeepsTheDraftItReplaces() inserts. The two must stay in
        // step, or the row about the same prompt would test a different one.
        const QString prompt = IntelligenceStarterPresets::all().at(2).prompt;
        QTest::newRow("a typed draft") << QStringLiteral("  my own question\n") << true;
        QTest::newRow("blanks") << QStringLiteral(" \n ") << false;
        // A prompt exactly as a template supplied it is not the user's writing and can be chosen
        // again, so it is replaced without being kept.
        QTest::newRow("another template's prompt, as inserted")
            << IntelligenceStarterPresets::all().at(0).prompt << false;
        QTest::newRow("the same prompt again") << prompt << false;
        // A single addition makes the text the user's own, so it no longer matches a template and
        // has to be kept.
        QTest::newRow("a template's prompt the user edited")
            << prompt + QStringLiteral(" Why?") << true;
    }

    // A template chosen over a draft takes its place in the composer; the draft stays in the
    // transcript, as typed, to be put back. Nothing is sent.
    void templateKeepsTheDraftItReplaces()
    {
        QFETCH(QString, draft);
        QFETCH(bool, kept);
        const QString prompt = IntelligenceStarterPresets::all().at(2).prompt;
        auto model = makeViewModel();
        model->setDraft(draft);
        model->insertDraft(prompt);
        QCOMPARE(model->draft(), prompt);
        QCOMPARE(model->failedQuestions().size(), kept ? 1 : 0);
        QCOMPARE(m_service.requestCount(chatPath), 0);
        if (!kept)
            return;
        // Copied before the put-back, which removes the entry from the list.
        const IntelligenceFailedQuestion held = model->failedQuestions().first();
        QCOMPARE(held.text, draft);
        // Displaced drafts share the list with failed questions; this flag marks a text that was
        // never sent.
        QVERIFY(!held.asked);
        model->putBackFailedQuestion(held.id);
        // The template's prompt stays in front and the old draft follows after an empty line, so
        // putting it back loses neither.
        QCOMPARE(model->draft(), prompt + QStringLiteral("\n\n") + draft);
        QVERIFY(model->failedQuestions().isEmpty());
    }

    // A view model that goes while its question is in flight takes nothing with it.
    void viewModelMayGoWhileAsking()
    {
        Reply slow = Reply::json(answer(QStringLiteral("late")));
        slow.delay = 200ms;
        m_service.route("POST", chatPath, slow);
        auto model = makeViewModel();
        model->setDraft(QStringLiteral("q"));
        QCoro::Task<> sending = model->send();
        // The model is destroyed while the task is suspended, and the task lives on in "sending".
        // When the reply arrives, the coroutine has to finish without using the model or running
        // the completed-turn callback.
        model.reset();
        await(std::move(sending));
        QCOMPARE(m_completedTurns, 0);
    }

    void saveAndRestoreThroughTheVault()
    {
        QTemporaryDir folder;
        // 60 emoji and 8 letters make 68 characters. The title keeps 64 of them, hence the 60
        // emoji and "abcd" expected below. Counted in code units, where each emoji is two, the cut
        // would fall among the emoji.
        const QString longQuestion =
            repeated(QStringLiteral("\U0001F4C8"), 60) + QStringLiteral("abcdefgh");
        // The second reply has an empty narrative and an empty symbol, to show how these are
        // filled in or left blank in the saved artifact.
        m_service.routeSequence(
            "POST", chatPath,
            {Reply::json(answer(QStringLiteral("first"))),
             Reply::json(QJsonObject{
                 {QStringLiteral("answer"), QStringLiteral("Raw answer")},
                 {QStringLiteral("narrative"), QString()},
                 {QStringLiteral("symbol"), QString()},
                 {QStringLiteral("classification"), QStringLiteral("educational")},
                 {QStringLiteral("epistemic_breakdown"),
                  QJsonObject{{QStringLiteral("observed"), QJsonArray{QStringLiteral("o1")}},
                              {QStringLiteral("modeled"),
                               QJsonArray{QStringLiteral("m1"), QStringLiteral("m2")}}}},
                 {QStringLiteral("limitations"), QJsonArray{QStringLiteral("l1")}},
                 {QStringLiteral("citations"),
                  QJsonArray{QJsonObject{
                      {QStringLiteral("title"), QStringLiteral("10-K")},
                      {QStringLiteral("url"), QStringLiteral("https://sec.gov/x")}}}}})});
        auto model = makeViewModel();
        ask(*model, QStringLiteral("first"));
        ask(*model, longQuestion);

        SavedResearchStore vault(folder.path());
        QStringList notices;
        model->saveToConsoleLibrary(vault,
                                    [&notices](const QString& text) { notices.append(text); });
        // The artifacts and the notice are read only after the vault's writes have settled, since
        // the notice depends on the outcome of the write.
        QVERIFY(VaultWrites::settle(vault));
        // Two turns give one artifact. It holds the latest answer, while the earlier turn only
        // shows in the "Turns" count.
        QCOMPARE(vault.artifacts().size(), 1);
        const ResearchArtifactEnvelope saved = vault.artifacts().first();
        // The notice shows the first 12 characters of the content digest, followed by an ellipsis.
        QCOMPARE(notices, (QStringList{QStringLiteral("Saved Intelligence snapshot (%1\u2026).")
                                           .arg(saved.contentSHA256.left(12))}));
        QCOMPARE(saved.laboratoryId, QStringLiteral("intelligence_research"));
        QCOMPARE(saved.destination, ConsoleDestination::intelligence);
        QCOMPARE(saved.schemaVersion, QStringLiteral("1.0"));
        QCOMPARE(saved.title, repeated(QStringLiteral("\U0001F4C8"), 60) + QStringLiteral("abcd"));
        // The reply's symbol is empty, so nothing stands before the separator.
        QCOMPARE(saved.subtitle, QStringLiteral(" \u00b7 Conversational Research"));
        // The counts come from the latest answer: one observed fact, o1, and two modeled ones, m1
        // and m2. The reply names no mode, so "research" is a default.
        QCOMPARE(saved.summaryMetrics,
                 (QMap<QString, QString>{{QStringLiteral("Turns"), QStringLiteral("2")},
                                         {QStringLiteral("Observed"), QStringLiteral("1")},
                                         {QStringLiteral("Modeled"), QStringLiteral("2")},
                                         {QStringLiteral("Mode"), QStringLiteral("research")}}));
        QVERIFY(saved.digestMatches());
        // Compared as text and not as parsed JSON, so the layout of the stored parameters is
        // pinned too. The question is stored whole, unlike the shortened title.
        QCOMPARE(saved.parametersJSON, QString::fromUtf8(Json::writePretty(QJsonObject{
                                           {QStringLiteral("question"), longQuestion}})));
        const IntelligenceSnapshot payload =
            Json::decode<IntelligenceSnapshot>(saved.responseJSON.toUtf8());
        QCOMPARE(payload.answer, QStringLiteral("Raw answer")); // the narrative, which fell back
        QVERIFY(!payload.dataBoundary);
        // A value that is absent is left out of the JSON altogether and not written as null.
        QVERIFY(!saved.responseJSON.contains(QStringLiteral("dataBoundary")));

        // The library file holds it: a second vault reads it back.
        SavedResearchStore reopened(folder.path());
        QCOMPARE(reopened.artifacts(), vault.artifacts());

        auto restoring = makeViewModel();
        // The same artifact is restored twice on purpose: each restore adds a turn of its own with
        // a fresh id, and an equal turn already present does not stop it.
        QVERIFY(restoring->restoreFromConsoleArtifact(reopened.artifacts().first()));
        QVERIFY(restoring->restoreFromConsoleArtifact(reopened.artifacts().first()));
        QCOMPARE(restoring->turns().size(), 2);
        const IntelligenceTurn& turn = restoring->turns().first();
        QVERIFY(turn.id != restoring->turns().last().id);
        QCOMPARE(turn.question, longQuestion);
        // What the snapshot keeps comes back unchanged, and the answer also serves as the
        // narrative. The citation came with only a title and a URL, so "citation" and "Public
        // source" were filled in. The provenance note and the mode are set by the restore and mark
        // the turn as not freshly answered.
        IntelligenceResponse expected;
        expected.answer = expected.narrative = QStringLiteral("Raw answer");
        expected.citations = {{QStringLiteral("citation"), QStringLiteral("10-K"),
                               QStringLiteral("Public source"), QString(),
                               QStringLiteral("https://sec.gov/x")}};
        expected.observedFacts = {QStringLiteral("o1")};
        expected.modeledFacts = {QStringLiteral("m1"), QStringLiteral("m2")};
        expected.limitations = {QStringLiteral("l1")};
        expected.provenanceNote =
            QStringLiteral("Restored from SHA-256 verified console snapshot.");
        expected.responseMode = QStringLiteral("restored_snapshot");
        expected.classification = QStringLiteral("educational");
        QCOMPARE(turn.response, expected);
        QCOMPARE(restoring->selectedTab(), IntelligenceWorkspaceTab::transcript);
    }

    void saveWithoutTurnsTouchesNothing()
    {
        QTemporaryDir folder;
        SavedResearchStore vault(folder.path());
        auto model = makeViewModel();
        QStringList notices;
        model->saveToConsoleLibrary(vault,
                                    [&notices](const QString& text) { notices.append(text); });
        // Settled first, so that a write started by mistake would have finished before the file is
        // looked for.
        QVERIFY(VaultWrites::settle(vault));
        QCOMPARE(notices,
                 (QStringList{QStringLiteral(
                     "Ask a research question in Intelligence before saving a snapshot.")}));
        QVERIFY(vault.artifacts().isEmpty());
        // Not even an empty library file may appear: having nothing to save is found out before
        // the vault is touched.
        QVERIFY(!QFile::exists(vault.storageURL()));
    }

    // The notice promises a snapshot only when the library file was written.
    void unwritableVaultIsToldNotAnnounced()
    {
        QTemporaryDir folder;
        // An ordinary file stands where the vault's parent folder would have to be, so the folder
        // below it cannot be created. This fails whatever rights the user running the test has.
        QFile blocker(QDir(folder.path()).filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SavedResearchStore vault(blocker.fileName() + QStringLiteral("/vault"));
        m_service.route("POST", chatPath, Reply::json(answer(QStringLiteral("ok"))));
        auto model = makeViewModel();
        ask(*model, QStringLiteral("q"));
        QStringList notices;
        model->saveToConsoleLibrary(vault,
                                    [&notices](const QString& text) { notices.append(text); });
        QVERIFY(VaultWrites::settle(vault));
        // No notice at all: the failure is reported through the model's error message instead.
        QVERIFY(notices.isEmpty());
        // Only the fixed beginning is compared, as the reason after it is not pinned here.
        // value_or() turns a missing message into an empty string, so the check fails with
        // readable output.
        QVERIFY2(model->errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Could not save research library: ")),
                 qPrintable(model->errorMessage().value_or(QString())));
    }

    void foreignOrDamagedSnapshotIsNotRestored_data()
    {
        // The rows go from a different kind of document to a snapshot with a single flaw. A live
        // reply with some wrong values keeps the rest, but a stored snapshot is taken whole or not
        // at all.
        QTest::addColumn<QString>("responseJSON");
        QTest::newRow("a modeler snapshot")
            << QStringLiteral(R"({"inputs": {"kind": "long_call"}, "perspective": "time_view"})");
        QTest::newRow("not JSON") << QStringLiteral("Snapshot of a conversation");
        // Valid JSON, but a list where an object is required.
        QTest::newRow("an array") << QStringLiteral("[]");
        // An empty list of citations would be fine; a missing key is not, because it cannot be
        // told from damage.
        QTest::newRow("citations missing")
            << QStringLiteral(R"({"question": "q", "answer": "a", "observedFacts": [],
                "modeledFacts": [], "limitations": []})");
        QTest::newRow("a citation without its date")
            << QStringLiteral(R"({"question": "q", "answer": "a", "observedFacts": [],
                "modeledFacts": [], "limitations": [], "citations": [{"kind": "k", "title": "t",
                "source": "s", "url": ""}]})");
        // One number among the facts is enough to refuse the whole snapshot; it is neither skipped
        // nor turned into text.
        QTest::newRow("a fact that is no text")
            << QStringLiteral(R"({"question": "q", "answer": "a", "observedFacts": [1],
                "modeledFacts": [], "limitations": [], "citations": []})");
    }

    void foreignOrDamagedSnapshotIsNotRestored()
    {
        QFETCH(QString, responseJSON);
        auto model = makeViewModel();
        // A successful restore switches to the transcript, so starting from another tab shows that
        // a refused one leaves the view alone.
        model->setSelectedTab(IntelligenceWorkspaceTab::starters);
        QSignalSpy turns(model.get(), &NativeIntelligenceViewModel::turnsChanged);
        QVERIFY(!model->restoreFromConsoleArtifact(envelopeWithResponse(responseJSON)));
        QCOMPARE(turns.size(), 0);
        QCOMPARE(model->selectedTab(), IntelligenceWorkspaceTab::starters);
        // The refusal is told by the return value alone; the model raises no error itself, so
        // telling the user is left to the caller.
        QVERIFY(!model->errorMessage());
    }
};

// Runs on an application object without a GUI, enough for the timers, sockets and delayed replies
// used here. The moc include after it serves the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(tst_NativeIntelligenceViewModel)
#include "tst_NativeIntelligenceViewModel.moc"
