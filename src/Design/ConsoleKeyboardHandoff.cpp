#include "Design/ConsoleKeyboardHandoff.h"

#include "Design/ConsoleFocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace {

const auto watcherObjectName = QStringLiteral("consoleKeyboardHandoff");

// Qt moves the focus of a control that is disabled or hidden to the next one with the Tab
// reason, and clears it with no other reason; the user moves it by a click, a shortcut, a menu or
// another window, which leave the control as it was.
bool movedByTheProgram(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::OtherFocusReason;
}

// Where the keyboard rests on no control the user could act on.
bool restsOnNothing(const QWidget* focus)
{
    return focus == nullptr || focus->isWindow() || ConsoleFocus::isPassedOnArrival(*focus);
}

} // namespace

class ConsoleKeyboardHandoffWatcher : public QObject
{
public:
    explicit ConsoleKeyboardHandoffWatcher(QObject* application) : QObject(application)
    {
        setObjectName(watcherObjectName);
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::FocusOut:
            if (const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                !widget->isWindow() && movedByTheProgram(reason))
                rememberLeft(*widget, reason);
            break;
        case QEvent::FocusIn:
            // The user put the keyboard elsewhere: a parked control does not take it back.
            if (!m_settling && !widget->isWindow())
                m_parked = nullptr;
            break;
        case QEvent::EnabledChange:
            if (widget == m_parked && widget->isEnabled())
                takeBack(*widget);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The program took the keyboard from `control`, or is about to (a section's owner clears it
    // before the section goes): once the change at hand is done, its outcome is judged.
    void rememberLeft(QWidget& control, Qt::FocusReason reason)
    {
        m_left = &control;
        m_handedOnByQt = reason != Qt::OtherFocusReason;
        m_leftAncestors.clear();
        for (QWidget* up = control.parentWidget(); up; up = up->parentWidget())
            m_leftAncestors.append(up);
        if (m_settling)
            return;
        m_settling = true;
        QMetaObject::invokeMethod(this, &ConsoleKeyboardHandoffWatcher::settle,
                                  Qt::QueuedConnection);
    }

    void settle()
    {
        m_settling = false;
        QWidget* left = m_left;
        m_left = nullptr;
        if (left && left->isVisible()) {
            // Disabled: the window holds the keyboard until the control is enabled again, unless
            // the program put it on a control of its choice. Still there and enabled: its owner
            // moved the keyboard on purpose.
            if (!left->isEnabled() &&
                (m_handedOnByQt || restsOnNothing(QApplication::focusWidget()))) {
                m_parked = left;
                left->window()->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
        // Gone with its section: Qt's choice stands unless it is no control to act on. The
        // section that takes its place is shown at the layouts' next turn; it is looked for then.
        if (restsOnNothing(QApplication::focusWidget()))
            QMetaObject::invokeMethod(
                this, [this, ancestors = m_leftAncestors] { handToWhatIsShown(ancestors); },
                Qt::QueuedConnection);
    }

    // Gives the keyboard to the first control of the nearest of `ancestors` still shown, unless
    // it found a control meanwhile.
    void handToWhatIsShown(const QList<QPointer<QWidget>>& ancestors)
    {
        if (!restsOnNothing(QApplication::focusWidget()))
            return;
        for (const QPointer<QWidget>& up : ancestors) {
            if (!up || !up->isVisible() || ConsoleFocus::isPassedOnArrival(*up))
                continue;
            if (QWidget* first = ConsoleFocus::arrivalControl(*up)) {
                first->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }

    void takeBack(QWidget& control)
    {
        m_parked = nullptr;
        const QWidget* focus = QApplication::focusWidget();
        if (control.isVisible() && (focus == nullptr || focus == control.window()))
            control.setFocus(Qt::OtherFocusReason);
    }

    QPointer<QWidget> m_left;
    // Qt handed the keyboard on along the tab chain (else the program cleared or moved it).
    bool m_handedOnByQt = false;
    QList<QPointer<QWidget>> m_leftAncestors;
    QPointer<QWidget> m_parked;
    // A judgement is queued; the focus moves until then are the program's.
    bool m_settling = false;
};

namespace ConsoleKeyboardHandoff {

void install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr &&
        application->findChild<QObject*>(watcherObjectName, Qt::FindDirectChildrenOnly) == nullptr)
        new ConsoleKeyboardHandoffWatcher(application);
}

} // namespace ConsoleKeyboardHandoff
