/*
 * An event filter on the application sees key presses before the widgets they are sent to and
 * turns two of them into menu actions. Shift+F10 becomes a context menu event sent to the same
 * widget, and plain F10 activates the first entry of the menu bar around it. A press acted on is
 * swallowed; others go on to the widget.
 */
#include "Design/ConsoleMenuKeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

// install() looks for this name among the application's direct children, so the constructor must
// set it.
const auto watcherObjectName = QStringLiteral("consoleMenuKeys");

bool is(const QKeyEvent& key, Qt::Key wanted, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is masked out and the other modifiers must match exactly, so Ctrl+Shift+F10
    // passes neither test.
    return key.key() == wanted && (key.modifiers() & ~Qt::KeypadModifier) == modifiers;
}

// Where the control's context menu opens: at its text cursor, as the Menu key opens it, else
// at its middle.
QPoint menuPlace(QWidget& control)
{
    // A cursor scrolled out of the control is not used: in a control 200 by 30, one centred at x =
    // 250 gives the middle, (99, 14).
    const QRect cursor = control.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return cursor.isValid() && control.rect().contains(cursor.center()) ? cursor.center()
                                                                        : control.rect().center();
}

// The menu bar on show of the main window `widget` stands in; none in a sheet.
QMenuBar* menuBarOf(const QWidget& widget)
{
    // menuWidget() only looks; QMainWindow::menuBar() would create an empty bar in a window
    // without one.
    const auto* window = qobject_cast<const QMainWindow*>(widget.window());
    auto* bar = window ? qobject_cast<QMenuBar*>(window->menuWidget()) : nullptr;
    return bar && bar->isVisible() ? bar : nullptr;
}

class MenuKeysWatcher : public QObject
{
public:
    explicit MenuKeysWatcher(QObject* application) : QObject(application)
    {
        setObjectName(watcherObjectName);
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            qobject_cast<QMenu*>(watched) || qobject_cast<QMenuBar*>(watched))
            return QObject::eventFilter(watched, event);
        auto* widget = static_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (is(*key, Qt::Key_F10, Qt::ShiftModifier) && !widget->isWindow()) {
            const QPoint at = menuPlace(*widget);
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at),
                                   key->modifiers());
            QCoreApplication::sendEvent(widget, &menu);
            return true;
        }
        if (is(*key, Qt::Key_F10, Qt::NoModifier)) {
            if (QMenuBar* bar = menuBarOf(*widget); bar && !bar->actions().isEmpty()) {
                bar->setActiveAction(bar->actions().constFirst());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace ConsoleMenuKeys {

void install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr &&
        application->findChild<QObject*>(watcherObjectName, Qt::FindDirectChildrenOnly) == nullptr)
        new MenuKeysWatcher(application);
}

} // namespace ConsoleMenuKeys
