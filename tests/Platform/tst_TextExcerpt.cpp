#include "Platform/TextExcerpt.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype limit = TextExcerpt::characterLimit;

// The excerpt as a reader counts it by hand: the start, then the UTF-8 bytes of all the rest.
QString expectedExcerpt(const QString& text, qsizetype cut, qint64 moreBytes = 0)
{
    return text.left(cut) + u"\n\n\u2026 "_s +
           QString::number(text.mid(cut).toUtf8().size() + moreBytes) + u" more bytes not shown."_s;
}

} // namespace

// What "Show Details" is handed of a text of any size: the text itself up to the limit, else its
// start and how many bytes of UTF-8 were left out, whether they were cut here or never read.
class tst_TextExcerpt : public QObject
{
    Q_OBJECT

private slots:
    void excerpt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytesLeftOutAfter");
        QTest::addColumn<QString>("expected");

        const QString atLimit(limit, u'a');
        QTest::newRow("short, whole") << u"Bad gateway"_s << qint64(0) << u"Bad gateway"_s;
        QTest::newRow("at the limit, whole") << atLimit << qint64(0) << atLimit;
        QTest::newRow("one over the limit")
            << atLimit + u'b' << qint64(0) << expectedExcerpt(atLimit + u'b', limit);
        QString straddling(limit - 1, u'a');
        straddling += u"\U0001F4C8\u00e9"_s;
        QTest::newRow("a character beyond the first plane across the limit, left out whole")
            << straddling << qint64(0) << expectedExcerpt(straddling, limit - 1);
        const QString accented = atLimit + QString(3000, u'\u00e9') + QString(2000, u'\u4e2d');
        QTest::newRow("two- and three-byte characters left out")
            << accented << qint64(0) << expectedExcerpt(accented, limit);
        QTest::newRow("a short start of bytes that were not all read")
            << u"<html>"_s << qint64(31000000) << expectedExcerpt(u"<html>"_s, 6, 31000000);
        QTest::newRow("a long start of bytes that were not all read")
            << accented << qint64(1000) << expectedExcerpt(accented, limit, 1000);
    }

    void excerpt()
    {
        QFETCH(QString, text);
        QFETCH(qint64, bytesLeftOutAfter);
        QFETCH(QString, expected);
        const QString excerpt = TextExcerpt::of(text, bytesLeftOutAfter);
        QCOMPARE(excerpt.size(), expected.size());
        QVERIFY(excerpt == expected);
        // Read again, it stays as it is.
        QVERIFY(TextExcerpt::of(excerpt) == excerpt);
    }

    // An excerpt put after a sentence, as a notice puts the failure before its details, reads as
    // the excerpt of the sentence and the whole text.
    void anExcerptAfterASentence_data()
    {
        QTest::addColumn<QString>("text");
        QString page = u"<!DOCTYPE html>\n<html><body>"_s;
        while (page.size() < 90 * 1024)
            page += u"<p>The upstream research service did not answer in time.</p>\n"_s;
        QTest::newRow("an HTML page") << page;
        QTest::newRow("CJK text") << QString(40000, u'\u4e2d');
        QTest::newRow("shorter than the limit") << u"Bad gateway"_s;
    }

    void anExcerptAfterASentence()
    {
        QFETCH(QString, text);
        const QString sentence = u"Server returned HTTP 502: Bad Gateway\n\n"_s;
        QCOMPARE(TextExcerpt::of(sentence + TextExcerpt::of(text)),
                 TextExcerpt::of(sentence + text));
    }

    // Counted by hand: a character takes one to four bytes; a surrogate without its partner is
    // counted as U+FFFD, three bytes, as a decoder of UTF-8 would have made it.
    void utf8Size_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("bytes");
        QTest::newRow("ASCII") << u"symbol,pnl\nSPY,1.5"_s << qsizetype(18);
        QTest::newRow("two, three and four bytes") << u"\u00e9\u4e2d\U0001F4C8x"_s << qsizetype(10);
        QTest::newRow("a lone high surrogate") << QString(QChar(0xD83D)) + u"ab"_s << qsizetype(5);
        QTest::newRow("a lone low surrogate at the end") << u"ab"_s + QChar(0xDC88) << qsizetype(5);
        QTest::newRow("long runs")
            << QString(50000, u'\u00e9') + QString(50000, u'a') << qsizetype(150000);
    }

    void utf8Size()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, bytes);
        QCOMPARE(TextExcerpt::utf8Size(text), bytes);
    }
};

QTEST_GUILESS_MAIN(tst_TextExcerpt)
#include "tst_TextExcerpt.moc"
