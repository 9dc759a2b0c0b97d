#pragma once

#include "Design/ConsolePlainButton.h"

class QHBoxLayout;

// One choice of a laboratory's preset list: its title over a subtitle of at most two lines, on a
// recessed plate that turns elevated, inside a strong hairline, while it is the selected preset.
// Keyboard focus draws a ring in the accent colour. Clicking it is the user's choice; the caller
// names it (its accessibility identifier) and says which row is selected.
class ConsolePresetRow : public ConsolePlainButton
{
    Q_OBJECT

public:
    // `titleLines` as ConsoleTextLabel counts them: 0 wraps the title, 1 keeps it on one line.
    ConsolePresetRow(const QString& title, const QString& subtitle, int inset, int titleLines,
                     QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    // The title's line, where a row may set a tag after the title.
    QHBoxLayout* titleLine() const { return m_titleLine; }
    // Called after the selection changed, before the repaint.
    virtual void selectionChanged() {}

    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
    QHBoxLayout* m_titleLine;
};
