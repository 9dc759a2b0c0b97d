#pragma once

#include "Intelligence/IntelligenceResponse.h"

#include <QByteArray>
#include <QJsonObject>

// The reading of a chat reply. It never fails: every key is optional, a value of another JSON
// kind counts as absent, and each field has a fixed default. What was there but could not be
// read is said in the answer's `unreadableParts`, so a damaged reply never passes for a complete
// one. The visualization is read with the modeler's own readers and falls back to the modeler's
// opening preset.
namespace IntelligenceReplyReader {

// The reply's top-level object (an empty one when the reply was not an object).
IntelligenceResponse parseResponse(const QJsonObject& reply);

// The body of a successful reply. A body that is no JSON (cut short, nested past the reader's
// limit, empty) or no object gives an answer of defaults that says why.
IntelligenceResponse readReplyBody(const QByteArray& body);

} // namespace IntelligenceReplyReader
