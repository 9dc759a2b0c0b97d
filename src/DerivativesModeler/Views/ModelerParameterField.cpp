#include "DerivativesModeler/Views/ModelerParameterField.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

constexpr int labelToField = 5;
constexpr int maximumFractionDigits = 3;

int nearestInt(double entry)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    const double bounded = std::fmax(std::fmin(std::round(entry), highest), lowest);
    return int(NumberFormat::toIntegerInRange(bounded, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max())
                   .value_or(0));
}

// What to write instead, in the user's own notation.
QString notANumber(ModelerParameterField::Kind kind)
{
    const double example = kind == ModelerParameterField::Kind::integer ? 45.0 : 142.5;
    return QStringLiteral("Not a number (write it as %1). The value stays.")
        .arg(LocaleNumberEntry::text(example, maximumFractionDigits));
}

} // namespace

ModelerParameterField::ModelerParameterField(const QString& label, Kind kind,
                                             const QString& identifier, QWidget* parent)
    : QWidget(parent), m_kind(kind),
      m_label(
          new ConsoleTextLabel(label, ConsoleFont::kicker(), ConsoleTheme::secondaryInk(), this)),
      m_input(new QLineEdit(this)),
      m_refusal(
          new ConsoleTextLabel(QString(), ConsoleFont::caption(), ConsoleTheme::crimson(), this))
{
    m_label->setMaximumLineCount(1);
    m_input->setObjectName(identifier);
    m_input->setAccessibleName(label);
    m_input->setFont(ConsoleFont::numericReadout());
    m_refusal->setObjectName(identifier + QStringLiteral("Message"));
    m_refusal->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labelToField);
    column->addWidget(m_label);
    column->addWidget(m_input);
    column->addWidget(m_refusal);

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

void ModelerParameterField::setDecimalCommit(DecimalCommit commit)
{
    m_decimalCommit = std::move(commit);
}

void ModelerParameterField::setIntegerCommit(IntegerCommit commit)
{
    m_integerCommit = std::move(commit);
}

QString ModelerParameterField::refusal() const
{
    return m_refusal->isVisibleTo(this) ? m_refusal->text() : QString();
}

void ModelerParameterField::setValue(double value)
{
    if (value != m_value)
        showRefusal(std::nullopt);
    m_value = value;
    if (m_input->hasFocus() && m_input->isModified())
        return; // the user's typing is not overwritten before it is committed
    showValue();
}

void ModelerParameterField::onEditingFinished()
{
    const std::optional<double> entry = LocaleNumberEntry::parse(m_input->text());
    m_input->setModified(false);
    const QPointer<ModelerParameterField> self(this);
    std::optional<QString> refusal;
    if (!entry)
        refusal = notANumber(m_kind);
    else if (m_kind == Kind::integer && m_integerCommit)
        refusal = m_integerCommit(nearestInt(*entry));
    else if (m_kind == Kind::decimal && m_decimalCommit)
        refusal = m_decimalCommit(*entry);
    // The owner has applied the entry by now: show the value it kept (clamped, or unchanged
    // after a refusal) and why an entry was refused.
    if (!self)
        return;
    showRefusal(refusal);
    showValue();
}

void ModelerParameterField::showValue()
{
    const QString text =
        LocaleNumberEntry::text(m_kind == Kind::integer ? std::round(m_value) : m_value,
                                m_kind == Kind::integer ? 0 : maximumFractionDigits);
    if (m_input->text() != text) {
        const QSignalBlocker blocker(m_input);
        m_input->setText(text);
    }
}

void ModelerParameterField::showRefusal(const std::optional<QString>& reason)
{
    m_refusal->setText(reason.value_or(QString()));
    m_refusal->setAccessibleName(reason.value_or(QString()));
    m_refusal->setVisible(reason.has_value());
}
