#pragma once

#include <QString>
#include <optional>

struct ComparativeValuationArtifactDTO;
struct ComparativeValuationHttpRequestPayload;

// What the figures on display were valued for, said where they are shown whenever the form
// holds other inputs: the user typed a strike while a valuation was on its way, edited the form
// after it landed, or restored a valuation of another contract. The valued inputs are the
// service's echo of the request, not the form. Only inputs that move the figures count: the
// contract, the market, the dividends and the lattice and mesh sizes; which studies are asked
// for does not.
namespace ComparativeFiguresNotice {

// None when the artifact was valued for the form's inputs; else, for example, "These figures
// were valued for SYNTH 100 PUT with strike $100, not the form's $110. The form's inputs have not
// been valued yet." `form` is the request the form would send, at the artifact's own valuation
// timestamp (so that its cash dividends fall on the same instants).
std::optional<QString> describe(const ComparativeValuationArtifactDTO& artifact,
                                const ComparativeValuationHttpRequestPayload& form);

// A decimal fraction as the percentage a user types for it: the shortest decimal p with
// p / 100 equal to the fraction where there is one ("7" for 0.07, "1.1" for 1.1 / 100).
QString percentOf(double fraction);

} // namespace ComparativeFiguresNotice
