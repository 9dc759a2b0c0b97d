#pragma once

#include "Platform/LocaleNumberEntry.h"
#include "PositionAttribution/PositionSheetInput.h"

#include <QDialog>
#include <functional>

class ConsoleSegmentedTabStrip;
class QLineEdit;
class QVBoxLayout;

// The three small sheets of the position laboratory. Each reads its fields when confirmed (a
// number in the user's locale, as in every field of the console), an empty (or all blank)
// number field as its fixed fallback, calls its callback once and closes; a number field
// holding text that is no number keeps the sheet open and says why beneath the field (a typo in
// a spot must not become the fallback spot) until the user edits it. Each number field keeps
// the room for its reason from the start, so a refusal moves no field under the pointer.
// "Cancel" only closes. Every presentation starts from the initial values.
class PositionSheet : public QDialog
{
    Q_OBJECT

protected:
    PositionSheet(const QString& title, int spacing, int width, const QString& confirmTitle,
                  const QString& confirmName, QWidget* parent);

    QLineEdit* addField(const QString& placeholder, const QString& initial, const QString& name);
    // A field that holds a number of `kind`, read as `fallback` when empty.
    QLineEdit* addNumberField(const QString& placeholder, const QString& initial,
                              const QString& name, LocaleNumberEntry::Kind kind, double fallback);
    ConsoleSegmentedTabStrip* addPicker(const QString& name, const QString& accessibleName,
                                        const QList<std::pair<QString, QString>>& options,
                                        const QString& selection);
    void finishLayout();
    // False when a field was refused: the sheet stays open.
    virtual bool confirm() = 0;

    // Whether the field holds a number of its kind or nothing (which reads as `fallback`);
    // otherwise shows why beneath it. Shows nothing once the field is readable.
    bool acceptsReal(QLineEdit* field, double fallback);
    bool acceptsInteger(QLineEdit* field, double fallback);

    QVBoxLayout* m_column;

private:
    QLineEdit* addField(const QString& placeholder, const QString& initial, const QString& name,
                        const QString& refusal);
    void showMessage(QLineEdit* field, const QString& message);

    int m_contentWidth;
    QString m_confirmTitle;
    QString m_confirmName;
};

class AddLegSheet : public PositionSheet
{
    Q_OBJECT

public:
    // instrument type, option type, direction, strike or shares, quantity, expiration days
    using OnAdd =
        std::function<void(const QString&, const QString&, const QString&, double, qint64, double)>;

    AddLegSheet(OnAdd onAdd, QWidget* parent = nullptr);

private:
    bool confirm() override;
    void showInstrument();

    OnAdd m_onAdd;
    ConsoleSegmentedTabStrip* m_instrument;
    ConsoleSegmentedTabStrip* m_direction;
    ConsoleSegmentedTabStrip* m_right;
    QLineEdit* m_strike;
    QLineEdit* m_quantity;
    QLineEdit* m_days;
    QLineEdit* m_shares;
};

class AddCheckpointSheet : public PositionSheet
{
    Q_OBJECT

public:
    // label, days after, spot, volatility %, rate %, dividend yield %
    using OnAdd = std::function<void(const QString&, double, double, double, double, double)>;

    AddCheckpointSheet(const PositionSheetInput::CheckpointDefaults& defaults, OnAdd onAdd,
                       QWidget* parent = nullptr);

private:
    bool confirm() override;

    OnAdd m_onAdd;
    QLineEdit* m_label;
    QLineEdit* m_daysAfter;
    QLineEdit* m_spot;
    QLineEdit* m_volatility;
    QLineEdit* m_rate;
    QLineEdit* m_dividend;
};

class EndpointConfigSheet : public PositionSheet
{
    Q_OBJECT

public:
    using OnSave = std::function<void(const QString&)>;

    EndpointConfigSheet(const QString& urlText, OnSave onSave, QWidget* parent = nullptr);

private:
    bool confirm() override;

    OnSave m_onSave;
    QLineEdit* m_url;
};
