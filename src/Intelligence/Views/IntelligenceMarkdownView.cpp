#include "Intelligence/Views/IntelligenceMarkdownView.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/IntelligenceInlineMarkdown.h"
#include "Intelligence/IntelligenceMarkdown.h"
#include "Intelligence/Views/IntelligenceRichText.h"
#include "Intelligence/Views/IntelligenceSidewaysScroller.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int blockSpacing = 11;
constexpr qreal paragraphLineSpacing = 4;
constexpr qreal itemLineSpacing = 3.5;
constexpr int listSpacing = 6;
constexpr int markerSpacing = 9;
constexpr int tableColumnSpacing = 20;
constexpr int tableRowSpacing = 9;
constexpr int tableInset = 12;
constexpr qreal tableCornerRadius = 7;
constexpr qreal tablePoints = 12.5;
constexpr int dividerPadding = 3;

} // namespace

IntelligenceMarkdownView::IntelligenceMarkdownView(const QString& source, QWidget* parent)
    : QWidget(parent), m_source(source)
{
    setObjectName(QStringLiteral("intelligenceMarkdown"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(blockSpacing);
    for (const IntelligenceMarkdownBlock& block : IntelligenceMarkdown::parse(source))
        column->addWidget(blockWidget(block));
}

QList<IntelligenceRichText*> IntelligenceMarkdownView::texts() const
{
    return findChildren<IntelligenceRichText*>();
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
        auto* grid = new QWidget;
        grid->setAutoFillBackground(false);
        auto* cells = new QGridLayout(grid);
        cells->setContentsMargins(tableInset, tableInset, tableInset, tableInset);
        cells->setHorizontalSpacing(tableColumnSpacing);
        cells->setVerticalSpacing(tableRowSpacing);
        const int columns = int(block.headers.size());
        for (int c = 0; c < columns; ++c) {
            IntelligenceRichText* header =
                text(block.headers[c], ConsoleFont::system(tablePoints, QFont::DemiBold), grid);
            header->setColor(ConsoleTheme::secondaryInk());
            header->setWraps(false);
            cells->addWidget(header, 0, c, Qt::AlignLeft | Qt::AlignVCenter);
        }
        cells->addWidget(new ConsoleRule(grid), 1, 0, 1, columns);
        for (int r = 0; r < block.rows.size(); ++r) {
            // As many cells as there are headers: extra cells are dropped, missing ones empty.
            for (int c = 0; c < columns; ++c) {
                const QStringList& row = block.rows[r];
                IntelligenceRichText* cell = text(c < row.size() ? row[c] : QString(),
                                                  ConsoleFont::monospaced(tablePoints), grid);
                cell->setWraps(false);
                cells->addWidget(cell, r + 2, c, Qt::AlignLeft | Qt::AlignVCenter);
            }
        }
        scroller->setWidget(grid);
        // The plate shows through the cells (the scroll area fills its widget by default).
        grid->setAutoFillBackground(false);
        grid->adjustSize();
        auto* layout = new QVBoxLayout(plate);
        // The plate's hairline stays visible around the scrolling area.
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(scroller);
        return plate;
    }
    case Kind::code:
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
