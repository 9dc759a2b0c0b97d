#pragma once

#include <QString>

// Number texts that the modeler's labels and identities share.
namespace ModelerTexts {

// A strike in a leg label: the nearest whole number of dollars, halves away from zero, without
// grouping ("143" for 142.5). A value with no such integer (not finite, beyond 64 bits) is
// written in its shortest form instead.
QString wholeDollars(double value);

// The shortest decimal that reads back as the same double, always showing that it is a
// floating-point value ("140.0", "149.1", "1e+21"); used inside identities.
QString decimalIdentity(double value);

} // namespace ModelerTexts
