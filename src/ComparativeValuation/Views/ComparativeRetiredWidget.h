#pragma once

#include <QWidget>

// Takes a widget that is being replaced off the screen at once and deletes it at the event
// loop's next turn: the click that replaced it may still be running inside it, and until then
// it is no longer a child that a search by name could find.
inline void retireWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}
