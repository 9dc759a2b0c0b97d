/*
 * Draws three panels from the view model's request and saved records, and replaces them with new
 * ones whenever either is announced as changed. The panels keep no data of their own: a click
 * calls the view model or emits a signal, and its outcome shows at the next rebuild. A flag and a
 * zero-length timer merge a run of changes into one rebuild, while the constructor draws the first
 * content directly.
 */
#include "PositionAttribution/Views/PositionBuilderStage.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"
#include "PositionAttribution/PositionAttributionCharts.h"
#include "PositionAttribution/PositionNumberText.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "PositionAttribution/Views/PositionViewParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using PositionViewParts::text;

ConsolePanelCard* panel(const QString& title, const QString& eyebrow, QWidget* parent)
{
    return new ConsolePanelCard(title, eyebrow, QString(), ConsoleTheme::signalCyan(), parent);
}

// Installs the layout of the panel's content area, so it must run once per panel: a widget takes a
// single layout. The stretch ahead of the button pushes it to the right edge, and callers append
// their rows below that header.
QVBoxLayout* panelColumn(ConsolePanelCard* panel, QPushButton* button)
{
    auto* column = new QVBoxLayout(panel->contentArea());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addStretch(1);
    header->addWidget(button);
    column->addLayout(header);
    return column;
}

// The returned layout has no parent yet; the caller must add it to the row's layout, which then
// owns it. The two labels are made for the row passed as parent, not for the layout.
QVBoxLayout* stack(QWidget* parent, const QString& top, const QFont& topFont, const QString& bottom,
                   const QFont& bottomFont)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(text(top, topFont, ConsoleTheme::primaryInk(), parent));
    column->addWidget(text(bottom, bottomFont, ConsoleTheme::secondaryInk(), parent));
    return column;
}

} // namespace

PositionBuilderStage::PositionBuilderStage(PositionWorkspaceViewModel& viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("builderStage"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(18);
    for (auto signal : {&PositionWorkspaceViewModel::requestChanged,
                        &PositionWorkspaceViewModel::savedRecordsChanged})
        connect(&m_viewModel, signal, this, [this] {
            // Both signals share this flag. If requestChanged fires twice and savedRecordsChanged
            // once before control returns to the event loop, the first queues a rebuild and the
            // other two return here.
            if (m_refreshPending)
                return;
            m_refreshPending = true;
            // Waiting for the event loop keeps the rows in place while a click on one of them is
            // still being delivered, should that click itself bring on the change. With this stage
            // as the receiver, the timer's call is dropped if the stage is destroyed first.
            QTimer::singleShot(0, this, &PositionBuilderStage::refresh);
        });
    refresh();
}

void PositionBuilderStage::refresh()
{
    // Lowered before the panels are made, so a change announced during the rebuild queues another
    // one instead of being swallowed.
    m_refreshPending = false;
    ConsoleLayouts::clear(m_column);
    m_column->addWidget(legsPanel());
    m_column->addWidget(checkpointsPanel());
    m_column->addWidget(recordsPanel());
}

QWidget* PositionBuilderStage::legsPanel()
{
    const QList<PositionLeg>& legs = m_viewModel.request().position.legs;
    auto* card = panel(QStringLiteral("Position Legs (") + QString::number(legs.size()) + u')',
                       QStringLiteral("Instrument Components"), this);
    card->setObjectName(QStringLiteral("positionLegsPanel"));
    auto* add = new QPushButton(QStringLiteral("Add Leg\u2026"), card->contentArea());
    add->setObjectName(QStringLiteral("addLegButton"));
    connect(add, &QAbstractButton::clicked, this, &PositionBuilderStage::addLegRequested);
    QVBoxLayout* column = panelColumn(card, add);
    for (const PositionLeg& leg : legs) {
        ConsoleBorderedPlate* row = PositionViewParts::listRow(card->contentArea());
        row->setObjectName(QStringLiteral("legRow_") + leg.id());
        // The cast is unchecked and relies on listRow giving its plate a horizontal layout. If
        // that layout type changes, the casts in all three panels must change with it.
        auto* layout = static_cast<QHBoxLayout*>(row->layout());
        layout->addWidget(
            text(leg.displayLabel(), ConsoleFont::sectionTitle(), ConsoleTheme::primaryInk(), row),
            1);
        auto* id = text(leg.id(), ConsoleFont::technicalID(), ConsoleTheme::secondaryInk(), row);
        // The id stays whole however narrow the row is; the label before it holds the stretch and
        // takes up the spare width.
        id->setAllowsTruncation(false);
        layout->addWidget(id);
        // Keeps the last leg from being removed through this panel. With two legs both rows get a
        // button; after one removal the rebuild counts one leg and draws its row without any.
        if (legs.size() >= 2) {
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("removeLegButton"));
            ConsoleFocus::setRole(*remove, ConsoleFocus::ControlRole::destroys);
            ConsolePlainText::setAccessibleName(*remove,
                                                QStringLiteral("Remove ") + leg.displayLabel());
            remove->setAutoRaise(true);
            remove->setIcon(
                ConsoleSymbol::tintedIcon(QStringLiteral("trash"), ConsoleTheme::secondaryInk()));
            // The click comes long after this loop has ended, so the handler holds its own copy of
            // the id rather than a reference to a leg in a list that may have been replaced.
            const QString legId = leg.id();
            connect(remove, &QAbstractButton::clicked, &m_viewModel,
                    [this, legId] { m_viewModel.removeLeg(legId); });
            layout->addWidget(remove);
        }
        column->addWidget(row);
    }
    return card;
}

QWidget* PositionBuilderStage::checkpointsPanel()
{
    const QList<MarketObservationCheckpoint>& checkpoints = m_viewModel.request().checkpoints;
    auto* card = panel(QStringLiteral("Checkpoints (") + QString::number(checkpoints.size()) + u')',
                       QStringLiteral("Pathwise Valuation States"), this);
    card->setObjectName(QStringLiteral("checkpointsPanel"));
    auto* add = new QPushButton(QStringLiteral("Add Checkpoint\u2026"), card->contentArea());
    add->setObjectName(QStringLiteral("addCheckpointButton"));
    connect(add, &QAbstractButton::clicked, this, &PositionBuilderStage::addCheckpointRequested);
    QVBoxLayout* column = panelColumn(card, add);
    // Rows show every decimal they hold: a spot of 550.435 is not the 550.44 of another.
    for (const MarketObservationCheckpoint& checkpoint : checkpoints) {
        ConsoleBorderedPlate* row = PositionViewParts::listRow(card->contentArea());
        row->setObjectName(QStringLiteral("checkpointRow_") + checkpoint.checkpointId);
        auto* layout = static_cast<QHBoxLayout*>(row->layout());
        layout->addLayout(
            stack(row, OutsideText::title(checkpoint.label), ConsoleFont::sectionTitle(),
                  AttributionDateCodec::format(checkpoint.timestamp), ConsoleFont::technicalID()),
            1);
        // The test is for a price being present, not for its value: a price of 0 would still be
        // shown as a figure, and the placeholder stands for no price at all. Both cases carry the
        // same object name.
        ConsoleTextLabel* spot =
            checkpoint.underlyingPrice
                ? text(QStringLiteral("S = $") +
                           PositionNumberText::everyDecimal(checkpoint.underlyingPrice->value, 2),
                       ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(), row)
                : text(QStringLiteral("Missing S\u2080"), ConsoleFont::control(),
                       ConsoleTheme::violetSoft(), row);
        spot->setObjectName(QStringLiteral("checkpointSpot"));
        spot->setAllowsTruncation(false);
        layout->addWidget(spot);
        // Unlike the spot, an absent volatility leaves no placeholder; the row simply ends after
        // the price. The value is turned into a percentage before it is formatted, so the decimals
        // shown are those of the percentage.
        if (checkpoint.volatility) {
            auto* volatility =
                text(QStringLiteral("\u03c3 = ") +
                         PositionNumberText::everyDecimal(
                             PositionNumberText::percentOf(checkpoint.volatility->value), 1) +
                         u'%',
                     ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(), row);
            volatility->setObjectName(QStringLiteral("checkpointVolatility"));
            volatility->setAllowsTruncation(false);
            layout->addWidget(volatility);
        }
        column->addWidget(row);
    }
    return card;
}

QWidget* PositionBuilderStage::recordsPanel()
{
    const QList<PositionResearchRecordExport>& records = m_viewModel.savedRecords();
    auto* card = panel(QStringLiteral("Session Saved Research Records (") +
                           QString::number(records.size()) + u')',
                       QStringLiteral("SHA-256 Verified Snapshots"), this);
    card->setObjectName(QStringLiteral("savedRecordsPanel"));
    auto* save = new QPushButton(QStringLiteral("Save Current Snapshot"), card->contentArea());
    save->setObjectName(QStringLiteral("saveCurrentSnapshotButton"));
    // The record is the service's export of the position, asked for anew.
    ConsoleFocus::setRole(*save, ConsoleFocus::ControlRole::sends);
    // Nothing is added to the panel here. A new row appears once savedRecordsChanged leads to a
    // rebuild that reads the shelf again.
    connect(save, &QAbstractButton::clicked, &m_viewModel,
            [this] { m_viewModel.saveCurrentRecordToShelf(); });
    QVBoxLayout* column = panelColumn(card, save);
    // The save button is already in the header by now, so an empty shelf still offers the way to
    // fill it. The early return leaves the hint as the sole content below.
    if (records.isEmpty()) {
        auto* hint =
            text(QStringLiteral("Save a snapshot or export JSON/Markdown/CSV to keep "
                                "reproducible research records with SHA-256 verification."),
                 ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), card->contentArea(), 0);
        hint->setObjectName(QStringLiteral("savedRecordsHint"));
        column->addWidget(hint);
        return card;
    }
    for (const PositionResearchRecordExport& record : records) {
        ConsoleBorderedPlate* row = PositionViewParts::listRow(card->contentArea());
        row->setObjectName(QStringLiteral("savedRecordRow"));
        auto* layout = static_cast<QHBoxLayout*>(row->layout());
        // A SHA-256 digest is 64 hexadecimal digits; the row shows the first 16 and an ellipsis,
        // enough to tell records apart by eye but not to check a file against. The shortened text
        // is for display and leaves the record's own digest untouched.
        layout->addLayout(
            stack(row, OutsideText::title(record.report.position.strategyLabel),
                  ConsoleFont::sectionTitle(),
                  QStringLiteral("SHA-256: ") + record.recordSha256.left(16) + QChar(0x2026),
                  ConsoleFont::technicalID()),
            1);
        // Presence is tested, not size, so a modeled result of exactly zero still gets its label,
        // while a record without one shows just its title and digest.
        if (record.report.modeledPnlDollars) {
            auto* pnl =
                text(PositionAttributionCharts::signedDollars(*record.report.modeledPnlDollars),
                     ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(), row);
            pnl->setObjectName(QStringLiteral("savedRecordPnl"));
            pnl->setAllowsTruncation(false);
            layout->addWidget(pnl);
        }
        column->addWidget(row);
    }
    return card;
}
