#pragma once

#include "ComparativeValuation/ComparativeValuationModels.h"

#include <QByteArray>
#include <optional>

// A valuation as a research-library snapshot keeps it: the response as the service sent it and,
// beside its two keys, the label it had on screen ("offline_reference_exhibit": whether it was
// shown as the bundled offline exhibit). Its content alone cannot tell: a live reply may equal
// the exhibit to the byte, and a later build may bundle another exhibit. The response's own
// reader ignores the key, so the text still reads as the response it holds.
// What a restore reads of a snapshot before it shows it: the valuation and the label it was
// saved with (none for a snapshot saved before labels were kept).
struct ComparativeSnapshotReading
{
    ComparativeValuationResponseDTO response;
    std::optional<bool> savedAsOffline;
};

namespace ComparativeSnapshotResponse {

// The response's JSON text, indented with sorted keys as the codec writes it, with the label.
// Throws Json::EncodeError as the codec does.
QByteArray encode(const ComparativeValuationResponseDTO& response, bool offlineReferenceExhibit);

// The label a snapshot's response text carries; none for a snapshot saved before the label was
// kept, or one whose label is not a true or false.
std::optional<bool> offlineReferenceExhibit(const QByteArray& responseText);

} // namespace ComparativeSnapshotResponse
