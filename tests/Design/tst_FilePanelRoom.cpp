#include "Platform/DialogFilePanelPresenter.h"
#include "Platform/FileExport.h"
#include "Platform/FileImport.h"

#include "support/DescriptorsUsedUp.h"
#include "support/TestCoroutines.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>

// A file panel opens descriptors of its own while it paints (its folder watch, icons, fonts). At
// the edge of the open-files limit it would map unpainted and hold the window, so the console
// does not open it and says why; with room it opens as ever.
class tst_FilePanelRoom : public QObject
{
    Q_OBJECT

private slots:
    void aPanelOpensOnlyWithRoom_data();
    void aPanelOpensOnlyWithRoom();
};

namespace {

// What asking for a panel came to: the refusal's sentence, or none (the panel was cancelled).
struct PanelOutcome
{
    bool returned = false;
    std::optional<QString> failure;
};

PanelOutcome askForPanel(DialogFilePanelPresenter& panels, bool save)
{
    if (save) {
        const std::optional<FileExport::Saved> saved =
            await(FileExport::writeWithSavePanel(&panels, QStringLiteral("brief.md"),
                                                 QStringLiteral("Markdown (*.md)"), "# Brief"));
        return {saved.has_value(), saved ? saved->failure : std::nullopt};
    }
    // The presenter outlives the read: the pointer only lends it.
    const std::shared_ptr<FilePanelPresenter> lent(&panels, [](FilePanelPresenter*) {});
    const std::optional<FileImport::Result> read =
        await(FileImport::readWithOpenPanel(lent, QStringLiteral("JSON (*.json)")));
    return {read.has_value(), read ? read->failure : std::nullopt};
}

} // namespace

void tst_FilePanelRoom::aPanelOpensOnlyWithRoom_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("spare");
    QTest::addColumn<QString>("refusal"); // empty: the panel opens

    QTest::newRow("save panel at the limit")
        << true << 4 << QStringLiteral("The console did not start the save panel: ");
    QTest::newRow("open panel at the limit")
        << false << 4 << QStringLiteral("The console did not start the open panel: ");
    QTest::newRow("save panel with room") << true << 200 << QString();
    QTest::newRow("open panel with room") << false << 200 << QString();
}

void tst_FilePanelRoom::aPanelOpensOnlyWithRoom()
{
    QFETCH(bool, save);
    QFETCH(int, spare);
    QFETCH(QString, refusal);

    DialogFilePanelPresenter panels;
    // A panel that opens is cancelled at once, and counted: the test never waits on a user.
    int opened = 0;
    QTimer cancel;
    connect(&cancel, &QTimer::timeout, this, [&opened] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            ++opened;
            dialog->reject();
        }
    });
    cancel.start(50);

    PanelOutcome outcome;
    {
        const DescriptorsUsedUp used(spare);
        QVERIFY(used.applied());
        outcome = askForPanel(panels, save);
    }
    if (refusal.isEmpty()) {
        QCOMPARE(opened, 1);
        QVERIFY2(!outcome.returned, "a cancelled panel reports nothing");
        return;
    }
    QCOMPARE(opened, 0);
    QVERIFY(outcome.returned);
    const QString failure = outcome.failure.value_or(QString());
    QVERIFY2(failure.startsWith(refusal), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("Raise the open-files limit (ulimit -n)")),
             qPrintable(failure));
}

QTEST_MAIN(tst_FilePanelRoom)
#include "tst_FilePanelRoom.moc"
