#pragma once

#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerMetrics.h"
#include "DerivativesModeler/ModelerPerspective.h"
#include "Platform/JsonRecord.h"

#include <QString>

// The response JSON of a modeler snapshot: the scenario, its metrics, the perspective it was
// seen from and the prompt on screen.
struct ModelerSnapshotPayload
{
    ModelerInputs inputs;
    ModelerMetrics metrics;
    ModelerPerspective perspective = ModelerPerspective::time;
    QString prompt;

    friend bool operator==(const ModelerSnapshotPayload&, const ModelerSnapshotPayload&) = default;

    // A known raw value, exactly.
    struct PerspectiveText
    {
        static ModelerPerspective read(const Json::Reader& reader);
        static QJsonValue write(ModelerPerspective perspective);
    };

    static constexpr auto jsonFields()
    {
        using P = ModelerSnapshotPayload;
        return std::tuple{Json::field("inputs", &P::inputs), Json::field("metrics", &P::metrics),
                          Json::field<PerspectiveText>("perspective", &P::perspective),
                          Json::field("prompt", &P::prompt)};
    }
};
