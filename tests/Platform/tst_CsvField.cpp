#include "Platform/CsvField.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// What every CSV export writes for a text field: RFC 4180 quoting, and a formula start turned
// into text. The expected fields read back, by RFC 4180, as the text with an apostrophe in front
// wherever a spreadsheet would otherwise run it.
class tst_CsvField : public QObject
{
    Q_OBJECT

private slots:
    void text_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");

        QTest::newRow("plain") << u"SPY"_s << u"SPY"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("comma") << u"SPY,X"_s << u"\"SPY,X\""_s;
        QTest::newRow("quote doubled") << u"say \"hi\""_s << u"\"say \"\"hi\"\"\""_s;
        QTest::newRow("line feed") << u"a\nb"_s << u"\"a\nb\""_s;
        QTest::newRow("carriage return inside") << u"a\rb"_s << u"\"a\rb\""_s;
        QTest::newRow("equals sign") << u"=1+1"_s << u"\"'=1+1\""_s;
        QTest::newRow("plus sign") << u"+1"_s << u"\"'+1\""_s;
        QTest::newRow("minus sign") << u"-SPY"_s << u"\"'-SPY\""_s;
        QTest::newRow("at sign") << u"@SUM(A1)"_s << u"\"'@SUM(A1)\""_s;
        QTest::newRow("leading tab") << u"\t=cmd"_s << u"\"'\t=cmd\""_s;
        QTest::newRow("leading carriage return") << u"\r=1+1"_s << u"\"'\r=1+1\""_s;
        QTest::newRow("formula with a quote")
            << u"=HYPERLINK(\"x\")"_s << u"\"'=HYPERLINK(\"\"x\"\")\""_s;
        QTest::newRow("formula with a comma") << u"=A,B"_s << u"\"'=A,B\""_s;
        QTest::newRow("sign inside kept") << u"a-b"_s << u"a-b"_s;
        QTest::newRow("leading blank is no formula") << u" =1"_s << u" =1"_s;
        QTest::newRow("apostrophe of its own kept") << u"'quoted"_s << u"'quoted"_s;
    }

    void text()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QCOMPARE(CsvField::text(value), field);
    }
};

QTEST_GUILESS_MAIN(tst_CsvField)
#include "tst_CsvField.moc"
