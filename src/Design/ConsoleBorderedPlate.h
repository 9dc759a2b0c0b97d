#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

// A widget drawn as a plate: one surface colour inside rounded corners and a hairline border,
// resolved again whenever the appearance changes. Tiles, panels and strips derive from it and
// only lay out what they show on it.
class ConsoleBorderedPlate : public QWidget
{
    Q_OBJECT

public:
    ConsoleBorderedPlate(const ConsoleColor& fill, qreal cornerRadius, QWidget* parent = nullptr);
    ConsoleBorderedPlate(const ConsoleColor& fill, const ConsoleColor& border, qreal cornerRadius,
                         QWidget* parent = nullptr);

    // The border's colour; the hairline unless a plate asks for another.
    ConsoleColor border() const { return m_border; }
    void setBorder(const ConsoleColor& border);

protected:
    void setCornerRadius(qreal radius);
    void paintEvent(QPaintEvent* event) override;

private:
    ConsoleColor m_fill;
    ConsoleColor m_border;
    qreal m_cornerRadius;
};
