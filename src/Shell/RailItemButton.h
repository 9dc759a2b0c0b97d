#pragma once

#include "Architecture/DestinationPresentation.h"
#include "Design/ConsolePlainButton.h"

// One selectable row of the instrument rail: selection bar, symbol, title and, at the trailing
// edge, the shortcut hint or (for the saved-research vault) the library's count badge. The
// whole row takes clicks.
class RailItemButton : public ConsolePlainButton
{
    Q_OBJECT

public:
    explicit RailItemButton(const DestinationPresentation& presentation, QWidget* parent = nullptr);

    ConsoleDestination destination() const { return m_destination; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // Shown as a badge while positive; the hint returns at zero.
    void setCountBadge(int count);

    // "Ctrl+1" on Linux, "⌘1" on macOS: the key the user really presses.
    QString hintText() const;
    // What the trailing edge shows: the count while positive, else the hint.
    QString trailingText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF trailingBadgeRect(const QRectF& content) const;

    ConsoleDestination m_destination;
    QString m_title;
    QString m_systemSymbol;
    bool m_selected = false;
    int m_countBadge = 0;
};
