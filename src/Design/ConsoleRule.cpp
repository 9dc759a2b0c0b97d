#include "Design/ConsoleRule.h"

#include "Design/ConsoleTheme.h"

#include <QEvent>
#include <QPainter>

ConsoleRule::ConsoleRule(QWidget* parent) : ConsoleRule(Qt::Horizontal, parent) {}

ConsoleRule::ConsoleRule(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void ConsoleRule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ConsoleTheme::hairline().resolved());
}
