#pragma once

#include <QList>
#include <QObject>

class ConsoleWorkspace;
class QAction;

// Every command of the console exists once, as one QAction with its one shortcut: the menus
// list these actions, the toolbar shows them as buttons, and the stage header's buttons trigger
// them. Each action calls into the composition root.
class ConsoleActions : public QObject
{
    Q_OBJECT

public:
    explicit ConsoleActions(ConsoleWorkspace& workspace, QObject* parent = nullptr);

    QAction* newSession() const { return m_newSession; }
    QAction* saveSnapshot() const { return m_saveSnapshot; }
    QAction* refresh() const { return m_refresh; }
    // File > Quit; the window that owns the actions decides what quitting closes.
    QAction* quit() const { return m_quit; }
    // One per destination the console shows, in rail order, each with the Ctrl shortcut of its
    // place in the catalogue (Ctrl+1 to Ctrl+7).
    const QList<QAction*>& modules() const { return m_modules; }
    // The production service's pages, opened through the root's browser launcher.
    QAction* termsOfService() const { return m_termsOfService; }
    QAction* privacyPolicy() const { return m_privacyPolicy; }

private:
    QAction* m_newSession;
    QAction* m_saveSnapshot;
    QAction* m_refresh;
    QAction* m_quit;
    QList<QAction*> m_modules;
    QAction* m_termsOfService;
    QAction* m_privacyPolicy;
};
