#include "DerivativesModeler/ModelerSnapshotPayload.h"

#include "Platform/JsonCodec.h"

QJsonObject ModelerSnapshotPayload::toJson() const
{
    return Json::ObjectBuilder()
        .set(QStringLiteral("inputs"), inputs.toJson())
        .set(QStringLiteral("metrics"), metrics.toJson())
        .set(QStringLiteral("perspective"), ModelerPerspectives::rawValue(perspective))
        .set(QStringLiteral("prompt"), prompt);
}

ModelerSnapshotPayload ModelerSnapshotPayload::fromJson(const Json::Reader& object)
{
    ModelerSnapshotPayload payload;
    payload.inputs = ModelerInputs::fromJson(object.at(QStringLiteral("inputs")));
    payload.metrics = ModelerMetrics::fromJson(object.at(QStringLiteral("metrics")));
    const Json::Reader perspectiveMember = object.at(QStringLiteral("perspective"));
    const auto perspective = ModelerPerspectives::fromRawValue(perspectiveMember.toString());
    if (!perspective)
        perspectiveMember.fail(QStringLiteral("\"%1\" is not a perspective of the modeler")
                                   .arg(perspectiveMember.toString()));
    payload.perspective = *perspective;
    payload.prompt = object.string(QStringLiteral("prompt"));
    return payload;
}
