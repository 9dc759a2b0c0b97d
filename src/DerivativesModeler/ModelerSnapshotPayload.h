#pragma once

#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerMetrics.h"
#include "DerivativesModeler/ModelerPerspective.h"

#include <QJsonObject>
#include <QString>

namespace Json {
class Reader;
}

// The response JSON of a modeler snapshot: the scenario, its metrics, the perspective it was
// seen from and the prompt on screen.
struct ModelerSnapshotPayload
{
    ModelerInputs inputs;
    ModelerMetrics metrics;
    ModelerPerspective perspective = ModelerPerspective::time;
    QString prompt;

    // Throws Json::EncodeError for a number that is not finite.
    QJsonObject toJson() const;
    // Throws Json::DecodeError naming the key that is missing or wrong.
    static ModelerSnapshotPayload fromJson(const Json::Reader& object);

    friend bool operator==(const ModelerSnapshotPayload&, const ModelerSnapshotPayload&) = default;
};
