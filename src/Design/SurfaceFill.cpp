#include "Design/SurfaceFill.h"

#include <QPainter>

SurfaceFill::SurfaceFill(const ConsoleColor& fill, QWidget* parent) : QWidget(parent), m_fill(fill)
{
}

void SurfaceFill::setFill(const ConsoleColor& fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void SurfaceFill::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_fill.resolved());
}
