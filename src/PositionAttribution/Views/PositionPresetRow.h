#pragma once

#include "Design/ConsolePlainButton.h"

struct PresetExhibit;

// One exhibit of the presets list: its title over at most two lines of subtitle, on a recessed
// plate that turns elevated (with a strong hairline) while the exhibit is the selected one.
// Clicking it is the user's choice; identified as "preset_" followed by the exhibit's id.
class PositionPresetRow : public ConsolePlainButton
{
    Q_OBJECT

public:
    explicit PositionPresetRow(const PresetExhibit& preset, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
};
