#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleArtifactReading.h"
#include "Intelligence/IntelligenceResponse.h"
#include "Intelligence/IntelligenceWorkspaceTab.h"
#include "Platform/OperationFailure.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class NativeIntelligenceServicing;
class SavedResearchStore;
struct ResearchArtifactEnvelope;

// The assistant's conversation: the composer draft, the turns (in memory only), the question
// in flight, the service's session token, the screen's sub-tab and its two banners. One
// question runs at a time. Every published property has a getter, a `<name>Changed` signal
// emitted only on a change, and a setter where the screen writes it. Main thread only.
class NativeIntelligenceViewModel : public QObject
{
    Q_OBJECT

public:
    // The header provider is called on the main thread just before each question; the turn
    // callback after each answer (the root refreshes the account session there).
    NativeIntelligenceViewModel(std::shared_ptr<NativeIntelligenceServicing> client,
                                AuthHeaderProvider authHeaderProvider,
                                std::function<void()> onTurnCompleted, QObject* parent = nullptr);
    ~NativeIntelligenceViewModel() override;

    IntelligenceWorkspaceTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(IntelligenceWorkspaceTab tab);
    const QString& draft() const { return m_draft; }
    void setDraft(const QString& draft);
    const QList<IntelligenceTurn>& turns() const { return m_turns; }
    // Questions that failed while the composer held other text, and drafts a template took the
    // place of, oldest first.
    const QList<IntelligenceFailedQuestion>& failedQuestions() const { return m_failedQuestions; }
    const std::optional<QString>& pendingQuestion() const { return m_pendingQuestion; }
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // What lies behind the error for "Show Details" (a failed reply's body that cannot stand in
    // the banner); empty without an error or without details. It goes with the error text.
    const QString& errorDetails() const { return m_errorDetails; }
    void setErrorMessage(const std::optional<QString>& message, const QString& details = QString());
    const std::optional<QString>& statusNotice() const { return m_statusNotice; }
    void setStatusNotice(const std::optional<QString>& notice);
    const std::optional<QString>& sessionToken() const { return m_sessionToken; }

    // Idle, and a trimmed draft of 1 to 1600 user-perceived characters.
    bool canSend() const;
    // The last turn; null without turns.
    const IntelligenceTurn* latestTurn() const;

    // Sends the trimmed draft. On success the turn is added and the service's non-empty session
    // token adopted; on failure the error is shown and the question goes back to the composer
    // exactly as typed. When something was typed or inserted there meanwhile, that stays, and
    // the question is kept as a failed question in the transcript instead (unless the composer
    // holds the question itself, typed again): no text is lost, and none shown twice.
    QCoro::Task<> send();
    // A failed question back into the composer: in place of a blank draft, or after the draft
    // with a blank line between them; the failed question then leaves the transcript.
    void putBackFailedQuestion(const QUuid& id);
    // The text is sent as the draft would be; a draft the user had typed stays in the composer
    // (and a failed follow-up then stands in the transcript). Nothing while busy.
    void submitFollowup(const QString& text);
    // A template's prompt into the composer, on the conversation tab; nothing is sent. A draft
    // it takes the place of (typed, or a failed question that came back) is kept in the
    // transcript, to be put back; another template's prompt is not, a click brings it again.
    void insertDraft(const QString& text);
    // Refused while a question is in flight; the draft stays, and so do failed questions (they
    // move to the start of the fresh conversation): they are text the user typed.
    void newConversation();
    // The conversation tab, with the keyboard in the composer (the assistant chosen again).
    void returnToConversation();

    // Saves the last turn as a vault snapshot. The notice confirms only a snapshot whose library
    // file was written; a failed write is told in the error banner.
    void saveToConsoleLibrary(SavedResearchStore& store, const NoticeCallback& notice);
    // Adds a snapshot's turn at the end of the conversation; false, with nothing changed, when the
    // envelope's response is not an assistant snapshot.
    bool restoreFromConsoleArtifact(const ResearchArtifactEnvelope& envelope);
    // The restore in two steps: the snapshot's turn read (touching nothing of the view model, so
    // on a worker thread), then shown. Unreadable, with the reason: the response is not an
    // assistant snapshot.
    static ConsoleArtifactReading<IntelligenceTurn>
    readConsoleArtifact(const ResearchArtifactEnvelope& envelope);
    bool showConsoleArtifact(ConsoleArtifactReading<IntelligenceTurn> turn);

signals:
    void selectedTabChanged();
    void draftChanged();
    void turnsChanged();
    void failedQuestionsChanged();
    void pendingQuestionChanged();
    void isBusyChanged();
    void errorMessageChanged();
    void statusNoticeChanged();
    void sessionTokenChanged();
    // A fresh conversation began (the screen puts the keyboard in the composer).
    void conversationStarted();
    // A new answer or a fresh conversation changed what the transcript shows (a restored turn
    // does not emit it).
    void displayReplaced();
    // The user came back to the conversation to write (the screen puts the keyboard in the
    // composer).
    void composerRequested();

private:
    void setTurns(const QList<IntelligenceTurn>& turns);
    void setFailedQuestions(const QList<IntelligenceFailedQuestion>& questions);
    void appendTurn(const IntelligenceTurn& turn);
    void keepInTranscript(const IntelligenceFailedQuestion& question);
    void setPendingQuestion(const std::optional<QString>& question);
    void setBusy(bool busy);
    void setSessionToken(const std::optional<QString>& token);

    std::shared_ptr<NativeIntelligenceServicing> m_client;
    AuthHeaderProvider m_authHeaderProvider;
    std::function<void()> m_onTurnCompleted;

    IntelligenceWorkspaceTab m_selectedTab = IntelligenceWorkspaceTab::transcript;
    QString m_draft;
    QList<IntelligenceTurn> m_turns;
    QList<IntelligenceFailedQuestion> m_failedQuestions;
    std::optional<QString> m_pendingQuestion;
    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    QString m_errorDetails;
    // A snapshot save's failure in the error banner goes with its next success.
    OperationFailure m_saveFailure;
    std::optional<QString> m_statusNotice;
    std::optional<QString> m_sessionToken;
};
