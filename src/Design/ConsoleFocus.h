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
// A group that stands over `next` and is read right before it while `next` is shown (a banner
// tray standing on a composer), else as marked above; null undoes it.
void setReadBefore(QWidget& group, QWidget* next);
// Puts the controls within `group` right after it in the tab chain, where it was made: a group
// that makes its controls later than its neighbours (a tab strip given its tabs) is read in its
// place all the same.
void chainInPlace(QWidget& group);
// Puts the controls of every marked group of `window` in their place, and makes each scroll page
// a stop while it holds no control (ConsoleScrollPage). Called before each Tab and Shift+Tab.
void settleTabOrder(QWidget& window);
// Puts the controls of the marked `group` in their place: for a group whose controls come and go
// after its screen was shown (a banner tray).
void settleReadingOrder(QWidget& group);

// The first control within `area` that Tab stops at (shown, enabled, taking focus by Tab), in
// the window's tab order; null when there is none.
QWidget* firstControl(const QWidget& area);

// A group the keyboard is never put on when its screen is shown, though Tab reaches it: a
// banner, whose "Dismiss" would take the next Space and dismiss a message not yet read.
void setPassedOnArrival(QWidget& group);
// Whether `control` stands in a group passed on arrival.
bool isPassedOnArrival(const QWidget& control);
// What Space on a control does, where that is more than moving or choosing: it destroys
// something (a delete, a remove, a sign-out) or sends a request (a refresh, a run, a sign-in, a
// picker whose choice is sent). The program never puts the keyboard on such a control, neither
// when its screen is shown nor in place of a control that went (a row removed, a sheet or banner
// closed, a restore): a second Space would destroy or send again unasked. The user does, by Tab
// or a click, as on any control.
enum class ControlRole
{
    destroys,
    sends,
};
// Marks `control`, or a group of them, with its role where it is made. A picker or a slider marked
// as sending moves its choice with the navigation keys and sends it once the user rests on it
// (ConsoleSettledChoice).
void setRole(QWidget& control, ControlRole role);
// The role of `control` or of the group it stands in; none for a control of no such role.
std::optional<ControlRole> roleOf(const QWidget& control);
// The control nearest to `control` of another role than destroying or sending, where the program
// puts the keyboard in its stead: within `control`'s row first (the field beside a row's
// remove), then within each part around it up to `area` (the list's Add button above its rows),
// the one before it first; null when there is none.
QWidget* nearestOfAnotherRole(QWidget& control, const QWidget& area);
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
    // Within an item of a list (an artifact's card): its identity, and the control's rank among
    // the controls of its name in the item. The item is found again by its identity wherever the
    // list puts it now (a new snapshot in front of it).
    QString item;
    int rankInItem = 0;
};
// Marks `item` as one entry of a list, known by `identity` (a snapshot's id).
void setItemIdentity(QWidget& item, const QString& identity);
// None for a control without a name, or one outside `area`.
std::optional<ControlPlace> placeOf(const QWidget& control, const QWidget& area);
// The control at `place` within `area`: within its item where that still stands in `area`, else
// by its rank, or the last of its name where fewer stand there now; when Tab stops at it (shown,
// enabled, taking focus by Tab); null otherwise.
QWidget* controlAt(const ControlPlace& place, const QWidget& area);

// Where an arrow key moves the choice in a group that is one Tab stop (a tab strip, the rail):
// the previous or next of `count` items along the group's `orientation`, or with Home and End
// the first or last; none for any other key, a key with modifiers, or a move past either end.
std::optional<qsizetype> arrowTarget(const QKeyEvent& key, qsizetype from, qsizetype count,
                                     Qt::Orientation orientation);

} // namespace ConsoleFocus
