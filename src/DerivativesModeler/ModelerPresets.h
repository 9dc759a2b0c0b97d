#pragma once

#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerPerspective.h"

#include <QList>
#include <QString>

// A curated example: loading it places its question in the prompt field and its scenario in
// scenario A, seen from its perspective.
struct ModelerPreset
{
    QString title;
    QString question;
    QString blurb;
    ModelerPerspective perspective = ModelerPerspective::time;
    ModelerInputs inputs;

    const QString& id() const { return title; }

    friend bool operator==(const ModelerPreset&, const ModelerPreset&) = default;
};

namespace ModelerPresets {

// The eight presets, built once; the first is the modeler's opening scenario.
const QList<ModelerPreset>& all();

} // namespace ModelerPresets
