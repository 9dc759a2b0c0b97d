#include "Design/ConsoleRule.h"

#include "Design/ConsoleTheme.h"

#include <QEvent>
#include <QPainter>

ConsoleRule::ConsoleRule(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool ConsoleRule::event(QEvent* event)
{
    if (isPaletteChangeEvent(event))
        update();
    return QWidget::event(event);
}

void ConsoleRule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ConsoleTheme::hairline().resolved());
}
