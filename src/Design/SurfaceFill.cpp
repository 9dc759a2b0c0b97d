#include "Design/SurfaceFill.h"

#include "Design/ConsoleAppearance.h"

#include <QPainter>

SurfaceFill::SurfaceFill(const ConsoleColor& fill, QWidget* parent) : QWidget(parent), m_fill(fill)
{
}

bool SurfaceFill::event(QEvent* event)
{
    if (isPaletteChangeEvent(event))
        update();
    return QWidget::event(event);
}

void SurfaceFill::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_fill.resolved());
}
