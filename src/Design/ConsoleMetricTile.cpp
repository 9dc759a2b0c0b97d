#include "Design/ConsoleMetricTile.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int horizontalInset = 14;
constexpr int verticalInset = 12;
constexpr int spacing = 5;
constexpr qreal cornerRadius = 7.0;
constexpr qreal bevelInset = 1.0;
constexpr qreal valueMinimumScale = 0.72;
// No figure a tile shows ("-$1,234,567.89", "35.03 %") is longer.
constexpr qsizetype longestFigureCharacters = 24;
// Three lines, so that a detail that says why a figure is missing or stands in for another
// still reads whole in the smallest window's narrow tiles.
constexpr int detailMaximumLines = 3;

} // namespace

ConsoleMetricTile::ConsoleMetricTile(QWidget* parent)
    : ConsoleMetricTile(QString(), QString(), QString(), ConsoleTheme::electricBlue(), parent)
{
}

ConsoleMetricTile::ConsoleMetricTile(const QString& label, const QString& value,
                                     const QString& detail, const ConsoleColor& tint,
                                     QWidget* parent)
    : QWidget(parent), m_label(new ConsoleTextLabel(QString(), ConsoleFont::kicker(),
                                                    ConsoleTheme::secondaryInk(), this)),
      m_value(new ConsoleTextLabel(QString(), ConsoleFont::metricHero(), tint, this)),
      m_detail(new ConsoleTextLabel(QString(), ConsoleFont::caption(), ConsoleTheme::tertiaryInk(),
                                    this))
{
    m_label->setObjectName(QStringLiteral("metricLabel"));
    m_label->setMaximumLineCount(1);
    m_value->setObjectName(QStringLiteral("metricValue"));
    m_value->setMaximumLineCount(1);
    m_value->setMinimumScaleFactor(valueMinimumScale);
    m_detail->setObjectName(QStringLiteral("metricDetail"));
    m_detail->setMaximumLineCount(detailMaximumLines);
    m_detail->setBreaksOnlyBetweenWords(true);
    // A word longer than the tile (a name a service sent) is cut rather than widen the row.
    m_detail->setElidesLongWords(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    layout->setSpacing(spacing);
    layout->addWidget(m_label);
    layout->addWidget(m_value);
    layout->addWidget(m_detail);
    layout->addStretch();

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setLabel(label);
    setValue(value);
    setDetail(detail);
}

QString ConsoleMetricTile::label() const
{
    return m_label->text();
}

void ConsoleMetricTile::setLabel(const QString& label)
{
    m_label->setTitleText(label);
}

QString ConsoleMetricTile::value() const
{
    return m_value->text();
}

void ConsoleMetricTile::setValue(const QString& value)
{
    m_value->setTitleText(value);
    // A narrow row shrinks a figure, but never cuts it: the tile is at least that wide. A value
    // longer than any figure (a name a service sent) is cut instead, whole in its tool tip.
    m_value->setAllowsTruncation(m_value->text().size() > longestFigureCharacters);
}

QString ConsoleMetricTile::detail() const
{
    return m_detail->text();
}

void ConsoleMetricTile::setDetail(const QString& detail)
{
    m_detail->setText(detail);
    m_detail->setHidden(detail.isEmpty());
}

ConsoleColor ConsoleMetricTile::tint() const
{
    return m_value->color();
}

void ConsoleMetricTile::setTint(const ConsoleColor& tint)
{
    m_value->setColor(tint);
}

void ConsoleMetricTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ConsoleCardPainter::paintRaisedPlate(painter, rect(), cornerRadius, bevelInset);
}
