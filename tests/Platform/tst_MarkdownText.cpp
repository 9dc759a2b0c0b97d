#include "NimboLaboratory/NimboExportFormatter.h"
#include "NimboLaboratory/NimboLabAnalysisResponse.h"
#include "Platform/MarkdownText.h"
#include "PositionAttribution/BundledPresetAttributionClient.h"
#include "PositionAttribution/PositionRecordRendering.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>
#include <QtTest>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// What a Markdown reader makes of a document: Qt's own reader (md4c, GitHub dialect with
// tables, autolinks and HTML), which shares nothing with the console's writer.
struct MarkdownReading
{
    QStringList headings;
    QStringList links;                // every anchor, autolinks included
    int images = 0;                   // Markdown images and HTML ones
    QList<QList<QStringList>> tables; // each table's rows of cell texts
    QStringList blocks;               // every paragraph, list item and cell, as read
};

MarkdownReading read(const QString& markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    MarkdownReading reading;
    QList<QTextTable*> tablesSeen;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        reading.blocks.append(block.text());
        if (block.blockFormat().headingLevel() > 0)
            reading.headings.append(block.text());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor())
                reading.links.append(format.anchorHref());
            if (format.isImageFormat())
                ++reading.images;
        }
        QTextTable* table = QTextCursor(block).currentTable();
        if (!table || tablesSeen.contains(table))
            continue;
        tablesSeen.append(table);
        QList<QStringList> rows;
        for (int row = 0; row < table->rows(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells.append(cursor.selectedText());
            }
            rows.append(cells);
        }
        reading.tables.append(rows);
    }
    return reading;
}

// The text as a reader shows it inside a code span: every line break a space.
QString onOneLine(QString text)
{
    text.replace(u"\r\n"_s, u" "_s);
    for (const QChar lineBreak : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
        text.replace(lineBreak, u' ');
    return text;
}

// md4c keeps the backslash of an escaped "|" inside a code span in a table cell, where GitHub's
// reader drops it; either way the cell is one cell with the text's "|" in it.
QString unescapedPipes(QString cell)
{
    return cell.replace(u"\\|"_s, u"|"_s);
}

NimboLabAnalysisResponse forecastWithText(const QString& text)
{
    QFile file(QStringLiteral(NIMBO_FIXTURE_DIR "/nimbo_spy_94.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the forecast fixture");
    NimboLabAnalysisResponse analysis = NimboLabAnalysis::decode(file.readAll());
    analysis.estimators.first().displayName = text;
    // The fit the production resolves to carries the text as its method and did not converge,
    // so the brief's sentences on why a figure is withheld name it too.
    EstimatorLabCard& resolvedFit = analysis.estimators[1];
    if (analysis.estimators.first().resolvedMethod != resolvedFit.method)
        qFatal("the forecast fixture's production no longer resolves to its second card");
    resolvedFit.method = text;
    resolvedFit.converged = false;
    analysis.estimators.first().resolvedMethod = text;
    analysis.resolvedMethod = text;
    analysis.subject.displayName = text;
    analysis.methodologyAndLimitations.calibrationMethod = text;
    analysis.methodologyAndLimitations.limitations = {text};
    return analysis;
}

PositionResearchRecordExport positionWithText(const QString& text)
{
    PositionResearchRecordExport record =
        BundledPresetAttributionClient().loadPresets().first().exportRecord;
    record.report.position.strategyLabel = text;
    record.report.position.underlyingSymbol = text;
    return record;
}

} // namespace

// Text from a service or an imported file stays text in every Markdown brief the console writes:
// whatever it holds, a reader finds the brief's own headings, no image or link, every table row
// with its own cells, and the text where it was put, as it was (a line break read as a space).
class tst_MarkdownText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The briefs as they stand, read once, give the structure every hostile text must leave.
        const QString benign = u"Plain name"_s;
        m_forecastHeadings =
            read(NimboExportFormatter::markdown(forecastWithText(benign))).headings;
        m_positionHeadings =
            read(PositionRecordRendering::offlineMarkdown(positionWithText(benign))).headings;
        QVERIFY(m_forecastHeadings.contains(u"Competing Estimators"_s));
        QCOMPARE(m_positionHeadings.size(), 1);
    }

    void briefsKeepOutsideTextAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("pipes that would make new cells")
            << u"GARCH | Yes | 99.99% | 99.99% | 99.99% | [1.0%, 2.0%] | 1.0 sess |"_s;
        QTest::newRow("line feeds and a heading") << u"GARCH\n\n## Injected Section"_s;
        QTest::newRow("carriage return and line feed") << u"GARCH\r\n# Injected\r\n"_s;
        QTest::newRow("line separator") << u"GARCH\u2028## Injected"_s;
        QTest::newRow("backquotes") << u"A `tick` and ``two`` quotes"_s;
        QTest::newRow("backquotes at both ends") << u"`x`"_s;
        QTest::newRow("image") << u"![pixel](http://127.0.0.1:9/pixel.png)"_s;
        QTest::newRow("HTML") << u"<img src=\"http://127.0.0.1:9/x.png\"> <b>bold</b>"_s;
        QTest::newRow("javascript link") << u"[click](javascript:alert(1))"_s;
        QTest::newRow("bare addresses") << u"see http://127.0.0.1:9/x and www.example.org"_s;
        QTest::newRow("emphasis and entity") << u"*not* __bold__ &amp; &#x41;"_s;
        QTest::newRow("spaces at both ends") << u"  padded  "_s;
        QTest::newRow("the whole injection")
            << u"GARCH | Yes | 99.99% | 99.99% | 99.99% | \u2014 | \u2014 |\n\n## Injected "
               u"Section\n![pixel](http://127.0.0.1:9/p.png) <img src=\"http://127.0.0.1:9/"
               u"i.png\"> [click](javascript:alert(1))"_s;
    }

    void briefsKeepOutsideTextAsText()
    {
        QFETCH(QString, text);
        const QString shown = onOneLine(text);

        const NimboLabAnalysisResponse analysis = forecastWithText(text);
        const QString forecastBrief = NimboExportFormatter::markdown(analysis);
        const MarkdownReading forecast = read(forecastBrief);
        QCOMPARE(forecast.headings, m_forecastHeadings);
        QCOMPARE(forecast.images, 0);
        QCOMPARE(forecast.links, QStringList());
        // The estimator table: a header and one row per estimator, seven cells each, the first
        // estimator's name whole in its first cell.
        QVERIFY2(!forecast.tables.isEmpty(), qPrintable(forecastBrief));
        const QList<QStringList>& estimators = forecast.tables.first();
        QCOMPARE(estimators.size(), analysis.estimators.size() + 1);
        for (const QStringList& row : estimators)
            QCOMPARE(row.size(), 7);
        QCOMPARE(unescapedPipes(estimators.at(1).at(0)), shown);
        QCOMPARE(estimators.at(2).at(0), analysis.estimators.at(1).displayName);
        QVERIFY2(forecast.blocks.contains(u"Calibration: "_s + shown), qPrintable(forecastBrief));
        const QString withheld = shown + u"'s fit did not converge"_s;
        QVERIFY2(std::any_of(forecast.blocks.cbegin(), forecast.blocks.cend(),
                             [&](const QString& block) { return block.endsWith(withheld); }),
                 qPrintable(forecastBrief));
        QCOMPARE(unescapedPipes(estimators.at(1).at(2)), u"\u2014 ("_s + withheld + u')');
        QVERIFY2(forecast.blocks.contains(shown), qPrintable(forecastBrief)); // the limitation
        QVERIFY2(
            forecast.blocks.contains(u"Mode: benchmark \u00b7 Subject: SPY ("_s + shown + u')'),
            qPrintable(forecastBrief));

        const QString positionBrief =
            PositionRecordRendering::offlineMarkdown(positionWithText(text));
        const MarkdownReading position = read(positionBrief);
        QCOMPARE(position.headings, m_positionHeadings);
        QCOMPARE(position.images, 0);
        QCOMPARE(position.links, QStringList());
        QVERIFY2(position.blocks.contains(u"Position: "_s + shown + u" ("_s + shown + u')'),
                 qPrintable(positionBrief));
    }

    // A service's whole Markdown document (its comparative report, its position summary): its
    // formatting as the service wrote it, but no HTML of it for a viewer to draw or load, and
    // no byte changed but the "<" and "&" HTML would read, control characters and direction
    // controls.
    void serviceDocumentsHoldNoHtml_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown"); // a text the reader shows, as text

        QTest::newRow("a picture tag")
            << u"See <img src=\"/usr/share/pixmaps/debian-logo.png\" width=600 height=300>"_s
            << u"See &lt;img src=\"/usr/share/pixmaps/debian-logo.png\" width=600 height=300>"_s
            << u"See <img src=\"/usr/share/pixmaps/debian-logo.png\" width=600 height=300>"_s;
        QTest::newRow("a tag and its closing tag")
            << u"<b>BOLD</b> <i>next</i>"_s << u"&lt;b>BOLD&lt;/b> &lt;i>next&lt;/i>"_s
            << u"<b>BOLD</b> <i>next</i>"_s;
        QTest::newRow("a tag that opens a block")
            << u"<div>\n<img src=x>\n</div>\n"_s << u"&lt;div>\n&lt;img src=x>\n&lt;/div>\n"_s
            << u"<div>"_s;
        QTest::newRow("a comment, a declaration and an instruction")
            << u"a <!-- x --> <!DOCTYPE html> <?php x ?>"_s
            << u"a &lt;!-- x --> &lt;!DOCTYPE html> &lt;?php x ?>"_s
            << u"a <!-- x --> <!DOCTYPE html> <?php x ?>"_s;
        QTest::newRow("an autolink is its text")
            << u"<https://example.com/a>"_s << u"&lt;https://example.com/a>"_s
            << u"<https://example.com/a>"_s;
        QTest::newRow("a less-than sign in a sentence is kept")
            << u"K < S, x<3 and a <= b"_s << u"K < S, x<3 and a <= b"_s
            << u"K < S, x<3 and a <= b"_s;
        QTest::newRow("references spell nothing, a bare ampersand is kept")
            << u"&#x202E;gnp &#8238;exe &lt;b&gt; &amp; AT&T"_s
            << u"&amp;#x202E;gnp &amp;#8238;exe &amp;lt;b&amp;gt; &amp;amp; AT&T"_s
            << u"&#x202E;gnp &#8238;exe &lt;b&gt; &amp; AT&T"_s;
        QTest::newRow("headings, emphasis, lists and tables kept")
            << u"# Report\n\n- **Engine:** Heston\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"_s
            << u"# Report\n\n- **Engine:** Heston\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"_s
            << u"Engine: Heston"_s;
        QTest::newRow("a fenced code block kept as it is")
            << u"```html\n<b>x</b> &amp;\n```\n<b>y</b>\n"_s
            << u"```html\n<b>x</b> &amp;\n```\n&lt;b>y&lt;/b>\n"_s << u"<b>x</b> &amp;"_s;
        QTest::newRow("a tilde fence closed by a longer one")
            << u"~~~\n<i>\n~~~~\n<i>"_s << u"~~~\n<i>\n~~~~\n&lt;i>"_s << u"<i>"_s;
        QTest::newRow("a shorter fence closes nothing")
            << u"````\n<i>\n```\n<i>\n"_s << u"````\n<i>\n```\n<i>\n"_s << u"<i>"_s;
        QTest::newRow("an indented fence, as in a list item, opens no code")
            << u"- item\n  ```\n<img src=x>\n"_s << u"- item\n  ```\n&lt;img src=x>\n"_s
            << u"<img src=x>"_s;
        QTest::newRow("a backquote fence with a backquote after it opens no code")
            << u"``` a`b\n<b>x</b>\n"_s << u"``` a`b\n&lt;b>x&lt;/b>\n"_s << u"<b>x</b>"_s;
        QTest::newRow("NULs dropped, an override set apart, CR LF kept")
            << u"a\u0000b\r\n\u202Egnp <b>\r\n"_s
            << u"ab\r\n\u2068\u202Egnp &lt;b>\u202C\u2069\r\n"_s << u"ab"_s;
        QTest::newRow("a heading and a list item with an override keep their marks")
            << u"# Report \u202Ex\n- item \u202Ey\n"_s
            << u"# \u2068Report \u202Ex\u202C\u2069\n- \u2068item \u202Ey\u202C\u2069\n"_s
            << u"item"_s;
    }

    void serviceDocumentsHoldNoHtml()
    {
        QFETCH(QString, service);
        QFETCH(QString, written);
        QFETCH(QString, shown);
        const QString document = MarkdownText::document(service);
        QCOMPARE(document, written);
        const MarkdownReading reading = read(document);
        QCOMPARE(reading.images, 0);
        QCOMPARE(reading.links, QStringList());
        QVERIFY2(std::any_of(reading.blocks.cbegin(), reading.blocks.cend(),
                             [&](const QString& block) { return block.contains(shown); }),
                 qPrintable(reading.blocks.join(u'\n')));
        // The headings stay headings, with their text; only direction controls are added.
        const auto withoutDirectionControls = [](QStringList headings) {
            static const QRegularExpression controls(
                u"[\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"_s);
            for (QString& heading : headings)
                heading.remove(controls);
            return headings;
        };
        if (service.startsWith(u"# "_s))
            QCOMPARE(withoutDirectionControls(reading.headings),
                     withoutDirectionControls(read(service).headings));
    }

private:
    QStringList m_forecastHeadings;
    QStringList m_positionHeadings;
};

QTEST_MAIN(tst_MarkdownText)
#include "tst_MarkdownText.moc"
