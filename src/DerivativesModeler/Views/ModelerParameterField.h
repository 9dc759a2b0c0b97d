#pragma once

#include <QWidget>

class ConsoleTextLabel;
class QLineEdit;

// A labelled number field of the modeler's scenario inputs: a kicker label over a text field.
// The field shows its value with up to three decimals (a whole number for the integer kind) and
// commits what the user typed when editing ends (Return or leaving the field): a number is
// announced through decimalEntered or integerEntered, anything else is dropped and the value is
// shown again. The owner applies the entry and hands back the value it kept through setValue().
// The text field carries the identifier given at construction as its objectName.
class ModelerParameterField : public QWidget
{
    Q_OBJECT

public:
    enum class Kind
    {
        decimal,
        integer
    };

    ModelerParameterField(const QString& label, Kind kind, const QString& identifier,
                          QWidget* parent = nullptr);

    QString label() const;
    void setLabel(const QString& label);

    double value() const { return m_value; }
    // Shows the value, except while the user has typed into the focused field and not yet
    // committed it.
    void setValue(double value);

    QLineEdit* input() const { return m_input; }

signals:
    void decimalEntered(double entry);
    // A typed fraction is rounded to the nearest whole number; numbers beyond the integer range
    // arrive as its bounds.
    void integerEntered(int entry);

private:
    void onEditingFinished();
    void showValue();

    Kind m_kind;
    double m_value = 0;
    ConsoleTextLabel* m_label;
    QLineEdit* m_input;
};
