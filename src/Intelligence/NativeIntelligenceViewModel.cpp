/*
 * Runs the assistant's conversation: a question leaves the draft, waits as the pending question,
 * and ends as a turn, or on failure back in the composer or among the failed questions. The busy
 * flag that send() raises shuts out a second question, a follow-up and a fresh conversation until
 * the reply is handled. Saving takes the latest turn out to the library, and restoring adds a
 * stored turn through the same append path as an answer.
 */
#include "Intelligence/NativeIntelligenceViewModel.h"

#include "Architecture/CommandFailure.h"
#include "Intelligence/IntelligenceSnapshot.h"
#include "Intelligence/IntelligenceStarterPreset.h"
#include "Intelligence/IntelligenceTexts.h"
#include "Intelligence/NativeIntelligenceServicing.h"
#include "Platform/JsonCodec.h"
#include "SavedResearch/ResearchSnapshotSave.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QPointer>

#include <algorithm>

namespace {

const QString laboratoryId = QStringLiteral("intelligence_research");
constexpr int snapshotTitleLength = 64;

// Tells the setters whether to emit. The value is stored before they do, so a slot that reads the
// getter finds the new state.
template <typename T> bool assignIfChanged(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

NativeIntelligenceViewModel::NativeIntelligenceViewModel(
    std::shared_ptr<NativeIntelligenceServicing> client, AuthHeaderProvider authHeaderProvider,
    std::function<void()> onTurnCompleted, QObject* parent)
    : QObject(parent), m_client(std::move(client)),
      m_authHeaderProvider(std::move(authHeaderProvider)),
      m_onTurnCompleted(std::move(onTurnCompleted))
{
}

NativeIntelligenceViewModel::~NativeIntelligenceViewModel() = default;

void NativeIntelligenceViewModel::setSelectedTab(IntelligenceWorkspaceTab tab)
{
    if (assignIfChanged(m_selectedTab, tab))
        emit selectedTabChanged();
}

void NativeIntelligenceViewModel::setDraft(const QString& draft)
{
    if (assignIfChanged(m_draft, draft))
        emit draftChanged();
}

void NativeIntelligenceViewModel::setTurns(const QList<IntelligenceTurn>& turns)
{
    if (assignIfChanged(m_turns, turns))
        emit turnsChanged();
}

void NativeIntelligenceViewModel::setFailedQuestions(
    const QList<IntelligenceFailedQuestion>& questions)
{
    if (assignIfChanged(m_failedQuestions, questions))
        emit failedQuestionsChanged();
}

// Emits without a comparison, since an added turn is a change in itself. It takes the last place,
// which latestTurn() reads.
void NativeIntelligenceViewModel::appendTurn(const IntelligenceTurn& turn)
{
    m_turns.append(turn);
    emit turnsChanged();
}

void NativeIntelligenceViewModel::setPendingQuestion(const std::optional<QString>& question)
{
    if (assignIfChanged(m_pendingQuestion, question))
        emit pendingQuestionChanged();
}

void NativeIntelligenceViewModel::setBusy(bool busy)
{
    if (assignIfChanged(m_isBusy, busy))
        emit isBusyChanged();
}

void NativeIntelligenceViewModel::setErrorMessage(const std::optional<QString>& message,
                                                  const QString& details)
{
    // Details without a message are dropped. The assignment stands on its own line because inside
    // the || below a changed message would skip it and leave old details behind the new error.
    const bool detailsChanged = assignIfChanged(m_errorDetails, message ? details : QString());
    if (assignIfChanged(m_errorMessage, message) || detailsChanged)
        emit errorMessageChanged();
}

void NativeIntelligenceViewModel::setStatusNotice(const std::optional<QString>& notice)
{
    if (assignIfChanged(m_statusNotice, notice))
        emit statusNoticeChanged();
}

void NativeIntelligenceViewModel::setSessionToken(const std::optional<QString>& token)
{
    if (assignIfChanged(m_sessionToken, token))
        emit sessionTokenChanged();
}

bool NativeIntelligenceViewModel::canSend() const
{
    if (m_isBusy)
        return false;
    // Measured after trimming, as send() trims too: 1600 letters with spaces around them pass,
    // while a draft of spaces has length 0 and does not.
    const int length = IntelligenceTexts::perceivedLength(IntelligenceTexts::trimmedDraft(m_draft));
    return length > 0 && length <= IntelligenceTexts::draftLimit;
}

const IntelligenceTurn* NativeIntelligenceViewModel::latestTurn() const
{
    // Points into m_turns, so it holds only until that list is next changed.
    return m_turns.isEmpty() ? nullptr : &m_turns.last();
}

QCoro::Task<> NativeIntelligenceViewModel::send()
{
    if (!canSend())
        co_return;
    // The trimmed form is asked and shown as pending; the untrimmed one is what a failure gives
    // back.
    const QString untrimmed = m_draft;
    const QString question = IntelligenceTexts::trimmedDraft(untrimmed);
    setDraft(QString());
    setPendingQuestion(question);
    setErrorMessage(std::nullopt);
    setStatusNotice(std::nullopt);
    setBusy(true);

    // Token and headers are taken at the moment of asking. Without a provider the headers are
    // default-constructed.
    const std::optional<QString> token = m_sessionToken;
    const AuthHeaders headers = m_authHeaderProvider ? m_authHeaderProvider() : AuthHeaders();
    // The client and this view model may part while the question is in flight.
    const std::shared_ptr<NativeIntelligenceServicing> client = m_client;
    // Becomes null if the view model is destroyed during the wait. Until that is checked, the
    // coroutine works on its local copies and touches no member.
    QPointer<NativeIntelligenceViewModel> self(this);
    // Stays empty unless the call returns, which is how the code after the wait tells a failure
    // from an answer.
    std::optional<IntelligenceResponse> response;
    QString failure;
    QString failureDetails;
    try {
        response = co_await client->chat(question, token, headers);
    } catch (const std::exception& error) {
        failure = CommandFailure::describe(QStringLiteral("Submit"), error);
        failureDetails = ConsoleError::detailsOf(error);
    }
    // Members are used from here on, after success and failure alike, so a destroyed view model
    // has to end the coroutine first.
    if (!self)
        co_return;

    if (!response) {
        // Neither the question nor a draft typed or inserted while it was in flight is lost: a
        // blank composer takes the question back, otherwise the question stays in the
        // transcript, unless the composer holds it already (typed again meanwhile).
        const QString held = IntelligenceTexts::trimmedDraft(m_draft);
        if (held.isEmpty())
            setDraft(untrimmed);
        else if (held != question)
            keepInTranscript({QUuid::createUuid(), untrimmed, failure, m_turns.size()});
        // The draft and the error are settled before busy is cleared, so a slot on isBusyChanged
        // finds both in place.
        setErrorMessage(failure, failureDetails);
        setBusy(false);
        setPendingQuestion(std::nullopt);
        co_return;
    }
    // A reply with no token, or an empty one, leaves the earlier token in use for the next
    // question.
    if (response->session && !response->session->isEmpty())
        setSessionToken(response->session);
    appendTurn({QUuid::createUuid(), question, QDateTime::currentDateTimeUtc(), *response});
    emit displayReplaced();
    setSelectedTab(IntelligenceWorkspaceTab::transcript);
    if (m_onTurnCompleted)
        m_onTurnCompleted();
    // The callback is outside code that may destroy this view model, so the pointer is tested
    // again before members are written.
    if (!self)
        co_return;
    setBusy(false);
    setPendingQuestion(std::nullopt);
}

void NativeIntelligenceViewModel::submitFollowup(const QString& text)
{
    if (m_isBusy)
        return;
    // The follow-up is asked through the draft, as if typed; what the user had typed there
    // comes back once it is on its way (or at once, when it cannot be asked).
    const QString typed = m_draft;
    // canSend() and send() read the draft, so the text has to be in it first.
    setDraft(text);
    if (canSend())
        // The task runs on by itself; the view model applies what it brings.
        send();
    // The draft is empty once the text is on its way, and still equals the text when canSend()
    // refused it. With "abc" typed and "why?" asked, send() empties the draft and "abc" returns.
    // Any other content was written meanwhile and stays.
    if (!IntelligenceTexts::trimmedDraft(typed).isEmpty() && (m_draft.isEmpty() || m_draft == text))
        setDraft(typed);
}

void NativeIntelligenceViewModel::keepInTranscript(const IntelligenceFailedQuestion& question)
{
    // Appends to a copy because the setter compares with the member; a change made in the member
    // itself would leave no difference to signal.
    QList<IntelligenceFailedQuestion> kept = m_failedQuestions;
    kept.append(question);
    setFailedQuestions(kept);
}

void NativeIntelligenceViewModel::insertDraft(const QString& text)
{
    // The match is exact: a template changed by a single letter counts as the user's own text and
    // is kept.
    const bool isTemplate = std::any_of(
        IntelligenceStarterPresets::all().begin(), IntelligenceStarterPresets::all().end(),
        [this](const IntelligenceStarterPreset& preset) { return preset.prompt == m_draft; });
    // Runs before setDraft(), while m_draft still holds the old text. Inserting the text that is
    // already there keeps nothing, so a second click adds no duplicate.
    if (!IntelligenceTexts::trimmedDraft(m_draft).isEmpty() && m_draft != text && !isTemplate)
        keepInTranscript({QUuid::createUuid(), m_draft, QString(), m_turns.size(), false});
    setDraft(text);
    setErrorMessage(std::nullopt);
    setSelectedTab(IntelligenceWorkspaceTab::transcript);
}

void NativeIntelligenceViewModel::putBackFailedQuestion(const QUuid& id)
{
    QList<IntelligenceFailedQuestion> failed = m_failedQuestions;
    const auto found = std::find_if(
        failed.begin(), failed.end(),
        [&id](const IntelligenceFailedQuestion& question) { return question.id == id; });
    // An id that has already left the list changes nothing.
    if (found == failed.end())
        return;
    // Copied first, since erase() invalidates the iterator.
    const QString text = found->text;
    failed.erase(found);
    if (IntelligenceTexts::trimmedDraft(m_draft).isEmpty())
        setDraft(text);
    else
        setDraft(m_draft + QStringLiteral("\n\n") + text);
    // The list lets go of the question only after the draft holds it, so the text is in at least
    // one of them at each signal.
    setFailedQuestions(failed);
}

void NativeIntelligenceViewModel::newConversation()
{
    if (m_isBusy)
        return;
    QList<IntelligenceFailedQuestion> failed = m_failedQuestions;
    // afterTurnCount was the number of turns when the question was kept. With the turns cleared
    // below, a 3 would point past the end, so each becomes 0.
    for (IntelligenceFailedQuestion& question : failed)
        question.afterTurnCount = 0;
    setFailedQuestions(failed);
    setTurns({});
    // The next question then goes to the client without a session.
    setSessionToken(std::nullopt);
    setPendingQuestion(std::nullopt);
    setErrorMessage(std::nullopt);
    setStatusNotice(QStringLiteral("Started a fresh native Intelligence research session."));
    setSelectedTab(IntelligenceWorkspaceTab::transcript);
    emit conversationStarted();
    emit displayReplaced();
}

void NativeIntelligenceViewModel::returnToConversation()
{
    setSelectedTab(IntelligenceWorkspaceTab::transcript);
    emit composerRequested();
}

void NativeIntelligenceViewModel::saveToConsoleLibrary(SavedResearchStore& store,
                                                       const NoticeCallback& notice)
{
    const auto tell = [&](const QString& text) {
        if (notice)
            notice(text);
    };
    const IntelligenceTurn* turn = latestTurn();
    if (!turn) {
        tell(QStringLiteral("Ask a research question in Intelligence before saving a snapshot."));
        return;
    }
    const IntelligenceResponse& r = turn->response;
    // "Turns" counts the whole conversation, the other entries describe the last reply: five turns
    // whose last reply has two observed facts give "5" and "2".
    const QMap<QString, QString> summary{
        {QStringLiteral("Turns"), QString::number(m_turns.size())},
        {QStringLiteral("Observed"), QString::number(r.observedFacts.size())},
        {QStringLiteral("Modeled"), QString::number(r.modeledFacts.size())},
        {QStringLiteral("Mode"), r.responseMode.value_or(QStringLiteral("research"))},
    };
    // Cut by perceived characters, so a flag or an accented letter in the last place is not split.
    const QString title = IntelligenceTexts::perceivedPrefix(turn->question, snapshotTitleLength);
    const QString subtitle = r.symbol
                                 ? *r.symbol + QStringLiteral(" \u00b7 Conversational Research")
                                 : QStringLiteral("Conversational Quantitative Research");

    ResearchSnapshotSave::write(
        store, {laboratoryId, ConsoleDestination::intelligence, title, subtitle, summary},
        [turn] {
            return Json::writePretty(QJsonObject{{QStringLiteral("question"), turn->question}});
        },
        [turn] { return Json::encodePretty(IntelligenceSnapshot::of(*turn)); }, this,
        [this, notice](const ResearchSnapshotSave& outcome) {
            const QString failed = QStringLiteral("Failed to save Intelligence snapshot: ");
            if (outcome.failure == ResearchSnapshotSave::Failure::encoding) {
                if (notice)
                    notice(failed + outcome.reason);
                return;
            }
            if (!outcome.saved) {
                setErrorMessage(m_saveFailure.remember(outcome.failureSentence(failed)));
                return;
            }
            // Clears the banner only while it still shows the remembered save failure; a failed
            // question's error stays.
            if (m_saveFailure.shownIn(m_errorMessage))
                setErrorMessage(std::nullopt);
            if (notice)
                notice(QStringLiteral("Saved Intelligence snapshot (%1\u2026).")
                           .arg(outcome.saved->contentSHA256.left(12)));
        });
}

bool NativeIntelligenceViewModel::restoreFromConsoleArtifact(
    const ResearchArtifactEnvelope& envelope)
{
    return showConsoleArtifact(readConsoleArtifact(envelope));
}

ConsoleArtifactReading<IntelligenceTurn>
NativeIntelligenceViewModel::readConsoleArtifact(const ResearchArtifactEnvelope& envelope)
{
    // Only a ConsoleError becomes an unreadable result; an exception of another type passes on to
    // the caller.
    try {
        return ConsoleArtifactReading<IntelligenceTurn>::read(
            Json::decode<IntelligenceSnapshot>(envelope.responseJSON.toUtf8()).restoredTurn());
    } catch (const ConsoleError& error) {
        return ConsoleArtifactReading<IntelligenceTurn>::unreadable(error.description());
    }
}

bool NativeIntelligenceViewModel::showConsoleArtifact(ConsoleArtifactReading<IntelligenceTurn> turn)
{
    if (!turn)
        return false;
    // The session token is left as it is, so the next question continues the current session, not
    // the restored turn's.
    appendTurn(*turn);
    setSelectedTab(IntelligenceWorkspaceTab::transcript);
    return true;
}
