#include "Design/ConsoleNumberField.h"

#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleFieldRefusals.h"
#include "Design/ConsoleFont.h"

#include <cmath>

ConsoleNumberField::ConsoleNumberField(Kind kind, int maximumFractionDigits, QWidget* parent)
    : QLineEdit(parent), m_kind(kind),
      m_fractionDigits(kind == Kind::whole ? 0 : maximumFractionDigits)
{
    setFont(ConsoleFont::numericReadout());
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
    if (message)
        message->keepRoomFor(LocaleNumberEntry::refusal(m_kind));
    showRefusal(std::nullopt);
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
    if (hasFocus() && isModified())
        return; // the user's typing is not overwritten before it is entered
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

void ConsoleNumberField::enterTypedText()
{
    if (isModified())
        onEditingFinished();
}

void ConsoleNumberField::onEditingFinished()
{
    // Leaving the field after Return, or Return again, enters nothing new: the refusal of the
    // entry stays, and the value shown is not entered as if the user had typed it.
    if (!isModified())
        return;
    setModified(false);
    const std::optional<double> entry = LocaleNumberEntry::parse(m_kind, text());
    const QPointer<ConsoleNumberField> self(this);
    std::optional<QString> refusal;
    if (!entry)
        refusal = LocaleNumberEntry::refusal(m_kind);
    else if (m_commit)
        refusal = m_commit(*entry);
    // The owner has applied the entry by now: show the value it kept (clamped, or unchanged
    // after a refusal, which a glance could take for the typed text) and why it was refused.
    if (!self)
        return;
    showAndRememberRefusal(refusal);
    showValue();
}

void ConsoleNumberField::onTextEdited()
{
    showAndRememberRefusal(std::nullopt);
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
    const QString text = LocaleNumberEntry::text(shown, m_fractionDigits);
    if (QLineEdit::text() != text) {
        const QSignalBlocker blocker(this);
        setText(text);
    }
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
}
