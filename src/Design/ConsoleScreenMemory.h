#pragma once

#include "Design/ConsoleFocus.h"

#include <QList>
#include <QString>

#include <optional>

class ConsoleSegmentedTabStrip;
class QWidget;

// What a user leaves on a screen and finds again on the next visit: the tabs chosen on the
// screen's own tab strips and the control the keyboard was last on. A screen is built anew on
// every visit, at its defaults, while what it shows lives in the view models; a user who went to
// the library for a moment must not come back to the first tab, nor find the keyboard on a
// control they never went to (the header's Refresh, where Space sends requests).
class ConsoleScreenMemory
{
public:
    // Marks a strip whose selection is its screen's own view state (not a view model's, which
    // the screen shows as it is anyway): its tab is chosen again on the screen's next visit.
    static void keepChoice(ConsoleSegmentedTabStrip& strip);

    // Notes `screen` as the user leaves it; `lastControl`, the control of the screen the
    // keyboard was on last, or null.
    void remember(const QWidget& screen, const QWidget* lastControl);

    // Chooses the noted tabs again on `screen`, built anew, as the user would (a strip shown by
    // another's tab after it).
    void restoreTabs(QWidget& screen) const;
    // Whether the keyboard was on a control of the screen when it was noted.
    bool remembersControl() const { return m_control.has_value(); }
    // That control in `screen` built anew, once it is there to take the keyboard (a tab chosen
    // again may show its content at the layouts' next turn); null until then, or when it is gone.
    QWidget* controlLeft(const QWidget& screen) const;

private:
    struct Choice
    {
        QString strip;
        int rank = 0; // among the kept strips of that name
        QString tab;
    };

    QList<Choice> m_choices;
    std::optional<ConsoleFocus::ControlPlace> m_control;
};
