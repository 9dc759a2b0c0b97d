#include "ComparativeValuation/Views/ComparativeNumberField.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"

#include <QPointer>
#include <climits>
#include <cmath>

namespace {

constexpr int fractionDigits = 4;

LocaleNumberEntry::Kind entryKind(ComparativeNumberField::Kind kind)
{
    return kind == ComparativeNumberField::Kind::integer ? LocaleNumberEntry::Kind::whole
                                                         : LocaleNumberEntry::Kind::decimal;
}

} // namespace

ComparativeNumberField::ComparativeNumberField(Kind kind, int width, QWidget* parent)
    : QLineEdit(parent), m_kind(kind)
{
    setFont(ConsoleFont::numericReadout());
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedWidth(width);
    connect(this, &QLineEdit::editingFinished, this, &ComparativeNumberField::onEditingFinished);
    showValue();
}

void ComparativeNumberField::setMessageLabel(ConsoleTextLabel* label)
{
    m_message = label;
    showMessage(QString());
}

void ComparativeNumberField::setValue(double value)
{
    if (value != m_value)
        showMessage(QString());
    m_value = value;
    if (hasFocus() && isModified())
        return; // the user's typing is not overwritten before it is committed
    showValue();
}

void ComparativeNumberField::enterTypedText()
{
    if (isModified())
        onEditingFinished();
}

void ComparativeNumberField::onEditingFinished()
{
    const std::optional<double> entry = LocaleNumberEntry::parse(entryKind(m_kind), text());
    setModified(false);
    const QPointer<ComparativeNumberField> self(this);
    bool taken = false;
    if (entry) {
        if (m_kind == Kind::decimal) {
            taken = true;
            emit decimalEntered(*entry);
        } else if (const auto whole = NumberFormat::toIntegerInRange(*entry, INT_MIN, INT_MAX)) {
            taken = true;
            emit integerEntered(int(*whole));
        }
    }
    // The owner has applied the entry by now: show the value it kept, and why the text was
    // dropped (the field shows the old value again, which a glance could take for the typed one).
    if (!self)
        return;
    showMessage(taken ? QString() : LocaleNumberEntry::refusal(entryKind(m_kind)));
    showValue();
}

void ComparativeNumberField::showMessage(const QString& message)
{
    if (!m_message)
        return;
    m_message->setText(message);
    m_message->setAccessibleName(message);
    m_message->setVisible(!message.isEmpty());
}

void ComparativeNumberField::showValue()
{
    const QString shown =
        LocaleNumberEntry::text(m_value, m_kind == Kind::integer ? 0 : fractionDigits);
    if (text() != shown) {
        const QSignalBlocker blocker(this);
        setText(shown);
    }
}
