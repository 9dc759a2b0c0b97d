#pragma once

#include "Design/SurfaceFill.h"
#include <QPointer>

class ConsoleBadge;
class ConsoleBannerBar;
class ConsoleBorderlessButton;
class ConsoleIdentityStore;
class ConsolePanelCard;
class ConsoleTextLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

// The screen of the account destination: whether this console is signed in and as whom, the
// browser sign-in with Apple or Google (and the linking of a further provider), the restore of
// an account from its recovery key, the recovery key itself (masked, revealable, copyable),
// sign-out, and account deletion behind a confirmation. Every operation is the store's; the
// screen only shows the store's state and keeps the typed key, the reveal flag and the open
// confirmation of its own.
class AccountSheetView : public SurfaceFill
{
    Q_OBJECT

public:
    explicit AccountSheetView(ConsoleIdentityStore& store, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildControlBar();
    QWidget* buildIdentitySection();
    QWidget* buildNotices(QWidget* parent);
    QWidget* buildSignedInBlock(QWidget* parent);
    QWidget* buildSignInButtons(QWidget* parent);
    QWidget* buildRestoreRow(QWidget* parent);
    QWidget* buildRecoveryKeyRow(QWidget* parent);

    void storeChanged();
    void showBanners();
    void showIdentity();
    void showRecoveryKey();

    void onRecoveryKeyEdited(const QString& text);
    void onRestoreClicked();
    void onRevealClicked();
    void onCopyClicked();
    void onDeleteAccountClicked();

    ConsoleIdentityStore& m_store;
    bool m_revealPassKey = false;
    QPointer<QMessageBox> m_deleteConfirmation;

    ConsoleBadge* m_controlBadge = nullptr;
    ConsoleBannerBar* m_statusRow = nullptr;
    ConsoleBannerBar* m_errorRow = nullptr;
    ConsolePanelCard* m_identityCard = nullptr;
    QWidget* m_notices = nullptr;
    QWidget* m_notKeptNotice = nullptr;
    QWidget* m_keyringWaitingNotice = nullptr;
    QWidget* m_keyringDeclinedNotice = nullptr;
    QWidget* m_pendingSignInRow = nullptr;
    QWidget* m_signedInBlock = nullptr;
    ConsoleTextLabel* m_accountIdValue = nullptr;
    ConsoleTextLabel* m_emailValue = nullptr;
    ConsoleTextLabel* m_providersValue = nullptr;
    QPushButton* m_linkAppleButton = nullptr;
    QPushButton* m_linkGoogleButton = nullptr;
    QWidget* m_signInButtons = nullptr;
    QLineEdit* m_recoveryKeyInput = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QWidget* m_recoveryKeyRow = nullptr;
    ConsoleTextLabel* m_recoveryKeyValue = nullptr;
    ConsoleBorderlessButton* m_revealButton = nullptr;
};
