#pragma once

#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerPerspective.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What the console says once the modeler holds a structure the assistant handed it: notes that
// stand (a structure the modeler did not know), and the request to type the spot the answer did
// not give. A spot request also sends the modeler to its spot field; it leaves the notice once
// the modeler has a spot the user gave.
struct IntelligenceHandoffNotice
{
    QStringList notes;
    std::optional<QString> spotRequest;
};

// What the assistant's screen is given: opening the derivatives modeler on a structure (inputs,
// perspective, prompt, and what the console then says of it; the composition root carries it
// out). It takes the screen off the window, so callers make it their last step.
using IntelligenceOpenModeler = std::function<void(
    const std::optional<ModelerInputs>&, const std::optional<ModelerPerspective>&,
    const std::optional<QString>&, const IntelligenceHandoffNotice&)>;
