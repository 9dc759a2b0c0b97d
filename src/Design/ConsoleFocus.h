#pragma once

#include <QString>
#include <Qt>

#include <optional>

class QKeyEvent;
class QWidget;

namespace ConsoleFocus {

// Enables or disables a control that a running request disables (a render, parse or compare
// button). Qt hands the focus of a control that becomes disabled to the next one in the tab
// chain: a preset row, the strategy picker, "Reset Scenario B", a field with its text selected,
// where the next key press would change the scenario. Here the focus goes to the control's
// window, where keys change nothing but shortcuts still work (and the keyboard handoff moves it
// on to the field of the form the user was working in), and comes back to the control when it
// is enabled again, unless the user has put the focus somewhere else meanwhile.
void setEnabledWhileBusy(QWidget& control, bool enabled);

// Tab follows reading order, but a widget joins the tab order when it is made: a page built
// after the banners over it would come after them, a list filled after the column beside it
// after that column. A group marked here keeps its place in the reading order of its parent
// however late either was built: read first (a screen's control bar, the left of two columns)
// or read last (a banner tray floating over the bottom of a screen, after the content it sits
// over).
void setReadFirst(QWidget& group);
void setReadLast(QWidget& group);
// Puts the controls within `group` right after it in the tab chain, where it was made: a group
// that makes its controls later than its neighbours (a tab strip given its tabs) is read in its
// place all the same.
void chainInPlace(QWidget& group);
// Puts the controls of every marked group of `window` in their place. Called before each Tab and
// Shift+Tab.
void settleTabOrder(QWidget& window);

// The first control within `area` that Tab stops at (shown, enabled, taking focus by Tab), in
// the window's tab order; null when there is none.
QWidget* firstControl(const QWidget& area);

// A group the keyboard is never put on when its screen is shown, though Tab reaches it: a
// banner, whose "Dismiss" would take the next Space and dismiss a message not yet read.
void setPassedOnArrival(QWidget& group);
// Whether `control` stands in a group passed on arrival.
bool isPassedOnArrival(const QWidget& control);
// A control where Space sends a request or destroys something (a refresh, a sign-in, a delete),
// or a group of them: the program never puts the keyboard there, neither when its screen is
// shown nor in place of a control that went; the user does, by Tab or a click, and a second
// visit finds the keyboard there again when the user left it there.
void setReachedOnlyByTheUser(QWidget& control);
// Whether `control` is, or stands in, one marked so.
bool isReachedOnlyByTheUser(const QWidget& control);
// Where the keyboard goes when `screen` is shown: its first control in reading order outside the
// groups passed on arrival and the controls reached only by the user; null when it has none.
QWidget* arrivalControl(QWidget& screen);

// Where a control stands among the controls of an area, so that its counterpart is found again
// in the area built anew (a list rebuilt after an edit, a screen shown again): its name, and how
// many controls of that name come before it in the tab order. (Not its class: a control that is
// being destroyed tells only that it is a QWidget.)
struct ControlPlace
{
    QString name;
    int rank = 0;
};
// None for a control without a name, or one outside `area`.
std::optional<ControlPlace> placeOf(const QWidget& control, const QWidget& area);
// The control at `place` within `area`, or the last of its name where fewer stand there now,
// when Tab stops at it (shown, enabled, taking focus by Tab); null otherwise.
QWidget* controlAt(const ControlPlace& place, const QWidget& area);

// Where an arrow key moves the choice in a group that is one Tab stop (a tab strip, the rail):
// the previous or next of `count` items along the group's `orientation`, or with Home and End
// the first or last; none for any other key, a key with modifiers, or a move past either end.
std::optional<qsizetype> arrowTarget(const QKeyEvent& key, qsizetype from, qsizetype count,
                                     Qt::Orientation orientation);

} // namespace ConsoleFocus
