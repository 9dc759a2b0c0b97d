#pragma once

#include "Intelligence/IntelligenceResponse.h"

#include <QJsonObject>

// The reading of a chat reply. It never fails: every key is optional, a value of another JSON
// kind counts as absent, and each field has a fixed default. The visualization is read with the
// modeler's own readers and falls back to the modeler's opening preset.
namespace IntelligenceReplyReader {

// The reply's top-level object (an empty one when the reply was not an object).
IntelligenceResponse parseResponse(const QJsonObject& reply);

} // namespace IntelligenceReplyReader
