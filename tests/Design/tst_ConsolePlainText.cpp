#include "Design/ConsoleBadge.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"
#include "support/ShownTextCheck.h"
#include "support/ShownToolTip.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Where each character of the laid-out line is drawn, in logical order: the left edge of its
// glyph, or nothing for a control that draws none.
QList<std::optional<qreal>> leftEdges(const QString& text)
{
    QTextLayout layout(text, QFont());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    QList<std::optional<qreal>> edges;
    for (qsizetype i = 0; i < text.size(); ++i) {
        std::optional<qreal> left;
        for (const QGlyphRun& run : line.glyphRuns(int(i), 1))
            for (const QPointF& position : run.positions())
                left = std::min(left.value_or(position.x()), position.x());
        edges << left;
    }
    return edges;
}

} // namespace

// The kit's one way of giving a widget outside text: tool tips that Qt cannot take for HTML,
// and lines whose direction controls stay within their own span on screen.
class tst_ConsolePlainText : public QObject
{
    Q_OBJECT

private slots:
    void toolTipShowsTheTextAsItIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");

        QTest::newRow("bold and a picture from the disk")
            << u"<b>BOLD</b> <img src=\"/usr/share/pixmaps/debian-logo.png\" width=600 height=300>"_s
            << u"<b>BOLD</b> <img src=\"/usr/share/pixmaps/debian-logo.png\" width=600 height=300>"_s;
        QTest::newRow("a link") << u"<a href=\"https://evil.example\">x</a>"_s
                                << u"<a href=\"https://evil.example\">x</a>"_s;
        QTest::newRow("a document type") << u"<!DOCTYPE html><p>x"_s << u"<!DOCTYPE html><p>x"_s;
        QTest::newRow("an escaped bracket stays escaped") << u"&lt;b&gt;"_s << u"&lt;b&gt;"_s;
        QTest::newRow("line breaks kept") << u"first\nsecond"_s << u"first\nsecond"_s;
        QTest::newRow("plain words") << u"Student-t GARCH"_s << u"Student-t GARCH"_s;
        QTest::newRow("NULs dropped") << u"a\u0000b"_s << u"ab"_s;
    }

    void toolTipShowsTheTextAsItIs()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        QWidget widget;
        ConsolePlainText::setToolTip(widget, text);
        QCOMPARE(ShownTextCheck::richParts(widget.toolTip()), QStringList());
        QCOMPARE(shownToolTip(widget), read);
    }

    void blankTextGivesNoToolTip()
    {
        QWidget widget;
        ConsolePlainText::setToolTip(widget, u"x"_s);
        ConsolePlainText::setToolTip(widget, u" \u0000 "_s);
        QVERIFY(widget.toolTip().isEmpty());
    }

    // A label cut short tells its whole text in the tool tip, still as text.
    void labelCutShortToolTipIsText()
    {
        const QString text = u"<img src=\"/x.png\" width=600> "_s + u"estimator "_s.repeated(20);
        ConsoleTextLabel label(text, QFont(), ConsoleTheme::primaryInk());
        label.setMaximumLineCount(1);
        label.resize(120, 20);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QTRY_VERIFY(!label.toolTip().isEmpty());
        QCOMPARE(ShownTextCheck::richParts(label.toolTip()), QStringList());
        QCOMPARE(shownToolTip(label).simplified(), text.simplified());
    }

    // A title folded and cut in a card: the tool tip gives it whole, line breaks and all.
    void titleToolTipIsWhole()
    {
        const QString title = u"<b>Line one</b>\n"_s.repeated(300);
        ConsoleTextLabel label;
        label.setTitleText(title);
        QVERIFY(label.text().size() <= OutsideText::titleCharacters + 1);
        QVERIFY(!label.text().contains(u'\n'));
        QCOMPARE(ShownTextCheck::richParts(label.toolTip()), QStringList());
        QCOMPARE(shownToolTip(label), title.trimmed());
    }

    void badgeIsOneLineOfText()
    {
        ConsoleBadge badge(u"<b>x</b>\n\u0000y\u202E"_s, ConsoleTheme::emerald());
        badge.setElidesText(true);
        QCOMPARE(badge.text(), u"\u2068<b>x</b> y\u202E\u202C\u2069"_s);
        QCOMPARE(ShownTextCheck::richParts(badge.toolTip()), QStringList());
        QCOMPARE(badge.accessibleName(), badge.text());
    }

    // On screen, an override in outside text reverses its own span and nothing after it: a
    // snapshot title "LUN" + U+202E + "gnp.exe" followed by " · 11:23" keeps the time to its
    // right, as the laid-out line shows.
    void overrideReordersOnlyItsOwnSpan()
    {
        const QString outside = u"NUL\u202Egnp.exe"_s;
        const QString after = u" \u00b7 11:23"_s;
        const qsizetype time = after.indexOf(u'1');
        const auto drawnBeforeTitleEnds = [&](const QString& title) {
            const QList<std::optional<qreal>> edges = leftEdges(title + after);
            qreal rightmost = 0;
            for (qsizetype i = 0; i < title.size(); ++i)
                rightmost = std::max(rightmost, edges.at(i).value_or(0));
            return edges.at(title.size() + time).value() < rightmost;
        };
        // The fault this guards against: left alone, the override pulls the time into its run.
        QVERIFY(drawnBeforeTitleEnds(outside));
        const QString shown = OutsideText::isolated(outside);
        QVERIFY2(!drawnBeforeTitleEnds(shown), "the time is drawn inside the title");
        // Within its span the override still reads as the service wrote it: "exe.png".
        const QList<std::optional<qreal>> edges = leftEdges(shown);
        QVERIFY(edges.at(shown.indexOf(u'g')).value() > edges.at(shown.lastIndexOf(u'e')).value());
    }
};

QTEST_MAIN(tst_ConsolePlainText)
#include "tst_ConsolePlainText.moc"
