#pragma once

#include "Design/ConsolePlainButton.h"
#include "Intelligence/IntelligenceStarterPreset.h"

// A research template as a card that can be pressed: its symbol and category, its title and its
// prompt. The introduction of an empty conversation shows compact cards (prompt cut at three
// lines); the starters tab shows the full prompt in larger type.
class IntelligenceStarterCard : public ConsolePlainButton
{
    Q_OBJECT

public:
    enum class Style
    {
        introduction,
        startersTab
    };

    IntelligenceStarterCard(const IntelligenceStarterPreset& preset, Style style,
                            QWidget* parent = nullptr);

    const IntelligenceStarterPreset& preset() const { return m_preset; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IntelligenceStarterPreset m_preset;
};
