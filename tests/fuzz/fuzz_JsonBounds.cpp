// The scan that bounds what a document from outside may hold: any bytes either pass, or are
// refused with the codec's error; and a document cut for a lenient reader is still the JSON it
// was, holding only what was kept.
#include "FuzzSupport.h"
#include "Platform/JsonBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    bool refused = false;
    try {
        Json::Bounds::require(input);
    } catch (const Json::TooManyItems&) {
        refused = true;
    }

    Json::Bounds::Trimmed trimmed;
    try {
        trimmed = Json::Bounds::trimmed(input);
    } catch (const Json::TooManyItems&) {
        return 0; // more values in all than any answer: refused whole
    }
    // Nothing is cut from a document the strict reading accepts.
    if (!refused)
        FuzzSupport::require(trimmed.cuts.isEmpty() && trimmed.document == input);

    QJsonParseError before{};
    QJsonDocument::fromJson(input, &before);
    if (before.error != QJsonParseError::NoError)
        return 0;
    QJsonParseError after{};
    QJsonDocument::fromJson(trimmed.document, &after);
    FuzzSupport::require(after.error == QJsonParseError::NoError);
    // What was kept holds no list over its limit.
    try {
        Json::Bounds::require(trimmed.document);
    } catch (const Json::TooManyItems&) {
        FuzzSupport::require(false);
    }
    return 0;
}
