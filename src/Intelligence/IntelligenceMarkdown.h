#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One item of a list block: its marker as shown ("•", or an ordered item's own number and a
// full stop) and its text, still holding inline Markdown.
struct IntelligenceMarkdownListItem
{
    QString marker;
    QString text;

    friend bool operator==(const IntelligenceMarkdownListItem&,
                           const IntelligenceMarkdownListItem&) = default;
};

// One block of an answer. `id` is the block's position in its parse (0, 1, 2, ...). Which
// members carry meaning depends on the kind: a heading its level (1 to 4) and text, a paragraph
// its text, a list whether it is ordered and its items, a table its headers and rows (rows keep
// the cells as written: the view shows as many as there are headers), a code block its lines as
// written (joined by line feeds) and the language named after its opening fence, a divider
// nothing.
struct IntelligenceMarkdownBlock
{
    enum class Kind
    {
        heading,
        paragraph,
        bulletList,
        table,
        code,
        divider
    };

    Kind kind = Kind::paragraph;
    int id = 0;
    int level = 0;
    QString text;
    bool ordered = false;
    QList<IntelligenceMarkdownListItem> items;
    QStringList headers;
    QList<QStringList> rows;
    QString language;

    friend bool operator==(const IntelligenceMarkdownBlock&,
                           const IntelligenceMarkdownBlock&) = default;
};

// How much of an answer's Markdown is read, each far above any real answer, so that a reply
// under the byte cap can hold neither the window nor the memory: what lies beyond is left out,
// and the reading says what (IntelligenceMarkdownReading::omissions).
struct IntelligenceMarkdownLimits
{
    // Headings, paragraphs, list items, tables, code blocks and dividers together.
    int entries = 10000;
    // Body rows of all the answer's tables together.
    int tableRows = 20000;
    // Cells of a header or body row; the view shows no more columns than the header has.
    int columns = 32;
    // Characters of one table cell.
    int cellCharacters = 2000;
    // Characters of one heading, paragraph, list item or code block: what one slice of the
    // window's time lays out.
    int blockCharacters = 20000;
    // Characters of text in the whole answer, cells included.
    qsizetype characters = 2000000;
};

// The blocks of an answer within the limits, and one sentence for each limit it reached.
struct IntelligenceMarkdownReading
{
    QList<IntelligenceMarkdownBlock> blocks;
    QStringList omissions;
};

// The assistant's own line-based block reading of Markdown answers: headings ("#" to "####"
// and a space), paragraphs, bullet and ordered lists, pipe tables with a separator row, and
// "---", "***" or "___" dividers, and code fenced by three or more backticks or tildes (the
// lines inside are content exactly as written, never Markdown; a fence left open runs to the
// end). Indentation is ignored elsewhere (nested lists flatten), and there are no quotes or
// underlined headings: such lines read as paragraphs. Text inside a block is left as written for
// the inline reading. One pass over the lines, never holding them all: a reply of millions of
// lines costs what its shown part costs, plus one scan.
namespace IntelligenceMarkdown {

IntelligenceMarkdownReading read(QStringView source, const IntelligenceMarkdownLimits& limits = {});
// The blocks of read() within the usual limits.
QList<IntelligenceMarkdownBlock> parse(const QString& source);

// Point size of a heading's semibold system font: 17, 15, then 13.5 for levels 3 and 4.
qreal headingPointSize(int level);

} // namespace IntelligenceMarkdown
