#pragma once

#include "ConsoleWorkspace.h"
#include "Platform/HttpTransport.h"
#include "Shell/ConsoleActions.h"
#include "WorkspaceView.h"
#include "support/FakeResearchService.h"
#include "support/LoopbackScreenServices.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

// The console's window as the application builds it, on the loopback research service: the
// root with every laboratory's screen, the rail and stage, the module shortcuts, Save Snapshot
// and Refresh, at the default size and active. Keys are pressed on the window as a user presses
// them.
struct ConsoleTestWindow
{
    explicit ConsoleTestWindow(FakeResearchService& service)
        : workspace(loopbackScreenServices(service, transport, library.path()))
    {
        view = new WorkspaceView(workspace, &window);
        window.setCentralWidget(view);
        const ConsoleActions& actions = view->consoleActions();
        window.addActions(actions.modules());
        window.addActions({actions.saveSnapshot(), actions.refresh()});
        window.resize(1440, 920);
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the console's window never became active");
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(&window, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    template <typename T = QWidget> T* find(const QString& objectName)
    {
        return window.findChild<T*>(objectName);
    }

    QTemporaryDir library;
    HttpTransport transport;
    ConsoleWorkspace workspace;
    QMainWindow window;
    WorkspaceView* view = nullptr;
};
