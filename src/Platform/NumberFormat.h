#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Locale-free number texts. Qt's own formatting rounds ties away from zero ("0.13" for 0.125);
// the console's texts follow C printf, which rounds the exact binary value half to even. One
// rule departs from printf: a value that rounds to zero at the precision shown is written as zero
// is, without a sign ("0.00" for -0.001, -0.0 and 0.001, also where "+" is asked for), so no
// figure reads as a signed zero.
namespace NumberFormat {

// Magnitudes from here on have more integer digits than a double holds exactly and than any
// field of the console can show (a reply's 1.79e308 would be 309 digits): fixed point gives way
// to the compact form of six significant digits, "1.79769e+308", as printf's "%g" writes it.
inline constexpr double compactFrom = 1e15;

// printf("%.<decimals>f"): fixed point, '.' as separator, no grouping, no sign on zero; the
// compact form from compactFrom on. Non-finite values give "nan", "inf" or "-inf" as printf
// does; callers that show them to users check first.
QString fixed(double value, int decimals);

// The shortest text that reads back as the same double ("0.1", "1e+21").
QString shortest(double value);

// The value with its decimal point moved `places` to the right (left when negative), done on
// the shortest text rather than by multiplying: 0.140277 moved 2 is 14.0277 (where
// 0.140277 × 100 is 14.027700000000001), and 14.0277 moved −2 is 0.140277 again.
double decimalPointMoved(double value, int places);

// A printf-style template with one number: %[+][ ][0][width][.precision](f|e|g|d) and %% for a
// percent sign, e.g. "%.2f", "$%.0f", "%+.1f%%"; "f" and "d" switch to the compact form from
// compactFrom on, as fixed() does. Anything else is copied as it stands, as is a conversion whose
// width or precision is above 1100.
QString printfFormat(QStringView format, double value);

// Strict reading of a user-typed or stored decimal number: optional surrounding white space, an
// optional sign, digits with at most one '.', an optional exponent. "nan", "inf", "1,5",
// "12abc" and the empty text read as absent, as do values that overflow a double.
std::optional<double> parseStrict(QStringView text);

// A double converted to an integer only when it is finite, integral-valued or not, and inside
// [minimum, maximum]; anything else reads as absent. Guards every double-to-integer conversion.
std::optional<long long> toIntegerInRange(double value, long long minimum, long long maximum);

// Whether two figures agree to 12 significant digits: a service may write back what it was sent
// that much rounded (28.999999999999996 for 29, 142.000000001 for 142), and no entry of the
// console holds a figure finer than that.
bool sameFigure(double a, double b);

} // namespace NumberFormat
