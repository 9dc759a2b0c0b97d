// The console launched as main() launches it, each time in a process of its own (this program
// started again with --launch-console): what stands at the research library's path, and limits
// of threads and of address space, must leave the console either showing its window or ending
// with a message, and Quit must end the process. The process's end is the verdict: a launch
// that aborted, or a process that never ended, fails the row.
#include "ConsoleLaunch.h"
#include "ConsoleWorkspace.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Design/ConsoleBannerBar.h"
#include "Platform/JsonRecord.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"
#include "SavedResearch/SavedResearchStore.h"
#include "YarvoMacApp.h"
#include "support/HostileFiles.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char* const childFlag = "--launch-console";

// ---- The launched console (the child) ------------------------------------------------------

// Stops waiting at the window's first paint.
class FirstPaint : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString shownBanner(QMainWindow& window, const QString& objectName)
{
    auto* banner = window.findChild<ConsoleBannerBar*>(objectName);
    return banner && banner->isVisible() ? banner->text() : QString();
}

// Asks for the vault's import panel, as its Import does. A panel that opens is cancelled at once,
// so the launch never waits on a user. "opened", or the refusal the vault shows.
QString askForPanel(SavedResearchStore& vault)
{
    bool opened = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&opened] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    cancel.start(50);
    await(vault.importWithOpenPanel());
    return opened ? QStringLiteral("opened") : vault.lastError().value_or(QString());
}

// What a user does once the window is up: looks at Saved Research, saves a snapshot of the
// modeler with Ctrl+S, opens a file panel, and quits. Each step says what it saw; the exit code is
// the event loop's, or a step's that could not be done.
int useConsole(YarvoMacApp& console)
{
    FirstPaint firstPaint;
    console.window().installEventFilter(&firstPaint);
    console.show();
    if (!QTest::qWaitFor([&] { return firstPaint.painted; }, 60000))
        return 3;
    console.window().removeEventFilter(&firstPaint);
    say(QStringLiteral("shown"));
    say(QStringLiteral("notice: ") + console.workspace().notice().value_or(QString()));

    ConsoleWorkspace& workspace = console.workspace();
    SavedResearchStore& vault = workspace.savedResearchStore();
    workspace.setActiveDestination(ConsoleDestination::savedResearch);
    if (!QTest::qWaitFor([&] { return vault.isLoaded(); }, 60000))
        return 4;
    QCoreApplication::processEvents();
    say(QStringLiteral("vault: ") +
        shownBanner(console.window(), QStringLiteral("savedResearchErrorBanner")));

    workspace.setActiveDestination(ConsoleDestination::modeler);
    QTest::keyClick(&console.window(), Qt::Key_S, Qt::ControlModifier);
    if (!VaultWrites::settle(vault))
        return 5;
    const auto* modeler = workspace.laboratory<ModelerLaboratory>();
    say(QStringLiteral("save: ") +
        (modeler ? modeler->viewModel().errorBanner().value_or(QString()) : QString()));
    say(QStringLiteral("panel: ") + askForPanel(vault));

    // Quit, as the menu item does, once the event loop runs.
    auto* quit = console.window().findChild<QAction*>(QStringLiteral("quitAction"));
    if (!quit)
        return 6;
    QTimer::singleShot(0, quit, &QAction::trigger);
    return QApplication::exec();
}

// main(), as the console's own: the facilities, the console, and its end.
int launchConsole(int argc, char** argv)
{
    QApplication application(argc, argv);
    const ConsoleLaunch::Facilities facilities = ConsoleLaunch::startFacilities();
    if (facilities.cannotRun) {
        std::fprintf(stderr, "%s\n", qPrintable(*facilities.cannotRun));
        return 1;
    }
    int exitCode = 0;
    {
        YarvoMacApp console;
        if (!facilities.leftOut.isEmpty())
            console.workspace().setNotice(facilities.leftOut.join(u' '));
        exitCode = useConsole(console);
    }
    return ConsoleLaunch::finish(exitCode);
}

// ---- The test (the parent) -----------------------------------------------------------------

enum class Planted
{
    namedPipe,
    linkToDevice,
    folder,
    socket,
};

// Plants the thing at `path`; false when it could not be made.
bool plant(Planted kind, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case Planted::namedPipe:
        return ::mkfifo(native.constData(), 0600) == 0;
    case Planted::linkToDevice:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Planted::folder:
        return QDir().mkpath(path);
    case Planted::socket: {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (size_t(native.size()) >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool bound =
            descriptor >= 0 &&
            ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (descriptor >= 0)
            ::close(descriptor); // the socket's file stays
        return bound;
    }
    }
    return false;
}

struct Launched
{
    bool ended = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QStringList lines;
    QString errors;

    QString line(const QString& prefix) const
    {
        for (const QString& line : lines)
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        return QString();
    }
};

// Launches the console in a process of its own with `dataHome` as its data folder (and its
// "config" folder as the configuration folder), through `shell` (a line of sh that ends by running
// "$@"), and waits a generous while for it to end.
Launched launch(const QString& dataHome, const QString& shell = QStringLiteral("exec \"$@\""))
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QDir(dataHome).filePath(QStringLiteral("config")));
    // No account request at launch: the launch alone is under test.
    environment.insert(QStringLiteral("XCTestConfigurationFilePath"), QStringLiteral("launch"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), shell, QStringLiteral("sh"),
                 QCoreApplication::applicationFilePath(), QString::fromLatin1(childFlag)});
    Launched launched;
    launched.ended = child.waitForFinished(120000);
    if (!launched.ended) {
        child.kill();
        child.waitForFinished();
    }
    launched.status = child.exitStatus();
    launched.exitCode = child.exitCode();
    launched.lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n');
    launched.errors = QString::fromLocal8Bit(child.readAllStandardError()).right(2000);
    return launched;
}

QString libraryFolder(const QString& dataHome)
{
    const QString folder = QDir(dataHome).filePath(QStringLiteral("YarvoConsole/SavedResearch"));
    QDir().mkpath(folder);
    return folder;
}

// A library file of `count` snapshots, each holding about `bytesEach` of reply.
void writeLibrary(const QString& path, int count, int bytesEach)
{
    const QString response = QStringLiteral("{\"series\": \"%1\"}")
                                 .arg(QString(bytesEach, u'7'));
    QList<ResearchArtifactEnvelope> library;
    for (int i = 0; i < count; ++i)
        library.append(ResearchArtifactEnvelope::make(
            QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler,
            QStringLiteral("Snapshot %1").arg(i), QStringLiteral("Time view"),
            QStringLiteral("{}"), response, {}));
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(Json::encodePretty(library));
        file.commit();
    }
}

// A control group of the kernel's pids controller that admits at most `processes` threads and
// processes; absent where this machine gives the test none (no cgroup of its own to make).
class PidsLimit
{
public:
    explicit PidsLimit(int processes)
    {
        const QString base = QStringLiteral("/sys/fs/cgroup/pids");
        const QString path = QStringLiteral("%1/yarvo-launch-%2-%3")
                                 .arg(base)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(processes);
        if (!QDir().mkdir(path))
            return;
        m_path = path;
        QFile limit(QDir(path).filePath(QStringLiteral("pids.max")));
        if (!limit.open(QIODevice::WriteOnly) || limit.write(QByteArray::number(processes)) < 0)
            m_path.clear();
    }
    ~PidsLimit()
    {
        if (!m_path.isEmpty())
            QDir().rmdir(m_path);
    }
    PidsLimit(const PidsLimit&) = delete;
    PidsLimit& operator=(const PidsLimit&) = delete;

    bool applies() const { return !m_path.isEmpty(); }
    // A line of sh that moves the shell into the group, then runs "$@" there.
    QString shell() const
    {
        return QStringLiteral("echo $$ > %1/cgroup.procs && exec \"$@\"").arg(m_path);
    }

private:
    QString m_path;
};

} // namespace

class tst_ConsoleLaunch : public QObject
{
    Q_OBJECT

private slots:
    void libraryThatIsNoFileIsRefusedAndQuitEnds_data();
    void libraryThatIsNoFileIsRefusedAndQuitEnds();
    void settingsThatAreNoFileLeaveTheConsoleRunning_data();
    void settingsThatAreNoFileLeaveTheConsoleRunning();
    void launchUnderLimitsShowsTheWindowOrSaysWhy_data();
    void launchUnderLimitsShowsTheWindowOrSaysWhy();
};

void tst_ConsoleLaunch::libraryThatIsNoFileIsRefusedAndQuitEnds_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe without a writer")
        << Planted::namedPipe << QStringLiteral("a named pipe");
    QTest::newRow("link to a device") << Planted::linkToDevice << QStringLiteral("a device");
    QTest::newRow("folder") << Planted::folder << QStringLiteral("a folder");
}

// The library's path holds no file: Saved Research says why, Ctrl+S says why it saved nothing,
// what stands there is left as it was, and Quit ends the process (before, a named pipe held the
// library's read, and the quit waited for it for ever).
void tst_ConsoleLaunch::libraryThatIsNoFileIsRefusedAndQuitEnds()
{
    QFETCH(Planted, planted);
    QFETCH(QString, kind);
    QTemporaryDir dataHome;
    const QString path =
        QDir(libraryFolder(dataHome.path())).filePath(QStringLiteral("library.json"));
    QVERIFY(plant(planted, path));
    const QString before = HostileFiles::standingAt(path);

    const Launched launched = launch(dataHome.path());

    QVERIFY2(launched.ended, "the console did not end after Quit");
    QCOMPARE(launched.status, QProcess::NormalExit);
    QVERIFY2(launched.exitCode == 0, qPrintable(launched.errors));
    const QString refusal = QStringLiteral("\"library.json\" is %1, not a regular file.").arg(kind);
    QCOMPARE(launched.line(QStringLiteral("vault: ")),
             QStringLiteral("Could not load saved research library. ") + refusal);
    QCOMPARE(launched.line(QStringLiteral("save: ")),
             QStringLiteral("Could not save research library: ") + refusal +
                 QStringLiteral(" It was left as it is."));
    QCOMPARE(HostileFiles::standingAt(path), before);
}

void tst_ConsoleLaunch::settingsThatAreNoFileLeaveTheConsoleRunning_data()
{
    QTest::addColumn<QString>("file"); // in the data folder, "config" the configuration folder
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<QString>("notice"); // empty: none at launch
    // What asking for a file panel came to; "<folder>" stands for the planted file's folder.
    QTest::addColumn<QString>("panel");

    const QString settings = QStringLiteral("config/YarvoConsole/YarvoConsole.ini");
    const auto settingsNotice = [](const QString& file, const QString& kind) {
        return QStringLiteral("could not be used, so they are kept for this session only and "
                              "nothing there was changed: \"%1\" is %2, not a regular file.")
            .arg(file, kind);
    };
    const QString opened = QStringLiteral("opened");
    QTest::newRow("settings file: named pipe")
        << settings << Planted::namedPipe
        << settingsNotice(QStringLiteral("YarvoConsole.ini"), QStringLiteral("a named pipe"))
        << opened;
    QTest::newRow("settings file: link to a device")
        << settings << Planted::linkToDevice
        << settingsNotice(QStringLiteral("YarvoConsole.ini"), QStringLiteral("a device")) << opened;
    QTest::newRow("settings file: folder")
        << settings << Planted::folder
        << settingsNotice(QStringLiteral("YarvoConsole.ini"), QStringLiteral("a folder")) << opened;
    QTest::newRow("settings file: socket")
        << settings << Planted::socket
        << settingsNotice(QStringLiteral("YarvoConsole.ini"), QStringLiteral("a socket")) << opened;
    QTest::newRow("settings lock file: named pipe")
        << settings + QStringLiteral(".lock") << Planted::namedPipe
        << settingsNotice(QStringLiteral("YarvoConsole.ini.lock"), QStringLiteral("a named pipe"))
        << opened;
    // QSettings would also read a file for the organization: the console has none.
    QTest::newRow("organization's settings file: named pipe")
        << QStringLiteral("config/YarvoConsole.ini") << Planted::namedPipe << QString() << opened;

    const auto panelRefusal = [](const QString& file, const QString& kind) {
        return QStringLiteral("Import failed: The console did not open the open panel: the panel "
                              "keeps its settings in \"<folder>\", and \"%1\" is %2, not a "
                              "regular file. Move it aside, then try again.")
            .arg(file, kind);
    };
    const QString dialog = QStringLiteral("QtProject.conf");
    QTest::newRow("file dialog's settings: named pipe")
        << QStringLiteral("config/") + dialog << Planted::namedPipe << QString()
        << panelRefusal(dialog, QStringLiteral("a named pipe"));
    QTest::newRow("file dialog's settings: link to a device")
        << QStringLiteral("config/") + dialog << Planted::linkToDevice << QString()
        << panelRefusal(dialog, QStringLiteral("a device"));
    QTest::newRow("file dialog's settings: folder")
        << QStringLiteral("config/") + dialog << Planted::folder << QString()
        << panelRefusal(dialog, QStringLiteral("a folder"));
    QTest::newRow("file dialog's settings: socket")
        << QStringLiteral("config/") + dialog << Planted::socket << QString()
        << panelRefusal(dialog, QStringLiteral("a socket"));
    QTest::newRow("file dialog's settings lock: named pipe")
        << QStringLiteral("config/") + dialog + QStringLiteral(".lock") << Planted::namedPipe
        << QString()
        << panelRefusal(dialog + QStringLiteral(".lock"), QStringLiteral("a named pipe"));

    // The icon loader reads a theme's index and its icon cache whole.
    const auto iconsNotice = [](const QString& file, const QString& kind) {
        return QStringLiteral("are left out: in its theme \"breeze\", \"%1\" is %2, not a regular "
                              "file.")
            .arg(file, kind);
    };
    QTest::newRow("icon theme's index: named pipe")
        << QStringLiteral("icons/breeze/index.theme") << Planted::namedPipe
        << iconsNotice(QStringLiteral("index.theme"), QStringLiteral("a named pipe")) << opened;
    QTest::newRow("icon theme's index: folder")
        << QStringLiteral("icons/breeze/index.theme") << Planted::folder
        << iconsNotice(QStringLiteral("index.theme"), QStringLiteral("a folder")) << opened;
    QTest::newRow("icon theme's cache: link to a device")
        << QStringLiteral("icons/breeze/icon-theme.cache") << Planted::linkToDevice
        << iconsNotice(QStringLiteral("icon-theme.cache"), QStringLiteral("a device")) << opened;
}

// A settings file that is no file, the console's own or the one Qt's file dialog reads, or an
// icon theme's index or cache that is none, never holds the console: the window shows (the
// console's own settings then last for the session, the icons of that folder are left out, and
// its notice says so), a file panel that would read the dialog's settings says why it does not
// open, what stands there is left as it was, and Quit ends the process.
void tst_ConsoleLaunch::settingsThatAreNoFileLeaveTheConsoleRunning()
{
    QFETCH(QString, file);
    QFETCH(Planted, planted);
    QFETCH(QString, notice);
    QFETCH(QString, panel);
    QTemporaryDir dataHome;
    const QString path = QDir(dataHome.path()).filePath(file);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(plant(planted, path));
    const QString before = HostileFiles::standingAt(path);

    const Launched launched = launch(dataHome.path());

    QVERIFY2(launched.ended, "the console did not end after Quit");
    QCOMPARE(launched.status, QProcess::NormalExit);
    QVERIFY2(launched.exitCode == 0, qPrintable(launched.errors));
    QVERIFY(launched.lines.contains(QStringLiteral("shown")));
    const QString shownNotice = launched.line(QStringLiteral("notice: "));
    if (notice.isEmpty())
        QCOMPARE(shownNotice, QString());
    else
        QVERIFY2(shownNotice.endsWith(notice), qPrintable(shownNotice));
    QCOMPARE(launched.line(QStringLiteral("panel: ")),
             panel.replace(QStringLiteral("<folder>"), QFileInfo(path).absolutePath()));
    QCOMPARE(HostileFiles::standingAt(path), before);
}

void tst_ConsoleLaunch::launchUnderLimitsShowsTheWindowOrSaysWhy_data()
{
    QTest::addColumn<int>("processes");     // 0: no limit of processes
    QTest::addColumn<int>("addressSpaceKb"); // 0: no limit of address space
    QTest::addColumn<int>("librarySnapshots");
    // One thread: the window's own; nothing else can start.
    QTest::newRow("1 thread") << 1 << 0 << 20;
    QTest::newRow("3 threads") << 3 << 0 << 20;
    QTest::newRow("6 threads") << 6 << 0 << 20;
    QTest::newRow("11 threads") << 11 << 0 << 20;
    // About 66 MB of library under an address space of 250 000 KB.
    QTest::newRow("250 000 KB of address space, 66 MB library") << 0 << 250000 << 1000;
    QTest::newRow("250 000 KB of address space and 6 threads") << 6 << 250000 << 1000;
}

// Whatever room the system leaves, the launch never aborts and never leaves a window that does
// not appear: the window shows (naming in its notice what was left out), or the process ends
// with a message, and Quit ends it.
void tst_ConsoleLaunch::launchUnderLimitsShowsTheWindowOrSaysWhy()
{
    QFETCH(int, processes);
    QFETCH(int, addressSpaceKb);
    QFETCH(int, librarySnapshots);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer maps terabytes of shadow memory and runs threads of its own");
#endif
    QTemporaryDir dataHome;
    writeLibrary(QDir(libraryFolder(dataHome.path())).filePath(QStringLiteral("library.json")),
                 librarySnapshots, 66 * 1024);
    std::optional<PidsLimit> pids;
    QString shell = QStringLiteral("exec \"$@\"");
    if (processes > 0) {
        pids.emplace(processes);
        if (!pids->applies())
            QSKIP("this machine gives the test no control group of its own to limit processes");
        shell = pids->shell();
    }
    if (addressSpaceKb > 0)
        shell = QStringLiteral("ulimit -v %1 && %2").arg(addressSpaceKb).arg(shell);

    const Launched launched = launch(dataHome.path(), shell);

    QVERIFY2(launched.ended, "the console neither showed its window nor ended");
    QVERIFY2(launched.status == QProcess::NormalExit,
             qPrintable(QStringLiteral("the console was ended by a signal: ") + launched.errors));
    if (launched.exitCode == 0) {
        QVERIFY(launched.lines.contains(QStringLiteral("shown")));
    } else {
        QVERIFY2(!launched.lines.contains(QStringLiteral("shown")),
                 qPrintable(QStringLiteral("the console showed its window, then failed: ") +
                            launched.errors));
        QVERIFY2(!launched.errors.trimmed().isEmpty(), "the console ended without a word");
    }
    qInfo().noquote() << QTest::currentDataTag() << "exit" << launched.exitCode
                      << launched.line(QStringLiteral("notice: "));
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], childFlag) == 0)
        return launchConsole(argc, argv);
    QCoreApplication application(argc, argv);
    tst_ConsoleLaunch test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ConsoleLaunch.moc"
