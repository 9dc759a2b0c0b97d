#include "Design/ConsoleScrollPage.h"

#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFocusRing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

ConsoleScrollPage::ConsoleScrollPage(QWidget* parent) : QScrollArea(parent)
{
    // The page fills its part of the screen: a ring around it would fall outside the window or
    // over its neighbours.
    ConsoleFocusRing::setDrawnInside(*this);
    // Landing by any way: Qt scrolls only for Tab within the page, and without the banners.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        m_keyboardControlInView = false;
        if (old)
            old->removeEventFilter(this);
        if (now && now != this && isAncestorOf(now)) {
            // A key pressed on a control that was clicked puts the keyboard in use there.
            now->installEventFilter(this);
            keepInViewLater(*now);
        }
    });
    for (const QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this,
                &ConsoleScrollPage::noteKeyboardControlInView);
}

void ConsoleScrollPage::noteKeyboardControlInView()
{
    const QWidget* control = keyboardControl();
    const QRect view(viewport()->mapToGlobal(QPoint()), viewport()->size());
    m_keyboardControlInView =
        control && view.intersects(QRect(control->mapToGlobal(QPoint()), control->size()));
}

QWidget* ConsoleScrollPage::keyboardControl() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == this || !isAncestorOf(focus))
        return nullptr;
    const ConsoleFocusRing* ring = ConsoleFocusRing::of(window());
    return ring && ring->followed() == focus ? focus : nullptr;
}

void ConsoleScrollPage::keepInViewLater(QWidget& control)
{
    // The ring follows the focus from the same event: it is judged once that is done.
    QMetaObject::invokeMethod(
        this,
        [this, kept = QPointer(&control)] {
            if (kept && kept == keyboardControl()) {
                // In view from now on, once scrolled there (or where it stands already).
                m_keyboardControlInView = true;
                ConsoleBannerArea::keepInViewLater(*kept);
            }
        },
        Qt::QueuedConnection);
}

bool ConsoleScrollPage::eventFilter(QObject* watched, QEvent* event)
{
    // The content is laid out anew (a panel within it laid out its rows first, and moved the
    // control already): the control with the keyboard, if it lay in view, stays in view.
    if (watched == widget() && event->type() == QEvent::LayoutRequest && m_keyboardControlInView)
        if (QWidget* control = keyboardControl())
            keepInViewLater(*control);
    // A key on the control with the focus (Space on an Add button clicked, then pushed out of
    // view by the row it added): it is brought into view before the key acts, and followed.
    if (event->type() == QEvent::KeyPress && watched != widget() && watched->isWidgetType() &&
        watched == QApplication::focusWidget())
        keepInViewLater(*static_cast<QWidget*>(watched));
    return QScrollArea::eventFilter(watched, event);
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
    // Judged without the page's own stop, which would otherwise count as a control within it
    // and take itself away at every other settling (Shift+Tab would pass it by).
    setFocusPolicy(Qt::NoFocus);
    if (!ConsoleFocus::firstControl(*this))
        setFocusPolicy(Qt::TabFocus);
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
