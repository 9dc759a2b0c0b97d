/*
 * Creates the console's actions and connects their triggers to the workspace, so that menus and
 * buttons need only the action itself. Two helpers build the recurring kinds, a stage command and
 * a web page; the constructor then adds Quit and one action for each place the workspace lists.
 * Quit gets its shortcut and role here but no handler. The actions are children of this object and
 * are deleted with it.
 */
#include "Shell/ConsoleActions.h"

#include "Architecture/ConsoleDestination.h"
#include "Architecture/DestinationPresentation.h"
#include "Architecture/LiveConsoleQuantTransport.h"
#include "ConsoleWorkspace.h"
#include "Design/ConsoleActionText.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"
#include "Platform/BrowserLauncher.h"
#include "Shell/StageCommands.h"

#include <QAction>
#include <QUrl>

namespace {

QAction* commandAction(const StageCommands::Command& command, const QString& name, QObject* parent)
{
    auto* action =
        new QAction(ConsoleSymbol::tintedIcon(command.symbol, ConsoleTheme::primaryInk()),
                    ConsoleActionText::literal(command.menuTitle), parent);
    action->setObjectName(name);
    // The icon text is what a tool button shows, while menus use the longer menu title given to
    // the constructor.
    action->setIconText(ConsoleActionText::literal(command.title));
    action->setToolTip(command.helpText());
    action->setShortcut(command.shortcut);
    return action;
}

QAction* pageAction(const QString& title, const QString& path, ConsoleWorkspace& workspace,
                    QObject* parent)
{
    auto* action = new QAction(ConsoleActionText::literal(title), parent);
    // The workspace is the connection's context object, so the connection ends with it and the
    // captured reference is not used afterwards. The path is captured by value because the
    // argument is gone by the time the action is triggered.
    QObject::connect(action, &QAction::triggered, &workspace, [&workspace, path] {
        QUrl page = LiveConsoleQuantTransport::productionOrigin();
        // Replaces only the path, so the page stays on the production scheme and host.
        page.setPath(path);
        // The launcher is looked up at each trigger; when there is none, the action does nothing.
        if (const auto browser = workspace.browserLauncher())
            browser->openInBrowser(page);
    });
    return action;
}

} // namespace

ConsoleActions::ConsoleActions(ConsoleWorkspace& workspace, QObject* parent)
    : QObject(parent), m_newSession(commandAction(StageCommands::newSession(),
                                                  QStringLiteral("newSessionAction"), this)),
      m_saveSnapshot(
          commandAction(StageCommands::saveSnapshot(), QStringLiteral("saveSnapshotAction"), this)),
      m_refresh(commandAction(StageCommands::refresh(), QStringLiteral("refreshAction"), this)),
      m_quit(new QAction(QStringLiteral("Quit"), this)),
      m_termsOfService(pageAction(QStringLiteral("Terms of Service"), QStringLiteral("/terms/"),
                                  workspace, this)),
      m_privacyPolicy(pageAction(QStringLiteral("Privacy Policy"), QStringLiteral("/privacy/"),
                                 workspace, this))
{
    ConsoleWorkspace* root = &workspace;
    connect(m_newSession, &QAction::triggered, root, &ConsoleWorkspace::newIntelligenceSession);
    // Refused while a question is on its way: the toolbar's button, the menu item and Ctrl+N
    // say so by being disabled, as the assistant's own New Session button is.
    const auto offerNewSession = [this, root] {
        m_newSession->setEnabled(root->canStartIntelligenceSession());
    };
    // The signal reports later changes only, so the starting state has to be applied by hand.
    offerNewSession();
    connect(root, &ConsoleWorkspace::canStartIntelligenceSessionChanged, this, offerNewSession);
    connect(m_saveSnapshot, &QAction::triggered, root,
            &ConsoleWorkspace::saveActiveLaboratorySnapshot);
    connect(m_refresh, &QAction::triggered, root, &ConsoleWorkspace::refreshActiveModule);
    m_quit->setObjectName(QStringLiteral("quitAction"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Lets platforms with an application menu, such as macOS, move the item to its usual place
    // there.
    m_quit->setMenuRole(QAction::QuitRole);

    for (const DestinationPresentation& place : workspace.places()) {
        // Copied so that the handler below holds its own value and not a reference to the loop's
        // element.
        const ConsoleDestination destination = place.destination;
        auto* item = new QAction(ConsoleActionText::literal(place.title.toString()), this);
        item->setObjectName(ConsoleDestinations::rawValue(destination));
        // The digit belongs to the destination, not to its position in this loop: a place with
        // digit 3 gets Ctrl+3 even if it is listed first.
        item->setShortcut(QKeySequence(QStringLiteral("Ctrl+") +
                                       ConsoleDestinations::shortcutDigit(destination)));
        connect(item, &QAction::triggered, root,
                [root, destination] { root->setActiveDestination(destination); });
        m_modules.append(item);
    }
}
