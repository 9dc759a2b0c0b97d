#pragma once

#include <QAbstractButton>

// The base of the kit's buttons without platform chrome: it repaints when the appearance
// changes and tells its subclass whether to draw a focus mark, which it does only while focus
// came from the keyboard (not for the focus a window hands its first control on opening).
class ConsolePlainButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ConsolePlainButton(QWidget* parent = nullptr);

protected:
    bool showsKeyboardFocus() const { return hasFocus() && m_focusFromKeyboard; }

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_focusFromKeyboard = false;
};
