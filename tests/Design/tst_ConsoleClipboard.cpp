/*
 * Checks which clipboard a widget's copy reaches and what the desktop clipboard then holds. The
 * first test nests plain widgets and installs recording clipboards at two levels, so the lookup
 * from a deep widget can be followed by what each recorder received. The others write through
 * DesktopClipboard and read the result back from Qt's application clipboard, after putting earlier
 * content there.
 */
#include "Design/ConsoleClipboard.h"
#include "Platform/DesktopClipboard.h"
#include "support/RecordingClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>
#include <QtTest>

// The clipboard a screen copies to: the one installed over it, however deep the screen sits,
// and the desktop's behind it in the console.
class tst_ConsoleClipboard : public QObject
{
    Q_OBJECT

private slots:
    void widgetsCopyToTheNearestInstalledClipboard();
    void desktopClipboardReplacesWhatStoodThere();
    void aSecretAsksClipboardHistoriesNotToKeepIt();
};

void tst_ConsoleClipboard::widgetsCopyToTheNearestInstalledClipboard()
{
    QWidget window;
    auto* screen = new QWidget(&window);
    auto* deep = new QWidget(new QWidget(screen));
    QCOMPARE(ConsoleClipboard::of(deep), nullptr);
    ConsoleClipboard::copy(deep, QStringLiteral("nowhere")); // nothing installed: nothing copied

    const auto console = std::make_shared<RecordingClipboard>();
    ConsoleClipboard::install(window, console);
    ConsoleClipboard::copy(deep, QStringLiteral("Delta"));
    QCOMPARE(console->texts, QStringList{QStringLiteral("Delta")});

    // A scope of its own wins inside it, and a second install replaces the first.
    const auto own = std::make_shared<RecordingClipboard>();
    // This recorder is replaced at once, so "Vega" has to reach `own`; "Theta", copied from the
    // window above the screen, still goes to `console`.
    ConsoleClipboard::install(*screen, std::make_shared<RecordingClipboard>());
    ConsoleClipboard::install(*screen, own);
    ConsoleClipboard::copy(deep, QStringLiteral("Vega"));
    ConsoleClipboard::copy(&window, QStringLiteral("Theta"));
    QCOMPARE(own->texts, QStringList{QStringLiteral("Vega")});
    QCOMPARE(console->texts, (QStringList{QStringLiteral("Delta"), QStringLiteral("Theta")}));
}

void tst_ConsoleClipboard::desktopClipboardReplacesWhatStoodThere()
{
    auto* earlier = new QMimeData;
    earlier->setText(QStringLiteral("earlier"));
    earlier->setHtml(QStringLiteral("<b>earlier</b>"));
    // The clipboard takes ownership of the data, so `earlier` is not deleted here.
    QGuiApplication::clipboard()->setMimeData(earlier);

    DesktopClipboard().setText(QStringLiteral("a,b\n1,2"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QStringLiteral("a,b\n1,2"));
    // The HTML came with the earlier content; its absence shows that the new text replaced
    // everything and was not added beside it.
    QVERIFY(!data->hasHtml());
    QVERIFY(!data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
}

void tst_ConsoleClipboard::aSecretAsksClipboardHistoriesNotToKeepIt()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    DesktopClipboard().setSecretText(QStringLiteral("yrv_pass_SECRET42"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QStringLiteral("yrv_pass_SECRET42"));
    // Clipboard managers that know this format read the value "secret" as a request to leave the
    // entry out of their history.
    QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
}

QTEST_MAIN(tst_ConsoleClipboard)
#include "tst_ConsoleClipboard.moc"
