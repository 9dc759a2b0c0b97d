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

// A whole number beyond the integer range arrives as its bound.
int boundedInt(double whole)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    const double bounded = std::fmax(std::fmin(whole, highest), lowest);
    return int(NumberFormat::toIntegerInRange(bounded, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max())
                   .value_or(0));
}

LocaleNumberEntry::Kind entryKind(ModelerParameterField::Kind kind)
{
    return kind == ModelerParameterField::Kind::integer ? LocaleNumberEntry::Kind::whole
                                                        : LocaleNumberEntry::Kind::decimal;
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
    // The reason takes a line kept free beneath the field, so that it moves nothing when it
    // appears: neither this field out of line with the others of its row nor the rows below.
    // A reason longer than the line ends in "…" and shows whole in its tool tip.
    m_refusal->setMaximumLineCount(1);
    QSizePolicy keepsItsLine = m_refusal->sizePolicy();
    keepsItsLine.setRetainSizeWhenHidden(true);
    m_refusal->setSizePolicy(keepsItsLine);
    m_refusal->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labelToField);
    column->addWidget(m_label);
    column->addWidget(m_input);
    column->addWidget(m_refusal);
    column->addStretch(1);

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
    const std::optional<double> entry =
        LocaleNumberEntry::parse(entryKind(m_kind), m_input->text());
    m_input->setModified(false);
    const QPointer<ModelerParameterField> self(this);
    std::optional<QString> refusal;
    if (!entry)
        refusal = LocaleNumberEntry::refusal(entryKind(m_kind));
    else if (m_kind == Kind::integer && m_integerCommit)
        refusal = m_integerCommit(boundedInt(*entry));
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
