#pragma once

#include "ConsoleWorkspace.h"
#include "NimboLaboratory/NimboForecastLaboratory.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "WorkspaceView.h"
#include "support/FakeResearchService.h"
#include "support/LoopbackScreenServices.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The console on the loopback research service, shown offscreen on the forecast laboratory.
// The service answers every analysis with the bundled fixture of its mode and dataset, as a
// live service would answer with its own analysis; a live equity request gets that analysis as
// the one of the symbol asked for.
struct NimboScreenHarness
{
    static NimboLabAnalysisResponse fixtureAnswer(const NimboLabAnalyzeRequest& asked)
    {
        NimboLabAnalysisResponse analysis = NimboLabAnalysis::decode(
            NimboLabFixtures::loadResourceData(NimboLabFixtures::resourceNameFor(asked)));
        if (asked.mode == NimboLabMode::liveEquity) {
            analysis.mode = NimboLabMode::liveEquity;
            analysis.subject.identifier = asked.symbol.value_or(QStringLiteral("SPY"));
            analysis.subject.isMock = false;
        }
        return analysis;
    }

    explicit NimboScreenHarness(QSize size = QSize(1440, 920))
    {
        QVERIFY(service.start());
        answerWithFixtures();
        workspace = std::make_unique<ConsoleWorkspace>(
            loopbackScreenServices(service, transport, libraryFolder.path()));
        workspace->setActiveDestination(ConsoleDestination::nimboForecast);
        view = std::make_unique<WorkspaceView>(*workspace);
        view->resize(size);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    ~NimboScreenHarness()
    {
        view.reset();
        workspace.reset();
    }

    // Each answer after `delay`, so a test can act while the service holds a request.
    void answerWithFixtures(std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        service.routeHandler(
            "POST", QStringLiteral("/api/nimbo/lab/analyze"),
            [delay](const FakeResearchService::Request& request) {
                const auto asked = Json::decode<NimboLabAnalyzeRequest>(request.body);
                auto reply = FakeResearchService::Reply::text(
                    200, NimboLabAnalysis::encodePretty(fixtureAnswer(asked)), "application/json");
                reply.delay = delay;
                return reply;
            });
    }

    NimboLabViewModel& viewModel()
    {
        return workspace->laboratory<NimboForecastLaboratory>()->viewModel();
    }

    template <typename T = QWidget> T* find(const QString& objectName)
    {
        return view->findChild<T*>(objectName);
    }

    static void click(QWidget* widget)
    {
        QVERIFY2(widget, "no such widget");
        // A widget of a section just built is laid out on the next turn of the event loop.
        QTRY_VERIFY(widget->isVisible() && !widget->rect().isEmpty());
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        QCoreApplication::processEvents();
    }

    // Waits until no refresh runs.
    void settle()
    {
        QTRY_VERIFY(!viewModel().isLoading());
        QCoreApplication::processEvents();
    }

    FakeResearchService service;
    HttpTransport transport;
    QTemporaryDir libraryFolder;
    std::unique_ptr<ConsoleWorkspace> workspace;
    std::unique_ptr<WorkspaceView> view;
};
