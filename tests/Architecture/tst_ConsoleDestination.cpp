/*
 * Checks the destination catalogue in both directions: from a position to a destination with its
 * raw value, index and shortcut digit, and from a raw value back to the destination. QtTest calls
 * each _data function first and then runs the slot of the same name once per row, and QFETCH reads
 * the cells by column name. The first table walks the whole catalogue; the second tries texts that
 * lie close to a valid raw value.
 */
#include "Architecture/ConsoleDestination.h"

#include <QtTest>

// The raw values are stored in every saved snapshot, so they are pinned here literally.
class tst_ConsoleDestination : public QObject
{
    Q_OBJECT

private slots:
    void catalogueOrderRawValuesAndShortcuts_data();
    void catalogueOrderRawValuesAndShortcuts();
    void fromRawValue_data();
    void fromRawValue();
};

void tst_ConsoleDestination::catalogueOrderRawValuesAndShortcuts_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("rawValue");
    QTest::addColumn<QChar>("shortcut");

    QTest::newRow("intelligence") << 0 << QStringLiteral("intelligence") << QChar(u'1');
    QTest::newRow("modeler") << 1 << QStringLiteral("modeler") << QChar(u'2');
    QTest::newRow("comparativeValuation")
        << 2 << QStringLiteral("comparativeValuation") << QChar(u'3');
    QTest::newRow("nimboForecast") << 3 << QStringLiteral("nimboForecast") << QChar(u'4');
    QTest::newRow("positionAttribution")
        << 4 << QStringLiteral("positionAttribution") << QChar(u'5');
    QTest::newRow("savedResearch") << 5 << QStringLiteral("savedResearch") << QChar(u'6');
    QTest::newRow("account") << 6 << QStringLiteral("account") << QChar(u'7');
}

void tst_ConsoleDestination::catalogueOrderRawValuesAndShortcuts()
{
    QFETCH(int, position);
    QFETCH(QString, rawValue);
    QFETCH(QChar, shortcut);

    // The count comes before the lookup: a failed QCOMPARE leaves the function, so with fewer than
    // seven entries the row at position 6 does not read past the end. A destination added to the
    // catalogue fails every row here until this number changes too.
    QCOMPARE(ConsoleDestinations::allCases.size(), size_t(7));
    const ConsoleDestination destination = ConsoleDestinations::allCases[size_t(position)];
    QCOMPARE(ConsoleDestinations::rawValue(destination), rawValue);
    QCOMPARE(ConsoleDestinations::index(destination), position);
    QCOMPARE(ConsoleDestinations::shortcutDigit(destination), shortcut);
    QCOMPARE(ConsoleDestinations::fromRawValue(rawValue),
             std::optional<ConsoleDestination>(destination));
}

void tst_ConsoleDestination::fromRawValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isModeler");

    QTest::newRow("exact raw value") << QStringLiteral("modeler") << true;
    QTest::newRow("capital first letter") << QStringLiteral("Modeler") << false;
    QTest::newRow("leading blank") << QStringLiteral(" modeler") << false;
    QTest::newRow("trailing blank") << QStringLiteral("modeler ") << false;
    // QString() is null as well as empty, and must give no destination rather than a default one.
    QTest::newRow("empty text") << QString() << false;
    QTest::newRow("case name of another style") << QStringLiteral("comparative_valuation") << false;
    QTest::newRow("laboratory id, not a destination")
        << QStringLiteral("derivatives_modeler") << false;
}

void tst_ConsoleDestination::fromRawValue()
{
    QFETCH(QString, text);
    QFETCH(bool, isModeler);
    const auto destination = ConsoleDestinations::fromRawValue(text);
    // The row that matches also names the destination expected, so a lookup that finds the wrong
    // one fails. The other rows need an empty optional.
    if (isModeler)
        QCOMPARE(destination, std::optional<ConsoleDestination>(ConsoleDestination::modeler));
    else
        QVERIFY2(!destination,
                 qPrintable(QStringLiteral("\"%1\" must not name a destination").arg(text)));
}

QTEST_GUILESS_MAIN(tst_ConsoleDestination)
#include "tst_ConsoleDestination.moc"
