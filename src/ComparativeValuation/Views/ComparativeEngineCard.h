#pragma once

#include "ComparativeValuation/ComparativeEngineModels.h"

#include "Design/ConsoleBorderedPlate.h"

class ConsoleTextLabel;

// One engine of a valuation: its id and status badge, its role for the contract, and its value
// (with the control-variate and extrinsic values when present), or "Not Computed" with the
// reason the engine does not apply. An id too long for the card ends in "…", whole in its tool
// tip. Identified by "engineCard_" and the engine id.
class ComparativeEngineCard : public ConsoleBorderedPlate
{
    Q_OBJECT

public:
    explicit ComparativeEngineCard(const EngineValuationDTO& engine, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ConsoleTextLabel* m_id;
    // The id as the service sent it; the card shows it on one line, cut to a title's length.
    QString m_wholeId;
};
