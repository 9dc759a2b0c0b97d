#pragma once

#include "Design/ConsolePlainButton.h"

// One tab of a ConsoleSegmentedTabStrip: an optional symbol and a title, on an elevated plate
// with a strong hairline while selected and bare otherwise. The strip decides the selection;
// a click never unchecks the button by itself.
class ConsoleSegmentedTabButton : public ConsolePlainButton
{
    Q_OBJECT

public:
    // The two sizes of the kit's segments: the tab strips of the screens (13-point titles,
    // inset 12 by 6, radius 6) and the compact strips inside a panel such as the surface's
    // camera presets (12-point titles, inset 10 by 5, radius 5).
    enum class Size
    {
        regular,
        compact
    };

    ConsoleSegmentedTabButton(const QString& title, const QString& symbolName,
                              QWidget* parent = nullptr);
    ConsoleSegmentedTabButton(const QString& title, const QString& symbolName, Size size,
                              QWidget* parent = nullptr);

    // The title as the tab shows it: on one line and cut to a title's length. A title longer
    // than the tab's room is cut where it ends, its whole in the tool tip.
    QString title() const { return m_title; }
    bool isTitleCut() const;
    QString symbolName() const { return m_symbolName; }

    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont titleFont() const;
    // The room the title asks, and the button's size around a title of that width.
    qreal titleWidth() const;
    QSize sizeFor(qreal titleWidth) const;
    void showWholeTitleWhenCut();

    // Kept apart from QAbstractButton::text, which would read "&" in "Scenario & Inputs" as a
    // keyboard mnemonic.
    QString m_title;
    QString m_wholeTitle;
    QString m_symbolName;
    Size m_size = Size::regular;
};
