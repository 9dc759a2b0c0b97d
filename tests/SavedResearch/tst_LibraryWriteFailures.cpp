#include "SavedResearch/SavedResearchStore.h"
#include "support/TestCoroutines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// A snapshot whose library file takes about `bytes` bytes.
ResearchArtifactEnvelope snapshot(const QString& title, qsizetype bytes = 0)
{
    return ResearchArtifactEnvelope::make(
        u"derivatives_modeler"_s, ConsoleDestination::modeler, title, u"subtitle"_s,
        u"{\n    \"title\": \"%1\"\n}\n"_s.arg(title),
        u"{\n    \"note\": \"%1\"\n}\n"_s.arg(QString(bytes, u'x')), {{u"Metric"_s, title}});
}

QStringList titles(const SavedResearchStore& store)
{
    QStringList result;
    for (const ResearchArtifactEnvelope& envelope : store.artifacts())
        result.append(envelope.title);
    return result;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Caps the size of any file this process writes, for as long as it lives; a write past it fails
// with EFBIG instead of the signal that would end the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_applied = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool applied() const { return m_applied; }

private:
    void (*m_signal)(int);
    rlimit m_saved{};
    bool m_applied = false;
};

// Makes a folder read-only for as long as it lives, as a read-only mount does: the folder is
// mounted over itself and that mount made read-only (the test runs in a mount namespace of its
// own, so nothing outside it sees this).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder) : m_path(QFile::encodeName(folder))
    {
        m_bound = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
        m_applied = m_bound && ::mount(nullptr, m_path.constData(), nullptr,
                                       MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_bound)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool applied() const { return m_applied; }

private:
    QByteArray m_path;
    bool m_bound = false;
    bool m_applied = false;
};

} // namespace

// A library write that fails says why in the system's own words, and loses nothing: the file
// holds what it held and the list shows what the file holds. The conditions are real: a full
// tmpfs and a folder that may not be written to (both set up by tests/support/with-small-disk.sh
// where the system allows it), and the process's limit on the size of a file.
class tst_LibraryWriteFailures : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void aFullDiskIsNamed()
    {
        const QByteArray disk = qgetenv("YARVO_SMALL_DISK");
        if (disk.isEmpty())
            QSKIP("no small disk: the system allows no mount namespace for this test");
        const QString folder = QString::fromLocal8Bit(disk) + u"/SavedResearch"_s;
        const auto removeFolder = qScopeGuard([&folder] { QDir(folder).removeRecursively(); });
        SavedResearchStore store(folder);
        QVERIFY(await(store.saveNewArtifact(snapshot(u"kept"_s))));
        const QByteArray before = readAll(store.storageURL());
        QVERIFY(!before.isEmpty());

        QVERIFY(!await(store.saveNewArtifact(snapshot(u"too large for the disk"_s, 100 * 1024))));
        QCOMPARE(store.lastError(),
                 std::optional<QString>(u"Could not save research library: No space left on "
                                        "device"_s));
        QCOMPARE(readAll(store.storageURL()), before);
        QCOMPARE(titles(store), QStringList{u"kept"_s});
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"library.json"_s});
    }

    void aFullDiskThenFreedSpace()
    {
        const QByteArray disk = qgetenv("YARVO_SMALL_DISK");
        if (disk.isEmpty())
            QSKIP("no small disk: the system allows no mount namespace for this test");
        const QString folder = QString::fromLocal8Bit(disk) + u"/SavedResearch"_s;
        const auto removeFolder = qScopeGuard([&folder] { QDir(folder).removeRecursively(); });
        const QString filler = QString::fromLocal8Bit(disk) + u"/filler"_s;
        const auto removeFiller = qScopeGuard([&filler] { QFile::remove(filler); });
        SavedResearchStore store(folder);
        QVERIFY(await(store.saveNewArtifact(snapshot(u"kept"_s))));
        // Something else fills the disk; the next save fails for want of space.
        {
            QFile fill(filler);
            QVERIFY(fill.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
        }
        QVERIFY(!await(store.saveNewArtifact(snapshot(u"no room"_s, 8 * 1024))));
        QCOMPARE(store.lastError(),
                 std::optional<QString>(u"Could not save research library: No space left on "
                                        "device"_s));

        // Space is freed: the same save goes through and the failure is no longer shown.
        QVERIFY(QFile::remove(filler));
        QVERIFY(await(store.saveNewArtifact(snapshot(u"room again"_s, 8 * 1024))));
        QCOMPARE(store.lastError(), std::nullopt);
        QCOMPARE(titles(store), (QStringList{u"room again"_s, u"kept"_s}));
    }

    void aReadOnlyLibrarySaysSo_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("the library file is there") << true;
        QTest::newRow("no library file yet") << false;
    }

    // On a read-only mount the failure names the cause, not the symptom ("is not writable").
    void aReadOnlyLibrarySaysSo()
    {
        QFETCH(bool, fileThere);
        const QByteArray disk = qgetenv("YARVO_SMALL_DISK");
        if (disk.isEmpty())
            QSKIP("no mount namespace: the system allows none for this test");
        const QString folder = QString::fromLocal8Bit(disk) + u"/ReadOnly"_s;
        QVERIFY(QDir().mkpath(folder));
        const auto removeFolder = qScopeGuard([&folder] { QDir(folder).removeRecursively(); });
        SavedResearchStore store(folder);
        if (fileThere)
            QVERIFY(await(store.saveNewArtifact(snapshot(u"kept"_s))));
        const QByteArray before = readAll(store.storageURL());

        bool saved = true;
        {
            const ReadOnlyFolder readOnly(folder);
            QVERIFY(readOnly.applied());
            saved = bool(await(store.saveNewArtifact(snapshot(u"unsaved"_s))));
        }
        QVERIFY(!saved);
        QCOMPARE(store.lastError(),
                 std::optional<QString>(u"Could not save research library: Read-only file "
                                        "system"_s));
        QCOMPARE(readAll(store.storageURL()), before);
        QCOMPARE(titles(store), fileThere ? QStringList{u"kept"_s} : QStringList());
    }

    void aFolderThatMayNotBeWrittenIsNamed()
    {
        const QString locked = m_dir->filePath(u"locked"_s);
        QVERIFY(QDir().mkdir(locked, QFile::ReadOwner | QFile::ExeOwner));
        if (QFile probe(locked + u"/probe"_s); probe.open(QIODevice::WriteOnly))
            QSKIP("this process writes past file permissions (root without a namespace)");
        const QString folder = locked + u"/SavedResearch"_s;
        SavedResearchStore store(folder);

        QVERIFY(!await(store.saveNewArtifact(snapshot(u"unsaved"_s))));
        QCOMPARE(store.lastError(),
                 std::optional<QString>(u"Could not save research library: the folder \"%1\" "
                                        "could not be created: Permission denied."_s.arg(folder)));
        QCOMPARE(titles(store), QStringList());
        QVERIFY(!QFileInfo::exists(folder));
    }

    void aFileOverTheSizeLimitIsNamed()
    {
        SavedResearchStore store(m_dir->filePath(u"SavedResearch"_s));
        QVERIFY(await(store.saveNewArtifact(snapshot(u"kept"_s))));
        const QByteArray before = readAll(store.storageURL());

        bool saved = true;
        {
            const FileSizeLimit limit(16 * 1024);
            QVERIFY(limit.applied());
            saved = bool(await(store.saveNewArtifact(snapshot(u"over the limit"_s, 64 * 1024))));
        }
        QVERIFY(!saved);
        QCOMPARE(store.lastError(),
                 std::optional<QString>(u"Could not save research library: File too large"_s));
        QCOMPARE(readAll(store.storageURL()), before);
        QCOMPARE(titles(store), QStringList{u"kept"_s});
    }

private:
    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(tst_LibraryWriteFailures)
#include "tst_LibraryWriteFailures.moc"
