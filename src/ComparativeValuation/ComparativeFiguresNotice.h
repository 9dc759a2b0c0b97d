#pragma once

#include <QString>
#include <optional>

struct ComparativeValuationArtifactDTO;
struct ComparativeValuationHttpRequestPayload;

// What the figures on display were valued for, said where they are shown whenever the form
// holds other inputs: the user typed a strike while a valuation was on its way, edited the form
// after it landed, or restored a valuation of another contract. Only inputs that move the
// figures count: the contract, the market, the dividends and the lattice and mesh sizes; which
// studies are asked for does not.
//
// The valued inputs of a valuation the console ran are the request it sent, which it keeps, as
// long as the reply's echo stands for it: a service echoes them in its own words (an expiry at
// the day's close, a number to 12 digits), and the echo would set the form against figures that
// are its own. An echo of other inputs (a strike of 100 for the 105 asked) says what the figures
// are: they are then read from the echo, as figures the console did not ask for itself (a
// restore, the exhibit) are, in the form's terms. Figures are written in the user's notation, as
// the form shows them ("21,3" under de_DE).
namespace ComparativeFiguresNotice {

// The inputs a service's echo stands for, in the form's terms: the horizon and each cash
// dividend's ex-date as the calendar days (UTC) from the valuation date to theirs, so that an
// expiry the service placed at the day's close is the form's whole day.
ComparativeValuationHttpRequestPayload
echoedInputs(const ComparativeValuationArtifactDTO& artifact);

// None when `valued` are the form's inputs; else, for example, "These figures were valued for
// SYNTH 100 PUT with strike $100, not the form's $110. The form's inputs have not been valued
// yet." `contract` names the figures ("SYNTH 100 PUT"); `form` is the request the form would
// send at the valued inputs' valuation timestamp (so that its cash dividends fall on the same
// days). Numbers that agree to 12 significant digits are the same input.
std::optional<QString> describe(const QString& contract,
                                const ComparativeValuationHttpRequestPayload& valued,
                                const ComparativeValuationHttpRequestPayload& form);

// None when a reply's echo stands for the request sent (the tolerance above; a valuation on the
// same UTC day); else each input it differs on, as "The service valued strike $100, not the $105
// asked."
std::optional<QString> describeAnswer(const ComparativeValuationHttpRequestPayload& echoed,
                                      const ComparativeValuationHttpRequestPayload& sent);

// A decimal fraction as the percentage a user types for it, its decimal point moved: "7" for
// 0.07, "1.1" for 0.011 (in the user's notation), as the form sends a typed 1.1.
QString percentOf(double fraction);

} // namespace ComparativeFiguresNotice
