#include "DerivativesModeler/Views/ModelerParameterField.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/NumberFormat.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

constexpr int labelToField = 5;
constexpr int maximumFractionDigits = 3;

// Up to three decimals without trailing zeros: 142, 4.5, 147.68.
QString decimalText(double value)
{
    if (!std::isfinite(value))
        return QString();
    QString text = NumberFormat::fixed(value, maximumFractionDigits);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QString integerText(double value)
{
    return std::isfinite(value) ? NumberFormat::fixed(std::round(value), 0) : QString();
}

int nearestInt(double entry)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    const double bounded = std::fmax(std::fmin(std::round(entry), highest), lowest);
    return int(NumberFormat::toIntegerInRange(bounded, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max())
                   .value_or(0));
}

} // namespace

ModelerParameterField::ModelerParameterField(const QString& label, Kind kind,
                                             const QString& identifier, QWidget* parent)
    : QWidget(parent), m_kind(kind),
      m_label(
          new ConsoleTextLabel(label, ConsoleFont::kicker(), ConsoleTheme::secondaryInk(), this)),
      m_input(new QLineEdit(this))
{
    m_label->setMaximumLineCount(1);
    m_input->setObjectName(identifier);
    m_input->setAccessibleName(label);
    m_input->setFont(ConsoleFont::numericReadout());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labelToField);
    column->addWidget(m_label);
    column->addWidget(m_input);

    connect(m_input, &QLineEdit::editingFinished, this, &ModelerParameterField::onEditingFinished);
    showValue();
}

QString ModelerParameterField::label() const
{
    return m_label->text();
}

void ModelerParameterField::setLabel(const QString& label)
{
    m_label->setText(label);
    m_input->setAccessibleName(label);
}

void ModelerParameterField::setValue(double value)
{
    m_value = value;
    if (m_input->hasFocus() && m_input->isModified())
        return; // the user's typing is not overwritten before it is committed
    showValue();
}

void ModelerParameterField::onEditingFinished()
{
    const std::optional<double> entry = NumberFormat::parseStrict(m_input->text());
    m_input->setModified(false);
    const QPointer<ModelerParameterField> self(this);
    if (entry) {
        if (m_kind == Kind::integer)
            emit integerEntered(nearestInt(*entry));
        else
            emit decimalEntered(*entry);
    }
    // The owner has applied the entry by now: show the value it kept (clamped, or unchanged
    // after text that is not a number).
    if (self)
        showValue();
}

void ModelerParameterField::showValue()
{
    const QString text = m_kind == Kind::integer ? integerText(m_value) : decimalText(m_value);
    if (m_input->text() != text) {
        const QSignalBlocker blocker(m_input);
        m_input->setText(text);
    }
}
