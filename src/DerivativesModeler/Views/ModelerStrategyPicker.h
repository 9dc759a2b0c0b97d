#pragma once

#include "DerivativesModeler/ModelerStrategy.h"

#include <QComboBox>

// The pop-up picker of the nine strategies, titled by strategy, in the catalogue's order. It
// announces only a user's choice of another strategy (strategyPicked); showing the view
// model's strategy is silent. A mouse wheel over the closed picker scrolls the page instead of
// changing the strategy under the pointer.
class ModelerStrategyPicker : public QComboBox
{
    Q_OBJECT

public:
    explicit ModelerStrategyPicker(QWidget* parent = nullptr);

    ModelerStrategy strategy() const;
    void showStrategy(ModelerStrategy strategy);

signals:
    void strategyPicked(ModelerStrategy strategy);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void onActivated(int index);

    ModelerStrategy m_shown = ModelerStrategy::bullCallSpread;
};
