#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

// A rounded plate washed with one colour and outlined (inside its edge) with another, both
// resolved at paint time: the cash-dividend panel and the laboratory's error line.
class ComparativeTintedPlate : public QWidget
{
    Q_OBJECT

public:
    ComparativeTintedPlate(const ConsoleColor& fill, const ConsoleColor& border, qreal cornerRadius,
                           QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConsoleColor m_fill;
    ConsoleColor m_border;
    qreal m_cornerRadius;
};
