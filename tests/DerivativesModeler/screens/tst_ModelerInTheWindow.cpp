#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Design/ConsoleNumberField.h"
#include "ModelerScreenHarness.h"
#include "Platform/JsonCodec.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/ConsoleTestWindow.h"
#include "support/FakeResearchService.h"
#include "support/RenderedLongCall.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QTest>
#include <functional>

// The modeler as the user meets it in the console's window: its screen is built anew on every
// arrival, so what must outlast a visit (the request for a spot nobody gave, the end of a
// superseded request, refusals of a scenario since replaced) is read from the view model and
// the root. Keys are pressed on the window as a user presses them.
using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;
using ModelerScreenInput::click;
using ModelerScreenInput::type;

namespace {

const QString spotRequest = QStringLiteral(
    "The answer gave no spot price for QQQ: the modeler placed the underlying at $505.00, the "
    "middle of the strikes. Type the current price in Underlying Spot.");
const ModelerInputs qqqSpread{ModelerStrategy::bullCallSpread, 505, {500, 510}, 30, 22, 4.5, 0};

// The modeler of the window.
NativeModelerViewModel& modeler(ConsoleTestWindow& console)
{
    return console.viewModel<ModelerLaboratory>();
}

} // namespace

Q_DECLARE_METATYPE(std::function<void(ConsoleTestWindow&)>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ModelerPerspective)

class tst_ModelerInTheWindow : public QObject
{
    Q_OBJECT

    FakeResearchService m_service;
    std::unique_ptr<ConsoleTestWindow> m_console;

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        ConsoleTestWindow::resetService(m_service);
        m_console = std::make_unique<ConsoleTestWindow>(m_service);
    }

    void cleanup()
    {
        m_console.reset();
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    }

    // QQQ 500/510 arrives at $505.00, a price nobody gave. Leaving for another laboratory and
    // coming back shows the request again (the figures would pass for real ones otherwise) and
    // puts the keyboard back in the spot field; once the user types the price it is gone.
    void standInSpotNoticeComesBackWithTheModeler()
    {
        ConsoleTestWindow& console = *m_console;
        console.handOver(qqqSpread, spotRequest);
        QCOMPARE(console.shownNotice(), spotRequest);

        console.press(Qt::Key_3);
        QCOMPARE(console.shownNotice(), QString());
        console.press(Qt::Key_2);
        QCOMPARE(console.shownNotice(), spotRequest);
        auto* spot = console.find<QLineEdit>(QStringLiteral("underlyingSpotField"));
        QVERIFY(spot);
        QTRY_VERIFY(spot->hasFocus());

        console.press(Qt::Key_S);
        QVERIFY(VaultWrites::settle(console.workspace.savedResearchStore()));
        QCOMPARE(console.workspace.savedResearchStore().artifacts().first().summaryMetrics.value(
                     QStringLiteral("Spot")),
                 QStringLiteral("$505.00 (stand-in)"));

        console.press(Qt::Key_3);
        console.press(Qt::Key_2);
        spot = console.find<QLineEdit>(QStringLiteral("underlyingSpotField"));
        QTRY_VERIFY(spot->hasFocus());
        QTest::keyClicks(spot, QStringLiteral("498.25"));
        QTest::keyClick(spot, Qt::Key_Return);
        QCOMPARE(modeler(console).inputs().underlying, 498.25);
        QCOMPARE(console.shownNotice(), QString());
        console.press(Qt::Key_3);
        console.press(Qt::Key_2);
        QCOMPARE(console.shownNotice(), QString());
    }

    // A refusal beside a number field was about the scenario it was typed against. A hand-off
    // or a preset gives a new scenario: the refusal ends even where the new value equals the
    // old, on the screen that stays and on one built anew. A mere visit keeps it.
    void aNewScenarioEndsRefusalsOfTheOld_data()
    {
        QTest::addColumn<std::function<void(ConsoleTestWindow&)>>("then");
        QTest::addColumn<bool>("refusalsEnd");

        QTest::newRow("a hand-off with the same rate and dividend")
            << std::function<void(ConsoleTestWindow&)>([](ConsoleTestWindow& console) {
                   console.handOver(qqqSpread, std::nullopt);
                   modeler(console).setSelectedTab(ModelerWorkspaceTab::scenario);
               })
            << true;
        QTest::newRow("the preset on show chosen again")
            << std::function<void(ConsoleTestWindow&)>([](ConsoleTestWindow& console) {
                   auto* row = console.find<QAbstractButton>(ModelerPresets::all().first().title);
                   QVERIFY(row);
                   click(*row);
               })
            << true;
        QTest::newRow("a visit elsewhere")
            << std::function<void(ConsoleTestWindow&)>([](ConsoleTestWindow& console) {
                   console.press(Qt::Key_3);
                   console.press(Qt::Key_2);
               })
            << false;
    }

    void aNewScenarioEndsRefusalsOfTheOld()
    {
        QFETCH(std::function<void(ConsoleTestWindow&)>, then);
        QFETCH(bool, refusalsEnd);
        ConsoleTestWindow& console = *m_console;
        console.press(Qt::Key_2);
        const QStringList fields{QStringLiteral("riskFreeRateField"),
                                 QStringLiteral("dividendYieldField")};
        for (const QString& name : fields) {
            auto* field = console.find<ConsoleNumberField>(name);
            QVERIFY2(field, qPrintable(name));
            type(*field, QStringLiteral("4.5.0"));
            QVERIFY2(!field->refusal().isEmpty(), qPrintable(name));
        }

        then(console);
        QCoreApplication::processEvents();
        for (const QString& name : fields) {
            auto* field = console.find<ConsoleNumberField>(name);
            QVERIFY2(field && field->isVisible(), qPrintable(name));
            QCOMPARE(field->refusal().isEmpty(), refusalsEnd);
        }
    }

    // A hand-off starts a new scenario in every field, the prompt included: with the old
    // scenario's question on screen (the first preset's, in another perspective), Ctrl+R sends
    // and Ctrl+S saves only what the hand-off brought.
    void aHandOffSendsAndSavesNothingOfTheOldScenario_data()
    {
        QTest::addColumn<std::optional<QString>>("handedPrompt");
        QTest::addColumn<ModelerPerspective>("handedPerspective");
        QTest::addColumn<QString>("sentPrompt");
        QTest::addColumn<QString>("savedPrompt");
        QTest::addColumn<QString>("perspective");

        QTest::newRow("a structure without a prompt")
            << std::optional<QString>() << ModelerPerspective::time
            << QStringLiteral("Model a bull call spread.") << QString()
            << QStringLiteral("time_view");
        QTest::newRow("a structure with its own prompt")
            << std::optional<QString>(QStringLiteral("Model the QQQ 500/510 call spread."))
            << ModelerPerspective::automatic << QStringLiteral("Model the QQQ 500/510 call spread.")
            << QStringLiteral("Model the QQQ 500/510 call spread.") << QStringLiteral("time_view");
        QTest::newRow("an exhibit in the volatility view")
            << std::optional<QString>(QStringLiteral("How does vega change with QQQ?"))
            << ModelerPerspective::volatility << QStringLiteral("How does vega change with QQQ?")
            << QStringLiteral("How does vega change with QQQ?")
            << QStringLiteral("volatility_view");
    }

    void aHandOffSendsAndSavesNothingOfTheOldScenario()
    {
        QFETCH(std::optional<QString>, handedPrompt);
        QFETCH(ModelerPerspective, handedPerspective);
        QFETCH(QString, sentPrompt);
        QFETCH(QString, savedPrompt);
        QFETCH(QString, perspective);
        ConsoleTestWindow& console = *m_console;
        const QString oldPrompt = ModelerPresets::all().first().question;
        QCOMPARE(modeler(console).promptInput(), oldPrompt);
        modeler(console).setPerspective(ModelerPerspective::payoff);
        const QString renderPath = QStringLiteral("/api/modeler/generate");
        m_service.route("POST", renderPath, Reply::json(renderedLongCall(QStringLiteral("QQQ"))));

        console.handOver(qqqSpread, std::nullopt, handedPrompt, handedPerspective);
        QCOMPARE(console.workspace.activeDestination(), ConsoleDestination::modeler);
        console.press(Qt::Key_S);
        QVERIFY(VaultWrites::settle(console.workspace.savedResearchStore()));
        const ResearchArtifactEnvelope saved =
            console.workspace.savedResearchStore().artifacts().first();
        QCOMPARE(Json::decode<ModelerInputs>(saved.parametersJSON.toUtf8()), qqqSpread);
        const QJsonObject payload = QJsonDocument::fromJson(saved.responseJSON.toUtf8()).object();
        QCOMPARE(payload.value(QStringLiteral("prompt")).toString(), savedPrompt);
        QCOMPARE(payload.value(QStringLiteral("perspective")).toString(), perspective);

        console.press(Qt::Key_R);
        QTRY_COMPARE(m_service.requestCount(renderPath), 1);
        const QJsonObject sent = m_service.requests(renderPath).first().jsonBody();
        QCOMPARE(sent.value(QStringLiteral("prompt")).toString(), sentPrompt);
        QCOMPARE(sent.value(QStringLiteral("perspective")).toString(), perspective);
        const QJsonObject parameters = sent.value(QStringLiteral("parameters")).toObject();
        QCOMPARE(parameters.value(QStringLiteral("strike_k1")).toDouble(), 500.0);
        QCOMPARE(parameters.value(QStringLiteral("strike_k2")).toDouble(), 510.0);
        QCOMPARE(parameters.value(QStringLiteral("underlying_price")).toDouble(), 505.0);
        QTRY_VERIFY(!modeler(console).isLoading());
    }

    // A render the service holds for long, then a restore: the restored scenario is what the
    // user waits on now, so the busy bar stops and the buttons come back at once, and the
    // next render can be asked for while the first is still on its way.
    void aRestoreReleasesTheButtonsOfASupersededRender()
    {
        ConsoleTestWindow& console = *m_console;
        console.press(Qt::Key_2);
        console.press(Qt::Key_S);
        QVERIFY(VaultWrites::settle(console.workspace.savedResearchStore()));
        const ResearchArtifactEnvelope saved =
            console.workspace.savedResearchStore().artifacts().first();
        const QString renderPath = QStringLiteral("/api/modeler/generate");
        Reply held = Reply::json(renderedLongCall(QStringLiteral("Late")));
        held.delay = 3s;
        m_service.route("POST", renderPath, held);

        console.press(Qt::Key_R);
        QTRY_COMPARE(m_service.requestCount(renderPath), 1);
        auto* render = console.find<QAbstractButton>(QStringLiteral("renderServerSurfaceButton"));
        QVERIFY(render && !render->isEnabled());
        QVERIFY(console.find<QWidget>(QStringLiteral("modelerBusyIndicator"))->isVisible());

        await(console.workspace.restoreArtifact(saved));
        QCoreApplication::processEvents();
        render = console.find<QAbstractButton>(QStringLiteral("renderServerSurfaceButton"));
        QVERIFY(render->isEnabled());
        QVERIFY(!console.find<QWidget>(QStringLiteral("modelerBusyIndicator"))->isVisible());
        modeler(console).setSelectedTab(ModelerWorkspaceTab::scenario);
        QCoreApplication::processEvents();
        QVERIFY(console.find<QAbstractButton>(QStringLiteral("parseScenarioButton"))->isEnabled());

        console.press(Qt::Key_R);
        QTRY_COMPARE(m_service.requestCount(renderPath), 2);
    }
};

QTEST_MAIN(tst_ModelerInTheWindow)
#include "tst_ModelerInTheWindow.moc"
