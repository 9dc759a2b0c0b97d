/*
 * Supplies the shared pieces of the chart cards: theme colours for tints, metric chips, a wrapping
 * legend, and the bordered card whose header holds title, subtitle and chips. Chips and legend
 * entries are plain values that their widgets keep and paint without child labels, so size hints
 * and paint events have to measure with the same fonts. A card passes its chips on to the chip
 * row, which rewrites or replaces the chip widgets and hides itself when there are none.
 */
#include "NimboLaboratory/Views/NimboChartKit.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"
#include "Platform/OutsideText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr qreal chipPaddingX = 10;
constexpr qreal chipPaddingY = 6;
constexpr qreal chipLineSpacing = 2;
constexpr qreal swatchSide = 10;
constexpr qreal swatchGap = 6;
constexpr qreal entryGap = 16;
constexpr int cardPadding = 18;
constexpr int cardSpacing = 14;
// The most average characters a chip's label or value asks room for: a figure or a short name
// fits; a longer name (a service's) is cut, whole in the chip's tool tip.
constexpr qreal chipTextCharacters = 24;

// A text asks for its own width up to 24 average characters. If these are 7 pixels wide the limit
// is 168, so a text of 90 keeps 90 and one of 210 gets 168. chipIsCut() tests against the same
// limit and has to change with it.
qreal chipTextWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    return std::min(metrics.horizontalAdvance(text),
                    metrics.averageCharWidth() * chipTextCharacters);
}

bool chipIsCut(const NimboChip& chip)
{
    const QFontMetricsF label(ConsoleFont::kicker());
    const QFontMetricsF value(ConsoleFont::numericReadout());
    return label.horizontalAdvance(chip.label) > label.averageCharWidth() * chipTextCharacters ||
           value.horizontalAdvance(chip.value) > value.averageCharWidth() * chipTextCharacters;
}

} // namespace

ConsoleColor nimboTintColor(NimboTint tint)
{
    // Without a default case, a compiler that checks enum switches can point out a tint that has
    // no colour yet. The return after the switch serves a value outside the enum.
    switch (tint) {
    case NimboTint::electricBlue:
        return ConsoleTheme::electricBlue();
    case NimboTint::signalCyan:
        return ConsoleTheme::signalCyan();
    case NimboTint::slateViolet:
        return ConsoleTheme::slateViolet();
    case NimboTint::violetSoft:
        return ConsoleTheme::violetSoft();
    case NimboTint::emerald:
        return ConsoleTheme::emerald();
    case NimboTint::crimson:
        return ConsoleTheme::crimson();
    case NimboTint::tertiaryInk:
        return ConsoleTheme::tertiaryInk();
    case NimboTint::secondaryInk:
        return ConsoleTheme::secondaryInk();
    case NimboTint::primaryInk:
        return ConsoleTheme::primaryInk();
    }
    return ConsoleTheme::primaryInk();
}

ConsoleTextLabel* nimboLabel(const QString& text, const QFont& font, const ConsoleColor& color,
                             QWidget* parent, const QString& objectName)
{
    auto* label = new ConsoleTextLabel(text, font, color, parent);
    label->setMaximumLineCount(0);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

NimboMetricChip::NimboMetricChip(const NimboChip& chip, QWidget* parent)
    : QWidget(parent), m_chip(chip)
{
    // Set here as well as in setChip(), since that returns early for a chip equal to m_chip. The
    // accessible name matters because the texts are painted, so there is no label for a screen
    // reader to find.
    ConsolePlainText::setAccessibleName(*this, chip.label + QStringLiteral(": ") + chip.value);
    ConsolePlainText::setToolTip(*this, chipIsCut(chip) ? chip.label + u'\n' + chip.value
                                                        : QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NimboMetricChip::setChip(const NimboChip& chip)
{
    if (chip == m_chip)
        return;
    m_chip = chip;
    ConsolePlainText::setAccessibleName(*this, chip.label + QStringLiteral(": ") + chip.value);
    ConsolePlainText::setToolTip(*this, chipIsCut(chip) ? chip.label + u'\n' + chip.value
                                                        : QString());
    updateGeometry();
    update();
}

QSize NimboMetricChip::sizeHint() const
{
    const QFontMetricsF label(ConsoleFont::kicker());
    const QFontMetricsF value(ConsoleFont::numericReadout());
    const qreal width = std::max(chipTextWidth(ConsoleFont::kicker(), m_chip.label),
                                 chipTextWidth(ConsoleFont::numericReadout(), m_chip.value));
    const qreal height = label.height() + chipLineSpacing + value.height();
    // toSize() rounds to the nearest pixel, and the extra 1 keeps that from cutting the text. A
    // text 90.4 wide gives 111.4, rounded to 111, which leaves 91 inside the padding; without the
    // 1 only 90 would be left and the text would be elided.
    return QSizeF(width + 2 * chipPaddingX + 1, height + 2 * chipPaddingY).toSize();
}

void NimboMetricChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QColor tint = nimboTintColor(m_chip.tint).resolved();
    ConsoleCardPainter::fillCard(painter, bounds, 6, ConsoleTheme::surfaceElevated().resolved());
    QColor border = tint;
    // Scales the tint's own opacity instead of replacing it: an opaque tint gives 0.28, one at 0.5
    // gives 0.14.
    border.setAlphaF(tint.alphaF() * 0.28);
    ConsoleCardPainter::strokeCardBorder(painter, bounds, 6, border);

    const QRectF inner = bounds.adjusted(chipPaddingX, chipPaddingY, -chipPaddingX, -chipPaddingY);
    const QFontMetricsF labelMetrics(ConsoleFont::kicker());
    painter.setFont(ConsoleFont::kicker());
    painter.setPen(ConsoleTheme::secondaryInk().resolved());
    // The text is brought to one line first, then elided, and isolated last, so that eliding
    // measures the bare line and cannot cut off anything isolated() adds.
    painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), labelMetrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     OutsideText::isolated(labelMetrics.elidedText(
                         OutsideText::oneLine(m_chip.label), Qt::ElideRight, inner.width())));
    painter.setFont(ConsoleFont::numericReadout());
    painter.setPen(tint);
    painter.drawText(QRectF(inner.left(), inner.top() + labelMetrics.height() + chipLineSpacing,
                            inner.width(), QFontMetricsF(ConsoleFont::numericReadout()).height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     OutsideText::isolated(QFontMetricsF(ConsoleFont::numericReadout())
                                               .elidedText(OutsideText::oneLine(m_chip.value),
                                                           Qt::ElideRight, inner.width())));
}

NimboChipRow::NimboChipRow(QWidget* parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(10);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NimboChipRow::setChips(const QList<NimboChip>& chips)
{
    // Rewritten in place, and retired (never deleted at once) only when their number changes: the
    // pointer leaving the fan chart's plot onto a chip rewrites the chips while Qt still has the
    // chip's enter event to deliver, so a chip deleted there took the process with it.
    const QList<NimboMetricChip*> shown = chipWidgets();
    // Three chips over three are rewritten one by one; four over three retire the whole row and
    // build four new ones. An empty list over an empty row takes the first branch with nothing to
    // do.
    if (shown.size() == chips.size()) {
        for (qsizetype i = 0; i < chips.size(); ++i)
            shown[i]->setChip(chips[i]);
    } else {
        ConsoleLayouts::retireAll(m_row);
        for (const NimboChip& chip : chips)
            m_row->addWidget(new NimboMetricChip(chip, this), 0, Qt::AlignVCenter);
    }
    setVisible(!chips.isEmpty());
}

// The layout is the one record of the chips, so there is no second list to keep in step. The cast
// skips an item that holds no chip.
QList<NimboMetricChip*> NimboChipRow::chipWidgets() const
{
    QList<NimboMetricChip*> chips;
    for (int i = 0; i < m_row->count(); ++i)
        if (auto* chip = qobject_cast<NimboMetricChip*>(m_row->itemAt(i)->widget()))
            chips.append(chip);
    return chips;
}

QList<NimboChip> NimboChipRow::chips() const
{
    QList<NimboChip> chips;
    for (const NimboMetricChip* chip : chipWidgets())
        chips.append(chip->chip());
    return chips;
}

NimboLegendRow::NimboLegendRow(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth(), and wrapped lines would get no
    // room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NimboLegendRow::setEntries(const QList<Entry>& entries)
{
    // The legend names series from the service: each label is drawn and measured as one line of
    // plain text.
    m_entries = entries;
    for (Entry& entry : m_entries)
        entry.label = OutsideText::oneLine(entry.label);
    updateGeometry();
    update();
}

QStringList NimboLegendRow::labels() const
{
    QStringList labels;
    for (const Entry& entry : m_entries)
        labels.append(entry.label);
    return labels;
}

// Fills each line from the left. With entries 100 wide and a width of 250, the first two stand at
// 0 and 116, and the third would end at 332, so it opens a second line. There is one rectangle per
// entry in the order of m_entries, which paintEvent() relies on.
QList<QRectF> NimboLegendRow::layoutEntries(int width) const
{
    const QFontMetricsF metrics(ConsoleFont::secondary());
    const qreal lineHeight = std::max(metrics.height(), swatchSide);
    QList<QRectF> rects;
    qreal x = 0;
    qreal y = 0;
    for (const Entry& entry : m_entries) {
        const qreal entryWidth = swatchSide + swatchGap + metrics.horizontalAdvance(entry.label);
        // The test of x keeps an entry wider than the whole row from opening yet another line when
        // it already starts one.
        if (x > 0 && x + entryWidth > width) {
            x = 0;
            y += lineHeight + 6;
        }
        rects.append(QRectF(x, y, entryWidth, lineHeight));
        x += entryWidth + entryGap;
    }
    return rects;
}

QSize NimboLegendRow::sizeHint() const
{
    // A width this large keeps the entries on one line, so the right edge of the last is the
    // natural width: three entries of 100 with two gaps of 16 ask for 332.
    const QList<QRectF> rects = layoutEntries(std::numeric_limits<int>::max() / 2);
    const qreal width = rects.isEmpty() ? 0 : rects.last().right();
    return QSize(int(std::ceil(width)), heightForWidth(int(std::ceil(width))));
}

QSize NimboLegendRow::minimumSizeHint() const
{
    // No least width is asked for, since the entries can wrap; the height is the one needed at 200
    // pixels. Three entries of 100 then take three lines, and with lines of 16 that makes 48 + 12
    // = 60.
    return QSize(0, heightForWidth(200));
}

int NimboLegendRow::heightForWidth(int width) const
{
    const QList<QRectF> rects = layoutEntries(width);
    return rects.isEmpty() ? 0 : int(std::ceil(rects.last().bottom()));
}

void NimboLegendRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(ConsoleFont::secondary());
    // Uses the same layout as heightForWidth(), so the lines painted are the lines measured.
    const QList<QRectF> rects = layoutEntries(width());
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF& area = rects[i];
        const QRectF swatch(area.left(), area.center().y() - swatchSide / 2, swatchSide,
                            swatchSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_entries[i].color.resolved());
        painter.drawRoundedRect(swatch, 2, 2);
        // The pen was switched off for the swatch, and text drawn without a pen would not show.
        painter.setPen(ConsoleTheme::secondaryInk().resolved());
        painter.drawText(area.adjusted(swatchSide + swatchGap, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, m_entries[i].label);
    }
}

NimboChartView::NimboChartView(Builder build, QWidget* parent) : AdaptiveChartView(parent)
{
    // rebuild() is called without data, so the builder has to read the current state itself.
    setChartBuilder(std::move(build));
}

NimboChartCard::NimboChartCard(QWidget* parent)
    : ConsoleBorderedPlate(ConsoleTheme::surfacePrimary(), 8, parent),
      m_title(nimboLabel(QString(), ConsoleFont::panelTitle(), ConsoleTheme::primaryInk(), this)),
      m_subtitle(
          nimboLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), this)),
      m_chips(new NimboChipRow(this)), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    m_column->setSpacing(cardSpacing);
    // The chips stand beside the titles, or under them at the trailing edge on a narrow card.
    auto* header = new QWidget(this);
    auto* row = new ConsoleWrappingRowLayout(12, 12, header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titleBlock = new QWidget(header);
    auto* titles = new QVBoxLayout(titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(3);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addWidget(titleBlock);
    row->addTrailingWidget(m_chips);
    m_column->addWidget(header);
    // Hidden until setChips() brings some, so an empty row takes no place beside the titles.
    m_chips->setVisible(false);
}

void NimboChartCard::setTitle(const QString& title)
{
    // A chart's title may name a series a service sent.
    m_title->setTitleText(title);
}

void NimboChartCard::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

void NimboChartCard::setChips(const QList<NimboChip>& chips)
{
    // An empty list hides the row, and a later list with chips shows it again.
    m_chips->setChips(chips);
}

QString NimboChartCard::title() const
{
    return m_title->text();
}

QString NimboChartCard::subtitle() const
{
    return m_subtitle->text();
}
