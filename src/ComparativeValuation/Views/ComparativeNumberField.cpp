#include "ComparativeValuation/Views/ComparativeNumberField.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Platform/NumberFormat.h"

#include <QPointer>
#include <climits>
#include <cmath>

namespace {

constexpr int fractionDigits = 4;

QString decimalText(double value)
{
    if (!std::isfinite(value))
        return QString();
    QString text = NumberFormat::fixed(value, fractionDigits);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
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
    const std::optional<double> entry = NumberFormat::parseStrict(text());
    setModified(false);
    const QPointer<ComparativeNumberField> self(this);
    bool taken = false;
    if (entry) {
        if (m_kind == Kind::decimal) {
            taken = true;
            emit decimalEntered(*entry);
        } else if (*entry == std::trunc(*entry)) {
            if (const auto whole = NumberFormat::toIntegerInRange(*entry, INT_MIN, INT_MAX)) {
                taken = true;
                emit integerEntered(int(*whole));
            }
        }
    }
    // The owner has applied the entry by now: show the value it kept, and why the text was
    // dropped (the field shows the old value again, which a glance could take for the typed one).
    if (!self)
        return;
    showMessage(taken ? QString()
                : m_kind == Kind::decimal
                    ? QStringLiteral("Not a number (write it as 142.5). The value stays.")
                    : QStringLiteral("Not a whole number (write it as 365). The value stays."));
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
        m_kind == Kind::integer
            ? (std::isfinite(m_value) ? NumberFormat::fixed(m_value, 0) : QString())
            : decimalText(m_value);
    if (text() != shown) {
        const QSignalBlocker blocker(this);
        setText(shown);
    }
}
