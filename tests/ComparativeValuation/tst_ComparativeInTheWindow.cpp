#include "ComparativeFixtures.h"
#include "ComparativeValuation/ComparativeValuationClient.h"
#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ConsoleWorkspace.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Platform/HttpTransport.h"
#include "Shell/ConsoleActions.h"
#include "WorkspaceView.h"
#include "support/FakeResearchService.h"
#include "support/LocaleEntryRows.h"
#include "support/LoopbackScreenServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

// The comparative laboratory as the user meets it in the console's window, keys pressed on the
// window: the form's own refusal of a run that the window's Ctrl+R (Refresh Active Module)
// starts is said beside the field, never as a server's HTTP status, and nothing is sent.
using Reply = FakeResearchService::Reply;
using Client = URLSessionComparativeValuationClient;

namespace {

struct ConsoleWindow
{
    explicit ConsoleWindow(FakeResearchService& service)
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

    ComparativeValuationViewModel& comparative()
    {
        return workspace.laboratory<ComparativeValuationLaboratory>()->viewModel();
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

    QString shown(const QString& objectName)
    {
        auto* banner = find<ConsoleBannerBar>(objectName);
        return banner && banner->isVisible() ? banner->text() : QString();
    }

    QTemporaryDir library;
    HttpTransport transport;
    ConsoleWorkspace workspace;
    QMainWindow window;
    WorkspaceView* view = nullptr;
};

} // namespace

class tst_ComparativeInTheWindow : public QObject
{
    Q_OBJECT

    FakeResearchService m_service;

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.clearRoutes();
        m_service.clearRequests();
        m_service.route("GET", QStringLiteral("/api/auth/session"),
                        Reply::json(QJsonObject{{QStringLiteral("authenticated"), false},
                                                {QStringLiteral("identities"), QJsonArray()}}));
        m_service.route(
            "GET", Client::capabilitiesPath,
            Reply::text(200, ComparativeFixtures::capabilitiesBytes(), "application/json"));
        m_service.route("POST", Client::valuationPath,
                        Reply::text(200, ComparativeFixtures::exhibitBytes(), "application/json"));
    }

    void cleanup() { qunsetenv("YARVO_CONSOLE_API_BASE_URL"); }

    // Typed into the field and Ctrl+R pressed with the keyboard still in it, under the user's
    // locale.
    void ctrlRRefusedByTheFormIsSaidBesideTheField_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("mended");
        const QString horizon = QStringLiteral("Horizon must be between 1 and 730 calendar days.");
        const QString volatility = QStringLiteral("Volatility must be between 0.01% and 300%.");
        QTest::newRow("en_US horizon 0") << "en_US"
                                         << "comparativeHorizonField"
                                         << "0" << horizon << "30";
        QTest::newRow("de_DE horizon 0") << "de_DE"
                                         << "comparativeHorizonField"
                                         << "0" << horizon << "30";
        QTest::newRow("en_US volatility 0.005") << "en_US"
                                                << "comparativeVolatilityField"
                                                << "0.005" << volatility << "0.01";
        QTest::newRow("de_DE volatility 0,005") << "de_DE"
                                                << "comparativeVolatilityField"
                                                << "0,005" << volatility << "0,01";
    }

    void ctrlRRefusedByTheFormIsSaidBesideTheField()
    {
        QFETCH(QString, locale);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, mended);
        const LocaleEntryRows::DefaultLocale userLocale(locale);
        ConsoleWindow console(m_service);
        console.press(Qt::Key_3);
        QTRY_VERIFY(console.comparative().currentResponse());
        auto* tabs =
            console.find<ConsoleSegmentedTabStrip>(QStringLiteral("comparativeSubTabPicker"));
        QVERIFY(tabs);
        QTest::mouseClick(tabs->buttonFor(QStringLiteral("Parameters & Presets")), Qt::LeftButton);
        auto* input = console.find<QLineEdit>(field);
        QVERIFY(input);
        input->setFocus();
        input->selectAll();
        LocaleEntryRows::typeKeys(input, typed);
        console.press(Qt::Key_R);

        auto* line = console.find<ConsoleFieldMessage>(field + QStringLiteral("Message"));
        QVERIFY(line);
        QCOMPARE(line->message(), refusal);
        QVERIFY(line->isVisible());
        QCOMPARE(console.shown(QStringLiteral("comparativeErrorBanner")), QString());
        QCOMPARE(QApplication::focusWidget(), input);
        QCOMPARE(m_service.requestCount(Client::valuationPath), 0);

        input->selectAll();
        LocaleEntryRows::typeKeys(input, mended);
        console.press(Qt::Key_R);
        QCOMPARE(line->message(), QString());
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        QTRY_VERIFY(!console.comparative().isLoading());
        QCOMPARE(console.shown(QStringLiteral("comparativeErrorBanner")), QString());
    }
};

QTEST_MAIN(tst_ComparativeInTheWindow)
#include "tst_ComparativeInTheWindow.moc"
