#pragma once

#include <QString>
#include <optional>

// Money and signed numbers as the console shows them: an em dash for a value that cannot be
// shown, the minus sign U+2212, a full stop as decimal separator under every locale and no digit
// grouping. A value that rounds to zero at the decimals shown carries no sign ("$0.00" for
// -0.001 and 0.001, signed or not), as every number text of the console.
namespace ConsoleFormatters {

// "$1234.50", "+$1234.50" (signed and positive), "−$0.75".
QString currency(std::optional<double> value, int decimals, bool isSigned);
// "+0.123", "−2.5", "0.00".
QString signedNumber(std::optional<double> value, int decimals);

} // namespace ConsoleFormatters
