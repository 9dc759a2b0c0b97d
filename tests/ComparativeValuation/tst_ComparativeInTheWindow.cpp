/*
 * Drives the console window through one scenario per data row: an out-of-range value is typed,
 * Ctrl+R is pressed, and the refusal must appear next to the field with no valuation request sent.
 * The same field is then mended and the run must go through. A fake HTTP service, started once and
 * given fresh routes before each row, stands in for the server, and its request count shows
 * whether the form let a run out.
 */
#include "ComparativeFixtures.h"
#include "ComparativeValuation/ComparativeValuationClient.h"
#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "support/ConsoleTestWindow.h"
#include "support/FakeResearchService.h"
#include "support/LocaleEntryRows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

// The comparative laboratory as the user meets it in the console's window, keys pressed on the
// window: the form's own refusal of a run that the window's Ctrl+R (Refresh Active Module)
// starts is said beside the field, never as a server's HTTP status, and nothing is sent.
using Reply = FakeResearchService::Reply;
using Client = URLSessionComparativeValuationClient;

namespace {

// The comparative laboratory of the window.
ComparativeValuationViewModel& comparative(ConsoleTestWindow& console)
{
    // Returns a reference into the window's own view model, so it must not be used after the
    // console is destroyed.
    return console.viewModel<ComparativeValuationLaboratory>();
}

} // namespace

class tst_ComparativeInTheWindow : public QObject
{
    Q_OBJECT

    FakeResearchService m_service;

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    // Qt Test calls this before every data row, so request counts and routes left by the previous
    // row cannot leak into the exact counts checked below.
    void init()
    {
        ConsoleTestWindow::resetService(m_service);
        m_service.route(
            "GET", Client::capabilitiesPath,
            Reply::text(200, ComparativeFixtures::capabilitiesBytes(), "application/json"));
        m_service.route("POST", Client::valuationPath,
                        Reply::text(200, ComparativeFixtures::exhibitBytes(), "application/json"));
    }

    // Runs after a failed row too, so the variable never outlasts the row.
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
        // Each refused value lies just under its lower limit: 0 against 1 day, 0.005 against
        // 0.01%. The mended 0.01 is the limit itself, so the volatility rows also check that the
        // bound is inclusive.
        QTest::newRow("en_US horizon 0") << "en_US"
                                         << "comparativeHorizonField"
                                         << "0" << horizon << "30";
        QTest::newRow("de_DE horizon 0") << "de_DE"
                                         << "comparativeHorizonField"
                                         << "0" << horizon << "30";
        QTest::newRow("en_US volatility 0.005") << "en_US"
                                                << "comparativeVolatilityField"
                                                << "0.005" << volatility << "0.01";
        // The decimal comma is what the German locale reads as a fraction.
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
        // Declared before the window so that it is in place while the window is built, and is
        // destroyed after it.
        const LocaleEntryRows::DefaultLocale userLocale(locale);
        ConsoleTestWindow console(m_service);
        console.press(Qt::Key_3);
        QTRY_VERIFY(comparative(console).currentResponse());
        auto* tabs =
            console.find<ConsoleSegmentedTabStrip>(QStringLiteral("comparativeSubTabPicker"));
        QVERIFY(tabs);
        QTest::mouseClick(tabs->buttonFor(QStringLiteral("Parameters & Presets")), Qt::LeftButton);
        auto* input = console.find<QLineEdit>(field);
        QVERIFY(input);
        input->setFocus();
        // Selecting the old text makes the typed keys replace it instead of adding to it.
        input->selectAll();
        LocaleEntryRows::typeKeys(input, typed);
        console.press(Qt::Key_R);

        auto* line = console.find<ConsoleFieldMessage>(field + QStringLiteral("Message"));
        QVERIFY(line);
        // Compared without waiting: the refusal has to be set by the time the key press returns.
        QCOMPARE(line->message(), refusal);
        QVERIFY(line->isVisible());
        QCOMPARE(console.shownBanner(QStringLiteral("comparativeErrorBanner")), QString());
        QCOMPARE(QApplication::focusWidget(), input);
        // Zero also covers opening the module, so the response awaited earlier must not come from
        // a request to this path.
        QCOMPARE(m_service.requestCount(Client::valuationPath), 0);

        input->selectAll();
        LocaleEntryRows::typeKeys(input, mended);
        console.press(Qt::Key_R);
        QCOMPARE(line->message(), QString());
        // The request travels through the event loop, hence the retrying compare.
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        // Loading must end before the banner is read, or an error from the reply could arrive
        // after the check.
        QTRY_VERIFY(!comparative(console).isLoading());
        QCOMPARE(console.shownBanner(QStringLiteral("comparativeErrorBanner")), QString());
    }
};

QTEST_MAIN(tst_ComparativeInTheWindow)
#include "tst_ComparativeInTheWindow.moc"
