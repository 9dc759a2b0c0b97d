#include "Design/ConsolePlainButton.h"

#include <QFocusEvent>

ConsolePlainButton::ConsolePlainButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ConsolePlainButton::focusInEvent(QFocusEvent* event)
{
    m_focusFromKeyboard =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ConsolePlainButton::focusOutEvent(QFocusEvent* event)
{
    m_focusFromKeyboard = false;
    QAbstractButton::focusOutEvent(event);
}
