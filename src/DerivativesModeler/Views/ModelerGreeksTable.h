#pragma once

#include <QList>
#include <QWidget>

class ConsoleTextLabel;
class QGridLayout;
struct ModelerGreekRowTexts;

// The strategy Greeks as a table: a header row ("Greek", "Per Share", "Per Contract (×100)",
// "Interpretation"), a divider, then one row per Greek with both number columns aligned at their
// trailing edge. The value cells are named "<key>PerShare" and "<key>PerContract" after the
// row keys given at construction.
class ModelerGreeksTable : public QWidget
{
    Q_OBJECT

public:
    explicit ModelerGreeksTable(const QStringList& rowKeys, QWidget* parent = nullptr);

    // Rows beyond the keys given at construction are left out.
    void showRows(const QList<ModelerGreekRowTexts>& rows);

private:
    struct RowLabels
    {
        ConsoleTextLabel* name;
        ConsoleTextLabel* perShare;
        ConsoleTextLabel* perContract;
        ConsoleTextLabel* note;
    };

    RowLabels addRow(QGridLayout& grid, int gridRow, const QString& key);

    QList<RowLabels> m_rows;
};
