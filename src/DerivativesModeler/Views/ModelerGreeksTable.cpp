/*
 * Lays out a grid of four columns and refills its body cells in place. The constructor puts the
 * headers and a rule on top, then has addRow() make four empty labels for each key and keeps them
 * in m_rows. showRows() writes into those labels by position, so the number and order of the rows
 * are settled at construction.
 */
#include "DerivativesModeler/Views/ModelerGreeksTable.h"

#include "DerivativesModeler/ModelerGreekRowTexts.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QGridLayout>

namespace {

constexpr int columnSpacing = 24;
constexpr int rowSpacing = 10;
constexpr int columnCount = 4;
constexpr int noteColumn = 3;

// One line without truncation keeps a figure from being cut short or wrapped. Callers pass the
// horizontal alignment only; vertical centring is added here.
ConsoleTextLabel* cell(const QString& text, const QFont& font, const ConsoleColor& color,
                       Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new ConsoleTextLabel(text, font, color, parent);
    label->setMaximumLineCount(1);
    label->setAllowsTruncation(false);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

ModelerGreeksTable::ModelerGreeksTable(const QStringList& rowKeys, QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(columnSpacing);
    grid->setVerticalSpacing(rowSpacing);

    const QStringList headers{QStringLiteral("Greek"), QStringLiteral("Per Share"),
                              QStringLiteral("Per Contract (\u00d7100)"),
                              QStringLiteral("Interpretation")};
    for (int column = 0; column < columnCount; ++column) {
        // The two number columns are aligned right, header and values alike. The alignment is
        // given both to the label, for its text, and to the grid, for the label's place in the
        // cell.
        const bool numeric = column == 1 || column == 2;
        const Qt::Alignment alignment = numeric ? Qt::AlignRight : Qt::AlignLeft;
        grid->addWidget(cell(headers.at(column), ConsoleFont::kicker(),
                             ConsoleTheme::secondaryInk(), alignment, this),
                        0, column, alignment);
    }
    grid->addWidget(new ConsoleRule(Qt::Horizontal, this), 1, 0, 1, columnCount);
    // Grid rows 0 and 1 hold the headers and the rule, so the first key lands in row 2 and the
    // last of five in row 6.
    for (int index = 0; index < rowKeys.size(); ++index)
        m_rows.append(addRow(*grid, index + 2, rowKeys.at(index)));
    // The columns keep their natural widths from the leading edge; the notes take what is left.
    grid->setColumnStretch(noteColumn, 1);
}

ModelerGreeksTable::RowLabels ModelerGreeksTable::addRow(QGridLayout& grid, int gridRow,
                                                         const QString& key)
{
    // The initialisers follow the member order of RowLabels: name, per share, per contract, note.
    // Swapping two of them would put texts into the wrong column.
    RowLabels labels{
        cell(QString(), ConsoleFont::control(), ConsoleTheme::primaryInk(), Qt::AlignLeft, this),
        cell(QString(), ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(), Qt::AlignRight,
             this),
        cell(QString(), ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(), Qt::AlignRight,
             this),
        cell(QString(), ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), Qt::AlignLeft,
             this),
    };
    labels.perShare->setObjectName(key + QStringLiteral("PerShare"));
    labels.perContract->setObjectName(key + QStringLiteral("PerContract"));
    grid.addWidget(labels.name, gridRow, 0, Qt::AlignLeft);
    grid.addWidget(labels.perShare, gridRow, 1, Qt::AlignRight);
    grid.addWidget(labels.perContract, gridRow, 2, Qt::AlignRight);
    grid.addWidget(labels.note, gridRow, 3, Qt::AlignLeft);
    return labels;
}

void ModelerGreeksTable::showRows(const QList<ModelerGreekRowTexts>& rows)
{
    // Stops at the shorter of the two lists. With three rows given for five keys, the last two
    // rows keep the texts they had.
    for (qsizetype index = 0; index < rows.size() && index < m_rows.size(); ++index) {
        const ModelerGreekRowTexts& texts = rows.at(index);
        const RowLabels& labels = m_rows.at(index);
        labels.name->setText(texts.name);
        labels.perShare->setText(texts.perShare);
        labels.perContract->setText(texts.perContract);
        labels.note->setText(texts.note);
    }
}
