#pragma once

#include "Design/ConsolePlainButton.h"

class ConsoleTextLabel;
struct ComparativePresetDTO;

// One preset of the service's catalogue: its title over its subtitle (at most two lines) on a
// recessed plate that turns elevated, with a strong outline, while it is the selected preset.
// Clicking it is the user's choice. Identified by "comparativePreset_" and the preset id.
class ComparativePresetRow : public ConsolePlainButton
{
    Q_OBJECT

public:
    explicit ComparativePresetRow(const ComparativePresetDTO& preset, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
};
