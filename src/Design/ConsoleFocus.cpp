#include "Design/ConsoleFocus.h"

#include "Design/ConsoleScrollPage.h"
#include "Design/ConsoleSettledChoice.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

constexpr const char* parkedProperty = "consoleFocusParkedInWindow";
constexpr const char* readOrderProperty = "consoleFocusReadingOrder";
constexpr const char* passedOnArrivalProperty = "consoleFocusPassedOnArrival";
constexpr const char* roleProperty = "consoleFocusRole";
constexpr const char* readBeforeProperty = "consoleFocusReadBefore";
constexpr const char* itemProperty = "consoleFocusItem";
constexpr int readFirst = 1;
constexpr int readLast = 2;

// A control the tab chain must keep in its place: one that takes focus, or a button its owner
// makes a stop later (a tab strip's other tabs, the rail's other items, which take no focus until
// chosen).
bool isControl(const QWidget& widget)
{
    return widget.focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(&widget);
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
        if (!isControl(*widget) || !container->isAncestorOf(widget))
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

// Chains `controls` one after the other, the first right after `previous`. Qt chains only widgets
// that take focus: one that takes none does for the while.
void chainAfter(QWidget* previous, const QList<QWidget*>& controls)
{
    const auto takingFocus = [](QWidget* widget) {
        const Qt::FocusPolicy policy = widget->focusPolicy();
        if (policy == Qt::NoFocus)
            widget->setFocusPolicy(Qt::TabFocus);
        return policy;
    };
    for (QWidget* control : controls) {
        const Qt::FocusPolicy previousPolicy = takingFocus(previous);
        const Qt::FocusPolicy controlPolicy = takingFocus(control);
        QWidget::setTabOrder(previous, control);
        previous->setFocusPolicy(previousPolicy);
        control->setFocusPolicy(controlPolicy);
        previous = control;
    }
}

// The nearest control before `widget` in the tab order that is none of `skipped`.
QWidget* controlBefore(QWidget* widget, const QList<QWidget*>& skipped)
{
    for (QWidget* before = widget->previousInFocusChain(); before && before != widget;
         before = before->previousInFocusChain()) {
        if (isControl(*before) && !skipped.contains(before))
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

// Reads `group` right before `next`: its controls chained in front of the first control of
// `next`. False when `next` has no control on show to stand before.
bool placeBefore(const QWidget& group, const QWidget& next, QWidget& window)
{
    if (!next.isVisibleTo(&window))
        return false;
    QList<QWidget*> groupControls;
    QWidget* nextFirst = nullptr;
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window;
         widget = widget->nextInFocusChain()) {
        if (!isControl(*widget))
            continue;
        if (group.isAncestorOf(widget))
            groupControls.append(widget);
        else if (!nextFirst && (widget == &next || next.isAncestorOf(widget)))
            nextFirst = widget;
    }
    if (!nextFirst)
        return false;
    if (groupControls.isEmpty())
        return true;
    QWidget* previous = controlBefore(nextFirst, groupControls);
    if (previous == nullptr)
        return true;
    chainAfter(previous, groupControls);
    return true;
}

// Whether Tab stops at `widget` in its window: shown, enabled, taking focus by Tab.
bool isTabStop(const QWidget& widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) && widget.isVisibleTo(widget.window()) &&
           widget.isEnabled() && !widget.focusProxy();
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
        if (area.isAncestorOf(widget) && isTabStop(*widget) && wanted(*widget))
            return widget;
    }
    return nullptr;
}

// The controls within `area` of `place`'s name, in the window's tab order.
QList<QWidget*> namesakes(const ConsoleFocus::ControlPlace& place, const QWidget& area)
{
    QList<QWidget*> found;
    const QWidget* window = area.window();
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain())
        if (widget->objectName() == place.name && (area.isAncestorOf(widget) || widget == &area))
            found.append(widget);
    return found;
}

// Whether `control` or a widget around it carries the mark `property`.
bool isMarkedWithin(const QWidget& control, const char* property)
{
    for (const QWidget* up = &control; up; up = up->parentWidget())
        if (up->property(property).toBool())
            return true;
    return false;
}

} // namespace

namespace ConsoleFocus {

std::optional<ControlPlace> placeOf(const QWidget& control, const QWidget& area)
{
    if (control.objectName().isEmpty() || !(area.isAncestorOf(&control) || &area == &control))
        return std::nullopt;
    ControlPlace place;
    place.name = control.objectName();
    // A control being destroyed has left its parent's list of children already: it counts first.
    place.rank = int(std::max<qsizetype>(0, namesakes(place, area).indexOf(&control)));
    for (const QWidget* up = control.parentWidget(); up && up != &area; up = up->parentWidget())
        if (const QString item = up->property(itemProperty).toString(); !item.isEmpty()) {
            place.item = item;
            place.rankInItem = int(std::max<qsizetype>(0, namesakes(place, *up).indexOf(&control)));
            break;
        }
    return place;
}

void setItemIdentity(QWidget& item, const QString& identity)
{
    item.setProperty(itemProperty, identity);
}

QWidget* controlAt(const ControlPlace& place, const QWidget& area)
{
    if (!place.item.isEmpty())
        for (const QWidget* item : area.findChildren<QWidget*>())
            if (item->property(itemProperty).toString() == place.item) {
                const QList<QWidget*> found = namesakes(place, *item);
                if (found.isEmpty())
                    break;
                QWidget* control =
                    found.at(std::min<qsizetype>(place.rankInItem, found.size() - 1));
                return isTabStop(*control) ? control : nullptr;
            }
    const QList<QWidget*> found = namesakes(place, area);
    if (found.isEmpty())
        return nullptr;
    QWidget* control = found.at(std::min<qsizetype>(place.rank, found.size() - 1));
    return isTabStop(*control) ? control : nullptr;
}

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
        // A control that sends (a Run button) is not handed the keyboard back: Space would send
        // again. The nearest control of another role takes it.
        QWidget* back = roleOf(control) ? nearestOfAnotherRole(control, *window) : &control;
        if (window->hasFocus() && back)
            back->setFocus(Qt::OtherFocusReason);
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

void chainInPlace(QWidget& group)
{
    QList<QWidget*> controls;
    const QWidget* window = group.window();
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain())
        if (group.isAncestorOf(widget) && isControl(*widget))
            controls.append(widget);
    chainAfter(&group, controls);
}

void setReadBefore(QWidget& group, QWidget* next)
{
    group.setProperty(readBeforeProperty, QVariant::fromValue(QPointer<QWidget>(next)));
}

void settleTabOrder(QWidget& window)
{
    ConsoleScrollPage::settleStops(window);
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->parentWidget() != nullptr)
            settleReadingOrder(*widget);
}

void settleReadingOrder(QWidget& group)
{
    if (group.parentWidget() == nullptr)
        return;
    QWidget& window = *group.window();
    if (const auto next = group.property(readBeforeProperty).value<QPointer<QWidget>>();
        next && placeBefore(group, *next, window))
        return;
    const int order = group.property(readOrderProperty).toInt();
    if (order == readFirst)
        placeFirst(group, window);
    else if (order == readLast)
        placeLast(group, window);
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
    return isMarkedWithin(control, passedOnArrivalProperty);
}

void setRole(QWidget& control, ControlRole role)
{
    const bool marked = control.property(roleProperty).toInt() > 0;
    // Stored one above the enumeration's values, so that an unmarked widget reads as none.
    control.setProperty(roleProperty, int(role) + 1);
    if (role != ControlRole::sends || marked)
        return;
    if (auto* picker = qobject_cast<QComboBox*>(&control))
        ConsoleSettledChoice::settleNavigationOf(*picker);
    else if (auto* slider = qobject_cast<QAbstractSlider*>(&control))
        ConsoleSettledChoice::settleNavigationOf(*slider);
}

std::optional<ControlRole> roleOf(const QWidget& control)
{
    for (const QWidget* up = &control; up; up = up->parentWidget())
        if (const int role = up->property(roleProperty).toInt(); role > 0)
            return ControlRole(role - 1);
    return std::nullopt;
}

QWidget* nearestOfAnotherRole(QWidget& control, const QWidget& area)
{
    const auto takes = [](const QWidget* widget, const QWidget& part) {
        return widget && part.isAncestorOf(widget) && isTabStop(*widget) && !roleOf(*widget) &&
               !isMarkedWithin(*widget, passedOnArrivalProperty);
    };
    for (const QWidget* part = control.parentWidget(); part; part = part->parentWidget()) {
        if (part != &area && !area.isAncestorOf(part))
            break;
        for (QWidget* before = control.previousInFocusChain(); before && before != &control;
             before = before->previousInFocusChain())
            if (takes(before, *part))
                return before;
        for (QWidget* after = control.nextInFocusChain(); after && after != &control;
             after = after->nextInFocusChain())
            if (takes(after, *part))
                return after;
    }
    return nullptr;
}

QWidget* arrivalControl(QWidget& screen)
{
    // The screen's groups take their places in reading order first: a banner made before the
    // control bar would otherwise come first.
    settleTabOrder(*screen.window());
    return firstControlWhere(screen, [&screen](const QWidget& control) {
        for (const QWidget* up = &control; up && up != &screen; up = up->parentWidget())
            if (up->property(passedOnArrivalProperty).toBool() ||
                up->property(roleProperty).toInt() > 0)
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
