/*
 * Drives the modeler's scenario set-up stage through its widgets and checks that fields, buttons
 * and view model agree. Each test builds its own ModelerScreenHarness on the fixture's m_service,
 * finds widgets by object name, enters values through the ModelerScreenInput helpers or raw key
 * presses, then reads the result back from harness.viewModel and from the widgets. Slots ending in
 * _data supply the rows for the slot of the same name. Replies have to be routed on m_service
 * before the action that sends the request, and tests that rely on keyboard focus first make the
 * window active.
 */
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/Views/ModelerParameterField.h"
#include "DerivativesModeler/Views/ModelerPresetRow.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleTextLabel.h"
#include "ModelerScreenHarness.h"
#include "Platform/LocaleNumberEntry.h"
#include "support/LocaleEntryRows.h"

#include <QApplication>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWheelEvent>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;
using ModelerScreenInput::addTypedEntryColumns;
using ModelerScreenInput::click;
using ModelerScreenInput::pick;
using ModelerScreenInput::type;

namespace {

// Gives the position of a strategy in allCases, which the tests also use as its index in the
// strategy picker, so the picker has to list the strategies in that same order. A kind missing
// from allCases would give the size of the list, one past its last index.
int indexOf(ModelerStrategy kind)
{
    return int(
        std::find(ModelerStrategies::allCases.begin(), ModelerStrategies::allCases.end(), kind) -
        ModelerStrategies::allCases.begin());
}

// Collects the labels of the strike fields on show, in field order, so that one comparison checks
// the number of fields, their captions and their order.
QStringList visibleStrikeLabels(ModelerScreenHarness& harness)
{
    QStringList labels;
    for (int index = 0; index < 4; ++index) {
        // The names run from strikeField0 to strikeField3. A field that does not exist is skipped
        // just as a hidden one is.
        auto* input = harness.find<QLineEdit>(QStringLiteral("strikeField%1").arg(index));
        // isVisibleTo asks whether the field would show if the screen were shown, so the answer
        // does not depend on the window being open. The line edit has to be a direct child of its
        // ModelerParameterField, because the label is read from the parent.
        if (input && input->isVisibleTo(&harness.screen()))
            labels.append(qobject_cast<ModelerParameterField*>(input->parentWidget())->label());
    }
    return labels;
}

} // namespace

// Runs on the service and fixture of ModelerScreenTestCase and keeps no state of its own between
// tests. The exact request counts compared below hold only if m_service starts each row with no
// request recorded.
class tst_ModelerScenarioSetupStage : public ModelerScreenTestCase
{
    Q_OBJECT

    void typeUnderTheLocale(LocaleEntryRows::Kind kind)
    {
        // Shared body of the two locale tests; it stands outside the private slots, so Qt Test
        // does not run it by itself. The kind chooses the field under test: days for whole
        // numbers, the rate for decimals.
        ModelerScreenHarness harness(m_service);
        const bool whole = kind == LocaleEntryRows::Kind::whole;
        ModelerScreenInput::typeLocaleRow(
            harness, kind,
            whole ? QStringLiteral("daysToExpirationField") : QStringLiteral("riskFreeRateField"),
            QStringLiteral("impliedVolatilityField"), [&harness, whole] {
                // Reads the model at the time of the call, not when the lambda is made. The days
                // are widened to double so that both kinds can be compared as one type.
                return whole ? double(harness.viewModel.inputs().dteDays)
                             : harness.viewModel.inputs().ratePct;
            });
    }

private slots:
    // The first preset is scenario A: bull call spread 140/150, spot 142, 45 days, 38 %, 4.5 %.
    void typedEntriesAreClamped_data()
    {
        // The columns must exist before the first row. Rows stream their values in the order
        // field, typed, read, stored, shown, the names the test body fetches.
        addTypedEntryColumns();

        // A streamed value must have exactly the type of its column, so each lambda is converted
        // to ScenarioReading here instead of being kept as auto.
        const ScenarioReading spot = [](const ModelerInputs& a) { return a.underlying; };
        const ScenarioReading lowStrike = [](const ModelerInputs& a) { return a.strikes.at(0); };
        const ScenarioReading highStrike = [](const ModelerInputs& a) { return a.strikes.at(1); };
        // Whole days are read as double because the stored column holds doubles for all the
        // fields.
        const ScenarioReading days = [](const ModelerInputs& a) { return double(a.dteDays); };
        const ScenarioReading volatility = [](const ModelerInputs& a) { return a.ivPct; };
        const ScenarioReading rate = [](const ModelerInputs& a) { return a.ratePct; };
        const ScenarioReading dividend = [](const ModelerInputs& a) { return a.dividendPct; };

        QTest::newRow("spot taken") << "underlyingSpotField"
                                    << "151.25" << spot << 151.25 << "151.25";
        // Zero and negative prices are numbers, so they are not refused but raised to the lower
        // limit of 0.5, and the field is rewritten to match.
        QTest::newRow("spot 0 stores 0.5") << "underlyingSpotField"
                                           << "0" << spot << 0.5 << "0.5";
        QTest::newRow("negative spot stores 0.5") << "underlyingSpotField"
                                                  << "-20" << spot << 0.5 << "0.5";
        QTest::newRow("strike 0 stores 0.5") << "strikeField0"
                                             << "0" << lowStrike << 0.5 << "0.5";
        QTest::newRow("second strike taken") << "strikeField1"
                                             << "155" << highStrike << 155.0 << "155";
        QTest::newRow("0 days stores 1") << "daysToExpirationField"
                                         << "0" << days << 1.0 << "1";
        QTest::newRow("2000 days store 1095") << "daysToExpirationField"
                                              << "2000" << days << 1095.0 << "1095";
        // A 1 followed by thirty zeros does not fit an int. It has to end at the upper limit like
        // 2000 does, not wrap round to some other number of days.
        QTest::newRow("days beyond the integer range store 1095")
            << "daysToExpirationField" << QStringLiteral("1") + QString(30, u'0') << days << 1095.0
            << "1095";
        // Read as a number, 1e3 would be 1000, which lies within 1 to 1095 and would be stored.
        // Keeping 45 shows that the notation itself is refused.
        QTest::newRow("an exponent is refused") << "daysToExpirationField"
                                                << "1e3" << days << 45.0 << "45";
        // Neither rounding to 31 nor cutting to 30 is accepted; the 45 days of the preset stay.
        QTest::newRow("a fraction of a day is refused") << "daysToExpirationField"
                                                        << "30.6" << days << 45.0 << "45";
        QTest::newRow("volatility 0.4 stores 1") << "impliedVolatilityField"
                                                 << "0.4" << volatility << 1.0 << "1";
        QTest::newRow("volatility 500 stores 300") << "impliedVolatilityField"
                                                   << "500" << volatility << 300.0 << "300";
        QTest::newRow("rate -10 stores -5") << "riskFreeRateField"
                                            << "-10" << rate << -5.0 << "-5";
        QTest::newRow("rate 30 stores 25") << "riskFreeRateField"
                                           << "30" << rate << 25.0 << "25";
        QTest::newRow("dividend -1 stores 0") << "dividendYieldField"
                                              << "-1" << dividend << 0.0 << "0";
        QTest::newRow("dividend 40 stores 25") << "dividendYieldField"
                                               << "40" << dividend << 25.0 << "25";
        // 4.12345 lies within the range of -5 to 25, so it is the number of decimals that gets it
        // refused. It is not rounded to fit either: the old 4.5 stays.
        QTest::newRow("more decimals than shown keep the rate")
            << "riskFreeRateField"
            << "4.12345" << rate << 4.5 << "4.5";
        QTest::newRow("not a number keeps the spot") << "underlyingSpotField"
                                                     << "abc" << spot << 142.0 << "142";
        // Qt's number parsing accepts the words nan and inf. A NaN compares false with both
        // limits, so it has to be turned away as no number and not left to the clamping.
        QTest::newRow("nan keeps the volatility") << "impliedVolatilityField"
                                                  << "nan" << volatility << 38.0 << "38";
        QTest::newRow("inf keeps the days") << "daysToExpirationField"
                                            << "inf" << days << 45.0 << "45";
        // Taken as a thousands separator, the comma would make this 45, clamped to 25. The rate
        // stays at 4.5.
        QTest::newRow("a decimal comma keeps the rate") << "riskFreeRateField"
                                                        << "4,5" << rate << 4.5 << "4.5";
        QTest::newRow("empty keeps the dividend") << "dividendYieldField"
                                                  << "" << dividend << 0.0 << "0";
    }

    // Types one entry into a fresh screen, then checks the stored value, the text left in the
    // field and the comparison report. Out-of-range numbers and refused text share this body,
    // since both must leave field and model in agreement.
    void typedEntriesAreClamped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(ScenarioReading, read);
        QFETCH(double, stored);
        QFETCH(QString, shown);

        ModelerScreenHarness harness(m_service);
        auto* input = harness.find<QLineEdit>(field);
        QVERIFY2(input, qPrintable(field));
        // The helper commits the entry as well as typing it. Key clicks alone leave the model
        // unchanged until the field is left or Return is pressed.
        type(*input, typed);
        QCOMPARE(read(harness.viewModel.inputs()), stored);
        // The field shows what was stored, not what was typed: after -20 the spot field reads 0.5.
        QCOMPARE(input->text(), shown);
        // Every edit re-derives the attribution of B against the new A, locally.
        QCOMPARE(harness.viewModel.comparisonReport(),
                 ModelerComparisonReport::computeLocal(harness.viewModel.inputs(),
                                                       harness.viewModel.comparisonInputs()));
        // Clamping, storing and deriving the report all happen without the service.
        QCOMPARE(m_service.requests().size(), 0);
    }

    // Typed numbers follow the user's locale; text that is no number there, or a price past
    // what the modeler takes, keeps the value and says why beneath the field.
    void numberFieldsFollowTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        // An empty message marks a row whose entry is taken; the test body works out from it
        // whether the reason must be visible.
        QTest::addColumn<QString>("message");

        QTest::newRow("de_DE decimal comma") << "de_DE"
                                             << "riskFreeRateField"
                                             << "5,5" << 5.5 << "5,5" << QString();
        QTest::newRow("de_DE shows its comma") << "de_DE"
                                               << "underlyingSpotField"
                                               << "151,25" << 151.25 << "151,25" << QString();
        QTest::newRow("en_US decimal point") << "en_US"
                                             << "riskFreeRateField"
                                             << "5.5" << 5.5 << "5.5" << QString();
        // A refused row expects the opening value of its field in both columns, here the rate of
        // 4.5.
        QTest::newRow("en_US comma is refused")
            << "en_US"
            << "riskFreeRateField"
            << "5,5" << 4.5 << "4.5"
            << "Not a number (write it as 142.5). The value stays.";
        // In German the point separates thousands, so a lenient reading would turn 150.5 into
        // 1505. The entry is refused and the spot stays at 142.
        QTest::newRow("de_DE point is refused")
            << "de_DE"
            << "underlyingSpotField"
            << "150.5" << 142.0 << "142"
            << "Not a number (write it as 142,5, without thousands separators). The value stays.";
        QTest::newRow("de_DE days want a whole number")
            << "de_DE"
            << "daysToExpirationField"
            << "30,6" << 45.0 << "45"
            << "Not a whole number (write it as 30, without thousands separators). The value "
               "stays.";
        // Prices past the upper limit are refused with a reason, unlike 2000 days, which are
        // pulled back to 1095.
        QTest::newRow("a spot of sixteen digits is refused")
            << "en_US"
            << "underlyingSpotField"
            << "1000000000000000" << 142.0 << "142"
            << "Too large: the modeler takes prices up to $1000000000. The value stays.";
        QTest::newRow("strike past the largest price is refused")
            << "de_DE"
            << "strikeField1"
            << "2000000000" << 150.0 << "150"
            << "Too large: the modeler takes prices up to $1000000000. The value stays.";
    }

    void numberFieldsFollowTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        // A default-constructed QLocale copies the current default, so this has to come before
        // setDefault to hold the locale to go back to.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // QVERIFY and QCOMPARE return from the function when they fail. The guard puts the locale
        // back on that path too, so later tests do not inherit it.
        const auto restoreLocale = qScopeGuard([&before] { QLocale::setDefault(before); });

        // Built after the locale is set, so that the fields write their opening values in the
        // row's locale as well.
        ModelerScreenHarness harness(m_service);
        auto* input = harness.find<QLineEdit>(field);
        QVERIFY2(input, qPrintable(field));
        // Picks the model value that belongs to the field of the row. Names without a branch fall
        // through to the spot, so a row for another field needs its own branch here. The branches
        // must all give double for the return type to be deduced.
        const auto value = [&harness, &field] {
            const ModelerInputs& a = harness.viewModel.inputs();
            if (field == u"riskFreeRateField")
                return a.ratePct;
            if (field == u"daysToExpirationField")
                return double(a.dteDays);
            if (field == u"strikeField1")
                return a.strikes.at(1);
            return a.underlying;
        };
        type(*input, typed);
        QCOMPARE(value(), stored);
        QCOMPARE(input->text(), shown);
        // The label with the reason carries the field's object name followed by Message.
        auto* reason = harness.find<QWidget>(field + QStringLiteral("Message"));
        QVERIFY(reason);
        // The label must be hidden in rows without a message, so an accepted entry leaves no
        // reason on show.
        QCOMPARE(reason->isVisibleTo(&harness.screen()), !message.isEmpty());
        QCOMPARE(qobject_cast<ModelerParameterField*>(input->parentWidget())->refusal(), message);

        // The next entry that is taken ends the refusal.
        type(*input, LocaleNumberEntry::text(stored + 1, 3));
        // Adding 1 to the stored value stays within the limits in all the rows, for example 45
        // days to 46 or a rate of 5.5 to 6.5. LocaleNumberEntry::text writes it in the row's
        // locale, so a German row types 6,5.
        QVERIFY(!reason->isVisibleTo(&harness.screen()));
    }

    // The console's one rule for typed numbers, through the rate (a decimal) and the days (a
    // whole number), typed key by key and ended with Return, by leaving the field, or both.
    void decimalFieldReadsTheLocale_data()
    {
        // The comma operator runs its left side first, so the columns exist before the rows are
        // added.
        LocaleEntryRows::addColumns(), LocaleEntryRows::addRows(LocaleEntryRows::Kind::decimal);
    }
    // The kind must be the one used for the rows, because it decides both the field typed into and
    // the value read back.
    void decimalFieldReadsTheLocale() { typeUnderTheLocale(LocaleEntryRows::Kind::decimal); }
    void wholeNumberFieldReadsTheLocale_data()
    {
        LocaleEntryRows::addColumns(), LocaleEntryRows::addRows(LocaleEntryRows::Kind::whole);
    }
    void wholeNumberFieldReadsTheLocale() { typeUnderTheLocale(LocaleEntryRows::Kind::whole); }

    // A question longer than the field, at the smallest window, reads from its start: when it
    // is handed over and when the user leaves the field after typing it.
    void aLongQuestionShowsItsStart()
    {
        const QString question = QStringLiteral(
            "How does a 45-day NVDA 140/150 bull call spread at 38% implied volatility behave "
            "as expiration approaches?");
        ModelerScreenHarness harness(m_service);
        // 761 is the width that the refusal test below lists as its smallest window.
        harness.screen().resize(761, 700);
        QVERIFY(QTest::qWaitForWindowExposed(&harness.screen()));
        // Qt gives keyboard focus to a widget only in the active window, and the second half of
        // the test depends on the field gaining and losing it.
        QApplication::setActiveWindow(&harness.screen());
        auto* prompt = harness.find<QLineEdit>(QStringLiteral("modelerPromptField"));
        QVERIFY(prompt);
        // Guards the premise. With a font or layout in which the question fits, the field would
        // have nothing to scroll and the test would prove little.
        QVERIFY2(prompt->fontMetrics().horizontalAdvance(question) > prompt->width(),
                 "the question must be wider than the field for this case");

        harness.viewModel.setPromptInput(question);
        QCOMPARE(prompt->text(), question);
        // QLineEdit::setText leaves the cursor at the end, which scrolls a long text to its tail.
        // The position of 0 shows that the field moves the cursor back itself.
        QCOMPARE(prompt->cursorPosition(), 0);

        prompt->setFocus(Qt::MouseFocusReason);
        // Selecting the text makes the typed question replace the one handed over instead of being
        // added to it.
        prompt->selectAll();
        QTest::keyClicks(prompt, question);
        QCOMPARE(prompt->cursorPosition(), question.size()); // typing shows what is typed
        QTest::keyClick(prompt, Qt::Key_Tab);
        QTRY_VERIFY(!prompt->hasFocus());
        // Leaving the field has to move the cursor from the end, where typing put it, back to the
        // start.
        QCOMPARE(prompt->cursorPosition(), 0);
    }

    // Why an entry was refused takes the line kept free beneath its field: neither the field nor
    // its row's neighbours nor the fields below move when it appears, at any window width.
    void aRefusalMovesNoField_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("smallest window") << 761;
        QTest::newRow("wide window") << 1600;
    }

    void aRefusalMovesNoField()
    {
        // Records where five fields stand, provokes a refusal in the rate field and requires the
        // same positions afterwards.
        QFETCH(int, width);
        ModelerScreenHarness harness(m_service);
        harness.screen().resize(width, 900);
        const QStringList names{
            QStringLiteral("underlyingSpotField"), QStringLiteral("daysToExpirationField"),
            QStringLiteral("impliedVolatilityField"), QStringLiteral("riskFreeRateField"),
            QStringLiteral("dividendYieldField")};
        // Returns the top left corner of each named field in screen coordinates, so that a shift
        // in a containing widget counts as well as one of the field itself.
        const auto positions = [&harness, &names] {
            // Layouts are redone through posted events. Without delivering them first, the second
            // reading could still see the old geometry and match for the wrong reason.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QList<QPoint> at;
            for (const QString& name : names)
                at.append(harness.find<QLineEdit>(name)->mapTo(&harness.screen(), QPoint()));
            return at;
        };
        const QList<QPoint> before = positions();
        auto* rate = harness.find<QLineEdit>(QStringLiteral("riskFreeRateField"));
        type(*rate, QStringLiteral("abc"));
        auto* reason = harness.find<ConsoleTextLabel>(QStringLiteral("riskFreeRateFieldMessage"));
        // A reason that failed to appear would move nothing, so its visibility is checked before
        // the positions are compared.
        QVERIFY(reason && reason->isVisible());
        QCOMPARE(positions(), before);
        // The reason sits beneath its field, inside the line kept for it.
        QVERIFY(reason->mapTo(&harness.screen(), QPoint()).y() >=
                rate->mapTo(&harness.screen(), QPoint()).y() + rate->height());
    }

    // An edit changes only its own field: strategy, other strikes, perspective, the preset mark
    // and scenario B stay.
    void anEditChangesOnlyItsField()
    {
        // Copies the inputs, changes the one strike in the copy and compares whole structures, so
        // a side effect on another input also fails the test.
        ModelerScreenHarness harness(m_service);
        const ModelerInputs before = harness.viewModel.inputs();
        const ModelerInputs scenarioB = harness.viewModel.comparisonInputs();
        type(*harness.find<QLineEdit>(QStringLiteral("strikeField1")), QStringLiteral("160"));
        ModelerInputs expected = before;
        expected.strikes[1] = 160;
        QCOMPARE(harness.viewModel.inputs(), expected);
        QCOMPARE(harness.viewModel.comparisonInputs(), scenarioB);
        // The preset title stays although the inputs no longer equal the preset; choosing another
        // strategy is what clears it.
        QCOMPARE(harness.viewModel.selectedPresetTitle(), ModelerPresets::all().first().title);
        QCOMPARE(harness.viewModel.perspective(), ModelerPerspective::time);
    }

    void strikeFieldsFollowTheStrategy_data()
    {
        // The strategy travels as its index, which serves both the picker and allCases.
        QTest::addColumn<int>("strategy");
        QTest::addColumn<QStringList>("labels");

        for (const ModelerStrategy kind : ModelerStrategies::allCases)
            QTest::newRow(qPrintable(ModelerStrategies::title(kind)))
                << indexOf(kind) << ModelerStrategies::strikeLabels(kind);
    }

    void strikeFieldsFollowTheStrategy()
    {
        QFETCH(int, strategy);
        QFETCH(QStringList, labels);

        ModelerScreenHarness harness(m_service);
        auto* picker = harness.find<QComboBox>(QStringLiteral("strategyPicker"));
        QVERIFY(picker);
        QCOMPARE(picker->count(), 9);
        // Through another strategy, so that the opening one is picked too.
        pick(*picker, (strategy + 1) % picker->count());
        // For the last of the nine strategies, index 8, the detour goes to (8 + 1) % 9 = 0.
        // Without it the opening strategy would be chosen while already shown, which changes
        // nothing, and its strikes would stay those of the preset.
        pick(*picker, strategy);
        const ModelerStrategy kind = ModelerStrategies::allCases[size_t(strategy)];
        QCOMPARE(harness.viewModel.inputs().kind, kind);
        QCOMPARE(picker->currentText(), ModelerStrategies::title(kind));
        QCOMPARE(visibleStrikeLabels(harness), labels);
        // A pick replaces the old strikes with the strategy's defaults for the current spot, which
        // is still 142 here.
        QCOMPARE(harness.viewModel.inputs().strikes,
                 ModelerStrategies::defaultStrikes(kind, 142.0));
    }

    // A strike the list does not hold shows the spot; entering it appends the spot first.
    void strikeBeyondTheListShowsTheSpot()
    {
        ModelerScreenHarness harness(m_service);
        // Leaves the strategy a bull call spread with two strike fields but gives it a list of
        // one, so that strikeField1 points just past the end.
        ModelerInputs oneStrike = harness.viewModel.inputs();
        oneStrike.strikes = {141};
        harness.viewModel.setInputs(oneStrike);
        auto* second = harness.find<QLineEdit>(QStringLiteral("strikeField1"));
        QVERIFY(second);
        // The field falls back to the spot for display; the list itself still holds 141 alone.
        QCOMPARE(second->text(), QStringLiteral("142"));
        type(*second, QStringLiteral("150"));
        // The list grows to 141 and 142 before index 1 takes the 150, so the first strike is
        // untouched.
        QCOMPARE(harness.viewModel.inputs().strikes, (QList<double>{141, 150}));
    }

    void pickingAStrategyClearsThePresetMark()
    {
        // The first preset is checked as marked beforehand, so that the cleared marks at the end
        // are a result of the pick.
        ModelerScreenHarness harness(m_service);
        // Preset rows carry their title as object name.
        auto* first = harness.find<ModelerPresetRow>(ModelerPresets::all().first().title);
        QVERIFY(first);
        QVERIFY(first->isSelected());
        pick(*harness.find<QComboBox>(QStringLiteral("strategyPicker")),
             indexOf(ModelerStrategy::ironCondor));
        QCOMPARE(harness.viewModel.selectedPresetTitle(), std::nullopt);
        for (ModelerPresetRow* row : harness.screen().findChildren<ModelerPresetRow*>())
            QVERIFY2(!row->isSelected(), qPrintable(row->objectName()));
    }

    // Choosing the strategy already shown keeps the typed strikes and the preset mark; a wheel
    // turned over the closed picker scrolls the page rather than picking.
    void pickerChangesOnlyOnAnotherChoice()
    {
        ModelerScreenHarness harness(m_service);
        // 152 is neither the preset's strike nor a default, so a reset of the strikes would show.
        type(*harness.find<QLineEdit>(QStringLiteral("strikeField1")), QStringLiteral("152"));
        auto* picker = harness.find<QComboBox>(QStringLiteral("strategyPicker"));
        // QComboBox sends activated even when the chosen item is the current one, whereas
        // currentIndexChanged stays silent. Emitting it directly stands in for that choice without
        // opening the pop-up.
        emit picker->activated(picker->currentIndex()); // the pop-up's choice of the same item
        QCOMPARE(harness.viewModel.inputs().strikes, (QList<double>{140, 152}));
        QCOMPARE(harness.viewModel.selectedPresetTitle(), ModelerPresets::all().first().title);

        const QPointF centre = QRectF(picker->rect()).center();
        // An angle of -120 is one notch downwards, which an ordinary closed combo box answers by
        // moving to the next item.
        QWheelEvent wheel(centre, picker->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker, &wheel);
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(harness.viewModel.inputs().kind, ModelerStrategy::bullCallSpread);
        // Leaving the event unaccepted is what lets Qt offer the wheel to the parent widgets, and
        // so to the page.
        QVERIFY(!wheel.isAccepted());
    }

    // The view model changing the strategy (a render, a hand-off) is shown without a pick.
    void programmaticStrategyChangeIsNotAPick()
    {
        ModelerScreenHarness harness(m_service);
        auto* picker = harness.find<QComboBox>(QStringLiteral("strategyPicker"));
        // The single strike of 130 makes a false pick visible: that would put the default strikes
        // in its place and clear the preset mark.
        ModelerInputs longPut = harness.viewModel.inputs();
        longPut.kind = ModelerStrategy::longPut;
        longPut.strikes = {130};
        harness.viewModel.setInputs(longPut);
        // The picker has to follow the model even though the change did not start there.
        QCOMPARE(picker->currentIndex(), indexOf(ModelerStrategy::longPut));
        QCOMPARE(harness.viewModel.inputs().strikes, (QList<double>{130}));
        QCOMPARE(harness.viewModel.selectedPresetTitle(), ModelerPresets::all().first().title);
    }

    void presetListMarksOnlyTheLoadedPreset_data()
    {
        // One row per preset, by index, so a new preset is covered without a new row.
        QTest::addColumn<int>("preset");
        for (int index = 0; index < ModelerPresets::all().size(); ++index)
            QTest::newRow(qPrintable(ModelerPresets::all().at(index).title)) << index;
    }

    void presetListMarksOnlyTheLoadedPreset()
    {
        QFETCH(int, preset);
        const ModelerPreset& chosen = ModelerPresets::all().at(preset);

        ModelerScreenHarness harness(m_service);
        auto* card = harness.find<ConsolePanelCard>(QStringLiteral("strategyPresetsCard"));
        QVERIFY(card);
        // The count is written out, so adding or removing a preset means changing this text as
        // well.
        QCOMPARE(card->trailingBadge(), QStringLiteral("8 Presets"));
        click(*harness.find<ModelerPresetRow>(chosen.title));
        // Loading replaces the whole scenario, the perspective and the prompt text together.
        QCOMPARE(harness.viewModel.inputs(), chosen.inputs);
        QCOMPARE(harness.viewModel.perspective(), chosen.perspective);
        QCOMPARE(harness.find<QLineEdit>(QStringLiteral("modelerPromptField"))->text(),
                 chosen.question);
        const QList<ModelerPresetRow*> rows = harness.screen().findChildren<ModelerPresetRow*>();
        QCOMPARE(rows.size(), ModelerPresets::all().size());
        // Compares both ways: the chosen row must be marked and the others must not. This relies
        // on preset titles being unique.
        for (ModelerPresetRow* row : rows)
            QCOMPARE(row->isSelected(), row->objectName() == chosen.title);
        QCOMPARE(harness.find<ModelerPresetRow>(chosen.title)->perspectiveLabel(),
                 ModelerPerspectives::label(chosen.perspective));
    }

    void inspectButtonPutsTheSliceAtTheSpot()
    {
        ModelerScreenHarness harness(m_service);
        // Moves the slice away first, so that row 0 at the end has to come from the button and not
        // from the row set here.
        harness.viewModel.setInspectCol(3);
        harness.viewModel.setInspectRow(7);
        click(*harness.find<QAbstractButton>(QStringLiteral("inspectSurfaceButton")));
        QCOMPARE(harness.viewModel.selectedTab(), ModelerWorkspaceTab::surface);
        // The column is looked up in the active grid instead of being written as a number, so the
        // check holds if the grid's spacing changes.
        QCOMPARE(harness.viewModel.inspectCol(),
                 harness.viewModel.activeSurfaceGrid().nearestCol(142.0));
        QCOMPARE(harness.viewModel.inspectRow(), 0);
    }

    void compareButtonDerivesScenarioBAgain()
    {
        ModelerScreenHarness harness(m_service);
        // A spot for B set by hand, which the button has to overwrite.
        harness.viewModel.editComparisonUnderlying(300);
        // Changing A proves that B comes from the current scenario: the preset's spot of 142 would
        // give 147.68, while 100 gives 104.
        type(*harness.find<QLineEdit>(QStringLiteral("underlyingSpotField")),
             QStringLiteral("100"));
        click(*harness.find<QAbstractButton>(QStringLiteral("compareScenariosButton")));
        QCOMPARE(harness.viewModel.selectedTab(), ModelerWorkspaceTab::compare);
        // B from A: spot × 1.04 to the cent, 45 − 15 days, 38 − 3 points.
        QCOMPARE(harness.viewModel.comparisonInputs().underlying, 104.0);
        QCOMPARE(harness.viewModel.comparisonInputs().dteDays, 30);
        QCOMPARE(harness.viewModel.comparisonInputs().ivPct, 35.0);
    }

    // While an interpretation runs, "Parse Scenario" is disabled and the prompt field is not;
    // Return in the field submits the typed prompt.
    void parseButtonWaitsWhileThePromptFieldStaysOpen()
    {
        // The values differ from the opening preset, spot 90 against 142 and a long put against a
        // bull call spread, so the fields show whether the reply was applied.
        const QJsonObject interpretation{
            {QStringLiteral("scenario"),
             QJsonObject{{QStringLiteral("parameters"),
                          QJsonObject{{QStringLiteral("strategy"), QStringLiteral("long_put")},
                                      {QStringLiteral("underlying_price"), 90},
                                      {QStringLiteral("dte_days"), 20},
                                      {QStringLiteral("implied_volatility_pct"), 30},
                                      {QStringLiteral("strike_k1"), 85}}},
                         {QStringLiteral("perspective"), QStringLiteral("payoff")}}}};
        Reply reply = Reply::json(interpretation);
        // The delay keeps the request running long enough for the loading state to be checked
        // before the reply arrives.
        reply.delay = 300ms;
        m_service.route("POST", QStringLiteral("/api/modeler/scenario"), reply);

        ModelerScreenHarness harness(m_service);
        auto* prompt = harness.find<QLineEdit>(QStringLiteral("modelerPromptField"));
        auto* parse = harness.find<QAbstractButton>(QStringLiteral("parseScenarioButton"));
        QVERIFY(prompt);
        QVERIFY(parse);
        // The helper's Return submits the prompt, so no click on the button is needed and the
        // request is already running on the next line.
        type(*prompt, QStringLiteral("20-day long put on a 90 stock"));
        QCOMPARE(harness.viewModel.promptInput(), QStringLiteral("20-day long put on a 90 stock"));
        QVERIFY(harness.viewModel.isLoading());
        QVERIFY(!parse->isEnabled());
        QVERIFY(prompt->isEnabled());
        // Spins the event loop until the reply has been handled; the checks after it depend on
        // that.
        QTRY_VERIFY(!harness.viewModel.isLoading());
        QVERIFY(parse->isEnabled());
        // One submission sends one request, carrying the prompt as typed.
        QCOMPARE(m_service.requests().size(), 1);
        QCOMPARE(m_service.requests().first().jsonBody().value(QStringLiteral("prompt")).toString(),
                 QStringLiteral("20-day long put on a 90 stock"));
        QCOMPARE(harness.viewModel.inputs().kind, ModelerStrategy::longPut);
        QCOMPARE(harness.find<QLineEdit>(QStringLiteral("underlyingSpotField"))->text(),
                 QStringLiteral("90"));
        QCOMPARE(harness.find<QComboBox>(QStringLiteral("strategyPicker"))->currentText(),
                 QStringLiteral("Long Put"));
    }

    // Typing into a field and switching tabs without Return still commits the entry, as
    // leaving the field does.
    void switchingTabsCommitsTheFieldBeingEdited()
    {
        ModelerScreenHarness harness(m_service);
        // The commit under test is set off by losing focus, which needs a window that is active to
        // begin with.
        QApplication::setActiveWindow(&harness.screen());
        QVERIFY(QTest::qWaitForWindowActive(&harness.screen()));
        auto* spot = harness.find<QLineEdit>(QStringLiteral("underlyingSpotField"));
        spot->setFocus();
        QVERIFY(spot->hasFocus());
        spot->selectAll();
        QTest::keyClicks(spot, QStringLiteral("150"));
        // The typed digits are still in the field alone. This makes sure that the commit seen
        // below comes from the tab switch.
        QCOMPARE(harness.viewModel.inputs().underlying, 142.0);
        auto* compareTab = harness.find<QAbstractButton>(QStringLiteral("Compare & Greeks"));
        click(*compareTab);
        QCOMPARE(harness.viewModel.selectedTab(), ModelerWorkspaceTab::compare);
        // The spot is stored even though the switch takes its field out of view.
        QCOMPARE(harness.viewModel.inputs().underlying, 150.0);
    }

    // The model changes while a number field has the keyboard (a service reply, the other
    // stage): a field the user has not typed into follows at once without echoing the change
    // back as an edit; one being typed into keeps the typing, and Return then commits it onto
    // the changed scenario.
    void modelChangesWhileAFieldHasFocus()
    {
        ModelerScreenHarness harness(m_service);
        QApplication::setActiveWindow(&harness.screen());
        QVERIFY(QTest::qWaitForWindowActive(&harness.screen()));
        NativeModelerViewModel& model = harness.viewModel;
        auto* days = harness.find<QLineEdit>(QStringLiteral("daysToExpirationField"));
        auto* spot = harness.find<QLineEdit>(QStringLiteral("underlyingSpotField"));

        days->setFocus();
        QVERIFY(days->hasFocus());
        // Attached after the field has gained focus, so the count covers only what follows.
        QSignalSpy changes(&model, &NativeModelerViewModel::inputsChanged);
        ModelerInputs fromElsewhere = model.inputs();
        fromElsewhere.dteDays = 60;
        model.setInputs(fromElsewhere);
        // Focus alone does not hold the old text back; it takes typing to do that.
        QCOMPARE(days->text(), QStringLiteral("60"));
        QVERIFY(days->hasFocus());
        QTest::keyClick(days, Qt::Key_Tab); // leaving the field is no edit of its own
        // The one signal is that of setInputs. A second would mean that the field sent its new
        // text back as an edit on being left.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(model.inputs(), fromElsewhere);

        spot->setFocus();
        spot->selectAll();
        QTest::keyClicks(spot, QStringLiteral("250"));
        // The model's spot moves to 146.5 while 250 stands uncommitted in the field, so the two
        // values compete. The volatility changes too, to see whether the later commit keeps it.
        fromElsewhere.underlying = 146.5;
        fromElsewhere.ivPct = 41;
        model.setInputs(fromElsewhere);
        QCOMPARE(spot->text(), QStringLiteral("250"));
        QCOMPARE(harness.find<QLineEdit>(QStringLiteral("impliedVolatilityField"))->text(),
                 QStringLiteral("41"));
        // Return writes the one typed value onto the scenario as it is now. Storing a copy taken
        // when typing began would bring back the old volatility of 38.
        QTest::keyClick(spot, Qt::Key_Return);
        QCOMPARE(model.inputs().underlying, 250.0);
        QCOMPARE(model.inputs().ivPct, 41.0);
        QCOMPARE(model.inputs().dteDays, 60);
        QCOMPARE(spot->text(), QStringLiteral("250"));
    }

    // A button disabled while its request runs leaves the keyboard focus in a neutral place,
    // not on the next control, where the next key press would change the scenario; the focus
    // comes back when the request ends. Keys are real key presses to whatever has the focus.
    void focusWaitsInANeutralPlaceWhileARequestRuns_data()
    {
        QTest::addColumn<ModelerWorkspaceTab>("tab");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        // Each row names the tab that holds the button, the button, and the path its request goes
        // to.
        QTest::newRow("parse scenario") << ModelerWorkspaceTab::scenario << "parseScenarioButton"
                                        << "/api/modeler/scenario";
        QTest::newRow("render server surface")
            << ModelerWorkspaceTab::scenario << "renderServerSurfaceButton"
            << "/api/modeler/generate";
        QTest::newRow("run server comparison")
            << ModelerWorkspaceTab::compare << "runServerComparisonButton"
            << "/api/modeler/compare";
    }

    void focusWaitsInANeutralPlaceWhileARequestRuns()
    {
        QFETCH(ModelerWorkspaceTab, tab);
        QFETCH(QString, button);
        QFETCH(QString, path);
        // A failed request has to end the waiting as well: the button comes back and so does the
        // focus.
        Reply slow = Reply::json(500, {{QStringLiteral("error"), QStringLiteral("busy")}});
        // Long enough for the key presses below to land while the request is still running.
        slow.delay = 400ms;
        m_service.route("POST", path, slow);

        ModelerScreenHarness harness(m_service);
        // The tab is chosen and settled before the button is looked up and focused, since a widget
        // on a hidden page cannot take the focus.
        harness.viewModel.setSelectedTab(tab);
        ModelerScreenInput::settle();
        QApplication::setActiveWindow(&harness.screen());
        QVERIFY(QTest::qWaitForWindowActive(&harness.screen()));
        const ModelerInputs scenarioA = harness.viewModel.inputs();
        const ModelerInputs scenarioB = harness.viewModel.comparisonInputs();
        auto* pressed = harness.find<QAbstractButton>(button);
        QVERIFY2(pressed, qPrintable(button));
        pressed->setFocus();
        QVERIFY(pressed->hasFocus());

        // Space presses the focused button, as a keyboard user would; a mouse click would not test
        // the same path.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(harness.viewModel.isLoading());
        QVERIFY(!pressed->isEnabled());
        QWidget* parked = QApplication::focusWidget();
        // Qt on its own would pass the focus of a disabled widget to the next one in the tab
        // order. Here the screen itself has to hold it.
        QVERIFY2(parked == &harness.screen(),
                 qPrintable(parked ? parked->objectName() + QStringLiteral(" (") +
                                         QString::fromLatin1(parked->metaObject()->className()) +
                                         QStringLiteral(") has the focus")
                                   : QStringLiteral("nothing has the focus")));
        // Each key would act on some kind of control: Down changes a combo box, Space presses a
        // button, 9 types into a field and Return commits or submits.
        for (const auto key : {Qt::Key_Down, Qt::Key_Space, Qt::Key_9, Qt::Key_Return})
            QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(harness.viewModel.inputs(), scenarioA);
        QCOMPARE(harness.viewModel.comparisonInputs(), scenarioB);

        QTRY_VERIFY(!harness.viewModel.isLoading());
        QVERIFY(pressed->isEnabled());
        // The button sends a request: the keyboard goes to the control of no such role beside
        // it, where a second Space sends nothing.
        QWidget* back = QApplication::focusWidget();
        // The widget must lie inside the screen, not be the screen itself, and have no role
        // according to ConsoleFocus.
        QVERIFY2(back && back != &harness.screen() && harness.screen().isAncestorOf(back) &&
                     !ConsoleFocus::roleOf(*back),
                 qPrintable(back ? back->objectName() : QStringLiteral("nothing")));
        // Counts the whole test: the Space and Return sent during the wait must not have started a
        // second request.
        QCOMPARE(m_service.requests().size(), 1);
    }

    void blankPromptSendsNothing()
    {
        // Tries both ways of submitting, the commit in the field and the button, with a prompt of
        // spaces.
        ModelerScreenHarness harness(m_service);
        type(*harness.find<QLineEdit>(QStringLiteral("modelerPromptField")), QStringLiteral("   "));
        click(*harness.find<QAbstractButton>(QStringLiteral("parseScenarioButton")));
        QVERIFY(!harness.viewModel.isLoading());
        // Gives a request sent by mistake time to reach the service; checking at once could miss
        // it.
        QTest::qWait(50);
        QCOMPARE(m_service.requests().size(), 0);
    }
};

// Creates the QApplication the widgets need and runs the private slots. The class is declared in a
// .cpp file, so the .moc file has to be included after it for Q_OBJECT to link.
QTEST_MAIN(tst_ModelerScenarioSetupStage)
#include "tst_ModelerScenarioSetupStage.moc"
