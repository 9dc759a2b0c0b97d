#include "YarvoMacApp.h"

#include "ConsoleLaboratoryScreens.h"
#include "ConsoleWorkspace.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Platform/DesktopBrowserLauncher.h"
#include "Platform/DesktopClipboard.h"
#include "Platform/DialogFilePanelPresenter.h"
#include "Platform/HttpTransport.h"
#include "SavedResearch/SavedResearchStore.h"
#include "Shell/ConsoleActions.h"
#include "WorkspaceView.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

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
    content->setMinimumSize(minimumContentSize);
    m_window->setCentralWidget(content);
    content->installToolbar(*m_window);
    buildMenus(*m_window->menuBar(), content->consoleActions());
    m_window->resize(defaultWindowSize);
    m_filePanels->setParentWindow(m_window.get());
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

    QMenu* modules = menuBar.addMenu(QStringLiteral("Modules"));
    modules->addActions(actions.modules());

    QMenu* research = menuBar.addMenu(QStringLiteral("Research"));
    research->addAction(actions.refresh());
    research->addSeparator();
    research->addAction(actions.termsOfService());
    research->addAction(actions.privacyPolicy());
}

void YarvoMacApp::show()
{
    m_window->show();
}

void YarvoMacApp::openURL(const QString& urlText)
{
    m_workspace->handleIncomingURL(urlText);
}
