#include "Design/ConsoleNumberField.h"

#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleFieldRefusals.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTypedEntry.h"

#include <QApplication>
#include <QFocusEvent>

#include <cmath>

ConsoleNumberField::ConsoleNumberField(Kind kind, int maximumFractionDigits, QWidget* parent)
    : QLineEdit(parent), m_kind(kind),
      m_fractionDigits(kind == Kind::whole ? 0 : maximumFractionDigits)
{
    setFont(ConsoleFont::numericReadout());
    // Commands enter what was typed here before they run (a shortcut, a menu, a toolbar button).
    ConsoleTypedEntry::install();
    connect(this, &QLineEdit::editingFinished, this, &ConsoleNumberField::onEditingFinished);
    connect(this, &QLineEdit::textEdited, this, &ConsoleNumberField::onTextEdited);
    showValue();
}

void ConsoleNumberField::setCommit(Commit commit)
{
    m_commit = std::move(commit);
}

void ConsoleNumberField::setMessage(ConsoleFieldMessage* message)
{
    m_message = message;
    if (message) {
        message->keepRoomFor(LocaleNumberEntry::refusal(m_kind));
        if (m_kind == Kind::decimal)
            message->keepRoomFor(LocaleNumberEntry::decimalsRefusal(m_fractionDigits));
    }
    showRefusal(std::nullopt);
}

ConsoleFieldMessage* ConsoleNumberField::messageLine() const
{
    return m_message;
}

void ConsoleNumberField::keepRoomFor(const QString& refusal)
{
    if (m_message)
        m_message->keepRoomFor(refusal);
}

QString ConsoleNumberField::refusal() const
{
    return m_refusal;
}

void ConsoleNumberField::setValue(double value)
{
    if (value != m_value) {
        // A field being built takes its first value before it is shown; only a value that
        // replaces one on show ends the refusal remembered for it.
        if (isVisible())
            showAndRememberRefusal(std::nullopt);
        else
            showRefusal(std::nullopt);
    }
    m_value = value;
    if (hasFocus() && isModified()) {
        updateTypedChange(); // the typing may read as the new value, or no longer
        return;              // the user's typing is not overwritten before it is entered
    }
    showValue();
}

void ConsoleNumberField::setScenario(quint64 scenario)
{
    if (scenario == m_scenario)
        return;
    m_scenario = scenario;
    if (isVisible())
        showAndRememberRefusal(std::nullopt);
    else
        showRefusal(std::nullopt);
}

bool ConsoleNumberField::enterTypedText()
{
    // Leaving the field after Return, or Return again, enters nothing new: the refusal of the
    // entry stays, and the value shown is not entered as if the user had typed it.
    if (!isModified())
        return true;
    setModified(false);
    const QString typed = text();
    const std::optional<double> entry = LocaleNumberEntry::parse(m_kind, typed);
    const QPointer<ConsoleNumberField> self(this);
    std::optional<QString> refusal;
    if (!entry)
        refusal = LocaleNumberEntry::refusal(m_kind);
    else if (LocaleNumberEntry::hasMoreDecimalsThan(typed, m_fractionDigits))
        refusal = LocaleNumberEntry::decimalsRefusal(m_fractionDigits);
    else if (m_commit)
        refusal = m_commit(*entry);
    // The owner has applied the entry by now: show the value it kept (clamped, or unchanged
    // after a refusal, which a glance could take for the typed text) and why it was refused.
    if (self) {
        showAndRememberRefusal(refusal);
        showValue();
    }
    return !refusal.has_value();
}

void ConsoleNumberField::onEditingFinished()
{
    // The keyboard visits the menus only while one is open or the menu bar has it: the text
    // stays typed, and a menu's command enters it before it runs, or the keyboard comes back.
    if (m_visitingMenus)
        return;
    enterTypedText();
}

void ConsoleNumberField::focusOutEvent(QFocusEvent* event)
{
    const bool typed = isModified();
    const QPointer<ConsoleNumberField> self(this);
    const bool visitingMenus = event->reason() == Qt::PopupFocusReason ||
                               event->reason() == Qt::MenuBarFocusReason;
    m_visitingMenus = visitingMenus;
    QLineEdit::focusOutEvent(event); // ends the entry, unless the menus have the keyboard
    if (!self)
        return;
    m_visitingMenus = false;
    // QLineEdit ends an entry once per edit, and spent it when the keyboard left for a menu: the
    // text still typed is entered as the keyboard leaves for anything else.
    if (!visitingMenus && isModified())
        enterTypedText();
    // A click on a button took the keyboard from text the field refused: the button's command
    // must not run as if the text had been taken.
    if (self && typed && event->reason() == Qt::MouseFocusReason && !m_refusal.isEmpty())
        ConsoleTypedEntry::refusedOnClick(*this, QApplication::focusWidget());
}

void ConsoleNumberField::onTextEdited()
{
    showAndRememberRefusal(std::nullopt);
    updateTypedChange();
}

void ConsoleNumberField::updateTypedChange()
{
    const double shown = m_kind == Kind::whole ? std::round(m_value) : m_value;
    // Text that Return would refuse ("142.0" under de_DE, more decimals than the field shows)
    // can never become the value: it changes nothing the owner holds.
    const QString typed = text();
    const std::optional<double> entry = LocaleNumberEntry::parse(m_kind, typed);
    const bool changed = isModified() && entry && *entry != shown &&
                         !LocaleNumberEntry::hasMoreDecimalsThan(typed, m_fractionDigits);
    if (changed == m_typedChange)
        return;
    m_typedChange = changed;
    emit typedChangeChanged();
}

void ConsoleNumberField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (!m_refusal.isEmpty())
        return;
    if (const std::optional<QString> refusal = ConsoleFieldRefusals::recall(*this))
        showRefusal(refusal);
}

void ConsoleNumberField::showValue()
{
    const double shown = m_kind == Kind::whole ? std::round(m_value) : m_value;
    const QString text = m_kind == Kind::whole
                             ? LocaleNumberEntry::text(shown, 0)
                             : LocaleNumberEntry::textOfHeldValue(shown, m_fractionDigits);
    if (QLineEdit::text() != text) {
        const QSignalBlocker blocker(this);
        setText(text);
    }
    updateTypedChange(); // the text shown is the value's now
}

void ConsoleNumberField::showAndRememberRefusal(const std::optional<QString>& reason)
{
    showRefusal(reason);
    ConsoleFieldRefusals::remember(*this);
}

void ConsoleNumberField::showRefusal(const std::optional<QString>& reason)
{
    m_refusal = reason.value_or(QString());
    if (!m_message)
        return;
    if (reason)
        m_message->showMessage(*reason, this);
    else
        m_message->clearMessage(this);
    // The user is in the field to read why: the field and its refusal come out from under a
    // banner.
    if (reason && hasFocus())
        ConsoleBannerArea::keepAboveTrayLater(*this);
}
