#include "Design/ConsoleFocus.h"

#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* parkedProperty = "consoleFocusParkedInWindow";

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
