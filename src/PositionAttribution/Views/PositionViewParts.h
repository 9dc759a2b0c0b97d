#pragma once

#include "Design/ConsoleColor.h"
#include "PositionAttribution/PositionAttributionCharts.h"

#include <QWidget>

class ConsoleBorderedPlate;
class ConsoleTextLabel;
class QVBoxLayout;

// The small pieces every stage of the position laboratory is built from.
namespace PositionViewParts {

ConsoleColor roleColor(PositionAttributionCharts::ColorRole role);

// One line of plain text (`lines` 0 wraps); the text is never read as markup.
ConsoleTextLabel* text(const QString& text, const QFont& font, const ConsoleColor& color,
                       QWidget* parent, int lines = 1);

// A list row: the kit's plate on the recessed surface with a hairline, radius 7, and a row layout
// with 12 points of padding.
ConsoleBorderedPlate* listRow(QWidget* parent);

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
