#include "Design/ConsoleTypedEntry.h"

#include "Design/ConsoleKeyboardHandoff.h"
#include "Design/ConsoleNumberField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

// The button a press on `widget` clicks: the widget itself or the button it is part of.
QAbstractButton* buttonAt(QWidget* widget)
{
    for (QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget())
        if (auto* button = qobject_cast<QAbstractButton*>(up))
            return button;
    return nullptr;
}

bool isReturn(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Alt (left alone: Ctrl with Alt is AltGr on some systems, which types "@" or "€") with a key
// that would type a character.
bool typesUnderAlt(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return modifiers == Qt::AltModifier && !key.text().isEmpty() && key.text().at(0).isPrint();
}

// Whether a release or a key in an open menu chooses an item that runs a command.
bool choosesCommand(const QAction* action)
{
    return action && action->isEnabled() && !action->isSeparator() && !action->menu();
}

// The item a key chooses in an open menu: the active one for Return or Space, or the one item
// whose letter the key types (as QMenu reads it: no modifier but Shift or Alt); none for a
// letter that several items share, which only moves among them.
QAction* itemChosenByKey(const QMenu& menu, const QKeyEvent& key)
{
    if (isReturn(key) || key.key() == Qt::Key_Space)
        return menu.activeAction();
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if (key.text().size() != 1 ||
        (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier &&
         modifiers != Qt::AltModifier))
        return nullptr;
    const char16_t typed = key.text().at(0).toUpper().unicode();
    QAction* chosen = nullptr;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        const QKeySequence letter = QKeySequence::mnemonic(action->text());
        if (letter.isEmpty() || (letter[0].toCombined() & 0xffff) != typed)
            continue;
        if (chosen)
            return nullptr;
        chosen = action;
    }
    return chosen;
}

// The window an open menu belongs to, whose field its items act on: the window of the menu bar,
// button or control the menu (or the menu it opened from) hangs from.
QWidget* windowBehind(const QMenu& menu)
{
    const QWidget* from = &menu;
    while (qobject_cast<const QMenu*>(from) && from->parentWidget())
        from = from->parentWidget();
    if (!qobject_cast<const QMenu*>(from))
        return from->window();
    QWidget* active = QApplication::activeWindow();
    return active && !qobject_cast<QMenu*>(active) ? active : nullptr;
}

// A command given while the menu bar holds the keyboard (a menu opened by its letter and closed
// with Escape) leaves the menu bar first, as Escape would: the keyboard goes back to where it was
// before, and the command's outcome (a screen shown, a request sent) is the user's to follow.
void leaveMenuBar()
{
    if (auto* bar = qobject_cast<QMenuBar*>(QApplication::focusWidget())) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &escape);
    }
}

// Closes every open menu, as choosing an item would.
void closeMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
}

} // namespace

// Runs the typed entry of the focused field before each command of the application.
class ConsoleTypedEntryWatcher : public QObject
{
public:
    explicit ConsoleTypedEntryWatcher(QObject* application) : QObject(application)
    {
        setObjectName(QStringLiteral("consoleTypedEntryWatcher"));
        application->installEventFilter(this);
    }

    void refusedOnClick(ConsoleNumberField& field, QWidget* clicked)
    {
        m_refusedField = &field;
        m_clickedAway = clicked;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut: {
            // A menu opened by its letter runs nothing yet; its items enter the text first.
            if (qobject_cast<QMenuBar*>(watched))
                break;
            const QWidget* window = QApplication::activeWindow();
            if (!window)
                break;
            leaveMenuBar();
            return !ConsoleTypedEntry::enterTypedFields(*window);
        }
        case QEvent::Close:
            return closeStopped(watched, *event);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return watched->isWidgetType() && pressStopped(static_cast<QWidget*>(watched));
        case QEvent::MouseButtonRelease:
            forgetRefusedClick();
            if (auto* menu = qobject_cast<QMenu*>(watched))
                return menuChoiceStopped(
                    *menu, menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Wheel:
            forgetRefusedClick(); // a wheel gives the focus too, and clicks nothing
            break;
        case QEvent::KeyPress:
            return keyStopped(watched, *static_cast<QKeyEvent*>(event));
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A press on a button runs its command on release: it must not when the focused field
    // refuses what was typed, whether the press took the keyboard from the field (a push button)
    // or left it there (a toolbar button, a tab, a preset row).
    bool pressStopped(QWidget* pressed)
    {
        const QPointer<ConsoleNumberField> refused = m_refusedField;
        const QPointer<QWidget> clickedAway = m_clickedAway;
        forgetRefusedClick();
        QAbstractButton* button = buttonAt(pressed);
        if (!button || !button->isEnabled())
            return false;
        if (refused && clickedAway &&
            (clickedAway == pressed || clickedAway->isAncestorOf(pressed))) {
            refused->setFocus(Qt::OtherFocusReason);
            return true;
        }
        leaveMenuBar();
        return !ConsoleTypedEntry::enterTypedFields(*pressed->window());
    }

    bool menuChoiceStopped(const QMenu& menu, const QAction* chosen)
    {
        const QWidget* window = windowBehind(menu);
        if (!choosesCommand(chosen) || !window || ConsoleTypedEntry::enterTypedFields(*window))
            return false;
        closeMenus();
        return true;
    }

    // The close button of the console's window quits, as Ctrl+Q does; a sheet's close button
    // cancels the sheet and enters nothing.
    static bool closeStopped(QObject* watched, QEvent& close)
    {
        auto* window = qobject_cast<QMainWindow*>(watched);
        if (!window || ConsoleTypedEntry::enterTypedFields(*window))
            return false;
        close.ignore();
        return true;
    }

    bool keyStopped(QObject* watched, const QKeyEvent& key)
    {
        // Return, Space or an item's letter in an open menu chooses the item.
        if (auto* menu = qobject_cast<QMenu*>(watched))
            return menuChoiceStopped(*menu, itemChosenByKey(*menu, key));
        // No menu took Alt with this letter: it types nothing either.
        if (watched == QApplication::focusWidget() && typesUnderAlt(key))
            return true;
        // Return in a field of a sheet also presses the sheet's default button; the field's own
        // entry must come first, and a refusal keeps the sheet open.
        auto* field = qobject_cast<ConsoleNumberField*>(watched);
        return field && isReturn(key) && !field->enterTypedText();
    }

    void forgetRefusedClick()
    {
        m_refusedField = nullptr;
        m_clickedAway = nullptr;
    }

    QPointer<ConsoleNumberField> m_refusedField;
    QPointer<QWidget> m_clickedAway;
};

namespace ConsoleTypedEntry {

namespace {

// The application's watcher; it goes with the application.
QPointer<ConsoleTypedEntryWatcher>& watcher()
{
    static QPointer<ConsoleTypedEntryWatcher> installed;
    return installed;
}

} // namespace

void install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && watcher() == nullptr)
        watcher() = new ConsoleTypedEntryWatcher(application);
    ConsoleKeyboardHandoff::install();
}

bool enterTypedFields(const QWidget& window)
{
    QList<QPointer<ConsoleNumberField>> typed;
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window;
         widget = widget->nextInFocusChain())
        if (auto* field = qobject_cast<ConsoleNumberField*>(widget); field && field->isModified())
            typed.append(field);
    // Each field enters its own text and shows its own refusal; an entry may rebuild the screen.
    QPointer<ConsoleNumberField> refused;
    for (const QPointer<ConsoleNumberField>& field : std::as_const(typed))
        if (field && !field->enterTypedText() && !refused)
            refused = field;
    if (!refused)
        return true;
    ConsoleKeyboardHandoff::giveTo(*refused);
    return false;
}

void refusedOnClick(ConsoleNumberField& field, QWidget* clicked)
{
    if (watcher())
        watcher()->refusedOnClick(field, clicked);
}

} // namespace ConsoleTypedEntry
