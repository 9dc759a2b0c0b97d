#include "Platform/SingleInstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int modeOf(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                      : -1;
}

bool setMode(const QString& path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Another account for the cases that need one: only root can give files away.
constexpr uid_t otherUser = 65534;

} // namespace

// A second launch hands its URLs to the running console over a local socket that only this user
// can reach; the running console stays reachable whatever a local program does to the socket.
class SingleInstanceChannelTest : public QObject
{
    Q_OBJECT

private:
    // The variables that decide where the channel goes, as the test run found them.
    static constexpr const char* environment[] = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"};
    std::vector<std::pair<bool, QByteArray>> m_savedEnvironment;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString socketPath() const { return m_dir->filePath(u"console.socket"_s); }

private slots:
    void initTestCase()
    {
        for (const char* name : environment)
            m_savedEnvironment.emplace_back(qEnvironmentVariableIsSet(name), qgetenv(name));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        for (std::size_t i = 0; i < std::size(environment); ++i) {
            if (m_savedEnvironment[i].first)
                qputenv(environment[i], m_savedEnvironment[i].second);
            else
                qunsetenv(environment[i]);
        }
    }

    void secondLaunchDeliversItsUrlsToTheRunningConsole()
    {
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);

        const QStringList urls{u"yarvo-mac://auth?ticket=abc%20d"_s, u"https://x.example/"_s};
        const auto delivered = forwardInThread(socketPath(), urls);
        QTRY_COMPARE(received.size(), 2);
        QTRY_COMPARE(delivered->load(), 1);
        QCOMPARE(received.at(0).at(0).toString(), urls.at(0));
        QCOMPARE(received.at(1).at(0).toString(), urls.at(1));
    }

    void plainSecondLaunchOnlyAsksForActivation()
    {
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        QSignalSpy activations(&running, &SingleInstanceChannel::activationRequested);
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);

        forwardInThread(socketPath(), {});
        QTRY_COMPARE(activations.size(), 1);
        QCOMPARE(received.size(), 0);
    }

    void firstLaunchFindsNobodyAndTakesTheName()
    {
        QVERIFY(!SingleInstanceChannel(socketPath())
                     .forwardToRunningInstance({u"yarvo-mac://auth?ticket=t"_s}, 200));
        SingleInstanceChannel first(socketPath());
        QVERIFY(first.listen());
        QCOMPARE(modeOf(socketPath()) & 077, 0);
    }

    void socketLocation_data()
    {
        // The runtime folder given: "private", "open", "link" or "none".
        QTest::addColumn<QString>("runtime");
        // What stands at the channel's name in the cache folder before the launch: "absent",
        // "private", "open" (0777), "group" (0750), "link" (to a private folder), "file",
        // "others" (owned by another account: root only), "othersSeen" (ours, but checked
        // for another uid), in a cache folder of ordinary ("short") or "long" path.
        QTest::addColumn<QString>("channelFolder");
        QTest::addColumn<QString>("cache");
        // "runtime", "cache", or the reason a refused location gives.
        QTest::addColumn<QString>("expected");

        QTest::newRow("runtime folder of this user alone") << "private"
                                                           << "absent"
                                                           << "short"
                                                           << "runtime";
        QTest::newRow("no runtime folder: made in the cache folder") << "none"
                                                                     << "absent"
                                                                     << "short"
                                                                     << "cache";
        QTest::newRow("no runtime folder: made before") << "none"
                                                        << "private"
                                                        << "short"
                                                        << "cache";
        QTest::newRow("runtime folder open to others") << "open"
                                                       << "absent"
                                                       << "short"
                                                       << "cache";
        QTest::newRow("runtime folder is a link") << "link"
                                                  << "absent"
                                                  << "short"
                                                  << "cache";
        QTest::newRow("cache path too long for a socket address") << "none"
                                                                  << "absent"
                                                                  << "long"
                                                                  << "cache";
        QTest::newRow("cache folder writable by others") << "none"
                                                         << "open"
                                                         << "short"
                                                         << "open to other users (mode 0777";
        QTest::newRow("cache folder readable by the group") << "none"
                                                            << "group"
                                                            << "short"
                                                            << "open to other users (mode 0750";
        QTest::newRow("cache folder is a link") << "none"
                                                << "link"
                                                << "short"
                                                << "is a symbolic link";
        QTest::newRow("cache name taken by a file") << "none"
                                                    << "file"
                                                    << "short"
                                                    << "is no folder";
        QTest::newRow("cache folder of another user") << "none"
                                                      << "others"
                                                      << "short"
                                                      << "belongs to another user";
        QTest::newRow("cache folder of another uid") << "none"
                                                     << "othersSeen"
                                                     << "short"
                                                     << "belongs to another user";
    }

    // Never a guessable name in a shared folder: the socket stands in a folder that only this
    // user may enter, or nowhere, with the reason; a second launch that finds a location hands
    // its callback to the running console, one that finds none says why instead of opening a
    // second console that would lose the callback.
    void socketLocation()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, channelFolder);
        QFETCH(QString, cache);
        QFETCH(QString, expected);
        if (channelFolder == QLatin1String("others") && ::getuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const uid_t user = channelFolder == QLatin1String("othersSeen") ? otherUser : ::getuid();

        const QString runtimeFolder = m_dir->filePath(u"run"_s);
        QVERIFY(QDir().mkdir(runtimeFolder));
        QVERIFY(setMode(runtimeFolder, 0700));
        QString given = runtimeFolder;
        if (runtime == QLatin1String("open"))
            QVERIFY(setMode(runtimeFolder, 0755));
        if (runtime == QLatin1String("link")) {
            given = m_dir->filePath(u"run-link"_s);
            QVERIFY(QFile::link(runtimeFolder, given));
        }
        if (runtime == QLatin1String("none"))
            given.clear();

        QString cacheFolder = m_dir->filePath(u"cache"_s);
        if (cache == QLatin1String("long"))
            cacheFolder = m_dir->filePath(QString(100, u'c') + u"/.cache"_s);
        const QString ownFolder = QDir(cacheFolder).filePath(u"yarvo-console"_s);
        QVERIFY(prepareChannelFolder(ownFolder, channelFolder));
        const int modeBefore = modeOf(ownFolder);

        const SingleInstanceChannel::Location location =
            SingleInstanceChannel::locationFor(given, cacheFolder, user);
        if (expected != QLatin1String("runtime") && expected != QLatin1String("cache")) {
            QVERIFY2(location.socketPath.isEmpty(), qPrintable(location.socketPath));
            QVERIFY2(location.problem.contains(expected) && location.problem.contains(ownFolder),
                     qPrintable(location.problem));
            // Left as found: never narrowed, followed or taken over.
            QCOMPARE(modeOf(ownFolder), modeBefore);
            QVERIFY(!QFileInfo::exists(QDir(ownFolder).filePath(u"yarvo-console.socket"_s)));

            SingleInstanceChannel callbackLaunch(location);
            QCOMPARE(callbackLaunch.handOffOrListen({u"yarvo-mac://auth?ticket=t"_s}, 200),
                     SingleInstanceChannel::Launch::callbacksUndelivered);
            QCOMPARE(callbackLaunch.listenError(), location.problem);
            SingleInstanceChannel plainLaunch(location);
            QCOMPARE(plainLaunch.handOffOrListen({}, 200), SingleInstanceChannel::Launch::console);
            QVERIFY(!plainLaunch.isListening());
            return;
        }

        const QString folder = expected == QLatin1String("runtime") ? given : ownFolder;
        QVERIFY2(location.problem.isEmpty(), qPrintable(location.problem));
        QVERIFY2(QFile::encodeName(location.socketPath).size() <= 107,
                 qPrintable(location.socketPath));
        QCOMPARE(modeOf(folder), 0700);

        SingleInstanceChannel running(location);
        QCOMPARE(running.handOffOrListen({}, 200), SingleInstanceChannel::Launch::console);
        QVERIFY2(running.isListening(), qPrintable(running.listenError()));
        const QString socketFile = QDir(folder).filePath(u"yarvo-console.socket"_s);
        QVERIFY2(QFileInfo(socketFile).exists(), qPrintable(socketFile));

        // The later launch finds the same place on its own and hands the callback over.
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);
        const QString callback = u"yarvo-mac://auth?ticket=t-location"_s;
        const auto launch = launchInThread(
            SingleInstanceChannel::locationFor(given, cacheFolder, user), {callback});
        QTRY_COMPARE(launch->load(), int(SingleInstanceChannel::Launch::handedOver));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), callback);
    }

    void sharedTemporaryFolderIsNotUsed_data()
    {
        QTest::addColumn<QString>("squatter");
        QTest::newRow("another user's folder") << "others";
        QTest::newRow("a folder open to all") << "open";
        QTest::newRow("a link") << "link";
        QTest::newRow("a plain file") << "file";
    }

    // Without XDG_RUNTIME_DIR, whatever another local user put in the shared temporary folder
    // under a name the console could guess cannot keep a sign-in callback from the running
    // console.
    void sharedTemporaryFolderIsNotUsed()
    {
        QFETCH(QString, squatter);
        if (squatter == QLatin1String("others") && ::getuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const QString temporary = m_dir->filePath(u"tmp"_s);
        const QString cacheFolder = m_dir->filePath(u"home/.cache"_s);
        QVERIFY(QDir().mkpath(temporary));
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFolder));
        QCOMPARE(QDir::tempPath(), temporary);
        // The names a console of this user could be expected at in the temporary folder.
        for (const QString& name : {u"yarvo-console-%1"_s.arg(::getuid()), u"yarvo-console"_s})
            QVERIFY(prepareChannelFolder(QDir(temporary).filePath(name), squatter));

        const SingleInstanceChannel::Location location = SingleInstanceChannel::defaultLocation();
        QVERIFY2(location.problem.isEmpty(), qPrintable(location.problem));
        QCOMPARE(location.socketPath,
                 QDir(cacheFolder).filePath(u"yarvo-console/yarvo-console.socket"_s));
        QCOMPARE(modeOf(QDir(cacheFolder).filePath(u"yarvo-console"_s)), 0700);

        SingleInstanceChannel running(location);
        QVERIFY2(running.listen(), qPrintable(running.listenError()));
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);
        const QString callback = u"yarvo-mac://auth?ticket=t-squatted"_s;
        const auto launch = launchInThread(SingleInstanceChannel::defaultLocation(), {callback});
        QTRY_COMPARE(launch->load(), int(SingleInstanceChannel::Launch::handedOver));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), callback);
    }

    // A launch that carries a callback while the console runs but cannot be reached (here its
    // socket is held by a console that never answers) reports that, rather than opening a
    // second console that would drop the callback.
    void unreachableConsoleLeavesTheCallbackReported()
    {
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        std::vector<std::unique_ptr<QLocalSocket>> occupants;
        for (int i = 0; i < SingleInstanceChannel::maximumConnections; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(socketPath());
            QVERIFY(socket->waitForConnected(1000));
            occupants.push_back(std::move(socket));
        }
        QTRY_COMPARE(running.openConnectionCount(), SingleInstanceChannel::maximumConnections);

        const auto launch =
            launchInThread({socketPath(), {}, {}}, {u"yarvo-mac://auth?ticket=t-busy"_s}, 300);
        QTRY_VERIFY(launch->load() != -1);
        QCOMPARE(launch->load(), int(SingleInstanceChannel::Launch::callbacksUndelivered));
        QVERIFY(running.isListening());
    }

    void socketOfAnotherUserIsNeverWrittenTo()
    {
        if (::getuid() != 0)
            QSKIP("giving a socket to another user needs root");
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);
        QVERIFY(::lchown(QFile::encodeName(socketPath()).constData(), otherUser, otherUser) == 0);

        QVERIFY(!SingleInstanceChannel(socketPath())
                     .forwardToRunningInstance({u"yarvo-mac://auth?ticket=secret"_s}, 300));
        QTest::qWait(50);
        QCOMPARE(received.size(), 0);
        // Nor is it taken over: a later listen reports the socket as not this console's.
        SingleInstanceChannel second(socketPath());
        QVERIFY(!second.listen());
        QVERIFY(!second.listenError().isEmpty());
    }

    void failedListenSaysWhy()
    {
        const QString taken = socketPath();
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly)); // a plain file where the socket should go
        SingleInstanceChannel channel(taken);
        QVERIFY(!channel.listen());
        QVERIFY2(channel.listenError().contains(taken), qPrintable(channel.listenError()));
        QVERIFY(QFile::exists(taken));

        SingleInstanceChannel nowhere{QString()};
        QVERIFY(!nowhere.listen());
        QVERIFY(!nowhere.listenError().isEmpty());
    }

    void connectionsAreFewShortAndSmall_data()
    {
        QTest::addColumn<QString>("abuse");
        QTest::newRow("a flood of idle connections") << "flood";
        QTest::newRow("a message past the size cap") << "oversized";
    }

    // A local program may open connections and never speak, or speak without end; the console
    // keeps at most a few, closes each after a short silence or past the size cap, and still
    // takes the next launch's URLs.
    void connectionsAreFewShortAndSmall()
    {
        QFETCH(QString, abuse);
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);

        std::vector<std::unique_ptr<QLocalSocket>> abusers;
        const int count = abuse == QLatin1String("flood") ? 40 : 1;
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(socketPath());
            QVERIFY(socket->waitForConnected(1000));
            abusers.push_back(std::move(socket));
        }
        if (abuse == QLatin1String("oversized")) {
            abusers.front()->write(QByteArray(SingleInstanceChannel::maximumMessageBytes, 'u'));
            abusers.front()->write("yarvo-mac://auth?ticket=late\n\n");
            abusers.front()->flush();
        }
        QTest::qWait(100);
        QVERIFY2(running.openConnectionCount() <= SingleInstanceChannel::maximumConnections,
                 qPrintable(QString::number(running.openConnectionCount())));

        // Each is closed by the console: after a short silence, or past the cap at once.
        for (auto& socket : abusers)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(running.openConnectionCount(), 0, 3000);
        QVERIFY(running.isListening());
        QCOMPARE(received.size(), 0);

        const auto delivered = forwardInThread(socketPath(), {u"yarvo-mac://auth?ticket=t1"_s});
        QTRY_COMPARE(received.size(), 1);
        QTRY_COMPARE(delivered->load(), 1);
        QCOMPARE(received.first().first().toString(), u"yarvo-mac://auth?ticket=t1"_s);
    }

    // Connections that each send a byte now and then, never a whole message, and so are never
    // idle: each still gives its place back after the total deadline, and a second launch that
    // brings a sign-in callback reaches the running console while they go on.
    void slowConnectionsCannotHoldTheChannel()
    {
        SingleInstanceChannel running(socketPath());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstanceChannel::urlReceived);

        std::vector<std::unique_ptr<QLocalSocket>> slowLoris;
        for (int i = 0; i < SingleInstanceChannel::maximumConnections; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(socketPath());
            QVERIFY(socket->waitForConnected(1000));
            slowLoris.push_back(std::move(socket));
        }
        QTimer dripping;
        connect(&dripping, &QTimer::timeout, &dripping, [&slowLoris] {
            for (auto& socket : slowLoris)
                if (socket->state() == QLocalSocket::ConnectedState)
                    socket->write("y");
        });
        dripping.start(800);
        QTRY_COMPARE(running.openConnectionCount(), SingleInstanceChannel::maximumConnections);

        const QString callback = u"yarvo-mac://auth?ticket=t-slow"_s;
        const auto delivered = forwardInThread(socketPath(), {callback},
                                               SingleInstanceChannel::forwardTimeoutMilliseconds);
        QTRY_COMPARE_WITH_TIMEOUT(delivered->load(), 1,
                                  SingleInstanceChannel::forwardTimeoutMilliseconds + 1000);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), callback);
        for (auto& socket : slowLoris)
            QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
    }

private:
    // Puts what a test needs at the channel folder's name (see socketLocation_data).
    static bool prepareChannelFolder(const QString& folder, const QString& kind)
    {
        if (!QDir().mkpath(QFileInfo(folder).path()))
            return false;
        if (kind == QLatin1String("absent"))
            return true;
        if (kind == QLatin1String("file")) {
            QFile file(folder);
            return file.open(QIODevice::WriteOnly);
        }
        if (kind == QLatin1String("link")) {
            const QString target = folder + u"-target"_s;
            return QDir().mkdir(target) && setMode(target, 0700) && QFile::link(target, folder);
        }
        const int mode = kind == QLatin1String("open")    ? 0777
                         : kind == QLatin1String("group") ? 0750
                                                          : 0700;
        if (!QDir().mkdir(folder) || !setMode(folder, mode))
            return false;
        return kind != QLatin1String("others") ||
               ::chown(QFile::encodeName(folder).constData(), otherUser, otherUser) == 0;
    }

    // A second launch runs in another process; here a thread stands in for it, so the running
    // console keeps answering from this thread's event loop.
    // The result: -1 while it runs, then what the launch did.
    template <typename Launch> std::shared_ptr<std::atomic<int>> inThread(Launch launch)
    {
        auto result = std::make_shared<std::atomic<int>>(-1);
        auto* thread = QThread::create([launch, result] { *result = launch(); });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        return result;
    }

    // 1 when the console took the URLs, else 0.
    std::shared_ptr<std::atomic<int>> forwardInThread(const QString& path, const QStringList& urls,
                                                      int timeoutMilliseconds = 3000)
    {
        return inThread([path, urls, timeoutMilliseconds] {
            SingleInstanceChannel launch(path);
            return launch.forwardToRunningInstance(urls, timeoutMilliseconds) ? 1 : 0;
        });
    }

    // The whole decision of a launch, as an int of SingleInstanceChannel::Launch.
    std::shared_ptr<std::atomic<int>>
    launchInThread(const SingleInstanceChannel::Location& location, const QStringList& urls,
                   int timeoutMilliseconds = 3000)
    {
        return inThread([location, urls, timeoutMilliseconds] {
            SingleInstanceChannel launch(location);
            return int(launch.handOffOrListen(urls, timeoutMilliseconds));
        });
    }
};

QTEST_GUILESS_MAIN(SingleInstanceChannelTest)
#include "tst_SingleInstanceChannel.moc"
