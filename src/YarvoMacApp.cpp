#include "YarvoMacApp.h"

#include "ConsoleLaboratoryScreens.h"
#include "ConsoleWorkspace.h"
#include "Design/ConsoleMenuKeys.h"
#include "Design/ConsoleMenuLetters.h"
#include "Design/ConsoleTypedEntry.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Platform/DesktopBrowserLauncher.h"
#include "Platform/DesktopClipboard.h"
#include "Platform/DialogFilePanelPresenter.h"
#include "Platform/HttpTransport.h"
#include "SavedResearch/SavedResearchStore.h"
#include "Shell/AfterFirstPaint.h"
#include "Shell/ConsoleActions.h"
#include "WorkspaceView.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>

namespace {

constexpr QSize defaultWindowSize(1440, 920);
constexpr QSize minimumContentSize(1020, 700);

} // namespace

YarvoMacApp::YarvoMacApp(QObject* parent)
    : YarvoMacApp(ConsoleLaboratoryScreens::registrations(), parent)
{
}

YarvoMacApp::YarvoMacApp(QList<LaboratoryRegistration> laboratories, QObject* parent)
    : QObject(parent), m_transport(std::make_unique<HttpTransport>()),
      m_filePanels(std::make_shared<DialogFilePanelPresenter>())
{
    // Every command of the window, its close button among them, enters what a field holds typed.
    ConsoleTypedEntry::install();
    // Every item of every menu, the screens' own among them, gets a letter of its own.
    ConsoleMenuLetters::install();
    // Shift+F10 and F10 open menus as the Menu key and Alt do.
    ConsoleMenuKeys::install();
    ConsoleWorkspace::Services services;
    services.transport = m_transport.get();
    services.browser = std::make_shared<DesktopBrowserLauncher>();
    services.filePanels = m_filePanels;
    services.clipboard = std::make_shared<DesktopClipboard>();
    services.laboratories = std::move(laboratories);
    m_workspace = std::make_unique<ConsoleWorkspace>(std::move(services));
    buildWindow();
}

YarvoMacApp::~YarvoMacApp()
{
    // The window's screens observe the root: they go first.
    m_window.reset();
}

void YarvoMacApp::buildWindow()
{
    m_window = std::make_unique<QMainWindow>();
    m_window->setWindowTitle(QStringLiteral("Yarvo Console"));
    m_window->setObjectName(QStringLiteral("console"));
    m_window->setUnifiedTitleAndToolBarOnMac(true);
    auto* content = new WorkspaceView(*m_workspace, m_window.get());
    m_window->setCentralWidget(content);
    content->installToolbar(*m_window);
    buildMenus(*m_window->menuBar(), content->consoleActions());
    fitWindowToScreen();
    m_filePanels->setParentWindow(m_window.get());
}

void YarvoMacApp::fitWindowToScreen()
{
    // The window opens at its default size where the screen has room for it, and within the
    // screen's available area where it has not (a small screen, or a large one at a scale of 2):
    // a window taller than the screen cuts off its bottom rows, the composer's and the account
    // plate's among them. Its minimum gives way too, on a screen smaller than the minimum.
    m_window->winId(); // the frame's margins are known once the window has its native handle
    const QScreen* screen = m_window->screen();
    const QMargins frame = m_window->windowHandle()->frameMargins();
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    int bars = m_window->menuBar()->sizeHint().height();
    for (const QToolBar* toolbar : m_window->findChildren<QToolBar*>())
        bars += toolbar->sizeHint().height();
    m_window->centralWidget()->setMinimumSize(
        minimumContentSize.boundedTo(room - QSize(0, bars)).expandedTo(QSize(0, 0)));
    m_window->resize(defaultWindowSize.boundedTo(room));
}

void YarvoMacApp::keepWindowOnScreen()
{
    // A window manager may report the frame only once the window is shown, and place it where
    // part of it lies beyond the screen's available area: the window is fitted again and moved in.
    fitWindowToScreen();
    const QRect available = m_window->screen()->availableGeometry();
    const QRect frame = m_window->frameGeometry();
    const QPoint topLeft(
        std::clamp(frame.left(), available.left(),
                   std::max(available.left(), available.right() + 1 - frame.width())),
        std::clamp(frame.top(), available.top(),
                   std::max(available.top(), available.bottom() + 1 - frame.height())));
    if (topLeft != frame.topLeft())
        m_window->move(topLeft);
}

void YarvoMacApp::buildMenus(QMenuBar& menuBar, const ConsoleActions& actions)
{
    QMenu* file = menuBar.addMenu(QStringLiteral("&File"));
    file->addAction(actions.newSession());
    file->addSeparator();
    file->addAction(actions.saveSnapshot());
    file->addSeparator();
    file->addAction(actions.quit());
    connect(actions.quit(), &QAction::triggered, m_window.get(), &QWidget::close);

    QMenu* modules = menuBar.addMenu(QStringLiteral("&Modules"));
    modules->addActions(actions.modules());

    QMenu* research = menuBar.addMenu(QStringLiteral("&Research"));
    research->addAction(actions.refresh());
    research->addSeparator();
    research->addAction(actions.termsOfService());
    research->addAction(actions.privacyPolicy());
}

void YarvoMacApp::show()
{
    // The library grows with every snapshot saved: its read waits for the window's first picture.
    AfterFirstPaint::run(*m_window, [this] { m_workspace->savedResearchStore().startReading(); });
    m_window->show();
    QTimer::singleShot(0, m_window.get(), [this] { keepWindowOnScreen(); });
    // The window manager frames the window later than that (a title bar of 22 points on a screen
    // of 768 left it hanging below the screen): the window is fitted again once, when a frame is
    // first known.
    const QWindow* handle = m_window->windowHandle();
    for (auto changed :
         {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(handle, changed, this, &YarvoMacApp::fitToTheFrameOnce);
}

void YarvoMacApp::fitToTheFrameOnce()
{
    if (m_fittedToTheFrame || m_window->windowHandle()->frameMargins().isNull())
        return;
    m_fittedToTheFrame = true;
    keepWindowOnScreen();
}

void YarvoMacApp::openURL(const QString& urlText)
{
    m_workspace->handleIncomingURL(urlText);
}
