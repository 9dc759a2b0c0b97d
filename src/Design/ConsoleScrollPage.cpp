#include "Design/ConsoleScrollPage.h"

#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFocusRing.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

ConsoleScrollPage::ConsoleScrollPage(QWidget* parent) : QScrollArea(parent)
{
    // The page fills its part of the screen: a ring around it would fall outside the window or
    // over its neighbours.
    ConsoleFocusRing::setDrawnInside(*this);
}

void ConsoleScrollPage::settleStops(QWidget& window)
{
    // Innermost first: a page inside another that becomes a stop is a control of the outer one.
    QList<ConsoleScrollPage*> pages = window.findChildren<ConsoleScrollPage*>();
    std::reverse(pages.begin(), pages.end());
    for (ConsoleScrollPage* page : pages)
        page->settleStop();
}

void ConsoleScrollPage::settleStop()
{
    // A page with the keyboard keeps it; it is settled again once the keyboard leaves.
    if (hasFocus())
        return;
    setFocusPolicy(ConsoleFocus::firstControl(*this) ? Qt::NoFocus : Qt::TabFocus);
}

bool ConsoleScrollPage::event(QEvent* event)
{
    const bool handled = QScrollArea::event(event);
    // The style makes every scroll area no stop when it polishes it.
    if (event->type() == QEvent::Polish)
        settleStop();
    return handled;
}

void ConsoleScrollPage::keyPressEvent(QKeyEvent* event)
{
    // Keys come here from the page itself and from controls inside that left them unused.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool toAnEnd = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (toAnEnd && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
        verticalScrollBar()->triggerAction(event->key() == Qt::Key_Home
                                               ? QAbstractSlider::SliderToMinimum
                                               : QAbstractSlider::SliderToMaximum);
        return;
    }
    // Page Up, Page Down and the arrows.
    QScrollArea::keyPressEvent(event);
}
