#pragma once

#include <QString>

struct ModelerInputs;
struct ModelerLeg;

// The three lines of a leg tile: the leg's label; its signed quantity and the value of one long
// unit per share; its Greeks times the quantity. Always per share: the unit picker does not
// scale a leg.
struct ModelerLegTileTexts
{
    QString label;
    QString quantityAndValue;
    QString greeks;

    static ModelerLegTileTexts of(const ModelerInputs& scenario, const ModelerLeg& leg);

    friend bool operator==(const ModelerLegTileTexts&, const ModelerLegTileTexts&) = default;
};
