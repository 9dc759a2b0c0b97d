/*
 * Wraps a number field with a label above and a refusal message below, and passes typed entries to
 * a callback set by the owner. The inner field works in doubles for both kinds; an integer
 * callback is reached through a wrapper that first bounds the number to the int range.
 */
#include "DerivativesModeler/Views/ModelerParameterField.h"

#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleNumberField.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/NumberFormat.h"

#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

constexpr int labelToField = 5;
constexpr int maximumFractionDigits = 3;

// A whole number beyond the integer range arrives as its bound.
int boundedInt(double whole)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // An entry of 3000000000 becomes 2147483647. fmin and fmax pass over a NaN operand, so NaN
    // would come out as the upper bound.
    const double bounded = std::fmax(std::fmin(whole, highest), lowest);
    return int(NumberFormat::toIntegerInRange(bounded, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max())
                   .value_or(0));
}

} // namespace

ModelerParameterField::ModelerParameterField(const QString& label, Kind kind,
                                             const QString& identifier, QWidget* parent)
    : QWidget(parent), m_label(new ConsoleTextLabel(label, ConsoleFont::kicker(),
                                                    ConsoleTheme::secondaryInk(), this)),
      m_input(new ConsoleNumberField(kind == Kind::integer ? ConsoleNumberField::Kind::whole
                                                           : ConsoleNumberField::Kind::decimal,
                                     maximumFractionDigits, this)),
      m_refusal(new ConsoleFieldMessage(this))
{
    m_label->setMaximumLineCount(1);
    m_input->setObjectName(identifier);
    ConsolePlainText::setAccessibleName(*m_input, label);
    m_refusal->setObjectName(identifier + QStringLiteral("Message"));
    m_input->setMessage(m_refusal);
    // Listeners get the state read from the input at the moment of the signal, so they need no
    // access to the inner field.
    connect(m_input, &ConsoleNumberField::typedChangeChanged, this,
            [this] { emit typedChangeChanged(m_input->holdsTypedChange()); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labelToField);
    column->addWidget(m_label);
    column->addWidget(m_input);
    column->addWidget(m_refusal);
    column->addStretch(1);
}

ModelerParameterField::~ModelerParameterField()
{
    // The input is a child widget, deleted only after this body has run, so it can still be asked
    // here. Without this signal a listener would go on counting the typed text of a vanished
    // field.
    if (m_input->holdsTypedChange())
        emit typedChangeChanged(false);
}

QString ModelerParameterField::label() const
{
    return m_label->text();
}

void ModelerParameterField::setLabel(const QString& label)
{
    m_label->setText(label);
    // The accessible name is set apart from the visible label, so both must change together.
    ConsolePlainText::setAccessibleName(*m_input, label);
}

void ModelerParameterField::setDecimalCommit(DecimalCommit commit)
{
    m_input->setCommit(std::move(commit));
}

void ModelerParameterField::setIntegerCommit(IntegerCommit commit)
{
    // The callback is moved into the wrapper, which owns it from then on.
    m_input->setCommit([commit = std::move(commit)](double whole) -> std::optional<QString> {
        // Calling an empty std::function would throw, so an entry without a callback counts as
        // taken.
        if (!commit)
            return std::nullopt;
        return commit(boundedInt(whole));
    });
}

double ModelerParameterField::value() const
{
    return m_input->value();
}

void ModelerParameterField::setValue(double value)
{
    m_input->setValue(value);
}

QLineEdit* ModelerParameterField::input() const
{
    return m_input;
}

QString ModelerParameterField::refusal() const
{
    return m_input->refusal();
}
