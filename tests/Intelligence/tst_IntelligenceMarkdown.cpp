/*
 * Table-driven Qt tests that pin the exact output of the assistant's Markdown parsers, its label
 * texts and its conversion of a hand-off into modeler inputs. Qt Test calls a slot ending in _data
 * first, then runs the slot of the same name once for each row, which fetches its columns by name.
 * Expected blocks come from a small chained builder, expected inline runs from helper functions,
 * and both are compared whole, so a field the parser sets unexpectedly fails the row. Block
 * parsing and inline parsing are tested apart: block texts here still hold their raw inline
 * markers. No state passes from one test to another.
 */
#include "Intelligence/IntelligenceInlineMarkdown.h"
#include "Intelligence/IntelligenceMarkdown.h"
#include "Intelligence/IntelligenceResponse.h"
#include "Intelligence/IntelligenceTexts.h"

#include <QTest>

// Qt Test keeps row values in QVariant-like storage, so a type used in addColumn and QFETCH has to
// be known to the meta-type system. The macro specialises a template, so it must stand at global
// scope and before the first use of the type.
Q_DECLARE_METATYPE(QList<IntelligenceMarkdownBlock>)
Q_DECLARE_METATYPE(IntelligenceMarkdownLimits)
Q_DECLARE_METATYPE(QList<IntelligenceInlineRun>)
Q_DECLARE_METATYPE(IntelligenceModelerHandoff)
Q_DECLARE_METATYPE(ModelerInputs)

namespace {

using Block = IntelligenceMarkdownBlock;
using Run = IntelligenceInlineRun;

// Blocks written as the parser gives them; ids are filled in order.
struct Blocks
{
    // The blocks in document order; the size before an append is the next id.
    QList<Block> blocks;

    // The id is taken before the append, so it equals the block's index: three chained calls give
    // ids 0, 1 and 2. An id set by the caller is overwritten. The returned reference allows
    // chaining on a temporary, which lives until the end of the full expression.
    Blocks& add(Block block)
    {
        block.id = int(blocks.size());
        blocks.append(std::move(block));
        return *this;
    }
    // Fields not named here keep their defaults, and the comparison covers whole blocks, so the
    // parser must leave them at their defaults too. The same holds for the other builders.
    Blocks& heading(int level, const QString& text)
    {
        Block block;
        block.kind = Block::Kind::heading;
        block.level = level;
        block.text = text;
        return add(block);
    }
    Blocks& paragraph(const QString& text)
    {
        Block block;
        block.kind = Block::Kind::paragraph;
        block.text = text;
        return add(block);
    }
    // Numbered and bulleted lists share one kind; the ordered flag tells them apart. The item
    // markers are passed in because numbered items keep the number they were written with.
    Blocks& list(bool ordered, const QList<IntelligenceMarkdownListItem>& items)
    {
        Block block;
        block.kind = Block::Kind::bulletList;
        block.ordered = ordered;
        block.items = items;
        return add(block);
    }
    Blocks& table(const QStringList& headers, const QList<QStringList>& rows)
    {
        Block block;
        block.kind = Block::Kind::table;
        block.headers = headers;
        block.rows = rows;
        return add(block);
    }
    // The text is the code without its fences and without a final line break. A fence that names
    // no language is expected with an empty one.
    Blocks& code(const QString& language, const QString& text)
    {
        Block block;
        block.kind = Block::Kind::code;
        block.language = language;
        block.text = text;
        return add(block);
    }
    Blocks& divider()
    {
        Block block;
        block.kind = Block::Kind::divider;
        return add(block);
    }
    // Returns a copy, so the list outlives the temporary builder. The rows write the conversion
    // out as QList<Block>(...) because the stream operator deduces its type and would otherwise
    // see the builder itself.
    operator QList<Block>() const { return blocks; }
};

// Every unordered item is expected with this dot as its marker, whichever character the source
// used.
IntelligenceMarkdownListItem bullet(const QString& text)
{
    return {QStringLiteral("\u2022"), text};
}

// Failure output for block lists: one line per block, with cells parted by pipes and rows or items
// by semicolons. The last arg call fills %6 to %9 in a single pass, so text put in for one of them
// is not searched for the next. A new field of the block should be added here, or two lists that
// differ in it would print alike.
QString describe(const QList<Block>& blocks)
{
    QStringList lines;
    for (const Block& b : blocks) {
        QStringList items;
        for (const auto& item : b.items)
            items.append(item.marker + u' ' + item.text);
        QStringList rows;
        for (const QStringList& row : b.rows)
            rows.append(row.join(u'|'));
        lines.append(QStringLiteral("#%1 kind %2 level %3 text \"%4\" ordered %5 items [%6] "
                                    "headers [%7] rows [%8] language \"%9\"")
                         .arg(b.id)
                         .arg(int(b.kind))
                         .arg(b.level)
                         .arg(b.text)
                         .arg(b.ordered)
                         .arg(items.join(QStringLiteral("; ")), b.headers.join(u'|'),
                              rows.join(QStringLiteral("; ")), b.language));
    }
    return lines.join(u'\n');
}

// A run with its flags and link at their defaults; the other two helpers start from it.
Run plain(const QString& text)
{
    Run run;
    run.text = text;
    return run;
}

// The flags are positional: strong, emphasis, code, strikethrough. Rows for strikethrough
// therefore have to spell out false for the three before it.
Run styled(const QString& text, bool strong, bool emphasis, bool code = false,
           bool strikethrough = false)
{
    Run run = plain(text);
    run.strong = strong;
    run.emphasis = emphasis;
    run.code = code;
    run.strikethrough = strikethrough;
    return run;
}

// The link is optional, so a run from plain() has none at all, which is different from a run
// holding an empty address.
Run linked(const QString& text, const QString& url)
{
    Run run = plain(text);
    run.link = QUrl(url);
    return run;
}

} // namespace

// The assistant's Markdown reading: the line-based blocks and the inline runs inside them, and
// the screen texts that follow a rule.
class tst_IntelligenceMarkdown : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data()
    {
        // Column names and types must match the QFETCH calls in blocks(); a mismatch shows up when
        // the test runs, not when it compiles.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<Block>>("expected");

        QTest::newRow("CR LF lines join into one paragraph")
            << QStringLiteral("First line\r\nsecond line")
            << QList<Block>(Blocks().paragraph(QStringLiteral("First line second line")));
        // The second paragraph also shows that spaces around a line are trimmed.
        QTest::newRow("a blank line separates paragraphs")
            << QStringLiteral("One.\n\n  Two.  ")
            << QList<Block>(
                   Blocks().paragraph(QStringLiteral("One.")).paragraph(QStringLiteral("Two.")));
        // A heading ends with its own line, so the text below needs no blank line to become a new
        // block.
        QTest::newRow("heading then text")
            << QStringLiteral("# Greeks\nDelta is 0.42.")
            << QList<Block>(Blocks()
                                .heading(1, QStringLiteral("Greeks"))
                                .paragraph(QStringLiteral("Delta is 0.42.")));
        // The hashes need white space and then text after them to make a heading. This row lacks
        // the space; the lone hash further down lacks the text.
        QTest::newRow("#word is text")
            << QStringLiteral("#word") << QList<Block>(Blocks().paragraph(QStringLiteral("#word")));
        // Levels run from 1 to 4. A fifth hash makes the whole line text, hashes included, rather
        // than being lowered to level 4.
        QTest::newRow("five hashes are text")
            << QStringLiteral("##### w")
            << QList<Block>(Blocks().paragraph(QStringLiteral("##### w")));
        QTest::newRow("four hashes and two spaces")
            << QStringLiteral("####  Risk")
            << QList<Block>(Blocks().heading(4, QStringLiteral("Risk")));
        QTest::newRow("a lone hash is text")
            << QStringLiteral(" # ") << QList<Block>(Blocks().paragraph(QStringLiteral("#")));
        // The change of marker does not start a new list, since all three are unordered.
        QTest::newRow("three bullet kinds make one list, each shown as a dot")
            << QStringLiteral("- a\n* b\n\u2022 c")
            << QList<Block>(
                   Blocks().list(false, {bullet(QStringLiteral("a")), bullet(QStringLiteral("b")),
                                         bullet(QStringLiteral("c"))}));
        // Here the ordered flag changes, and one block holds one flag, so the list is closed and
        // another begins without a blank line between them.
        QTest::newRow("- then an ordered item: two lists")
            << QStringLiteral("- a\n1. b")
            << QList<Block>(Blocks()
                                .list(false, {bullet(QStringLiteral("a"))})
                                .list(true, {{QStringLiteral("1."), QStringLiteral("b")}}));
        // Markers are kept as text, dot included: 3, 7 and 12 are not renumbered to 3, 4 and 5.
        // The last item shows that a number may have more than one digit.
        QTest::newRow("ordered items keep their own numbers")
            << QStringLiteral("3. three\n7. seven\n12. twelve")
            << QList<Block>(
                   Blocks().list(true, {{QStringLiteral("3."), QStringLiteral("three")},
                                        {QStringLiteral("7."), QStringLiteral("seven")},
                                        {QStringLiteral("12."), QStringLiteral("twelve")}}));
        // U+0663 is a decimal digit, but U+2166 is a single Roman numeral character, which Unicode
        // classes as a letter number. A check for 0 to 9, or for decimal digits alone, would turn
        // the second line into something other than an item.
        QTest::newRow("numbers of other scripts")
            << QStringLiteral("\u0663. Arabic-Indic three\n\u2166. seven")
            << QList<Block>(Blocks().list(
                   true, {{QStringLiteral("\u0663."), QStringLiteral("Arabic-Indic three")},
                          {QStringLiteral("\u2166."), QStringLiteral("seven")}}));
        // White space must follow the dot, so a decimal at the start of a line is not taken for
        // item 1.
        QTest::newRow("1.5 x is a paragraph")
            << QStringLiteral("1.5 x") << QList<Block>(Blocks().paragraph(QStringLiteral("1.5 x")));
        QTest::newRow("a digit and a dot alone is a paragraph")
            << QStringLiteral("3.") << QList<Block>(Blocks().paragraph(QStringLiteral("3.")));
        QTest::newRow("a list item ends a paragraph")
            << QStringLiteral("Legs:\n- long 140 call")
            << QList<Block>(Blocks()
                                .paragraph(QStringLiteral("Legs:"))
                                .list(false, {bullet(QStringLiteral("long 140 call"))}));
        // Lists are flat: indentation is trimmed and no nesting level is recorded.
        QTest::newRow("an indented item is an ordinary item")
            << QStringLiteral("- a\n    - nested")
            << QList<Block>(Blocks().list(
                   false, {bullet(QStringLiteral("a")), bullet(QStringLiteral("nested"))}));
        // Rows keep the cells they have: three under two headers in the first, one in the second.
        // They are neither padded nor cut to the header, so code that draws a table must cope with
        // both. Colons are accepted in the separator row and leave no trace in the block.
        QTest::newRow("ragged table rows")
            << QStringLiteral("| Leg | Strike |\n|---|:--:|\n| Long | 140 | extra |\n| Short |")
            << QList<Block>(Blocks().table(
                   {QStringLiteral("Leg"), QStringLiteral("Strike")},
                   {{QStringLiteral("Long"), QStringLiteral("140"), QStringLiteral("extra")},
                    {QStringLiteral("Short")}}));
        // The last line has no pipe, and that ends the table without a blank line.
        QTest::newRow("a table without outer pipes, then text")
            << QStringLiteral("a | b\n- | -\n1 | 2\nafter")
            << QList<Block>(Blocks()
                                .table({QStringLiteral("a"), QStringLiteral("b")},
                                       {{QStringLiteral("1"), QStringLiteral("2")}})
                                .paragraph(QStringLiteral("after")));
        // A header is recognised by the separator row below it. Without one, both lines are
        // ordinary text and are joined by a space.
        QTest::newRow("pipes without a separator row are a paragraph")
            << QStringLiteral("left | right\nup | down")
            << QList<Block>(Blocks().paragraph(QStringLiteral("left | right up | down")));
        // The blank line closes the table with no rows. The pipe row after it has no separator
        // below, so it cannot open a new table and becomes a paragraph with its pipes kept.
        QTest::newRow("header, separator, blank line, pipe row")
            << QStringLiteral("| h1 | h2 |\n| --- | --- |\n\n  | x | y |  ")
            << QList<Block>(Blocks()
                                .table({QStringLiteral("h1"), QStringLiteral("h2")}, {})
                                .paragraph(QStringLiteral("| x | y |")));
        // Only the line directly below the header acts as separator. The third line is read as
        // data, giving one row whose cell is a hyphen.
        QTest::newRow("a later separator-looking row is a row")
            << QStringLiteral("|a|\n|-|\n|-|")
            << QList<Block>(Blocks().table({QStringLiteral("a")}, {{QStringLiteral("-")}}));
        // While a paragraph is open the parser has to look one line ahead: the second line would
        // otherwise be joined to "Intro" before its separator is seen.
        QTest::newRow("a table starts inside a paragraph")
            << QStringLiteral("Intro\n| a | b |\n|---|---|")
            << QList<Block>(Blocks()
                                .paragraph(QStringLiteral("Intro"))
                                .table({QStringLiteral("a"), QStringLiteral("b")}, {}));
        QTest::newRow("--- is a divider, four hyphens are not")
            << QStringLiteral("---\n----")
            << QList<Block>(Blocks().divider().paragraph(QStringLiteral("----")));
        // The line is not a divider because of the spaces. The first hyphen is the marker, and the
        // rest is item text that is not read again as a nested list.
        QTest::newRow("spaced hyphens are a list item")
            << QStringLiteral("- - -")
            << QList<Block>(Blocks().list(false, {bullet(QStringLiteral("- -"))}));
        QTest::newRow("*** and ___ end a paragraph")
            << QStringLiteral("text\n***\nmore\n___")
            << QList<Block>(Blocks()
                                .paragraph(QStringLiteral("text"))
                                .divider()
                                .paragraph(QStringLiteral("more"))
                                .divider());
        // The blank line and the two leading spaces inside the fence must survive, since they
        // carry meaning in code. The word after the opening backticks goes to the language field
        // and not into the text.
        QTest::newRow("a fenced block keeps its lines; the language is no content")
            << QStringLiteral("Cost:\n```python\npremium = 9.85 - 5.60\n\n  print(premium)\n```\n"
                              "after")
            << QList<Block>(Blocks()
                                .paragraph(QStringLiteral("Cost:"))
                                .code(QStringLiteral("python"),
                                      QStringLiteral("premium = 9.85 - 5.60\n\n  print(premium)"))
                                .paragraph(QStringLiteral("after")));
        // A closing fence must be at least as long as the opening one. Four tildes open the block,
        // so the line of three is content and the next line of four closes it.
        QTest::newRow("Markdown inside a fence stays as written")
            << QStringLiteral("~~~~\n# not a heading\n| a | b |\n|---|---|\n- item\n~~~\n~~~~")
            << QList<Block>(Blocks().code(
                   QString(),
                   QStringLiteral("# not a heading\n| a | b |\n|---|---|\n- item\n~~~")));
        // The fence is indented by two spaces, so two are taken from the lines inside: the four
        // before "from" become two, which keeps the code's own relative indentation.
        QTest::newRow("an indented fence takes its indentation off the lines")
            << QStringLiteral("  ```sql\n  select 1\n    from t\n  ```")
            << QList<Block>(
                   Blocks().code(QStringLiteral("sql"), QStringLiteral("select 1\n  from t")));
        // An unclosed fence still gives a code block, so an answer that stops in the middle of its
        // code shows as code.
        QTest::newRow("an open fence runs to the end")
            << QStringLiteral("```\nx = 1")
            << QList<Block>(Blocks().code(QString(), QStringLiteral("x = 1")));
        // The last line starts with three backticks but has more of them later on, so it cannot
        // open a fence. It stays a paragraph with its markers, for the inline parser to read.
        QTest::newRow("a fence ends a list; backticks on one line are inline code")
            << QStringLiteral("- item\n```\ncode\n```\n```inline``` text")
            << QList<Block>(Blocks()
                                .list(false, {bullet(QStringLiteral("item"))})
                                .code(QString(), QStringLiteral("code"))
                                .paragraph(QStringLiteral("```inline``` text")));
        // A fence needs three characters, and there is no block kind for quotes here, so both
        // lines join into one paragraph with the quote sign kept.
        QTest::newRow("two backticks and quotes are text")
            << QStringLiteral("``\n> quoted")
            << QList<Block>(Blocks().paragraph(QStringLiteral("`` > quoted")));
        // Lines break at LF or CR LF. The carriage return here stays inside the line, and so does
        // the wide space before it, because trimming touches just the two ends.
        QTest::newRow("non-breaking spaces are trimmed, a lone CR is not a line break")
            << QStringLiteral("\u00a0Spot\u2003\rnext")
            << QList<Block>(Blocks().paragraph(QStringLiteral("Spot\u2003\rnext")));
        // No source gives no blocks at all, not one empty paragraph.
        QTest::newRow("empty text") << QString() << QList<Block>();
    }

    void blocks()
    {
        QFETCH(QString, source);
        QFETCH(QList<Block>, expected);
        const QList<Block> parsed = IntelligenceMarkdown::parse(source);
        // Whole lists are compared, and a failure prints both in readable form, since a bare
        // comparison of these types would not show which block differs.
        QVERIFY2(
            parsed == expected,
            qPrintable(
                QStringLiteral("got\n%1\nexpected\n%2").arg(describe(parsed), describe(expected))));
    }

    void limits_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<IntelligenceMarkdownLimits>("limits");
        QTest::addColumn<QList<Block>>("expected");
        QTest::addColumn<QStringList>("omissions");

        // Changes one limit through a pointer to member and leaves the others at their defaults,
        // so a row can trip just the limit it names. Being generic, it takes members of any type.
        const auto limited = [](auto member, auto value) {
            IntelligenceMarkdownLimits limits;
            limits.*member = value;
            return limits;
        };
        using L = IntelligenceMarkdownLimits;
        // Two blocks against a limit of two: reaching a limit is not passing it, so there must be
        // no note.
        QTest::newRow("at every limit: all of it, nothing said")
            << QStringLiteral("a\n\nb") << limited(&L::entries, 2)
            << QList<Block>(Blocks().paragraph(QStringLiteral("a")).paragraph(QStringLiteral("b")))
            << QStringList();
        // The source has seven lines. "a", a blank one and "b" are read, which leaves a blank
        // line, "c", a blank line and "d": four, blank lines included.
        QTest::newRow("blocks past the limit: the lines left out are counted")
            << QStringLiteral("a\n\nb\n\nc\n\nd") << limited(&L::entries, 2)
            << QList<Block>(Blocks().paragraph(QStringLiteral("a")).paragraph(QStringLiteral("b")))
            << QStringList{QStringLiteral(
                   "This answer is cut after its first 2 blocks (paragraphs, headings, list "
                   "items, tables, code and dividers); left out: 4 lines.")};
        // All items sit in one list block, yet each uses up one entry. Without that, a single
        // endless list would get past the limit. One line is left, so the note uses the singular.
        QTest::newRow("list items count one by one")
            << QStringLiteral("- a\n- b\n- c") << limited(&L::entries, 2)
            << QList<Block>(
                   Blocks().list(false, {bullet(QStringLiteral("a")), bullet(QStringLiteral("b"))}))
            << QStringList{QStringLiteral(
                   "This answer is cut after its first 2 blocks (paragraphs, headings, list "
                   "items, tables, code and dividers); left out: 1 line.")};
        // The third row is passed over and counted, but reading goes on, so the paragraph after
        // the table still appears.
        QTest::newRow("table rows past the limit: the rest of the answer still shows")
            << QStringLiteral("|h|\n|-|\n|1|\n|2|\n|3|\n\nafter") << limited(&L::tableRows, 2)
            << QList<Block>(
                   Blocks()
                       .table({QStringLiteral("h")}, {{QStringLiteral("1")}, {QStringLiteral("2")}})
                       .paragraph(QStringLiteral("after")))
            << QStringList{
                   QStringLiteral("Only the first 2 table rows are shown; left out: 1 row.")};
        // The cut applies to headers and rows alike, which keeps them aligned. The note gives the
        // limit and not how many columns were dropped.
        QTest::newRow("columns past the limit")
            << QStringLiteral("|a|b|c|\n|-|-|-|\n|1|2|3|") << limited(&L::columns, 2)
            << QList<Block>(Blocks().table({QStringLiteral("a"), QStringLiteral("b")},
                                           {{QStringLiteral("1"), QStringLiteral("2")}}))
            << QStringList{QStringLiteral("Table columns after the first 2 are left out.")};
        QTest::newRow("a cell past its length")
            << QStringLiteral("|h|\n|-|\n|abcdef|") << limited(&L::cellCharacters, 3)
            << QList<Block>(Blocks().table({QStringLiteral("h")}, {{QStringLiteral("abc")}}))
            << QStringList{QStringLiteral("Table cells longer than 3 characters are cut short.")};
        // The joining space counts: "abc", a space and "de" make six. The rest of that line and
        // "ij" are skipped up to the blank line, so they cannot come back as a paragraph of their
        // own.
        QTest::newRow("a paragraph past the block length: its other lines are passed over")
            << QStringLiteral("abc\ndefgh\nij\n\nnext") << limited(&L::blockCharacters, 6)
            << QList<Block>(
                   Blocks().paragraph(QStringLiteral("abc de")).paragraph(QStringLiteral("next")))
            << QStringList{QStringLiteral("Paragraphs, headings, list items and code longer than "
                                          "6 characters are cut short.")};
        // The line break counts as well: five digits, one break and two digits make eight. The
        // closing fence must still be found after the cut, or "after" would be swallowed as code.
        QTest::newRow("code past the block length")
            << QStringLiteral("```\n12345\n67890\n```\nafter") << limited(&L::blockCharacters, 8)
            << QList<Block>(Blocks()
                                .code(QString(), QStringLiteral("12345\n67"))
                                .paragraph(QStringLiteral("after")))
            << QStringList{QStringLiteral("Paragraphs, headings, list items and code longer than "
                                          "8 characters are cut short.")};
        // Only the text of the blocks is counted, not the line breaks between them: "abc" uses
        // three of the five characters and "de" the other two. Unlike the block length limit, this
        // one ends the reading, so "ij" does not appear.
        QTest::newRow("the answer's text past its characters: nothing after is read")
            << QStringLiteral("abc\n\ndefgh\n\nij") << limited(&L::characters, 5)
            << QList<Block>(
                   Blocks().paragraph(QStringLiteral("abc")).paragraph(QStringLiteral("de")))
            << QStringList{QStringLiteral("This answer is cut after the first 5 characters of "
                                          "its text; the rest is left out.")};
    }

    // Each limit takes what lies within it, reads on where the rest of the answer can still
    // show, and says what it left out.
    void limits()
    {
        QFETCH(QString, source);
        QFETCH(IntelligenceMarkdownLimits, limits);
        QFETCH(QList<Block>, expected);
        QFETCH(QStringList, omissions);
        const IntelligenceMarkdownReading reading = IntelligenceMarkdown::read(source, limits);
        QVERIFY2(reading.blocks == expected,
                 qPrintable(QStringLiteral("got\n%1\nexpected\n%2")
                                .arg(describe(reading.blocks), describe(expected))));
        // Compares the exact wording and order of the notes, so a changed sentence in the parser
        // has to be changed in the rows too.
        QCOMPARE(reading.omissions, omissions);
    }

    // Six million paragraphs in 30 MB, under the reply's byte cap: the first 10,000 are read,
    // without the rest ever being split into lines, and the note counts what is left out.
    void millionsOfParagraphsAreReadWithinTheLimits()
    {
        // Large enough that splitting or copying the whole source line by line would cost
        // noticeable time and memory.
        const qsizetype paragraphs = 6'000'000;
        const QString source = QStringLiteral("p\n\n").repeated(paragraphs);
        const IntelligenceMarkdownReading reading = IntelligenceMarkdown::read(source);
        // Default limits, the same as those read() uses when it is given none, so the size check
        // follows the default. The number in the note below is written out and must be edited by
        // hand if the default changes.
        const IntelligenceMarkdownLimits limits;
        QCOMPARE(reading.blocks.size(), limits.entries);
        QCOMPARE(reading.blocks.last().text, QStringLiteral("p"));
        // Two lines a paragraph and a last empty one; the last paragraph read ends at its blank
        // line, which is the first one left out.
        const qsizetype linesLeft = 2 * paragraphs + 1 - (2 * limits.entries - 1);
        // With 10,000 entries that is 12,000,001 lines less the 19,999 read, so the note must say
        // 11,980,002.
        QCOMPARE(reading.omissions,
                 QStringList{QStringLiteral("This answer is cut after its first 10000 blocks "
                                            "(paragraphs, headings, list items, tables, code "
                                            "and dividers); left out: %1 lines.")
                                 .arg(linesLeft)});
    }

    // Levels 3 and 4 share one size. Level 4 is the deepest the block parser gives, so no further
    // level is checked.
    void headingSizes()
    {
        QCOMPARE(IntelligenceMarkdown::headingPointSize(1), 17.0);
        QCOMPARE(IntelligenceMarkdown::headingPointSize(2), 15.0);
        QCOMPARE(IntelligenceMarkdown::headingPointSize(3), 13.5);
        QCOMPARE(IntelligenceMarkdown::headingPointSize(4), 13.5);
    }

    void inlineRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Run>>("runs");

        // Unlike the block parser, the inline parser must not trim or fold white space, because
        // the runs are placed next to each other and the spaces at their edges separate words.
        QTest::newRow("plain text keeps its white space")
            << QStringLiteral("  two  spaces\tand a tab ")
            << QList<Run>{plain(QStringLiteral("  two  spaces\tand a tab "))};
        // Tags and entities are not interpreted: "&amp;" stays five characters, and the text
        // remains one run.
        QTest::newRow("HTML shows as text")
            << QStringLiteral("<b>bold</b> &amp; <script>alert(1)</script>")
            << QList<Run>{plain(QStringLiteral("<b>bold</b> &amp; <script>alert(1)</script>"))};
        // A NUL is dropped, and the override left open in the strong run is closed there, so it
        // reverses "gnp" and never the plain run after it.
        QTest::newRow("control characters dropped, direction controls kept to their run")
            << QStringLiteral("**a\u0000\u202Egnp** exe\u0007")
            << QList<Run>{styled(QString::fromUtf16(u"\u2068a\u202Egnp\u202C\u2069"), true, false),
                          plain(QStringLiteral(" exe"))};
        // The markers disappear and the text splits where the style changes. The spaces and
        // punctuation between styled words belong to the plain runs.
        QTest::newRow("strong, emphasis and code")
            << QStringLiteral("**Delta** is *positive*, see `d1`.")
            << QList<Run>{styled(QStringLiteral("Delta"), true, false),
                          plain(QStringLiteral(" is ")),
                          styled(QStringLiteral("positive"), false, true),
                          plain(QStringLiteral(", see ")),
                          styled(QStringLiteral("d1"), false, false, true),
                          plain(QStringLiteral("."))};
        // An underscore between two word characters is no marker, which keeps identifiers whole.
        // The one before "this" follows a space, so it may open emphasis.
        QTest::newRow("underscores inside words stay")
            << QStringLiteral("public_research_only and _this_")
            << QList<Run>{plain(QStringLiteral("public_research_only and ")),
                          styled(QStringLiteral("this"), false, true)};
        QTest::newRow("strong emphasis") << QStringLiteral("***both***")
                                         << QList<Run>{styled(QStringLiteral("both"), true, true)};
        QTest::newRow("strikethrough")
            << QStringLiteral("~~old~~ new")
            << QList<Run>{styled(QStringLiteral("old"), false, false, false, true),
                          plain(QStringLiteral(" new"))};
        // The first asterisk has spaces on both sides, and the double asterisk and the backtick
        // have no partner. The literal markers are merged with the text around them into one run.
        QTest::newRow("unclosed markers show as typed")
            << QStringLiteral("2 * 3 = 6, **open, `tick")
            << QList<Run>{plain(QStringLiteral("2 * 3 = 6, **open, `tick"))};
        // Code is taken up to its closing backtick without reading what is inside, so the text is
        // not strong.
        QTest::newRow("code keeps markers literal")
            << QStringLiteral("`**x**`")
            << QList<Run>{styled(QStringLiteral("**x**"), false, false, true)};
        // The backslash is consumed and the asterisk after it loses its role as a marker.
        QTest::newRow("backslash escapes") << QStringLiteral("\\*not\\* emphasis")
                                           << QList<Run>{plain(QStringLiteral("*not* emphasis"))};
        // The quoted title is neither part of the address nor shown as text.
        QTest::newRow("https link")
            << QStringLiteral("See [the 10-K](https://sec.gov/nvda \"filing\").")
            << QList<Run>{
                   plain(QStringLiteral("See ")),
                   linked(QStringLiteral("the 10-K"), QStringLiteral("https://sec.gov/nvda")),
                   plain(QStringLiteral("."))};
        // The link text is parsed for markers as well, so one run carries both the link and the
        // strong flag. The lambda is there because linked() leaves the flags off.
        QTest::newRow("http link with strong text")
            << QStringLiteral("[**CBOE**](http://cboe.com)") << QList<Run>{[] {
                   Run run = linked(QStringLiteral("CBOE"), QStringLiteral("http://cboe.com"));
                   run.strong = true;
                   return run;
               }()};
        // The address is refused but the reader still sees the words. The address contains
        // parentheses itself, so the parser must match them in pairs; stopping at the first
        // closing one would leave a stray parenthesis in the text.
        QTest::newRow("javascript link keeps only its text")
            << QStringLiteral("[click](javascript:alert(1))")
            << QList<Run>{plain(QStringLiteral("click"))};
        QTest::newRow("file link keeps only its text")
            << QStringLiteral("[key](file:///home/user/.ssh/id_rsa)")
            << QList<Run>{plain(QStringLiteral("key"))};
        QTest::newRow("console scheme link keeps only its text")
            << QStringLiteral("[sign in](yarvo-mac://auth?ticket=x)")
            << QList<Run>{plain(QStringLiteral("sign in"))};
        // The angle brackets are removed, and the address serves as both text and target.
        QTest::newRow("autolink") << QStringLiteral("<https://cboe.com/vix>")
                                  << QList<Run>{linked(QStringLiteral("https://cboe.com/vix"),
                                                       QStringLiteral("https://cboe.com/vix"))};
        // The first bracket has no address after it, and the second has no closing parenthesis, so
        // both stay as typed in a single run.
        QTest::newRow("brackets that are no link")
            << QStringLiteral("[1] and [a](b c")
            << QList<Run>{plain(QStringLiteral("[1] and [a](b c"))};
    }

    void inlineRuns()
    {
        QFETCH(QString, text);
        QFETCH(QList<Run>, runs);
        const QList<Run> parsed = IntelligenceInlineMarkdown::parse(text);
        QStringList got;
        for (const Run& run : parsed)
            got.append(QStringLiteral("[%1 s%2 e%3 c%4 x%5 %6]")
                           .arg(run.text)
                           .arg(run.strong)
                           .arg(run.emphasis)
                           .arg(run.code)
                           .arg(run.strikethrough)
                           .arg(run.link ? run.link->toString() : QString()));
        QVERIFY2(parsed == runs, qPrintable(got.join(u' ')));
    }

    // The rows give plain string literals for a QString column; Qt Test converts them to QString
    // when they are streamed in.
    void openableLinks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://sec.gov/x" << true;
        QTest::newRow("http") << "http://sec.gov/x" << true;
        // URL schemes do not depend on case, so the check must not compare the raw text with
        // lower-case names.
        QTest::newRow("scheme in capitals") << "HTTPS://sec.gov/x" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("console scheme") << "yarvo-mac://auth?ticket=x" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("relative") << "/terms/" << false;
        // The single slash makes "/x" a path, so the scheme is accepted but there is no host to
        // open.
        QTest::newRow("web scheme without host") << "https:/x" << false;
    }

    void openableLinks()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QCOMPARE(IntelligenceInlineMarkdown::openableLink(address).has_value(), opens);
    }

    // The label column holds a result, not an input: the text functions run while the table is
    // being built, and labels() just compares. This lets functions with different parameters share
    // one test.
    void labels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        using namespace IntelligenceTexts;
        // Underscores become spaces and each word gets a capital. The same rule is used for the
        // data boundary.
        QTest::newRow("response mode")
            << turnCardEyebrow(QStringLiteral("restored_snapshot")) << "Restored Snapshot";
        QTest::newRow("no response mode") << turnCardEyebrow(std::nullopt) << "Grounded Research";
        // An empty mode is treated like an absent one, so the card does not show a blank line
        // above its title.
        QTest::newRow("empty response mode") << turnCardEyebrow(QString()) << "Grounded Research";
        QTest::newRow("data boundary")
            << dataBoundaryEyebrow(QStringLiteral("public_research_only"))
            << "Public Research Only";
        QTest::newRow("no data boundary")
            << dataBoundaryEyebrow(std::nullopt) << "Public Research Boundary";
        // The badge has its own rule: an underscore does not part words, so "only" keeps its small
        // letter, while the rest of "EDUCATIONAL" is lowered.
        QTest::newRow("classification keeps underscores")
            << turnCardBadge(QStringLiteral("EDUCATIONAL_only model")) << "Educational_only Model";
        QTest::newRow("no classification, no badge") << turnCardBadge(std::nullopt) << QString();
        QTest::newRow("card title with symbol")
            << turnCardTitle(QStringLiteral("NVDA")) << "NVDA \u00b7 Research Interpretation";
        QTest::newRow("card title without symbol")
            << turnCardTitle(std::nullopt) << "Research Interpretation";
        QTest::newRow("zero turns") << turnCount(0) << "0 turns";
        QTest::newRow("one turn") << turnCount(1) << "1 turn";
        QTest::newRow("no citations") << citationsEyebrow(0) << "0 Attached Citations";
        // Positive amounts get a plus sign, and both amounts get two decimals. The two breakevens
        // are texts and are inserted as given, so "None" passes through. The first two fields are
        // left empty and do not appear in the result.
        QTest::newRow("scenario figures, printf rounding")
            << scenarioDeltaFigures({QString(), QString(), 1.5, -150.0, QStringLiteral("None"),
                                     QStringLiteral("97.5")})
            << "Premium \u0394: +1.50 / sh (-150.00 / contract) \u00b7 Breakeven: None \u2192 97.5";
        // 0.125 is exact in binary, so it is a true tie, and rounding to even gives 0.12 where
        // rounding half up would give 0.13. Zero carries no sign.
        QTest::newRow("ties round to even like printf")
            << scenarioDeltaFigures({QString(), QString(), 0.125, 0, QString(), QString()})
            << "Premium \u0394: +0.12 / sh (0.00 / contract) \u00b7 Breakeven:  \u2192 ";
        IntelligenceModelerHandoff handoff;
        QTest::newRow("hand-off without symbol")
            << handoffTitle(handoff) << "Ready to model strategy in Derivatives Modeler";
        // The title of the row above was computed when it was streamed in, so setting the symbol
        // now does not alter it.
        handoff.symbol = QStringLiteral("AAPL");
        QTest::newRow("hand-off with symbol")
            << handoffTitle(handoff) << "Ready to model AAPL in Derivatives Modeler";
        QTest::newRow("hand-off without prompt")
            << handoffDetail(handoff)
            << "Transfers strategy, strikes, DTE, and volatility into the Modeler workbench.";
    }

    void labels()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(label, expected);
    }

    void handoffInputs_data()
    {
        QTest::addColumn<IntelligenceModelerHandoff>("handoff");
        QTest::addColumn<ModelerInputs>("inputs");
        QTest::addColumn<bool>("known");

        // Builds a hand-off from the fields these rows vary and leaves the rest at their defaults,
        // including whether it needs a spot.
        const auto handoff = [](std::optional<QString> strategy, QList<double> strikes,
                                std::optional<double> iv, int days = 30) {
            IntelligenceModelerHandoff h;
            h.strategy = std::move(strategy);
            h.strikes = std::move(strikes);
            h.impliedVolatilityPct = iv;
            h.dteDays = days;
            return h;
        };
        // An iron condor needs four strikes, so a set of three is dropped whole rather than
        // completed. The spot of 100 is the centre of the default strikes, (88 + 112) / 2, and not
        // of those given. Days and volatility are still taken from the hand-off.
        QTest::newRow("iron condor with three strikes takes its default strikes")
            << handoff(QStringLiteral("iron_condor"), {90, 95, 105}, 22.0, 45)
            << ModelerInputs{ModelerStrategy::ironCondor, 100, {88, 94, 106, 112}, 45, 22, 4.5, 0}
            << true;
        QTest::newRow("unknown strategy opens a bull call spread on its strikes")
            << handoff(QStringLiteral("butterfly"), {95, 105}, std::nullopt)
            << ModelerInputs{ModelerStrategy::bullCallSpread, 100, {95, 105}, 30, 30, 4.5, 0}
            << false;
        // The spot is (97 + 105) / 2 = 101. The given 7 days and 40 volatility are used even
        // though neither strategy nor strikes were.
        QTest::newRow("no strategy: the default strikes, the spot between them")
            << handoff(std::nullopt, {}, 40.0, 7)
            << ModelerInputs{ModelerStrategy::bullCallSpread, 101, {97, 105}, 7, 40, 4.5, 0}
            << false;
        QTest::newRow("long put with its one strike: the spot at the strike")
            << handoff(QStringLiteral("long_put"), {92.5}, 31.0)
            << ModelerInputs{ModelerStrategy::longPut, 92.5, {92.5}, 30, 31, 4.5, 0} << true;
        // Both strikes and the volatility are replaced by defaults, as if they had not been given.
        // The structure still counts as known, because that depends on the name and not on the
        // numbers.
        QTest::newRow("unusable strikes and volatility are not priced")
            << handoff(QStringLiteral("bear_put_spread"), {-5, 1e300}, 1e6)
            << ModelerInputs{ModelerStrategy::bearPutSpread, 101, {97, 105}, 30, 30, 4.5, 0}
            << true;
        // The centre is (430 + 470) / 2 = 450, and the inner pair gives the same.
        QTest::newRow("SPY iron condor without a spot sits at its centre, not at $100")
            << handoff(QStringLiteral("iron_condor"), {430, 440, 460, 470}, 18.0, 30)
            << ModelerInputs{ModelerStrategy::ironCondor, 450, {430, 440, 460, 470}, 30, 18, 4.5, 0}
            << true;
        // A hand-off never carries a spot: one that says it needs none would still be priced at
        // a price nobody gave, and $100 makes a QQQ 500/510 spread worth nothing.
        IntelligenceModelerHandoff saysNoSpotNeeded =
            handoff(QStringLiteral("bull_call_spread"), {500, 510}, 21.0, 30);
        // The flag must make no difference: the spot is still (500 + 510) / 2 = 505.
        saysNoSpotNeeded.needsSpot = false;
        QTest::newRow("QQQ 500/510 that says it needs no spot: at its centre too")
            << saysNoSpotNeeded
            << ModelerInputs{ModelerStrategy::bullCallSpread, 505, {500, 510}, 30, 21, 4.5, 0}
            << true;
    }

    void handoffInputs()
    {
        QFETCH(IntelligenceModelerHandoff, handoff);
        QFETCH(ModelerInputs, inputs);
        QFETCH(bool, known);
        // The two calls are independent: an unknown structure still yields complete inputs, so
        // whoever needs to know about the substitution has to ask for it separately.
        QCOMPARE(handoff.modelerInputs(), inputs);
        QCOMPARE(handoff.namesKnownStructure(), known);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below must
// follow the class, because a Q_OBJECT class defined in a source file has its meta-object code
// compiled into that same file.
QTEST_GUILESS_MAIN(tst_IntelligenceMarkdown)
#include "tst_IntelligenceMarkdown.moc"
