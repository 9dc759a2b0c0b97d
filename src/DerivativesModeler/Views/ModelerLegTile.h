#pragma once

#include "Design/ConsoleBorderedPlate.h"

class ConsoleTextLabel;
struct ModelerLegTileTexts;

// One option leg of scenario A on an elevated plate: its label, its signed quantity with the
// value of one long unit per share, and its Greeks times the quantity.
class ModelerLegTile : public ConsoleBorderedPlate
{
    Q_OBJECT

public:
    explicit ModelerLegTile(const ModelerLegTileTexts& texts, QWidget* parent = nullptr);

    QString label() const;
    QString quantityAndValue() const;
    QString greeks() const;

private:
    ConsoleTextLabel* m_label;
    ConsoleTextLabel* m_quantityAndValue;
    ConsoleTextLabel* m_greeks;
};
