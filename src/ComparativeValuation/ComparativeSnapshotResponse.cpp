/*
 * Adds the on-screen label to the response's top-level JSON object when saving and reads it back
 * leniently, with both directions sharing one key so that they can't drift apart.
 */
#include "ComparativeValuation/ComparativeSnapshotResponse.h"

#include "ComparativeValuation/ComparativeJSONCodec.h"

#include <QJsonObject>

namespace {

const QString labelKey = QStringLiteral("offline_reference_exhibit");

} // namespace

namespace ComparativeSnapshotResponse {

QByteArray encode(const ComparativeValuationResponseDTO& response, bool offlineReferenceExhibit)
{
    QJsonObject document = ComparativeJSONCodec::encodeValue(response).toObject();
    // Goes in after encoding, so the response types need no field for it.
    document.insert(labelKey, offlineReferenceExhibit);
    return Json::writePretty(document);
}

std::optional<bool> offlineReferenceExhibit(const QByteArray& responseText)
{
    return Json::Lenient::boolean(Json::Lenient::documentObject(responseText), labelKey);
}

} // namespace ComparativeSnapshotResponse
