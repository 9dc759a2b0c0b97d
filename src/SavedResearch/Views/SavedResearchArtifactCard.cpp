/*
 * Lays out one saved snapshot as a card and turns clicks on its buttons into requests. The
 * constructor stacks the rows from top to bottom and reads the envelope just while it runs; the
 * card keeps no copy, so a snapshot whose content changes needs a new card. The builders hand back
 * layouts without a parent, which the constructor adopts by adding them, while the widgets in them
 * belong to the card from the start. The signals carry no snapshot, so whoever makes the card has
 * to remember which one it stands for.
 */
#include "SavedResearch/Views/SavedResearchArtifactCard.h"

#include "Design/ConsoleBadge.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"
#include "SavedResearch/SavedResearchDrawerModel.h"
#include "SavedResearch/Views/SummaryMetricChip.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int inset = 16;
constexpr int rowSpacing = 12;
constexpr int timeSpacing = 6;
constexpr int titleSpacing = 4;
constexpr int chipSpacing = 10;
constexpr int actionSpacing = 10;
constexpr qreal cornerRadius = 8.0;
constexpr qreal trashPoints = 15.0;

// The parent owns the label, so a caller may drop the pointer once the label is placed. The
// separator dot passes an empty object name, having nothing to be looked up by.
ConsoleTextLabel* label(const QString& text, const QFont& font, const ConsoleColor& color,
                        const QString& objectName, QWidget* parent)
{
    auto* result = new ConsoleTextLabel(text, font, color, parent);
    result->setObjectName(objectName);
    return result;
}

// Returns the label it was given, so that the call can wrap label() inside addWidget. With
// truncation off, the text is not to be shortened when the heading row gets narrow.
ConsoleTextLabel* oneLine(ConsoleTextLabel* label)
{
    label->setMaximumLineCount(1);
    label->setAllowsTruncation(false);
    return label;
}

} // namespace

SavedResearchArtifactCard::SavedResearchArtifactCard(const ResearchArtifactEnvelope& envelope,
                                                     const QString& destinationTitle,
                                                     const QStringList& metricOrder,
                                                     QWidget* parent)
    : ConsoleBorderedPlate(ConsoleTheme::surfacePrimary(), cornerRadius, parent)
{
    setObjectName(QStringLiteral("savedResearchArtifactCard"));
    // The name for assistive tools goes through OutsideText::title rather than being the raw
    // title, since a title may come from an imported file.
    ConsolePlainText::setAccessibleName(*this, OutsideText::title(envelope.title));
    // A second visit finds the keyboard on this snapshot's control, wherever the list puts it.
    ConsoleFocus::setItemIdentity(*this, envelope.id.toString(QUuid::WithoutBraces));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(rowSpacing);
    layout->addLayout(buildHeadingRow(envelope, destinationTitle));
    layout->addLayout(buildTitleBlock(envelope));
    // Without metrics the row is left out altogether. An empty row would still cost a gap: three
    // rows have two gaps of 12 pixels, four rows have three.
    if (!envelope.summaryMetrics.isEmpty())
        layout->addWidget(buildMetricsRow(envelope, metricOrder));
    layout->addLayout(buildActionRow(envelope));
}

QLayout* SavedResearchArtifactCard::buildHeadingRow(const ResearchArtifactEnvelope& envelope,
                                                    const QString& destinationTitle)
{
    auto* badge = new ConsoleBadge(destinationTitle, ConsoleTheme::electricBlue(), this);
    badge->setObjectName(QStringLiteral("artifactDestinationBadge"));

    // The application's default locale, made once so that the date and the time are formatted by
    // the same rules.
    const QLocale locale;
    const QFont font = ConsoleFont::technicalID();
    const ConsoleColor ink = ConsoleTheme::secondaryInk();
    auto* row = new QHBoxLayout;
    row->setSpacing(timeSpacing);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width, which keeps the badge at the left edge and the date,
    // dot and time together at the right.
    row->addStretch(1);
    row->addWidget(oneLine(label(SavedResearchDrawerModel::createdDate(envelope.createdAt, locale),
                                 font, ink, QStringLiteral("artifactCreatedDate"), this)));
    row->addWidget(oneLine(label(QStringLiteral("\u00b7"), font, ink, QString(), this)));
    row->addWidget(oneLine(label(SavedResearchDrawerModel::createdTime(envelope.createdAt, locale),
                                 font, ink, QStringLiteral("artifactCreatedTime"), this)));
    return row;
}

QLayout* SavedResearchArtifactCard::buildTitleBlock(const ResearchArtifactEnvelope& envelope)
{
    auto* block = new QVBoxLayout;
    block->setSpacing(titleSpacing);
    // A title of any length, with any line breaks, keeps the card to a few lines.
    auto* title = label(QString(), ConsoleFont::panelTitle(), ConsoleTheme::primaryInk(),
                        QStringLiteral("artifactTitle"), this);
    title->setTitleText(envelope.title);
    auto* subtitle = label(QString(), ConsoleFont::secondary(), ConsoleTheme::secondaryInk(),
                           QStringLiteral("artifactSubtitle"), this);
    // Like the title, the subtitle is built empty and then filled through setTitleText, so that it
    // gets the same treatment of length and line breaks.
    subtitle->setTitleText(envelope.subtitle);
    block->addWidget(title);
    block->addWidget(subtitle);
    return block;
}

QWidget* SavedResearchArtifactCard::buildMetricsRow(const ResearchArtifactEnvelope& envelope,
                                                    const QStringList& metricOrder)
{
    // The chips neither wrap nor scroll: a row wider than the card is cut at its edge rather
    // than widening the card.
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("artifactMetrics"));
    // Ignored makes the surrounding layout count the row's least width as zero; under another
    // policy the chips' own least widths would add up and push the card wider. Fixed takes the
    // height from the size hint.
    row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(chipSpacing);
    // The chips have the row as their parent, not the card: that is what cuts them at the row's
    // edge, and they are deleted with it.
    for (const auto& [key, value] :
         SavedResearchDrawerModel::metricsInDisplayOrder(envelope, metricOrder))
        chips->addWidget(new SummaryMetricChip(key, value, row));
    chips->addStretch(1);
    // This has to come after the last chip is added. The hint is the height of the tallest chip,
    // and before the loop it would be that of an empty row.
    row->setMinimumHeight(row->sizeHint().height());
    return row;
}

QLayout* SavedResearchArtifactCard::buildActionRow(const ResearchArtifactEnvelope& envelope)
{
    auto* digest = label(SavedResearchDrawerModel::digestExcerpt(envelope.contentSHA256),
                         ConsoleFont::technicalID(), ConsoleTheme::tertiaryInk(),
                         QStringLiteral("artifactDigest"), this);
    digest->setMaximumLineCount(1);

    auto* restore =
        new ConsoleProminentButton(QStringLiteral("Restore"), ConsoleTheme::electricBlue(), this);
    restore->setObjectName(QStringLiteral("restoreArtifactButton"));
    // One signal is connected straight to another; the checked flag that clicked carries is
    // dropped, as restoreRequested takes no argument.
    connect(restore, &QAbstractButton::clicked, this, &SavedResearchArtifactCard::restoreRequested);

    auto* exportButton = new QPushButton(QStringLiteral("Export JSON"), this);
    exportButton->setObjectName(QStringLiteral("exportArtifactButton"));
    connect(exportButton, &QAbstractButton::clicked, this,
            &SavedResearchArtifactCard::exportRequested);

    auto* trash = new QToolButton(this);
    trash->setObjectName(QStringLiteral("deleteArtifactButton"));
    trash->setAutoRaise(true);
    trash->setIcon(ConsoleSymbol::tintedIcon(QStringLiteral("trash"), ConsoleTheme::crimson()));
    trash->setIconSize(ConsoleSymbol::symbolSize(trashPoints));
    trash->setAccessibleName(QStringLiteral("Delete"));
    trash->setToolTip(QStringLiteral("Delete this snapshot"));
    // After a delete the keyboard goes to a neighbour, never to the next row's delete, where
    // Space again would delete another snapshot.
    ConsoleFocus::setRole(*trash, ConsoleFocus::ControlRole::destroys);
    // The card does not remove itself. It stays until the drawer rebuilds its list, so a delete
    // that could not be written leaves the snapshot in view.
    connect(trash, &QAbstractButton::clicked, this, &SavedResearchArtifactCard::deleteRequested);

    auto* row = new QHBoxLayout;
    row->setSpacing(actionSpacing);
    // Stretch 1 gives the digest whatever width the three buttons leave over, and so holds the
    // buttons at the right edge at their own size.
    row->addWidget(digest, 1, Qt::AlignVCenter);
    row->addWidget(restore, 0, Qt::AlignVCenter);
    row->addWidget(exportButton, 0, Qt::AlignVCenter);
    row->addWidget(trash, 0, Qt::AlignVCenter);
    return row;
}
