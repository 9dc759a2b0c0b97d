#pragma once

#include "Architecture/Laboratory.h"
#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "NimboLaboratory/NimboForecastLaboratory.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"

// The console's laboratories, in the order of the rail: a laboratory is registered here, once.
// The composition root builds them (ConsoleLaboratories::registrations()); the window adds each
// one's screen from its views library (ConsoleLaboratoryScreens).
using ConsoleLaboratories =
    LaboratoryList<IntelligenceLaboratory, ModelerLaboratory, ComparativeValuationLaboratory,
                   NimboForecastLaboratory, PositionAttributionLaboratory>;
