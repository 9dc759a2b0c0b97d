/*
 * Builds the account screen once and then keeps it in step with the identity store. The
 * constructor creates the rows for guests and for signed-in users alike, and storeChanged later
 * decides what is visible and which texts it shows. Buttons do not change the screen for a store
 * operation: they call the store, its signals lead back to storeChanged, and that reads the new
 * state. The screen itself keeps only what the store does not know, namely whether the recovery
 * key is revealed, what is typed in the restore field and whether the deletion question is open.
 */
#include "Identity/Views/AccountSheetView.h"

#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBorderlessButton.h"
#include "Design/ConsoleClipboard.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleModuleControlBar.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleScrollPage.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Identity/AccountPresentation.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Identity/RecoveryKeyFormat.h"
#include "Platform/Clipboard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

constexpr int pageInset = 22;
constexpr int pageSpacing = 18;
constexpr int cardContentSpacing = 14;
constexpr int detailsSpacing = 8;
// Added above and below the details, on top of the spacing of the columns: 14 + 4 gives 18 pixels
// between the last value and the action buttons.
constexpr int detailsExtraInset = 4;
constexpr int buttonSpacing = 10;
constexpr int restoreSpacing = 8;
constexpr int keyRowSpacing = 10;
constexpr int noticeSpacing = 8;
constexpr qreal buttonSymbolPoints = 13.0;
constexpr qreal noticeSymbolPoints = 12.0;

const QString introduction = QStringLiteral(
    "Your Yarvo account and its recovery key carry over to Yarvo on your other devices and "
    "platforms, so your session and watch list follow you wherever you sign in.");
// Shown for Availability::memoryOnly. A declined keyring has its own text below, because there the
// user can do something about it with Try Again.
const QString notKeptNotice = QStringLiteral(
    "No secret store of the desktop (Secret Service) is available, so this session is kept in "
    "memory only and will not be kept after you quit Yarvo Console.");
const QString keyringDeclinedNotice = QStringLiteral(
    "The desktop's keyring (Secret Service) did not open: its password prompt was declined or "
    "not answered, so this session is kept in memory only and will not be kept after you quit "
    "Yarvo Console. To keep it, choose Try Again and unlock the keyring when it asks (or choose "
    "a password for it).");
const QString keyringWaitingNotice = QStringLiteral(
    "Waiting for the desktop's keyring (Secret Service) to answer; unlock it when it asks for its "
    "password. Yarvo Console works meanwhile, and your session is kept once the keyring answers.");
const QString pendingSignInText =
    QStringLiteral("Waiting for the sign-in to finish in your web browser.");
const QString deletionTitle = QStringLiteral("Delete your Yarvo account permanently?");
const QString deletionMessage = QStringLiteral(
    "Deleting disconnects your Apple and Google sign-ins, revokes every session and MCP token of "
    "the account, and erases its profile data; this cannot be undone.");
const QString copiedNotice = QStringLiteral("Recovery key copied to clipboard.");

ConsoleTextLabel* textLabel(const QString& text, const QFont& font, const ConsoleColor& color,
                            QWidget* parent, const QString& objectName = QString())
{
    auto* label = new ConsoleTextLabel(text, font, color, parent);
    label->setObjectName(objectName);
    return label;
}

// For fixed captions, which must be readable whole. The value beside a caption does not pass
// through here, so a long value is cut before its caption is.
ConsoleTextLabel* oneLine(ConsoleTextLabel* label)
{
    label->setMaximumLineCount(1);
    label->setAllowsTruncation(false);
    return label;
}

// The title also becomes the accessible name, but only at this moment: code that changes the title
// of such a button later has to set the name again.
QPushButton* button(const QString& title, const QString& objectName, QWidget* parent)
{
    auto* result = new QPushButton(title, parent);
    result->setObjectName(objectName);
    ConsolePlainText::setAccessibleName(*result, title);
    return result;
}

// Installs the layout on the owner, which therefore must not have one yet. The margins are zero so
// that nested rows line up with the edges of the card's content.
QHBoxLayout* row(QWidget* owner, int spacing)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A key at the leading edge and its value at the trailing edge.
QWidget* keyValueRow(const QString& key, bool monospaced, const QString& valueName,
                     ConsoleTextLabel*& value, QWidget* parent)
{
    auto* line = new QWidget(parent);
    QHBoxLayout* layout = row(line, 6);
    layout->addWidget(
        oneLine(textLabel(key, ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), line)), 0,
        Qt::AlignVCenter);
    layout->addStretch(1);
    // The label goes back to the caller through the reference and starts empty, because the rows
    // are built before the session is read. showIdentity fills it later.
    value = textLabel(QString(), monospaced ? ConsoleFont::technicalID() : ConsoleFont::control(),
                      ConsoleTheme::primaryInk(), line, valueName);
    value->setMaximumLineCount(1);
    layout->addWidget(value, 0, Qt::AlignVCenter);
    return line;
}

// A button of the destructive role: its title reads in crimson, resolved when it paints.
class DestructiveButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    // Lets the style draw the whole button and replaces one colour in the option it is given. The
    // widget's own palette stays as it is, so no resolved colour is left behind in it. Without a
    // colour group, setColor covers the active, inactive and disabled states alike.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.palette.setColor(QPalette::ButtonText, ConsoleTheme::crimson().resolved());
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

} // namespace

// The widgets are built first, then the store's signals are connected, and the first storeChanged
// runs last, because it uses members that the build methods and the banner lines assign.
AccountSheetView::AccountSheetView(ConsoleIdentityStore& store, QWidget* parent)
    : SurfaceFill(ConsoleTheme::canvasBackground(), parent), m_store(store)
{
    setObjectName(QStringLiteral("accountWorkspace"));

    auto* scroller = new ConsoleScrollPage(this);
    scroller->setObjectName(QStringLiteral("accountScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The page takes the width of the viewport. As the horizontal scroll bar is off, long texts
    // have to wrap within that width instead of running out of sight.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the page paint no background of their own, so the canvas colour handed to
    // SurfaceFill shows behind the card.
    scroller->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroller);
    page->setAutoFillBackground(false);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(pageInset, pageInset, pageInset, pageInset);
    pageLayout->setSpacing(pageSpacing);
    pageLayout->addWidget(buildIdentitySection());
    // Takes the spare height of a tall window, so the card stays at the top at its own height.
    pageLayout->addStretch(1);
    // Comes after the page has its layout and content, as QScrollArea expects of a widget it takes
    // over. From here on the scroll area owns the page.
    scroller->setWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* controlBar = buildControlBar();
    layout->addWidget(controlBar);
    layout->addWidget(scroller, 1);

    // Over the page's bottom edge, so a banner that an operation sets or clears never moves the
    // button that started it.
    m_statusRow = new ConsoleBannerBar(QStringLiteral("checkmark.circle.fill"),
                                       ConsoleTheme::emerald(), QString(), this);
    m_statusRow->setObjectName(QStringLiteral("accountStatusBanner"));
    m_errorRow = new ConsoleBannerBar(QStringLiteral("exclamationmark.triangle.fill"),
                                      ConsoleTheme::crimson(), QString(), this);
    m_errorRow->setObjectName(QStringLiteral("accountErrorBanner"));
    // As every laboratory's banners: the user may put a message read away.
    m_statusRow->setDismissAction([this] { m_store.setStatusBanner(std::nullopt); });
    // Dismissing clears the message in the store instead of hiding the banner. The store holds the
    // text, so a banner hidden only here would come back with the next storeChanged.
    m_errorRow->setDismissAction([this] { m_store.dismissErrorBanner(); });
    auto* banners = new ConsoleBannerArea(this, controlBar);
    banners->addBanner(m_statusRow);
    banners->addBanner(m_errorRow);

    // One slot serves all these signals and reads the whole state again, so no part of the screen
    // can lag behind another. The loop works because the signals share one signature; a signal
    // with other parameters needs its own connection.
    for (auto signal :
         {&ConsoleIdentityStore::sessionChanged, &ConsoleIdentityStore::isLoadingChanged,
          &ConsoleIdentityStore::statusBannerChanged, &ConsoleIdentityStore::errorBannerChanged,
          &ConsoleIdentityStore::signInPendingChanged,
          &ConsoleIdentityStore::secretsAvailabilityChanged,
          &ConsoleIdentityStore::storedSecretsChanged})
        connect(&m_store, signal, this, &AccountSheetView::storeChanged);
    // Signals report later changes only. Without this first call the guest buttons, the signed-in
    // block and the notices would all be visible together until the store next changed.
    storeChanged();
}

QWidget* AccountSheetView::buildControlBar()
{
    auto* bar = new ConsoleModuleControlBar(this);
    // Gets neither text nor tint here, since both depend on the session: showIdentity sets them.
    m_controlBadge = new ConsoleBadge(bar);
    m_controlBadge->setObjectName(QStringLiteral("accountStatusBadge"));
    bar->addLeading(m_controlBadge);

    QPushButton* refresh =
        button(QStringLiteral("Refresh Account"), QStringLiteral("refreshAccountButton"), bar);
    refresh->setIcon(
        ConsoleSymbol::tintedIcon(QStringLiteral("arrow.clockwise"), ConsoleTheme::primaryInk()));
    refresh->setIconSize(ConsoleSymbol::symbolSize(buttonSymbolPoints));
    // The same request that showEvent makes, for a user who stays on the screen and wants newer
    // data.
    connect(refresh, &QAbstractButton::clicked, this, [this] { m_store.refreshAll(); });
    // Arriving at the screen, the keyboard lands where Space sends no request.
    ConsoleFocus::setRole(*refresh, ConsoleFocus::ControlRole::sends);
    bar->addTrailing(refresh);
    return bar;
}

// Stacks the card's content from top to bottom in the order of the calls. The order is fixed here,
// and later updates only show or hide parts of it.
QWidget* AccountSheetView::buildIdentitySection()
{
    m_identityCard = new ConsolePanelCard(this);
    m_identityCard->setObjectName(QStringLiteral("accountIdentitySection"));
    m_identityCard->setEyebrow(QStringLiteral("Identity & Cross-Platform Sync"));
    QWidget* content = m_identityCard->contentArea();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(cardContentSpacing);
    column->addWidget(textLabel(introduction, ConsoleFont::secondary(),
                                ConsoleTheme::secondaryInk(), content,
                                QStringLiteral("accountIntroduction")));
    column->addWidget(buildNotices(content));
    // This block and the sign-in buttons after it take turns: showIdentity shows exactly one of
    // them, so both appear at the same place in the card.
    column->addWidget(buildSignedInBlock(content));
    column->addWidget(buildSignInButtons(content));
    column->addWidget(new ConsoleRule(content));
    // Stays visible for guests and signed-in users alike. The row after it depends on the stored
    // key and not on the session, so showRecoveryKey controls it separately.
    column->addWidget(buildRestoreRow(content));
    column->addWidget(buildRecoveryKeyRow(content));
    return m_identityCard;
}

// Puts three notices about secret storage and the row of a waiting sign-in under one parent, so
// that showIdentity can hide the group together with its gap in the card.
QWidget* AccountSheetView::buildNotices(QWidget* parent)
{
    auto* notices = new QWidget(parent);
    m_notices = notices;
    auto* column = new QVBoxLayout(notices);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(noticeSpacing);

    // A symbol and a text that wraps beside it.
    const auto noticeRow = [notices, column](const QString& symbol, const QString& text,
                                             const QString& name) {
        auto* notice = new QWidget(notices);
        notice->setObjectName(name);
        ConsolePlainText::setAccessibleName(*notice, text);
        QHBoxLayout* layout = row(notice, noticeSpacing);
        layout->addWidget(
            new ConsoleSymbolView(symbol, ConsoleTheme::signalCyan(), noticeSymbolPoints, notice),
            0, Qt::AlignTop);
        layout->addWidget(textLabel(text, ConsoleFont::secondary(), ConsoleTheme::primaryInk(),
                                    notice, name + QStringLiteral("Text")),
                          1);
        column->addWidget(notice);
        // Handed back so that the caller can keep it for showing and hiding, and can add to its
        // layout, as is done below for the declined keyring.
        return notice;
    };
    m_notKeptNotice = noticeRow(QStringLiteral("info.circle.fill"), notKeptNotice,
                                QStringLiteral("accountSessionNotKeptNotice"));
    m_keyringWaitingNotice = noticeRow(QStringLiteral("lock.fill"), keyringWaitingNotice,
                                       QStringLiteral("accountKeyringWaitingNotice"));
    m_keyringDeclinedNotice = noticeRow(QStringLiteral("lock.fill"), keyringDeclinedNotice,
                                        QStringLiteral("accountKeyringDeclinedNotice"));
    auto* tryAgain = new ConsoleBorderlessButton(QStringLiteral("Try Again"),
                                                 ConsoleFont::control(), m_keyringDeclinedNotice);
    tryAgain->setObjectName(QStringLiteral("tryKeyringAgainButton"));
    connect(tryAgain, &QAbstractButton::clicked, this, [this] { m_store.tryKeyringAgain(); });
    ConsoleFocus::setRole(*tryAgain, ConsoleFocus::ControlRole::sends);
    m_keyringDeclinedNotice->layout()->addWidget(tryAgain);
    // layout() returns the QLayout base, whose addWidget takes no alignment, so it is set in a
    // second step. At the top, the button stays level with the first line of a text that wraps
    // over several.
    m_keyringDeclinedNotice->layout()->setAlignment(tryAgain, Qt::AlignTop);

    m_pendingSignInRow = new QWidget(notices);
    m_pendingSignInRow->setObjectName(QStringLiteral("browserSignInPendingRow"));
    QHBoxLayout* pending = row(m_pendingSignInRow, keyRowSpacing);
    pending->addWidget(new ConsoleSymbolView(QStringLiteral("globe"), ConsoleTheme::electricBlue(),
                                             noticeSymbolPoints, m_pendingSignInRow),
                       0, Qt::AlignVCenter);
    pending->addWidget(textLabel(pendingSignInText, ConsoleFont::secondary(),
                                 ConsoleTheme::primaryInk(), m_pendingSignInRow),
                       1, Qt::AlignVCenter);
    auto* cancel = new ConsoleBorderlessButton(QStringLiteral("Cancel Sign-In"),
                                               ConsoleFont::control(), m_pendingSignInRow);
    cancel->setObjectName(QStringLiteral("cancelBrowserSignInButton"));
    // Nothing is hidden here. The store drops the waiting sign-in and emits signInPendingChanged,
    // and storeChanged then finds isSignInPending false and hides this row.
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_store.cancelPendingSignIn(); });
    // Counts as destroying because it throws away a sign-in under way: a ticket that the browser
    // brings back afterwards finds nothing waiting and is not exchanged.
    ConsoleFocus::setRole(*cancel, ConsoleFocus::ControlRole::destroys);
    pending->addWidget(cancel, 0, Qt::AlignVCenter);
    column->addWidget(m_pendingSignInRow);
    return notices;
}

// Builds the details and the account's actions with empty values. Nothing here reads the session,
// so the block can exist while nobody is signed in.
QWidget* AccountSheetView::buildSignedInBlock(QWidget* parent)
{
    m_signedInBlock = new QWidget(parent);
    m_signedInBlock->setObjectName(QStringLiteral("accountDetails"));
    auto* column = new QVBoxLayout(m_signedInBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(cardContentSpacing);

    auto* details = new QVBoxLayout;
    details->setContentsMargins(0, detailsExtraInset, 0, detailsExtraInset);
    details->setSpacing(detailsSpacing);
    // The account ID alone is set in the technical font; the two values after it use the font of
    // the controls.
    details->addWidget(keyValueRow(QStringLiteral("Account ID"), true,
                                   QStringLiteral("accountIdValue"), m_accountIdValue,
                                   m_signedInBlock));
    details->addWidget(keyValueRow(QStringLiteral("Email"), false,
                                   QStringLiteral("accountEmailValue"), m_emailValue,
                                   m_signedInBlock));
    details->addWidget(keyValueRow(QStringLiteral("Connected Providers"), false,
                                   QStringLiteral("accountProvidersValue"), m_providersValue,
                                   m_signedInBlock));
    // The details layout has no parent until this call, which is why its rows were given
    // m_signedInBlock as their parent explicitly.
    column->addLayout(details);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(buttonSpacing);
    m_linkAppleButton =
        button(QStringLiteral("Link Apple"), QStringLiteral("linkAppleButton"), m_signedInBlock);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Its result reaches the screen through the store's banners and signals.
    connect(m_linkAppleButton, &QAbstractButton::clicked, this, [this] {
        // The store builds the command name for its failure messages from these two words: "apple"
        // and "link" become "Link Apple", the title of this button. A new title here needs the
        // same change there.
        m_store.startProviderSignIn(QStringLiteral("apple"), QStringLiteral("link"));
    });
    m_linkGoogleButton =
        button(QStringLiteral("Link Google"), QStringLiteral("linkGoogleButton"), m_signedInBlock);
    connect(m_linkGoogleButton, &QAbstractButton::clicked, this, [this] {
        m_store.startProviderSignIn(QStringLiteral("google"), QStringLiteral("link"));
    });
    QPushButton* signOut =
        button(QStringLiteral("Sign Out"), QStringLiteral("signOutButton"), m_signedInBlock);
    // Calls the store directly, without a question first. Deleting the account goes through a
    // confirmation instead.
    connect(signOut, &QAbstractButton::clicked, this, [this] { m_store.signOut(); });
    auto* deleteAccount = new DestructiveButton(QStringLiteral("Delete Account"), m_signedInBlock);
    deleteAccount->setObjectName(QStringLiteral("deleteAccountButton"));
    ConsolePlainText::setAccessibleName(*deleteAccount, deleteAccount->text());
    connect(deleteAccount, &QAbstractButton::clicked, this,
            &AccountSheetView::onDeleteAccountClicked);
    // The two link buttons start a request, while the other two take away the session or the
    // account. A button added to this row needs a role as well.
    ConsoleFocus::setRole(*m_linkAppleButton, ConsoleFocus::ControlRole::sends);
    ConsoleFocus::setRole(*m_linkGoogleButton, ConsoleFocus::ControlRole::sends);
    ConsoleFocus::setRole(*signOut, ConsoleFocus::ControlRole::destroys);
    ConsoleFocus::setRole(*deleteAccount, ConsoleFocus::ControlRole::destroys);
    // A braced list in a range-for needs one element type, and deleteAccount is a
    // DestructiveButton while signOut is a QPushButton. The casts bring them all to QWidget.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_linkAppleButton), static_cast<QWidget*>(m_linkGoogleButton),
          static_cast<QWidget*>(signOut), static_cast<QWidget*>(deleteAccount)})
        actions->addWidget(widget, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    column->addLayout(actions);
    return m_signedInBlock;
}

QWidget* AccountSheetView::buildSignInButtons(QWidget* parent)
{
    m_signInButtons = new QWidget(parent);
    m_signInButtons->setObjectName(QStringLiteral("accountSignInButtons"));
    // Set once on the group, unlike the actions of the signed-in block, where each button carries
    // its own role.
    ConsoleFocus::setRole(*m_signInButtons, ConsoleFocus::ControlRole::sends);
    QHBoxLayout* buttons = row(m_signInButtons, buttonSpacing);

    auto* apple = new ConsoleProminentButton(QStringLiteral("Continue with Apple"),
                                             ConsoleTheme::electricBlue(), m_signInButtons);
    apple->setObjectName(QStringLiteral("continueWithAppleButton"));
    apple->setFont(ConsoleFont::control());
    apple->setIcon(ConsoleSymbol::icon(QStringLiteral("apple.logo")));
    connect(apple, &QAbstractButton::clicked, this, [this] {
        // Any mode other than "link" makes the store's command begin with "Continue with ", so
        // "apple" gives "Continue with Apple", again the title of the button.
        m_store.startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin"));
    });

    QPushButton* google = button(QStringLiteral("Continue with Google"),
                                 QStringLiteral("continueWithGoogleButton"), m_signInButtons);
    google->setFont(ConsoleFont::control());
    google->setIcon(ConsoleSymbol::tintedIcon(QStringLiteral("globe"), ConsoleTheme::primaryInk()));
    google->setIconSize(ConsoleSymbol::symbolSize(buttonSymbolPoints));
    connect(google, &QAbstractButton::clicked, this, [this] {
        m_store.startProviderSignIn(QStringLiteral("google"), QStringLiteral("signin"));
    });

    buttons->addWidget(apple, 0, Qt::AlignVCenter);
    buttons->addWidget(google, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    return m_signInButtons;
}

QWidget* AccountSheetView::buildRestoreRow(QWidget* parent)
{
    auto* restoreRow = new QWidget(parent);
    QHBoxLayout* layout = row(restoreRow, restoreSpacing);
    m_recoveryKeyInput = new QLineEdit(restoreRow);
    m_recoveryKeyInput->setObjectName(QStringLiteral("recoveryKeyInput"));
    // Hides the key while it is typed or pasted, in line with the row below, which masks the
    // stored key until the user reveals it.
    m_recoveryKeyInput->setEchoMode(QLineEdit::Password);
    m_recoveryKeyInput->setFont(ConsoleFont::body());
    m_recoveryKeyInput->setPlaceholderText(RecoveryKeyFormat::inputPlaceholder());
    ConsolePlainText::setAccessibleName(*m_recoveryKeyInput, RecoveryKeyFormat::inputPlaceholder());
    connect(m_recoveryKeyInput, &QLineEdit::textChanged, this,
            &AccountSheetView::onRecoveryKeyEdited);
    // Return reaches the slot even while the button is disabled, so onRestoreClicked has to check
    // for empty input itself.
    connect(m_recoveryKeyInput, &QLineEdit::returnPressed, this,
            &AccountSheetView::onRestoreClicked);

    m_restoreButton =
        button(QStringLiteral("Restore Key"), QStringLiteral("restoreKeyButton"), restoreRow);
    // The field starts empty and emits no textChanged for that, so the matching state of the
    // button is set by hand.
    m_restoreButton->setEnabled(false);
    ConsoleFocus::setRole(*m_restoreButton, ConsoleFocus::ControlRole::sends);
    connect(m_restoreButton, &QAbstractButton::clicked, this, &AccountSheetView::onRestoreClicked);

    layout->addWidget(m_recoveryKeyInput, 1, Qt::AlignVCenter);
    layout->addWidget(m_restoreButton, 0, Qt::AlignVCenter);
    return restoreRow;
}

QWidget* AccountSheetView::buildRecoveryKeyRow(QWidget* parent)
{
    m_recoveryKeyRow = new QWidget(parent);
    m_recoveryKeyRow->setObjectName(QStringLiteral("recoveryKeyRow"));
    QHBoxLayout* layout = row(m_recoveryKeyRow, keyRowSpacing);
    layout->addWidget(oneLine(textLabel(QStringLiteral("Recovery Key:"), ConsoleFont::secondary(),
                                        ConsoleTheme::secondaryInk(), m_recoveryKeyRow)),
                      0, Qt::AlignVCenter);
    // Filled only by showRecoveryKey, which checks the prefix and the reveal flag first. Setting a
    // key from elsewhere would bypass both.
    m_recoveryKeyValue =
        textLabel(QString(), ConsoleFont::technicalID(), ConsoleTheme::primaryInk(),
                  m_recoveryKeyRow, QStringLiteral("recoveryKeyValue"));
    m_recoveryKeyValue->setMaximumLineCount(1);
    layout->addWidget(m_recoveryKeyValue, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    m_revealButton = new ConsoleBorderlessButton(QStringLiteral("Reveal"), ConsoleFont::control(),
                                                 m_recoveryKeyRow);
    m_revealButton->setObjectName(QStringLiteral("revealRecoveryKeyButton"));
    // The button's title alternates between Reveal and Hide, and one slot serves both.
    connect(m_revealButton, &QAbstractButton::clicked, this, &AccountSheetView::onRevealClicked);
    auto* copy = new ConsoleBorderlessButton(QStringLiteral("Copy"), ConsoleFont::control(),
                                             m_recoveryKeyRow);
    copy->setObjectName(QStringLiteral("copyRecoveryKeyButton"));
    connect(copy, &QAbstractButton::clicked, this, &AccountSheetView::onCopyClicked);
    layout->addWidget(m_revealButton, 0, Qt::AlignVCenter);
    layout->addWidget(copy, 0, Qt::AlignVCenter);
    return m_recoveryKeyRow;
}

// Only reads from the store, so it may run at any time and any number of times with the same
// result for the same state.
void AccountSheetView::storeChanged()
{
    showBanners();
    showIdentity();
    showRecoveryKey();
}

void AccountSheetView::showBanners()
{
    // Visibility follows whether a message exists, not whether it has characters: a present but
    // empty text would show an empty banner. An absent message also clears the old text and
    // accessible name, so a hidden banner keeps neither.
    const auto show = [](ConsoleBannerBar* banner, const std::optional<QString>& text) {
        banner->setText(text.value_or(QString()));
        ConsolePlainText::setAccessibleName(*banner, text.value_or(QString()));
        banner->setVisible(text.has_value());
    };
    show(m_statusRow, m_store.statusBanner());
    show(m_errorRow, m_store.errorBanner());
}

// Works out everything that depends on the session, the secret storage and the waiting sign-in.
// Visibility is set for both guests and signed-in users; the account's values are filled for the
// latter only.
void AccountSheetView::showIdentity()
{
    const std::optional<ConsoleIdentitySnapshot>& session = m_store.session();
    const bool signedIn = AccountPresentation::isSignedIn(session);

    m_controlBadge->setText(signedIn ? QStringLiteral("Synced Account")
                                     : QStringLiteral("Guest Preview"));
    m_controlBadge->setTint(signedIn ? ConsoleTheme::emerald() : ConsoleTheme::electricBlue());
    m_identityCard->setTitle(AccountPresentation::cardTitle(session));
    m_identityCard->setTrailingBadge(signedIn ? QStringLiteral("Synced")
                                              : QStringLiteral("Guest Preview"));
    m_identityCard->setBadgeTint(signedIn ? ConsoleTheme::emerald() : ConsoleTheme::signalCyan());

    using Availability = ConsoleSecretStorage::Availability;
    const Availability secrets = m_store.secretsAvailability();
    // Each notice is compared with a different value, so at most one of the three is visible, and
    // none when secrets are persistent.
    m_notKeptNotice->setVisible(secrets == Availability::memoryOnly);
    m_keyringWaitingNotice->setVisible(secrets == Availability::waiting);
    m_keyringDeclinedNotice->setVisible(secrets == Availability::declined);
    m_pendingSignInRow->setVisible(m_store.isSignInPending());
    // An empty group would still take a gap in the card.
    m_notices->setVisible(secrets != Availability::persistent || m_store.isSignInPending());
    m_signedInBlock->setVisible(signedIn);
    m_signInButtons->setVisible(!signedIn);
    // The lines below dereference the session, so a guest must not get past this point. This
    // relies on isSignedIn being false for an empty session.
    if (!signedIn)
        return;
    // Values the service sent: each one item, on one line and cut, whole in its tool tip.
    m_accountIdValue->setTitleText(AccountPresentation::accountIdText(*session));
    m_emailValue->setTitleText(AccountPresentation::emailText(*session));
    m_providersValue->setTitleText(AccountPresentation::connectedProvidersText(*session));
    // Each provider is asked about separately, so one link button can disappear while the other
    // stays.
    m_linkAppleButton->setVisible(
        AccountPresentation::offersLink(*session, QStringLiteral("apple")));
    m_linkGoogleButton->setVisible(
        AccountPresentation::offersLink(*session, QStringLiteral("google")));
}

void AccountSheetView::showRecoveryKey()
{
    const std::optional<QString> key = m_store.currentPassKey();
    // A missing key and one with an unknown prefix are treated alike: the row is hidden.
    const bool shown = key && RecoveryKeyFormat::isRecognised(*key);
    m_recoveryKeyRow->setVisible(shown);
    // The mask is also written when the row is hidden, so the label does not go on holding a key
    // that is gone or not recognised.
    m_recoveryKeyValue->setText(shown && m_revealPassKey ? *key : RecoveryKeyFormat::masked());
    m_revealButton->setTitle(m_revealPassKey ? QStringLiteral("Hide") : QStringLiteral("Reveal"));
}

void AccountSheetView::onRecoveryKeyEdited(const QString& text)
{
    // Trimming serves the test only. Three spaces leave the button disabled, while a key with a
    // space before it enables the button.
    m_restoreButton->setEnabled(!text.trimmed().isEmpty());
}

void AccountSheetView::onRestoreClicked()
{
    // Taken before the field is cleared, or nothing would be left to send. Clearing also emits
    // textChanged, which disables the button through onRecoveryKeyEdited, so a second press finds
    // an empty field and stops.
    const QString typed = m_recoveryKeyInput->text();
    if (typed.trimmed().isEmpty())
        return;
    // The field clears before the request goes out; the store trims what was typed.
    m_recoveryKeyInput->clear();
    m_store.recoverWithPassKey(typed);
}

void AccountSheetView::onRevealClicked()
{
    m_revealPassKey = !m_revealPassKey;
    // The reveal flag belongs to this screen and changing it triggers no store signal, so the row
    // has to be updated directly.
    showRecoveryKey();
}

void AccountSheetView::onCopyClicked()
{
    // Read from the store and not from the label, which may hold the mask. Copying therefore works
    // without revealing the key first.
    const std::optional<QString> key = m_store.currentPassKey();
    // The same test that decides whether the row is shown, so a key the screen would not display
    // cannot be copied either.
    if (!key || !RecoveryKeyFormat::isRecognised(*key))
        return;
    // May be null. Then nothing is copied, and the notice is left out too, because it would claim
    // a copy that was not made.
    Clipboard* clipboard = ConsoleClipboard::of(this);
    if (!clipboard)
        return;
    clipboard->setSecretText(*key);
    // Set in the store rather than on the banner, because showBanners takes its text from there
    // and would overwrite anything written to the banner directly.
    m_store.setStatusBanner(copiedNotice);
}

void AccountSheetView::onDeleteAccountClicked()
{
    // One question at a time: while a confirmation is open, another click on the button does
    // nothing.
    if (m_deleteConfirmation)
        return;
    auto* confirmation = new QMessageBox(this);
    confirmation->setObjectName(QStringLiteral("deleteAccountConfirmation"));
    // The box deletes itself when it closes. The check at the top counts on m_deleteConfirmation
    // becoming null at that moment, since nothing in these methods resets it.
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    confirmation->setIcon(QMessageBox::Warning);
    ConsolePlainText::setWindowTitle(*confirmation, deletionTitle);
    confirmation->setText(deletionTitle);
    confirmation->setInformativeText(deletionMessage);
    QPushButton* confirm = confirmation->addButton(QStringLiteral("Delete Account Permanently"),
                                                   QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmDeleteAccountButton"));
    ConsoleFocus::setRole(*confirm, ConsoleFocus::ControlRole::destroys);
    QPushButton* cancel =
        confirmation->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteAccountButton"));
    // Return activates Cancel by default, and Escape does the same through the next call, so a key
    // pressed out of habit does not delete the account.
    confirmation->setDefaultButton(cancel);
    confirmation->setEscapeButton(cancel);
    // Bound to this one button and not to the closing of the box, so Cancel and Escape lead to no
    // request.
    connect(confirm, &QAbstractButton::clicked, this, [this] { m_store.deleteAccount(); });
    m_deleteConfirmation = confirmation;
    // Returns at once and blocks only this window. exec() would run a nested event loop here, in
    // which this screen could be destroyed while the method is still active.
    confirmation->open();
}

void AccountSheetView::showEvent(QShowEvent* event)
{
    // The base class handles the event first. A show event from the window system, such as a
    // minimised window coming back, is spontaneous and starts no request; one caused by the
    // program, such as switching to this screen, does.
    SurfaceFill::showEvent(event);
    // Every time the screen comes into view, the account is fetched again.
    if (!event->spontaneous())
        m_store.refreshAll();
}
