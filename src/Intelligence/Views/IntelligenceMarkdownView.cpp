#include "Intelligence/Views/IntelligenceMarkdownView.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/IntelligenceInlineMarkdown.h"
#include "Intelligence/IntelligenceMarkdown.h"
#include "Intelligence/Views/IntelligenceMarkdownTable.h"
#include "Intelligence/Views/IntelligenceRichText.h"
#include "Intelligence/Views/IntelligenceSidewaysScroller.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int blockSpacing = 11;
constexpr qreal paragraphLineSpacing = 4;
constexpr qreal itemLineSpacing = 3.5;
constexpr int listSpacing = 6;
constexpr int markerSpacing = 9;
constexpr qreal tableCornerRadius = 7;
constexpr qreal tablePoints = 12.5;
constexpr int dividerPadding = 3;
constexpr int codeInset = 12;
// About two screens of text are built with the view; the rest in slices of this many
// milliseconds.
constexpr qsizetype firstScreenCharacters = 6000;
constexpr qint64 sliceMilliseconds = 12;

} // namespace

IntelligenceMarkdownView::IntelligenceMarkdownView(const QString& source, QWidget* parent)
    : QWidget(parent), m_source(source), m_blocks(IntelligenceMarkdown::parse(source)),
      m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("intelligenceMarkdown"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(blockSpacing);
    // What a window shows of the answer at once is built now; a long answer's rest follows in
    // short slices between the window's own events, so it stays responsive meanwhile.
    qsizetype built = 0;
    while (m_nextBlock < m_blocks.size() && built < firstScreenCharacters)
        built += addNextBlock();
    if (!isComplete())
        QTimer::singleShot(0, this, &IntelligenceMarkdownView::addRemainingBlocks);
}

bool IntelligenceMarkdownView::isComplete() const
{
    return m_nextBlock >= m_blocks.size();
}

qsizetype IntelligenceMarkdownView::addNextBlock()
{
    const IntelligenceMarkdownBlock& block = m_blocks[m_nextBlock++];
    QWidget* widget = blockWidget(block);
    m_column->addWidget(widget);
    widget->show();
    qsizetype size = block.text.size();
    for (const IntelligenceMarkdownListItem& item : block.items)
        size += item.text.size();
    for (const QStringList& row : block.rows)
        for (const QString& cell : row)
            size += cell.size();
    return size;
}

void IntelligenceMarkdownView::addRemainingBlocks()
{
    QElapsedTimer slice;
    slice.start();
    while (!isComplete() && slice.elapsed() < sliceMilliseconds)
        addNextBlock();
    if (isComplete())
        emit completed();
    else
        QTimer::singleShot(0, this, &IntelligenceMarkdownView::addRemainingBlocks);
}

QList<IntelligenceRichText*> IntelligenceMarkdownView::texts() const
{
    return findChildren<IntelligenceRichText*>();
}

QList<IntelligenceMarkdownTable*> IntelligenceMarkdownView::tables() const
{
    return findChildren<IntelligenceMarkdownTable*>();
}

bool IntelligenceMarkdownView::openLink(const QUrl& url)
{
    const auto openable = IntelligenceInlineMarkdown::openableLink(url.toString());
    return openable && QDesktopServices::openUrl(*openable);
}

IntelligenceRichText* IntelligenceMarkdownView::text(const QString& markdown, const QFont& font,
                                                     QWidget* parent)
{
    auto* text = new IntelligenceRichText(markdown, font, ConsoleTheme::primaryInk(), parent);
    connect(text, &IntelligenceRichText::linkActivated, this, &IntelligenceMarkdownView::openLink);
    return text;
}

QWidget* IntelligenceMarkdownView::blockWidget(const IntelligenceMarkdownBlock& block)
{
    using Kind = IntelligenceMarkdownBlock::Kind;
    switch (block.kind) {
    case Kind::heading: {
        IntelligenceRichText* heading =
            text(block.text,
                 ConsoleFont::system(IntelligenceMarkdown::headingPointSize(block.level),
                                     QFont::DemiBold),
                 this);
        heading->setObjectName(QStringLiteral("markdownHeading"));
        heading->setContentsMargins(0, block.level <= 2 ? 6 : 3, 0, 0);
        return heading;
    }
    case Kind::paragraph: {
        IntelligenceRichText* paragraph = text(block.text, ConsoleFont::body(), this);
        paragraph->setObjectName(QStringLiteral("markdownParagraph"));
        paragraph->setLineSpacing(paragraphLineSpacing);
        return paragraph;
    }
    case Kind::bulletList: {
        auto* list = new QWidget(this);
        list->setObjectName(QStringLiteral("markdownList"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(listSpacing);
        for (const IntelligenceMarkdownListItem& item : block.items) {
            auto* row = new QHBoxLayout;
            row->setSpacing(markerSpacing);
            auto* marker = new ConsoleTextLabel(item.marker, ConsoleFont::body(),
                                                ConsoleTheme::electricBlue(), list);
            marker->setObjectName(QStringLiteral("markdownListMarker"));
            marker->setMaximumLineCount(1);
            marker->setAllowsTruncation(false);
            IntelligenceRichText* itemText = text(item.text, ConsoleFont::body(), list);
            itemText->setLineSpacing(itemLineSpacing);
            row->addWidget(marker, 0, Qt::AlignTop);
            row->addWidget(itemText, 1);
            rows->addLayout(row);
        }
        return list;
    }
    case Kind::table: {
        auto* plate =
            new ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), tableCornerRadius, this);
        plate->setObjectName(QStringLiteral("markdownTable"));
        auto* scroller = new IntelligenceSidewaysScroller(plate);
        auto* table = new IntelligenceMarkdownTable(block.headers, block.rows);
        connect(table, &IntelligenceMarkdownTable::linkActivated, this,
                &IntelligenceMarkdownView::openLink);
        scroller->setWidget(table);
        // The plate shows through the grid (the scroll area fills its widget by default).
        table->setAutoFillBackground(false);
        auto* layout = new QVBoxLayout(plate);
        // The plate's hairline stays visible around the scrolling area.
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(scroller);
        return plate;
    }
    case Kind::code: {
        auto* plate =
            new ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), tableCornerRadius, this);
        plate->setObjectName(QStringLiteral("markdownCodeBlock"));
        auto* layout = new QVBoxLayout(plate);
        layout->setContentsMargins(codeInset, codeInset, codeInset, codeInset);
        // The lines as written: never Markdown, breaks kept, wrapped at any character only where
        // a line is longer than the block is wide.
        IntelligenceRichText* code = IntelligenceRichText::plain(
            block.text, ConsoleFont::monospaced(tablePoints), ConsoleTheme::primaryInk(), plate);
        code->setObjectName(QStringLiteral("markdownCode"));
        code->setAccessibleDescription(block.language);
        layout->addWidget(code);
        return plate;
    }
    case Kind::divider: {
        auto* holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("markdownDivider"));
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, dividerPadding, 0, dividerPadding);
        layout->addWidget(new ConsoleRule(holder));
        return holder;
    }
    }
    return new QWidget(this);
}
