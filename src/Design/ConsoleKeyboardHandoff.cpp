#include "Design/ConsoleKeyboardHandoff.h"

#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleFocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <optional>
#include <utility>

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

bool handedOnAlongTheChain(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

// Where the keyboard rests on no control the user could act on.
bool restsOnNothing(const QWidget* focus)
{
    return focus == nullptr || focus->isWindow() || ConsoleFocus::isPassedOnArrival(*focus);
}

// A control the user types into.
bool isField(const QWidget& widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(&widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&widget))
        return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(&widget))
        return !text->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr;
}

// A dialog shown over a window of the application.
bool isSheet(const QWidget& widget)
{
    return widget.isWindow() && qobject_cast<const QDialog*>(&widget) != nullptr &&
           widget.parentWidget() != nullptr;
}

using Ancestors = QList<QPointer<QWidget>>;

Ancestors ancestorsOf(const QWidget& control)
{
    Ancestors ancestors;
    for (QWidget* up = control.parentWidget(); up; up = up->parentWidget())
        ancestors.append(up);
    return ancestors;
}

// The part of its screen a control stood in: the nearest of its `ancestors` still shown that
// holds a control the keyboard may arrive at.
QWidget* nearestShownPart(const Ancestors& ancestors)
{
    for (const QPointer<QWidget>& up : ancestors)
        if (up && up->isVisible() && !ConsoleFocus::isPassedOnArrival(*up) &&
            ConsoleFocus::arrivalControl(*up))
            return up;
    return nullptr;
}

// Whether the keyboard may be given to `control` within `part`.
bool isTabStopIn(const QWidget* control, const QWidget& part)
{
    return control && part.isAncestorOf(control) && control->isVisible() && control->isEnabled() &&
           (control->focusPolicy() & Qt::TabFocus) && !ConsoleFocus::isPassedOnArrival(*control);
}

// Where a control that had the keyboard stood, kept once it is gone.
struct Whereabouts
{
    QPointer<QWidget> control;
    QPointer<QWidget> window;
    Ancestors ancestors;
    std::optional<ConsoleFocus::ControlPlace> place; // among the controls of its window
    bool inBanner = false;

    static Whereabouts of(QWidget& control)
    {
        QWidget* window = control.window();
        return {&control, window, ancestorsOf(control), ConsoleFocus::placeOf(control, *window),
                ConsoleFocus::isPassedOnArrival(control)};
    }

    // The control built in its place within `part`: its name, at its rank. Where that is a
    // control that destroys or sends (the next row's remove, after a row was removed), the
    // nearest control of no such role, so that Space never acts there unasked.
    QWidget* counterpartIn(const QWidget& part) const
    {
        if (!place || !window)
            return nullptr;
        QWidget* counterpart = ConsoleFocus::controlAt(*place, *window);
        if (counterpart == control || !isTabStopIn(counterpart, part))
            return nullptr;
        if (!ConsoleFocus::roleOf(*counterpart))
            return counterpart;
        return ConsoleFocus::nearestOfAnotherRole(*counterpart, part);
    }
};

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
            if (widget->isWindow())
                break;
            if (!ConsoleFocus::isPassedOnArrival(*widget))
                m_lastOutsideBanners = widget;
            if (isField(*widget))
                m_lastField = widget;
            if (const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                movedByTheProgram(reason))
                rememberLeft(*widget, reason);
            break;
        case QEvent::FocusIn:
            arrived(*widget, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            // Typing into, or clicking, the field that holds the keyboard for a disabled control
            // keeps it there: the user works in it.
            if (m_parked && m_parkedOn &&
                (widget == m_parkedOn || m_parkedOn->isAncestorOf(widget)))
                m_parked = nullptr;
            break;
        case QEvent::EnabledChange:
            if (widget == m_parked && widget->isEnabled())
                takeBack(*widget);
            break;
        case QEvent::Show:
            if (isSheet(*widget))
                m_openers.insert(widget, openerOf(*widget));
            break;
        case QEvent::Hide:
            if (isSheet(*widget) && m_openers.contains(widget))
                sheetClosed(m_openers.take(widget));
            break;
        case QEvent::WindowActivate:
            if (m_sheetClosed && widget == m_sheetClosed->window)
                QMetaObject::invokeMethod(this, &ConsoleKeyboardHandoffWatcher::returnFromSheet,
                                          Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void arrived(QWidget& widget, Qt::FocusReason reason)
    {
        if (widget.isWindow())
            return;
        if (m_settling) {
            m_arrivalReason = reason;
            return;
        }
        // The user put the keyboard elsewhere: a parked control does not take it back.
        m_parked = nullptr;
    }

    // The program took the keyboard from `control`, or is about to (a section's owner clears it
    // before the section goes): once the change at hand is done, its outcome is judged.
    void rememberLeft(QWidget& control, Qt::FocusReason reason)
    {
        m_left = Whereabouts::of(control);
        m_handedOnByQt = reason != Qt::OtherFocusReason;
        m_arrivalReason.reset();
        if (m_settling)
            return;
        m_settling = true;
        QMetaObject::invokeMethod(this, &ConsoleKeyboardHandoffWatcher::settle,
                                  Qt::QueuedConnection);
    }

    void settle()
    {
        m_settling = false;
        Whereabouts left = std::exchange(m_left, {});
        QWidget* focus = QApplication::focusWidget();
        if (left.control && left.control->isVisible()) {
            // Disabled: the field the user was working in beside it holds the keyboard until the
            // control is enabled again, else the window, unless the program put it on a control
            // of its choice. Still there and enabled: its owner moved the keyboard on purpose.
            if (!left.control->isEnabled() && (m_handedOnByQt || restsOnNothing(focus))) {
                m_parkedOn = fieldBeside(*left.control);
                if (m_parkedOn)
                    ConsoleKeyboardHandoff::giveTo(*m_parkedOn);
                else
                    left.control->window()->setFocus(Qt::OtherFocusReason);
                m_parked = left.control;
            }
            return;
        }
        // Gone with its section. The program, or the user, may have given the keyboard to a
        // control of their choice meanwhile; Qt hands it along the tab chain.
        const bool chosen =
            !restsOnNothing(focus) && m_arrivalReason && !handedOnAlongTheChain(*m_arrivalReason);
        if (chosen)
            return;
        // The section that takes its place is shown at the layouts' next turn; it is looked for
        // then.
        QMetaObject::invokeMethod(
            this,
            [this, left, qtChoice = QPointer<QWidget>(focus)] {
                handToWhatIsShown(left, qtChoice);
            },
            Qt::QueuedConnection);
    }

    // Gives the keyboard of the gone control `left` to the control the user came from into the
    // banners, to its counterpart, or to the first control of the nearest part still shown when
    // Qt's choice is no control of that part; unless it was moved meanwhile.
    void handToWhatIsShown(const Whereabouts& left, const QPointer<QWidget>& qtChoice)
    {
        QWidget* focus = QApplication::focusWidget();
        if (focus != qtChoice && !restsOnNothing(focus))
            return;
        QWidget* part = nearestShownPart(left.ancestors);
        if (!part)
            return;
        QWidget* target = nullptr;
        if (left.inBanner && isTabStopIn(m_lastOutsideBanners, *part))
            target = m_lastOutsideBanners;
        else if (QWidget* counterpart = left.counterpartIn(*part))
            target = counterpart;
        else if (restsOnNothing(focus) || !part->isAncestorOf(focus))
            target = ConsoleFocus::arrivalControl(*part);
        else if (ConsoleFocus::roleOf(*focus))
            target = ConsoleFocus::nearestOfAnotherRole(*focus, *part); // Qt's next in the chain
        if (target && target != focus)
            ConsoleKeyboardHandoff::giveTo(*target);
    }

    // The field of `control`'s form where the keyboard may wait while `control` is disabled: the
    // one the user typed in last, when it stands in the same screen, else the first field of the
    // nearest part around `control` that holds one; null when none does.
    QWidget* fieldBeside(const QWidget& control) const
    {
        const QWidget* window = control.window();
        const Ancestors ancestors = ancestorsOf(control);
        for (const QPointer<QWidget>& up : ancestors) {
            if (!up || up == window)
                break;
            if (m_lastField && isTabStopIn(m_lastField, *up))
                return m_lastField;
        }
        for (const QPointer<QWidget>& up : ancestors) {
            if (!up || up == window)
                break;
            if (QWidget* field = firstFieldIn(*up))
                return field;
        }
        return nullptr;
    }

    // The first field within `part` in its window's tab order that the keyboard may be given to.
    static QWidget* firstFieldIn(const QWidget& part)
    {
        const QWidget* window = part.window();
        for (QWidget* widget = window->nextInFocusChain(); widget && widget != window;
             widget = widget->nextInFocusChain())
            if (isField(*widget) && isTabStopIn(widget, part))
                return widget;
        return nullptr;
    }

    void takeBack(QWidget& control)
    {
        m_parked = nullptr;
        const QWidget* focus = QApplication::focusWidget();
        // A control that sends (a Run button) leaves the keyboard on the field it waited on.
        if (ConsoleFocus::roleOf(control) && focus == m_parkedOn && focus)
            return;
        if (control.isVisible() &&
            (focus == nullptr || focus == control.window() || focus == m_parkedOn))
            ConsoleKeyboardHandoff::giveTo(control);
    }

    // The control with the keyboard in the window `sheet` opens over.
    static Whereabouts openerOf(const QWidget& sheet)
    {
        QWidget* window = sheet.parentWidget()->window();
        QWidget* opener = QApplication::focusWidget();
        if (opener == nullptr || opener->window() != window)
            opener = window->focusWidget();
        if (opener == nullptr || opener == window) {
            Whereabouts none;
            none.window = window;
            return none;
        }
        return Whereabouts::of(*opener);
    }

    // The keyboard comes back once the sheet's window is active again, and the outcome of the
    // sheet shown: a list it added to is built anew at the event loop's next turn.
    void sheetClosed(const Whereabouts& opener)
    {
        m_sheetClosed = opener;
        QMetaObject::invokeMethod(this, &ConsoleKeyboardHandoffWatcher::returnFromSheet,
                                  Qt::QueuedConnection);
    }

    void returnFromSheet()
    {
        if (!m_sheetClosed || !m_sheetClosed->window || !m_sheetClosed->window->isActiveWindow())
            return; // its window's activation comes back here
        const Whereabouts opener = *std::exchange(m_sheetClosed, std::nullopt);
        QWidget* target = nullptr;
        if (isTabStopIn(opener.control, *opener.window)) {
            target = opener.control;
        } else if (QWidget* part = nearestShownPart(opener.ancestors)) {
            target = opener.counterpartIn(*part);
            if (!target)
                target = ConsoleFocus::arrivalControl(*part);
        }
        // The window coming back gives the keyboard to the control that had it, the opener: one
        // that destroys or sends is left for its neighbour all the same.
        if (target && (target != QApplication::focusWidget() || ConsoleFocus::roleOf(*target)))
            ConsoleKeyboardHandoff::giveTo(*target);
    }

    Whereabouts m_left;
    // Qt handed the keyboard on along the tab chain (else the program cleared or moved it).
    bool m_handedOnByQt = false;
    // How the keyboard arrived where it is while a judgement is queued.
    std::optional<Qt::FocusReason> m_arrivalReason;
    QPointer<QWidget> m_parked;
    // Where the keyboard waits for the parked control: a field of its form, or null for the
    // window.
    QPointer<QWidget> m_parkedOn;
    // The field the keyboard left last.
    QPointer<QWidget> m_lastField;
    // A judgement is queued; the focus moves until then are the program's.
    bool m_settling = false;
    // The control outside the banners the keyboard left last: where the user came from into a
    // banner.
    QPointer<QWidget> m_lastOutsideBanners;
    // The control each open sheet was opened from.
    QHash<const QWidget*, Whereabouts> m_openers;
    // The opener of a sheet closed, until the keyboard is back in its window.
    std::optional<Whereabouts> m_sheetClosed;
};

namespace ConsoleKeyboardHandoff {

void install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr &&
        application->findChild<QObject*>(watcherObjectName, Qt::FindDirectChildrenOnly) == nullptr)
        new ConsoleKeyboardHandoffWatcher(application);
}

void giveTo(QWidget& control)
{
    QWidget* target = &control;
    if (ConsoleFocus::roleOf(control)) {
        target = ConsoleFocus::nearestOfAnotherRole(control, *control.window());
        if (target == nullptr)
            return;
    }
    target->setFocus(Qt::OtherFocusReason);
    ConsoleBannerArea::keepInViewLater(*target);
}

} // namespace ConsoleKeyboardHandoff
