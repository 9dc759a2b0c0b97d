#pragma once

#include "Design/ConsolePlainButton.h"

// One tab of a ConsoleSegmentedTabStrip: an optional symbol and a title, on an elevated plate
// with a strong hairline while selected and bare otherwise. The strip decides the selection;
// a click never unchecks the button by itself.
class ConsoleSegmentedTabButton : public ConsolePlainButton
{
    Q_OBJECT

public:
    ConsoleSegmentedTabButton(const QString& title, const QString& symbolName,
                              QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString symbolName() const { return m_symbolName; }

    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    QFont titleFont() const;

    // Kept apart from QAbstractButton::text, which would read "&" in "Scenario & Inputs" as a
    // keyboard mnemonic.
    QString m_title;
    QString m_symbolName;
};
