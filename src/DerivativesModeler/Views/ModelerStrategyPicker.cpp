/*
 * Keeps a combo box in step with a stored strategy, relying on the items having the same order as
 * ModelerStrategies::allCases, so that an item's index is also the strategy's index. showStrategy
 * sets both silently; onActivated takes the user's choice, stores it and then announces it.
 */
#include "DerivativesModeler/Views/ModelerStrategyPicker.h"

#include <QWheelEvent>

#include <algorithm>

namespace {

// Yields the size of the list, one past the last item, for a strategy that allCases does not hold.
int indexOf(ModelerStrategy strategy)
{
    const auto& all = ModelerStrategies::allCases;
    return int(std::find(all.begin(), all.end(), strategy) - all.begin());
}

} // namespace

ModelerStrategyPicker::ModelerStrategyPicker(QWidget* parent) : QComboBox(parent)
{
    for (const ModelerStrategy strategy : ModelerStrategies::allCases)
        addItem(ModelerStrategies::title(strategy), ModelerStrategies::rawValue(strategy));
    // activated reports the user's choices only, and does so even when the current item is chosen
    // again, which is why onActivated compares with m_shown.
    connect(this, &QComboBox::activated, this, &ModelerStrategyPicker::onActivated);
    // The first addItem made item 0 current; this moves the box to the strategy in m_shown.
    showStrategy(m_shown);
}

ModelerStrategy ModelerStrategyPicker::strategy() const
{
    return m_shown;
}

void ModelerStrategyPicker::showStrategy(ModelerStrategy strategy)
{
    m_shown = strategy;
    const QSignalBlocker blocker(this);
    setCurrentIndex(indexOf(strategy));
}

void ModelerStrategyPicker::wheelEvent(QWheelEvent* event)
{
    event->ignore(); // passed on to the scrolling page
}

void ModelerStrategyPicker::onActivated(int index)
{
    const auto& all = ModelerStrategies::allCases;
    if (index < 0 || index >= int(all.size()))
        return;
    const ModelerStrategy picked = all[size_t(index)];
    // Choosing the strategy already shown changes nothing: its strikes stay as entered.
    if (picked == m_shown)
        return;
    // Stored before the signal, so a slot that asks for strategy() gets the new one.
    m_shown = picked;
    emit strategyPicked(picked);
}
