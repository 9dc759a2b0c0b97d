#include "Design/ConsoleFocus.h"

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

} // namespace ConsoleFocus
