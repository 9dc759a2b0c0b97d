/*
 * Builds a fixed-width, right-aligned number field and turns each committed entry into a signal.
 * The kind chosen at construction decides both how the base field parses and which of the two
 * signals the commit handler emits.
 */
#include "ComparativeValuation/Views/ComparativeNumberField.h"

#include "Platform/NumberFormat.h"

#include <climits>

namespace {

constexpr int fractionDigits = 4;

} // namespace

ComparativeNumberField::ComparativeNumberField(Kind kind, int width, QWidget* parent)
    : ConsoleNumberField(kind == Kind::integer ? ConsoleNumberField::Kind::whole
                                               : ConsoleNumberField::Kind::decimal,
                         fractionDigits, parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedWidth(width);
    // The handler's result is the verdict: `nullopt` accepts the entry, a string refuses it with
    // that text.
    setCommit([this, kind](double entry) -> std::optional<QString> {
        if (kind == Kind::decimal) {
            emit decimalEntered(entry);
            return std::nullopt;
        }
        // A count beyond what the form holds is no number it can take.
        const auto whole = NumberFormat::toIntegerInRange(entry, INT_MIN, INT_MAX);
        // 3000000000 lies above `INT_MAX` (2147483647), so it is refused here and no signal goes
        // out.
        if (!whole)
            return LocaleNumberEntry::refusal(LocaleNumberEntry::Kind::whole);
        emit integerEntered(int(*whole));
        return std::nullopt;
    });
}
