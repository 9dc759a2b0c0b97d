#include "YarvoMacApp.h"

#include "Architecture/ConsoleDestination.h"
#include "Architecture/DestinationPresentation.h"
#include "Architecture/LiveConsoleQuantTransport.h"
#include "ConsoleWorkspace.h"
#include "Identity/ConsoleIdentityStore.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/DesktopBrowserLauncher.h"
#include "Platform/DialogFilePanelPresenter.h"
#include "Platform/HttpTransport.h"
#include "SavedResearch/SavedResearchStore.h"
#include "WorkspaceView.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr QSize defaultWindowSize(1440, 920);
constexpr QSize minimumContentSize(1020, 700);

void openProductionPage(const QString& path)
{
    QUrl url = LiveConsoleQuantTransport::productionOrigin();
    url.setPath(path);
    QDesktopServices::openUrl(url);
}

} // namespace

YarvoMacApp::YarvoMacApp(QObject* parent)
    : QObject(parent), m_transport(std::make_unique<HttpTransport>()),
      m_filePanels(std::make_shared<DialogFilePanelPresenter>())
{
    ConsoleWorkspace::Services services;
    services.transport = m_transport.get();
    m_workspace = std::make_unique<ConsoleWorkspace>(std::move(services));
    m_workspace->savedResearchStore().setFilePanelPresenter(m_filePanels);
    m_workspace->nimboLabViewModel().setFilePanelPresenter(m_filePanels);
    m_workspace->nimboLabViewModel().setPasteboardWriter([](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    });
    m_workspace->setFilePanelPresenter(m_filePanels);
    m_workspace->identityStore().setBrowserLauncher(std::make_shared<DesktopBrowserLauncher>());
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
    buildMenus(*m_window->menuBar());
    m_window->resize(defaultWindowSize);
    m_filePanels->setParentWindow(m_window.get());
}

void YarvoMacApp::buildMenus(QMenuBar& menuBar)
{
    ConsoleWorkspace* workspace = m_workspace.get();

    QMenu* file = menuBar.addMenu(QStringLiteral("&File"));
    QAction* newSession = file->addAction(QStringLiteral("New Intelligence Session"));
    newSession->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newSession, &QAction::triggered, workspace, &ConsoleWorkspace::newIntelligenceSession);
    file->addSeparator();
    QAction* save = file->addAction(QStringLiteral("Save Research Snapshot"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, workspace, &ConsoleWorkspace::saveActiveLaboratorySnapshot);

    QMenu* modules = menuBar.addMenu(QStringLiteral("Modules"));
    for (ConsoleDestination destination : ConsoleDestinations::allCases) {
        QAction* item = modules->addAction(DestinationPresentation::title(destination));
        item->setObjectName(ConsoleDestinations::rawValue(destination));
        item->setShortcut(QKeySequence(QStringLiteral("Ctrl+") +
                                       ConsoleDestinations::shortcutDigit(destination)));
        connect(item, &QAction::triggered, workspace,
                [workspace, destination] { workspace->setActiveDestination(destination); });
    }

    QMenu* research = menuBar.addMenu(QStringLiteral("Research"));
    QAction* refresh = research->addAction(QStringLiteral("Refresh Active Module"));
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refresh, &QAction::triggered, workspace, &ConsoleWorkspace::refreshActiveModule);
    research->addSeparator();
    connect(research->addAction(QStringLiteral("Terms of Service")), &QAction::triggered, this,
            [] { openProductionPage(QStringLiteral("/terms/")); });
    connect(research->addAction(QStringLiteral("Privacy Policy")), &QAction::triggered, this,
            [] { openProductionPage(QStringLiteral("/privacy/")); });
}

void YarvoMacApp::show()
{
    m_window->show();
}

void YarvoMacApp::openURL(const QString& urlText)
{
    m_workspace->handleIncomingURL(urlText);
}
