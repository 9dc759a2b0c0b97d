#include "Platform/OutsideText.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString fsi = u"\u2068"_s;
const QString pdi = u"\u2069"_s;
const QString pdf = u"\u202C"_s;

bool holdsControl(const QString& text, bool lineFeedAllowed)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && !(lineFeedAllowed && c == u'\n'))
            return true;
    return false;
}

} // namespace

// Text from a service or a file as the console shows and writes it: no control characters, and
// direction controls that reorder only the span they stand in.
class tst_OutsideText : public QObject
{
    Q_OBJECT

private slots:
    void plain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain text unchanged")
            << u"Student-t GARCH (1,1)"_s << u"Student-t GARCH (1,1)"_s;
        QTest::newRow("markup is text, kept as it is")
            << u"<b>BOLD</b> <img src=\"/x.png\">"_s << u"<b>BOLD</b> <img src=\"/x.png\">"_s;
        QTest::newRow("NULs dropped") << u"gnp\u0000.exe\u0000"_s << u"gnp.exe"_s;
        QTest::newRow("C0, DEL and C1 dropped")
            << u"a\u0001\u001B[31m\u007F\u0090b"_s << u"a[31mb"_s;
        QTest::newRow("tab becomes a space") << u"a\tb"_s << u"a b"_s;
        QTest::newRow("every line break becomes a line feed")
            << u"a\r\nb\rc\u2028d\u2029e\u0085f"_s << u"a\nb\nc\nd\ne\nf"_s;
        QTest::newRow("an override is closed where its line ends")
            << u"report\u202Egnp.exe\nnext"_s
            << fsi + u"report\u202Egnp.exe"_s + pdf + pdi + u"\nnext"_s;
        QTest::newRow("a direction mark is set apart")
            << u"\u200Fabc"_s << fsi + u"\u200Fabc"_s + pdi;
        QTest::newRow("Arabic letter mark is a direction control")
            << u"a\u061Cb"_s << fsi + u"a\u061Cb"_s + pdi;
        QTest::newRow("a closing mark that closes nothing is dropped")
            << u"a\u202Cb\u2069c"_s << fsi + u"abc"_s + pdi;
        QTest::newRow("an isolate left open is closed")
            << u"a\u2067b"_s << fsi + u"a\u2067b"_s + pdi + pdi;
        QTest::newRow("an isolate's end closes the embeddings inside it")
            << u"\u2067a\u202Eb\u2069c"_s << fsi + u"\u2067a\u202Eb"_s + pdf + pdi + u"c"_s + pdi;
        QTest::newRow("an embedding's end never closes an isolate")
            << u"\u2066a\u202Cb"_s << fsi + u"\u2066ab"_s + pdi + pdi;
        QTest::newRow("nested overrides closed innermost first")
            << u"\u202Ea\u202Db"_s << fsi + u"\u202Ea\u202Db"_s + pdf + pdf + pdi;
    }

    void plain()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(OutsideText::plain(text), shown);
        QVERIFY(!holdsControl(OutsideText::plain(text), true));
        // Shown text given again is shown as it stands (labels and tool tips may see it twice).
        QCOMPARE(OutsideText::plain(shown), shown);
    }

    void oneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");

        QTest::newRow("line breaks and tabs become spaces")
            << u"a\r\nb\n\tc\u2028d"_s << u"a b  c d"_s;
        QTest::newRow("one isolate for the whole line")
            << u"a\u202Eb\nc"_s << fsi + u"a\u202Eb c"_s + pdf + pdi;
        QTest::newRow("NUL dropped") << u"\u0000x"_s << u"x"_s;
    }

    void oneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(OutsideText::oneLine(text), line);
    }

    // A document keeps its lines, tabs and line ends; each line is set apart on its own.
    void document_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");

        QTest::newRow("tabs and CR LF kept") << u"a\tb\r\nc\n"_s << u"a\tb\r\nc\n"_s;
        QTest::newRow("NULs and escapes dropped") << u"# R\u0000eport\u001B\n"_s << u"# Report\n"_s;
        QTest::newRow("next-line control becomes a line feed") << u"a\u0085b"_s << u"a\nb"_s;
        QTest::newRow("an override closed before its CR LF")
            << u"x\u202Ey\r\nz"_s << fsi + u"x\u202Ey"_s + pdf + pdi + u"\r\nz"_s;
    }

    void document()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(OutsideText::document(text), written);
    }

    // A title keeps a card to a few lines whatever it holds.
    void title_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        const QString hundred = u"0123456789"_s.repeated(10);
        QTest::newRow("short title unchanged") << u"SPY Iron Condor"_s << u"SPY Iron Condor"_s;
        QTest::newRow("line breaks folded, blank ends trimmed")
            << u"\n  SPY\nIron Condor\r\n"_s << u"SPY Iron Condor"_s;
        QTest::newRow("exactly the length")
            << hundred + hundred.left(60) << hundred + hundred.left(60);
        QTest::newRow("cut with an ellipsis")
            << hundred.repeated(30) << hundred + hundred.left(60) + u"\u2026"_s;
        QTest::newRow("a 3000-character title with line breaks")
            << (u"line\n"_s).repeated(600) << (u"line "_s).repeated(32).trimmed() + u"\u2026"_s;
        // A character beyond the first plane is two UTF-16 units; a cut never halves it.
        QTest::newRow("a character of two units at the cut")
            << hundred + hundred.left(59) + u"\U0001F600tail"_s.repeated(10)
            << hundred + hundred.left(59) + u"\u2026"_s;
        // The ellipsis stands after the isolate: the override never reverses it.
        QTest::newRow("an override cut short")
            << u"\u202E"_s + hundred.repeated(3)
            << fsi + u"\u202E"_s + hundred + hundred.left(59) + pdf + pdi + u"\u2026"_s;
    }

    void title()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(OutsideText::title(text), shown);
    }

    // A value quoted inside a sentence leaves the sentence its room.
    void quoted_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a symbol unchanged") << u"SYNTH"_s << u"SYNTH"_s;
        QTest::newRow("a page long over several lines")
            << u"NVDA\n"_s + QString(3000, u'S') << u"NVDA "_s + QString(35, u'S') + u"\u2026"_s;
    }

    void quoted()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(OutsideText::quoted(value), shown);
    }

    // Labels draw a line cut to their width, which may lose the marks that close it; set apart
    // again, it is closed as if whole.
    void isolatedMendsACutLine()
    {
        const QString whole = OutsideText::isolated(u"a\u202Eb\u2067c"_s);
        QCOMPARE(whole, fsi + u"a\u202Eb\u2067c"_s + pdi + pdf + pdi);
        for (qsizetype cut = 1; cut < whole.size(); ++cut) {
            const QString mended = OutsideText::isolated(whole.left(cut) + u"\u2026"_s);
            QVERIFY2(mended.endsWith(pdi), qPrintable(u"cut at %1"_s.arg(cut)));
            QCOMPARE(OutsideText::isolated(mended), mended);
        }
    }
};

QTEST_APPLESS_MAIN(tst_OutsideText)
#include "tst_OutsideText.moc"
