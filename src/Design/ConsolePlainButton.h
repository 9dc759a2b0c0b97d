#pragma once

#include <QAbstractButton>

// The base of the kit's buttons without platform chrome: a tab stop that a click does not
// focus, at its size. Keyboard focus shows as the console's focus ring (ConsoleFocusRing).
class ConsolePlainButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ConsolePlainButton(QWidget* parent = nullptr);
};
