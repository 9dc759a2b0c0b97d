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
// The valued inputs of a valuation the console ran are the request it sent, which it keeps: a
// service echoes them in its own words (an expiry at the day's close, a number to 12 digits),
// and the echo would set the form against figures that are its own. Only figures the console
// did not ask for itself (a restore, the exhibit) are read from the echo, in the form's terms.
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

// A decimal fraction as the percentage a user types for it, its decimal point moved: "7" for
// 0.07, "1.1" for 0.011, as the form sends a typed 1.1.
QString percentOf(double fraction);

} // namespace ComparativeFiguresNotice
