#pragma once

#include <QLineEdit>
#include <QPointer>

class ConsoleTextLabel;

// A number field of the comparative form: it shows its value in the user's locale (a decimal
// with at most four fraction digits, or a whole number) and commits what the user typed when
// editing ends (Return or leaving the field). Text that is not a number of its kind in the
// locale (LocaleNumberEntry: "nan", "1,5" under en_US, "2.5" under de_DE, a fraction in a
// whole-number field) is dropped and the value shown again, and the message label, when the
// field has one, says so until the next entry or a new value; the owner decides what to keep.
class ComparativeNumberField : public QLineEdit
{
    Q_OBJECT

public:
    enum class Kind
    {
        decimal,
        integer
    };

    ComparativeNumberField(Kind kind, int width, QWidget* parent = nullptr);

    double value() const { return m_value; }
    // Shows the value, except while the user has typed into the focused field and not yet
    // committed it.
    void setValue(double value);

    // Enters text typed but not yet entered, as Return would; nothing when there is none.
    void enterTypedText();

    // The label beneath the field that tells why typed text was dropped; hidden while there is
    // nothing to tell.
    void setMessageLabel(ConsoleTextLabel* label);

signals:
    void decimalEntered(double entry);
    void integerEntered(int entry);

private:
    void onEditingFinished();
    void showValue();
    void showMessage(const QString& message);

    Kind m_kind;
    double m_value = 0;
    QPointer<ConsoleTextLabel> m_message;
};
