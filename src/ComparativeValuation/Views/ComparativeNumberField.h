#pragma once

#include "Design/ConsoleNumberField.h"

// A number field of the comparative form: the console's number field (ConsoleNumberField: the
// user's locale, the refusal said in words and kept until the next edit) at a fixed width, its
// text at the trailing edge, with at most four fraction digits or a whole number. An entry is
// handed on as a signal; the view model keeps what it is given, and checks ranges when a run
// starts.
class ComparativeNumberField : public ConsoleNumberField
{
    Q_OBJECT

public:
    enum class Kind
    {
        decimal,
        integer
    };

    ComparativeNumberField(Kind kind, int width, QWidget* parent = nullptr);

signals:
    void decimalEntered(double entry);
    void integerEntered(int entry);
};
