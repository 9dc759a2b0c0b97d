#pragma once

#include "ConsoleWorkspace.h"
#include "Design/ConsoleBannerBar.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Platform/HttpTransport.h"
#include "Shell/ConsoleActions.h"
#include "WorkspaceView.h"
#include "support/FakeResearchService.h"
#include "support/LoopbackScreenServices.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

// The console's window as the application builds it, on the loopback research service: the
// root with every laboratory's screen, the rail and stage, the module shortcuts, New Session,
// Save Snapshot and Refresh, at the default size and active. Keys are pressed on the window as a
// user presses them.
struct ConsoleTestWindow
{
    // `filePanels`: the save and open panels the console's screens use (none by default).
    explicit ConsoleTestWindow(FakeResearchService& service,
                               std::shared_ptr<FilePanelPresenter> filePanels = nullptr)
        : workspace(withFilePanels(loopbackScreenServices(service, transport, library.path()),
                                   std::move(filePanels)))
    {
        view = new WorkspaceView(workspace, &window);
        window.setCentralWidget(view);
        const ConsoleActions& actions = view->consoleActions();
        window.addActions(actions.modules());
        window.addActions({actions.newSession(), actions.saveSnapshot(), actions.refresh()});
        window.resize(1440, 920);
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the console's window never became active");
    }

    // The loopback service as a window starts on it: no routes and no requests kept, but the
    // account's session, signed out, which the window asks for when it becomes active.
    static void resetService(FakeResearchService& service)
    {
        service.clearRoutes();
        service.clearRequests();
        service.route("GET", QStringLiteral("/api/auth/session"),
                      FakeResearchService::Reply::json(
                          QJsonObject{{QStringLiteral("authenticated"), false},
                                      {QStringLiteral("identities"), QJsonArray()}}));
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

    // The view model of one of the window's laboratories.
    template <typename Laboratory> auto& viewModel()
    {
        return workspace.laboratory<Laboratory>()->viewModel();
    }

    // A banner's text as the user reads it; empty when it is not shown.
    QString shownBanner(const QString& objectName)
    {
        auto* banner = find<ConsoleBannerBar>(objectName);
        return banner && banner->isVisible() ? banner->text() : QString();
    }

    // The window's notice as the user reads it; empty when no notice shows.
    QString shownNotice() { return shownBanner(QStringLiteral("workspaceNotice")); }

    // The assistant hands a structure to the modeler, as its "Open in Modeler" does: from the
    // assistant, through the root. `spotRequest`: what the console asks of a spot the answer did
    // not give.
    void handOver(const ModelerInputs& inputs, const std::optional<QString>& spotRequest,
                  const std::optional<QString>& prompt = std::nullopt,
                  ModelerPerspective perspective = ModelerPerspective::time)
    {
        press(Qt::Key_1);
        workspace.laboratory<IntelligenceLaboratory>()->openInModeler(inputs, perspective, prompt,
                                                                      {{}, spotRequest});
        QCoreApplication::processEvents();
    }

    static ConsoleWorkspace::Services withFilePanels(ConsoleWorkspace::Services services,
                                                     std::shared_ptr<FilePanelPresenter> panels)
    {
        services.filePanels = std::move(panels);
        return services;
    }

    QTemporaryDir library;
    HttpTransport transport;
    ConsoleWorkspace workspace;
    QMainWindow window;
    WorkspaceView* view = nullptr;
};
