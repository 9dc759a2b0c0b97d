/*
 * Fills a widget's whole rectangle with one colour.
 */
#include "Design/SurfaceFill.h"

#include <QPainter>

SurfaceFill::SurfaceFill(const ConsoleColor& fill, QWidget* parent) : QWidget(parent), m_fill(fill)
{
}

void SurfaceFill::paintEvent(QPaintEvent*)
{
    // No resolved colour is kept between paints.
    QPainter(this).fillRect(rect(), m_fill.resolved());
}
