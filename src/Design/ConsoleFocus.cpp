#include "Design/ConsoleFocus.h"

#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* parkedProperty = "consoleFocusParkedInWindow";
constexpr const char* readOrderProperty = "consoleFocusReadingOrder";
constexpr const char* passedOnArrivalProperty = "consoleFocusPassedOnArrival";
constexpr int readFirst = 1;
constexpr int readLast = 2;

bool takesFocus(const QWidget& widget)
{
    return widget.focusPolicy() != Qt::NoFocus;
}

// The controls of `group` and those of the rest of its parent, each in the tab order of
// `window`.
struct Controls
{
    QList<QWidget*> group;
    QList<QWidget*> others;
    // Whether every control of the group comes before (after) every other one already.
    bool groupLeads = true;
    bool groupTrails = true;
};

Controls controlsAround(const QWidget& group, QWidget& window)
{
    Controls controls;
    const QWidget* container = group.parentWidget();
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window;
         widget = widget->nextInFocusChain()) {
        if (!takesFocus(*widget) || !container->isAncestorOf(widget))
            continue;
        if (widget == &group || group.isAncestorOf(widget)) {
            controls.group.append(widget);
            controls.groupLeads = controls.groupLeads && controls.others.isEmpty();
        } else {
            controls.others.append(widget);
            controls.groupTrails = controls.groupTrails && controls.group.isEmpty();
        }
    }
    return controls;
}

// Chains `controls` one after the other, the first right after `previous`.
void chainAfter(QWidget* previous, const QList<QWidget*>& controls)
{
    for (QWidget* control : controls) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

// The nearest control before `widget` in the tab order that is none of `skipped`.
QWidget* controlBefore(QWidget* widget, const QList<QWidget*>& skipped)
{
    for (QWidget* before = widget->previousInFocusChain(); before && before != widget;
         before = before->previousInFocusChain()) {
        if (takesFocus(*before) && !skipped.contains(before))
            return before;
    }
    return nullptr;
}

void placeLast(const QWidget& group, QWidget& window)
{
    const Controls controls = controlsAround(group, window);
    if (controls.group.isEmpty() || controls.others.isEmpty() || controls.groupTrails)
        return;
    chainAfter(controls.others.last(), controls.group);
}

void placeFirst(const QWidget& group, QWidget& window)
{
    const Controls controls = controlsAround(group, window);
    if (controls.group.isEmpty() || controls.others.isEmpty() || controls.groupLeads)
        return;
    QWidget* previous = controlBefore(controls.others.first(), controls.group);
    if (previous == nullptr)
        return;
    chainAfter(previous, controls.group);
}

// The first control within `area` in the window's tab order that Tab stops at (shown, enabled,
// taking focus by Tab) and that `wanted` accepts.
template <typename Wanted> QWidget* firstControlWhere(const QWidget& area, Wanted wanted)
{
    // From the window round: a group placed first in reading order may stand before the area
    // itself in the chain.
    const QWidget* window = area.window();
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        if (area.isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->isVisibleTo(area.window()) && widget->isEnabled() && !widget->focusProxy() &&
            wanted(*widget))
            return widget;
    }
    return nullptr;
}

} // namespace

namespace ConsoleFocus {

void setEnabledWhileBusy(QWidget& control, bool enabled)
{
    QWidget* window = control.window();
    if (!enabled && control.isEnabled() && control.hasFocus() && window != &control) {
        window->setFocus(Qt::OtherFocusReason);
        control.setProperty(parkedProperty, true);
    }
    control.setEnabled(enabled);
    if (enabled && control.property(parkedProperty).toBool()) {
        control.setProperty(parkedProperty, QVariant());
        if (window->hasFocus())
            control.setFocus(Qt::OtherFocusReason);
    }
}

void setReadFirst(QWidget& group)
{
    group.setProperty(readOrderProperty, readFirst);
}

void setReadLast(QWidget& group)
{
    group.setProperty(readOrderProperty, readLast);
}

void settleTabOrder(QWidget& window)
{
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->parentWidget() == nullptr)
            continue;
        const int order = widget->property(readOrderProperty).toInt();
        if (order == readFirst)
            placeFirst(*widget, window);
        else if (order == readLast)
            placeLast(*widget, window);
    }
}

QWidget* firstControl(const QWidget& area)
{
    return firstControlWhere(area, [](const QWidget&) { return true; });
}

void setPassedOnArrival(QWidget& group)
{
    group.setProperty(passedOnArrivalProperty, true);
}

bool isPassedOnArrival(const QWidget& control)
{
    for (const QWidget* up = &control; up; up = up->parentWidget())
        if (up->property(passedOnArrivalProperty).toBool())
            return true;
    return false;
}

QWidget* arrivalControl(QWidget& screen)
{
    // The screen's groups take their places in reading order first: a banner made before the
    // control bar would otherwise come first.
    settleTabOrder(*screen.window());
    return firstControlWhere(screen, [&screen](const QWidget& control) {
        for (const QWidget* up = &control; up && up != &screen; up = up->parentWidget())
            if (up->property(passedOnArrivalProperty).toBool())
                return false;
        return true;
    });
}

std::optional<qsizetype> arrowTarget(const QKeyEvent& key, qsizetype from, qsizetype count,
                                     Qt::Orientation orientation)
{
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || from < 0 || from >= count)
        return std::nullopt;
    const bool horizontal = orientation == Qt::Horizontal;
    qsizetype to = from;
    if (key.key() == (horizontal ? Qt::Key_Left : Qt::Key_Up))
        to = from - 1;
    else if (key.key() == (horizontal ? Qt::Key_Right : Qt::Key_Down))
        to = from + 1;
    else if (key.key() == Qt::Key_Home)
        to = 0;
    else if (key.key() == Qt::Key_End)
        to = count - 1;
    else
        return std::nullopt;
    if (to < 0 || to >= count)
        return from; // at an end: the key is the group's, and nothing moves
    return to;
}

} // namespace ConsoleFocus
