#pragma once

#include "Design/ConsoleColor.h"
#include "PositionAttribution/PositionAttributionCharts.h"

#include <QWidget>

class ConsoleTextLabel;
class QLayout;
class QVBoxLayout;

// The small pieces every stage of the position laboratory is built from.
namespace PositionViewParts {

ConsoleColor roleColor(PositionAttributionCharts::ColorRole role);

// One line of plain text (`lines` 0 wraps); the text is never read as markup.
ConsoleTextLabel* text(const QString& text, const QFont& font, const ConsoleColor& color,
                       QWidget* parent, int lines = 1);

// Takes every item out of a layout and deletes its widgets.
void clear(QLayout* layout);

} // namespace PositionViewParts

// The laboratory's card: 18 points of inner margin on the raised plate of the kit (primary
// surface, corner radius 8, hairline border, machined bevel along the top).
class PositionCardFrame : public QWidget
{
    Q_OBJECT

public:
    explicit PositionCardFrame(QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
};

// A plate with an inset border drawn in one fill and one border colour, read at paint time:
// list rows (recessed, radius 7), pills (elevated, radius 6) and the missing-history card.
class PositionPlate : public QWidget
{
    Q_OBJECT

public:
    PositionPlate(const ConsoleColor& fill, const ConsoleColor& border, qreal cornerRadius,
                  QWidget* parent = nullptr);

    void setColors(const ConsoleColor& fill, const ConsoleColor& border);

    // A list row: recessed surface, hairline, radius 7, 12 points of padding.
    static PositionPlate* listRow(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConsoleColor m_fill;
    ConsoleColor m_border;
    qreal m_cornerRadius;
};
