/*
 * Widens the header's surface equality by the four fields it skips, so text-only changes count
 * too.
 */
#include "DerivativesModeler/ModelerAuthoritativeOutput.h"

bool ModelerAuthoritativeOutput::isIdenticalTo(const ModelerAuthoritativeOutput& other) const
{
    return *this == other && subtitle == other.subtitle && explanation == other.explanation &&
           legSurfaces == other.legSurfaces && disclosure == other.disclosure;
}
