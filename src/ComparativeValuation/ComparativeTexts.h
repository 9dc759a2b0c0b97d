#pragma once

#include <QString>

struct ComparativeDomainRequestDTO;

// Text rules the comparative laboratory shares between its view model and its screen.
namespace ComparativeTexts {

// The shortest decimal text that reads back as the same number, an integral value keeping a
// trailing ".0": 0.0, 3.0, 1794862800.0, 0.25, 1e-05.
QString shortestDecimal(double value);

// Every word (a run of characters between white space) with its first letter in upper case and
// the rest in lower case: "domain restricted" reads "Domain Restricted".
QString capitalized(const QString& text);

// "SYNTH 100 PUT" of a valued request: the symbol, the strike (a whole one without decimals, any
// other in its shortest digits, never rounded to a neighbouring strike) and the option type.
QString contractHeading(const ComparativeDomainRequestDTO& request);

} // namespace ComparativeTexts
