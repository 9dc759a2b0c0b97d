#pragma once

#include <QLocale>
#include <QString>

// The numbers of a position as its lists and sheets show them: every decimal a value holds, so
// nothing on screen reads rounder than what is stored and sent.
namespace PositionNumberText {

// Fixed point with at least `fewestDecimals` decimals and as many more as the value needs to read
// back as itself (up to ten; beyond that only a double's binary noise would show): 187.555 with
// two gives "187.555", 100 gives "100.00". Locale-free ('.', no grouping) unless a locale is given.
QString everyDecimal(double value, int fewestDecimals, const QLocale& locale = QLocale::c());

// A decimal fraction as a percent, and back, by moving the decimal point of the value's shortest
// text rather than by multiplying: 0.140277 is 14.0277 % (where 0.140277 × 100 is
// 14.027700000000001), and 14.0277 % is 0.140277 again. A typed "4.05" % is the double nearest
// 0.0405, as the user wrote it.
double percentOf(double fraction);
double fractionOf(double percent);

} // namespace PositionNumberText
