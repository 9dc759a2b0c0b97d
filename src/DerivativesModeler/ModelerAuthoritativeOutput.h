#pragma once

#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerPerspective.h"
#include "DerivativesModeler/ModelerSurfaceGrid.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// A surface the modeler service rendered, with the scenario it priced and its texts.
struct ModelerAuthoritativeOutput
{
    QString title;
    QString subtitle;
    QString explanation;
    ModelerPerspective perspective = ModelerPerspective::time;
    ModelerInputs inputs;
    std::optional<ModelerSurfaceGrid> mainSurface;
    // Further surfaces in the service's order, each with the service's name for it.
    QList<std::pair<QString, ModelerSurfaceGrid>> legSurfaces;
    QString disclosure;

    // Every field, for change notification: a new explanation must redraw the screen even when
    // the output is the same surface.
    bool isIdenticalTo(const ModelerAuthoritativeOutput& other) const;

    // Two outputs describe the same surface when title, perspective, inputs and main surface
    // agree; subtitle, explanation, leg surfaces and disclosure take no part.
    friend bool operator==(const ModelerAuthoritativeOutput& a, const ModelerAuthoritativeOutput& b)
    {
        return a.title == b.title && a.perspective == b.perspective && a.inputs == b.inputs &&
               a.mainSurface == b.mainSurface;
    }
};
