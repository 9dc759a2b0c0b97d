#include "WorkspaceView.h"

#include "ConsoleWorkspace.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleClipboard.h"
#include "Design/ConsoleFieldRefusals.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleKeyboardHandoff.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"
#include "Design/SurfaceFill.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Identity/Views/AccountSheetView.h"
#include "SavedResearch/Views/SavedResearchDrawerView.h"
#include "Shell/ConsoleActions.h"
#include "Shell/InstrumentRail.h"
#include "Shell/StageHeader.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

WorkspaceView::WorkspaceView(ConsoleWorkspace& workspace, QWidget* parent)
    : SurfaceFill(ConsoleTheme::canvasBackground(), parent), m_workspace(workspace),
      m_actions(new ConsoleActions(workspace, this))
{
    setObjectName(QStringLiteral("workspaceView"));
    // Every screen's copy commands go to the console's clipboard.
    ConsoleClipboard::install(*this, m_workspace.clipboard());
    // A refusal beside a number field outlasts its screen and comes back with it.
    ConsoleFieldRefusals::install(*this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new InstrumentRail(workspace, this);
    row->addWidget(m_rail);
    row->addWidget(new ConsoleRule(Qt::Vertical, this));
    row->addWidget(buildStage(), 1);

    connect(&m_workspace, &ConsoleWorkspace::activeDestinationChanged, this,
            &WorkspaceView::showActiveDestination);
    connect(&m_workspace, &ConsoleWorkspace::noticeChanged, this, &WorkspaceView::showNotice);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &WorkspaceView::onApplicationStateChanged);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    showActiveDestination();
}

WorkspaceView::~WorkspaceView()
{
    // The screens go after this body, in QWidget's destructor, and the focus leaves them then:
    // no watcher may call into the window once it is only a QWidget.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(&m_workspace, nullptr, this, nullptr);
}

QWidget* WorkspaceView::buildStage()
{
    auto* stage = new QWidget(this);
    stage->setObjectName(QStringLiteral("stage"));
    m_stageLayout = new QVBoxLayout(stage);
    m_stageLayout->setContentsMargins(0, 0, 0, 0);
    m_stageLayout->setSpacing(0);

    m_header = new StageHeader(*m_actions->saveSnapshot(), *m_actions->refresh(), stage);
    m_stageLayout->addWidget(m_header);
    m_stageLayout->addWidget(new ConsoleRule(stage));
    return stage;
}

void WorkspaceView::addNoticeBanner()
{
    // The notice joins the screen's own banners, below them at the bottom of the stage, so it
    // moves nothing on the screen either; a screen without banners of its own gets a tray.
    ConsoleBannerArea* area = ConsoleBannerArea::of(m_screen);
    if (!area)
        area = new ConsoleBannerArea(m_screen);
    m_notice = new ConsoleBannerBar(QStringLiteral("info.circle.fill"), ConsoleTheme::signalCyan(),
                                    QString());
    m_notice->setObjectName(QStringLiteral("workspaceNotice"));
    m_notice->setDismissAction([this] { m_workspace.setNotice(std::nullopt); });
    area->addBanner(m_notice);
    showNotice();
}

QWidget* WorkspaceView::createScreen(ConsoleDestination destination)
{
    if (Laboratory* laboratory = m_workspace.laboratory(destination))
        if (const LaboratoryScreenFactory makeScreen = m_workspace.screenFactory(destination))
            return makeScreen(*laboratory);
    switch (destination) {
    case ConsoleDestination::savedResearch:
        return new SavedResearchDrawerView(
            m_workspace.savedResearchStore(), m_workspace.places(),
            [this](const ResearchArtifactEnvelope& envelope) {
                m_workspace.restoreArtifact(envelope);
            },
            [this](ConsoleDestination destination) {
                const Laboratory* laboratory = m_workspace.laboratory(destination);
                return laboratory ? laboratory->snapshotMetricOrder() : QStringList();
            });
    case ConsoleDestination::account:
        return new AccountSheetView(m_workspace.identityStore());
    default:
        // A laboratory without a screen, or none registered: the stage header over an empty
        // stage.
        auto* empty = new QWidget;
        empty->setObjectName(ConsoleDestinations::rawValue(destination) +
                             QStringLiteral("EmptyStage"));
        return empty;
    }
}

void WorkspaceView::showActiveDestination()
{
    const ConsoleDestination destination = m_workspace.activeDestination();
    const QList<DestinationPresentation> places = m_workspace.places();
    const std::optional<DestinationPresentation> shown = ConsolePlaces::find(places, destination);
    m_header->showDestination(ConsolePlaces::title(places, destination),
                              shown ? shown->subtitle.toString() : QString(),
                              m_workspace.laboratory(destination) != nullptr);
    // The keyboard was on the screen that goes (or nowhere): it moves to the new screen, never
    // to no control at all. So does a keyboard on a control of a role that all screens share (the
    // header's Refresh): the next Space there would act on the new screen unasked.
    const bool keyboardOnTheScreen = keyboardIsOnTheScreen() || keyboardIsOnASharedRoleControl();
    if (m_screen) {
        if (m_screenDestination)
            m_memories[*m_screenDestination].remember(*m_screen, m_lastControl);
        // Leaving a field ends its entry as leaving it by Tab does, before the field goes.
        if (QWidget* focused = QApplication::focusWidget();
            focused && m_screen->isAncestorOf(focused))
            focused->clearFocus();
        m_stageLayout->removeWidget(m_screen);
        delete m_screen;
    }
    m_screen = createScreen(destination);
    m_screenDestination = destination;
    m_screen->setParent(m_header->parentWidget());
    m_stageLayout->insertWidget(2, m_screen, 1);
    addNoticeBanner();
    m_screen->show();
    updateToolbar();
    // A second visit goes on where the first ended: on the tabs chosen, the keyboard on the
    // control it was on. A screen that puts the keyboard somewhere of its own (the assistant's
    // composer, a spot the modeler asks for) keeps it there.
    const ConsoleScreenMemory memory = m_memories.value(destination);
    memory.restoreTabs(*m_screen);
    if (!keyboardOnTheScreen)
        return;
    const QWidget* focused = QApplication::focusWidget();
    if (focused && m_screen->isAncestorOf(focused))
        return;
    QWidget* arrival = memory.controlLeft(*m_screen);
    if (!arrival)
        arrival = ConsoleFocus::arrivalControl(*m_screen);
    if (arrival)
        ConsoleKeyboardHandoff::giveTo(*arrival);
    // The control left may stand in a tab that shows its content at the layouts' next turn.
    if (memory.remembersControl() && !memory.controlLeft(*m_screen))
        QMetaObject::invokeMethod(
            this,
            [this, memory, screen = QPointer<QWidget>(m_screen),
             keyboard = QPointer<QWidget>(QApplication::focusWidget())] {
                QWidget* left =
                    screen && screen == m_screen ? memory.controlLeft(*screen) : nullptr;
                if (left && QApplication::focusWidget() == keyboard)
                    ConsoleKeyboardHandoff::giveTo(*left);
            },
            Qt::QueuedConnection);
}

bool WorkspaceView::keyboardIsOnASharedRoleControl() const
{
    const QWidget* focused = QApplication::focusWidget();
    return focused && focused->window() == window() &&
           !(m_screen && m_screen->isAncestorOf(focused)) &&
           ConsoleFocus::roleOf(*focused).has_value();
}

bool WorkspaceView::keyboardIsOnTheScreen() const
{
    const QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || focused == window())
        return window()->isActiveWindow();
    return m_screen && m_screen->isAncestorOf(focused);
}

void WorkspaceView::showNotice()
{
    if (!m_notice)
        return;
    const auto& notice = m_workspace.notice();
    if (notice)
        m_notice->setText(*notice);
    const bool failure = m_workspace.noticeTellsFailure();
    m_notice->setSymbolName(failure ? QStringLiteral("exclamationmark.triangle.fill")
                                    : QStringLiteral("info.circle.fill"));
    m_notice->setTint(failure ? ConsoleTheme::crimson() : ConsoleTheme::signalCyan());
    m_notice->setVisible(notice.has_value());
}

void WorkspaceView::installToolbar(QMainWindow& window)
{
    auto* toolbar = window.addToolBar(QStringLiteral("Console"));
    toolbar->setObjectName(QStringLiteral("consoleToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer); // primary actions sit at the trailing end

    const auto addButton = [toolbar](QAction* action, const QString& name) {
        auto* button = new QToolButton(toolbar);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setObjectName(name);
        // No tab stop, as a toolbar's own buttons: the stage header offers the same commands
        // to the keyboard, and so do their shortcuts.
        button->setFocusPolicy(Qt::NoFocus);
        return toolbar->addWidget(button);
    };
    m_newSessionButton =
        addButton(m_actions->newSession(), QStringLiteral("toolbarNewSessionButton"));
    m_saveButton =
        addButton(m_actions->saveSnapshot(), QStringLiteral("toolbarSaveSnapshotButton"));
    addButton(m_actions->refresh(), QStringLiteral("toolbarRefreshButton"));
    updateToolbar();
}

void WorkspaceView::updateToolbar()
{
    const ConsoleDestination destination = m_workspace.activeDestination();
    if (m_newSessionButton)
        m_newSessionButton->setVisible(destination == ConsoleDestination::intelligence);
    if (m_saveButton)
        m_saveButton->setVisible(m_workspace.laboratory(destination) != nullptr);
}

void WorkspaceView::showEvent(QShowEvent* event)
{
    SurfaceFill::showEvent(event);
    if (m_launched)
        return;
    m_launched = true;
    // Test runs set this variable so that no account request leaves the machine at launch.
    if (!qEnvironmentVariableIsSet("XCTestConfigurationFilePath"))
        m_workspace.identityStore().refreshAll();
}

void WorkspaceView::onFocusChanged(QWidget* now)
{
    if (now && m_screen && m_screen->isAncestorOf(now) && !ConsoleFocus::isPassedOnArrival(*now))
        m_lastControl = now;
}

void WorkspaceView::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        m_workspace.identityStore().fetchSession();
}
