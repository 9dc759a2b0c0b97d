#pragma once

#include <QString>

// The three texts of a metric tile as the modeler screen shows them; an empty detail shows none.
struct ModelerTileTexts
{
    QString label;
    QString value;
    QString detail;

    friend bool operator==(const ModelerTileTexts&, const ModelerTileTexts&) = default;
};
