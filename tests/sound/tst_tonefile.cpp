// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileHelpers.h"
#include "ToneFile.h"
#include "ToneWave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace ubrin;
using namespace ubrin::testing;

namespace {

// Checks the bytes of a generated WAV tone and the way its file is built, replaced and deleted on
// disk. The helpers decode the samples after the header and run a build in a child process that
// gives up root's rights. In-memory checks compare toneWaveBytes with fixed numbers, and the later
// file checks use that same function as their reference. Disk checks go through Constuction_Sound,
// where an empty optional means success and a string is the message for the user. The cases share
// one temporary directory and reuse names from row to row, so they clear or rewrite what an
// earlier row left.
std::vector<qint16> samplesOf(const QByteArray &wave)
{
    std::vector<qint16> samples;
    for (qsizetype at = WaveHeader::size; at + 1 < wave.size(); at += 2) {
        samples.push_back(qFromLittleEndian<qint16>(wave.constData() + at));
    }
    return samples;
}

/// Builds the tone file in a child process running as "nobody", as a user without the rights
/// root always has; returns the builder's message ("" on success).
QString buildAsUnprivilegedUser(const QString &path)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return QStringLiteral("pipe failed");
    }
    // The identity is changed in a child because dropping root cannot be undone, and the tests
    // that follow still need the original rights.
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Groups go first and the user last: once setuid has succeeded the process may no longer
        // change its groups. When the tests are not run as root there is nothing to drop and the
        // build uses the current user.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(2);
        }
        const QByteArray message = Constuction_Sound(3000, 3000, path).value_or(QString()).toUtf8();
        const bool sent = write(fds[1], message.constData(), static_cast<size_t>(message.size())) ==
                          message.size();
        // _exit skips the exit handlers and buffered output inherited from the parent, which would
        // otherwise run or be written twice. Status 2 means the rights could not be dropped, 3
        // that the message was not sent whole.
        _exit(sent ? 0 : 3);
    }
    // The parent must close its own write end before reading, or read would keep waiting for more
    // data after the child has ended.
    close(fds[1]);
    QByteArray message;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, n);
    }
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, so a child blocked on a full pipe could still
    // finish. A failure here gives a text without the expected prefix, so the calling test fails
    // instead of taking it for a build message.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return QStringLiteral("child failed");
    }
    return QString::fromUtf8(message);
}

} // namespace

class TestToneFile : public QObject
{
    Q_OBJECT

private slots:
    void workedExampleSamples();
    void workedExampleHeader_data();
    void workedExampleHeader();
    void buildOverLeftover_data();
    void buildOverLeftover();
    void buildNeverWritesThroughALink_data();
    void buildNeverWritesThroughALink();
    void rebuildIsByteIdentical();
    void unwritablePathGivesMessage_data();
    void unwritablePathGivesMessage();
    void deleteToneFile_data();
    void deleteToneFile();

private:
    QTemporaryDir m_dir;
};

void TestToneFile::workedExampleSamples()
{
    const QByteArray wave = toneWaveBytes(3000, 3000);
    // 44 header bytes plus 3000 samples of 2 bytes make 6044. The four bytes at 44 are the first
    // two samples, low byte first: 0000 is 0 and f23a is 0x3af2, or 15090.
    QCOMPARE(wave.size(), 6044);
    QCOMPARE(wave.mid(44, 4), QByteArray::fromHex("0000f23a"));

    const std::vector<qint16> samples = samplesOf(wave);
    QCOMPARE(samples.size(), 3000u);
    const std::vector<qint16> firstTen{0,      15090,  19807, 10911, -5485,
                                       -18111, -18288, -5895, 10550, 19744};
    QCOMPARE(std::vector<qint16>(samples.begin(), samples.begin() + 10), firstTen);
    QCOMPARE(*std::max_element(samples.begin(), samples.end()), qint16(19999));
    QCOMPARE(*std::min_element(samples.begin(), samples.end()), qint16(-19999));

    // Every wrap of the phase brings the sine from below zero back to zero or above.
    int wraps = 0;
    // Starts at 1 because each sample is compared with the one before it, so the opening zero is
    // not counted as a wrap. 3000 samples of a 3000 Hz tone at 22050 samples a second hold 3000 *
    // 3000 / 22050 = 408.16 periods, hence 408 wraps.
    for (std::size_t i = 1; i < samples.size(); ++i) {
        wraps += samples[i - 1] < 0 && samples[i] >= 0;
    }
    QCOMPARE(wraps, 408);
}

void TestToneFile::workedExampleHeader_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");

    // Both helpers copy the number's bytes as they lie in memory, which gives the file's order on
    // a little-endian host alone; the test body asserts that at compile time.
    auto le32 = [](qint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [](qint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    QTest::newRow("chunk id") << 0 << QByteArray("RIFF");
    // The RIFF size leaves out its own 8-byte chunk header: 6044 - 8 = 6036. Further down, the
    // byte rate is 22050 * 2 = 44100 and the data size 3000 * 2 = 6000.
    QTest::newRow("riff size") << 4 << le32(6036);
    QTest::newRow("form and fmt id") << 8 << QByteArray("WAVEfmt ");
    QTest::newRow("fmt size") << 16 << le32(16);
    QTest::newRow("format tag") << 20 << le16(1);
    QTest::newRow("channels") << 22 << le16(1);
    QTest::newRow("sample rate") << 24 << le32(22050);
    QTest::newRow("byte rate") << 28 << le32(44100);
    QTest::newRow("block align") << 32 << le16(2);
    QTest::newRow("bits per sample") << 34 << le16(16);
    QTest::newRow("data id") << 36 << QByteArray("data");
    QTest::newRow("data size") << 40 << le32(6000);
}

void TestToneFile::workedExampleHeader()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "expected values are built in host order");
    QCOMPARE(toneWaveBytes(3000, 3000).mid(offset, expected.size()), expected);
}

void TestToneFile::buildOverLeftover_data()
{
    QTest::addColumn<QByteArray>("leftover");
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("shorter file") << QByteArray(100, '\x5a');
    QTest::newRow("same length, other bytes") << QByteArray(6044, '\x5a');
    QTest::newRow("longer file") << QByteArray(8000, '\x5a');
}

void TestToneFile::buildOverLeftover()
{
    QFETCH(QByteArray, leftover);
    const QString path = m_dir.filePath(QStringLiteral("tempSound.wav"));
    // The rows share this name, so the file built by the previous row has to go before the
    // leftover is laid down. An empty leftover stands for no file at all.
    QFile::remove(path);
    if (!leftover.isEmpty()) {
        QVERIFY(writeFileContent(path, leftover));
    }

    QCOMPARE(Constuction_Sound(3000, 3000, path), std::nullopt);

    const QByteArray built = fileContent(path);
    // The tone overwrites the start and the length never shrinks: over 100 bytes the file grows to
    // 6044, over 8000 it stays at 8000 with the last 1956 bytes kept.
    QCOMPARE(built.size(), std::max<qsizetype>(6044, leftover.size()));
    QCOMPARE(built.left(6044), toneWaveBytes(3000, 3000));
    // Not truncated: what lay past the tone is still there.
    QCOMPARE(built.mid(6044), leftover.mid(6044));
}

void TestToneFile::buildNeverWritesThroughALink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("symbolic link to a user's file") << QStringLiteral("symbolic") << true;
    QTest::newRow("symbolic link to nothing") << QStringLiteral("symbolic") << false;
    QTest::newRow("second name of a user's file") << QStringLiteral("hard") << true;
}

void TestToneFile::buildNeverWritesThroughALink()
{
    QFETCH(QString, link);
    QFETCH(bool, targetExists);
    const QString path = m_dir.filePath(QStringLiteral("linked.wav"));
    const QString target = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile::remove(path);
    QFile::remove(target);
    // 28 bytes repeated 400 times give 11200, more than the tone's 6044, so a write through the
    // link would show as a changed beginning.
    const QByteArray notes = QByteArray("A user's notes, not a tone.\n").repeated(400);
    if (targetExists) {
        QVERIFY(writeFileContent(target, notes));
    }
    if (link == u"symbolic") {
        QVERIFY(QFile::link(target, path));
    } else {
        // A hard link cannot be told from an ordinary file by isSymLink, so it needs a row of its
        // own. The leading colons are required because the local string named link hides the
        // system call.
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()),
                 0);
    }

    QCOMPARE(Constuction_Sound(3000, 3000, path), std::nullopt);

    // The target is untouched (or still absent), and the name holds a file of its own.
    QCOMPARE(QFile::exists(target), targetExists);
    QCOMPARE(fileContent(target), targetExists ? notes : QByteArray());
    const QFileInfo built(path);
    QVERIFY(!built.isSymLink());
    QVERIFY(built.isFile());
    QCOMPARE(fileContent(path), toneWaveBytes(3000, 3000));

    // The deletion at exit takes our file, never the user's.
    ubrin::deleteToneFile(path);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(fileContent(target), targetExists ? notes : QByteArray());
}

void TestToneFile::rebuildIsByteIdentical()
{
    const QString path = m_dir.filePath(QStringLiteral("again.wav"));
    QCOMPARE(Constuction_Sound(3000, 3000, path), std::nullopt);
    const QByteArray first = fileContent(path);
    QCOMPARE(Constuction_Sound(3000, 3000, path), std::nullopt);
    QCOMPARE(fileContent(path), first);
}

void TestToneFile::unwritablePathGivesMessage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QString>("reason");

    const QString readOnlyDir = m_dir.filePath(QStringLiteral("read-only"));
    QDir().mkpath(readOnlyDir);
    QFile::setPermissions(readOnlyDir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString readOnlyFile = m_dir.filePath(QStringLiteral("read-only.wav"));
    QFile::remove(readOnlyFile);
    // The file is built while it can still be written, then loses its write permission. An earlier
    // copy is removed first for the same reason.
    QVERIFY(Constuction_Sound(3000, 3000, readOnlyFile) == std::nullopt);
    QFile::setPermissions(readOnlyFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The temporary directory itself must be reachable by the unprivileged user.
    QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther);

    QTest::newRow("missing directory")
        << m_dir.filePath(QStringLiteral("no-such-dir/tempSound.wav")) << false
        << QStringLiteral("dossier introuvable");
    QTest::newRow("a directory of that name")
        << m_dir.path() << false << QStringLiteral("c'est un dossier");
    // Root passes over permission bits, so this row and the next one build in the unprivileged
    // child. The two rows above fail for root as well and run in this process.
    QTest::newRow("directory without write access")
        << readOnlyDir + QStringLiteral("/tempSound.wav") << true << QStringLiteral("accès refusé");
    QTest::newRow("read-only file") << readOnlyFile << true << QStringLiteral("accès refusé");
}

void TestToneFile::unwritablePathGivesMessage()
{
    QFETCH(QString, path);
    QFETCH(bool, unprivileged);
    QFETCH(QString, reason);

    // Success becomes an empty string on both paths, so a build that unexpectedly works fails the
    // prefix check below.
    const QString message = unprivileged ? buildAsUnprivilegedUser(path)
                                         : Constuction_Sound(3000, 3000, path).value_or(QString());

    const QString prefix =
        QStringLiteral("Impossible de créer le fichier du bip « ") + path + QStringLiteral(" » : ");
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    // The system's reason follows, in French as every other reason of the program.
    QCOMPARE(message.mid(prefix.size()), reason);
}

void TestToneFile::deleteToneFile_data()
{
    QTest::addColumn<bool>("built");
    QTest::addColumn<QString>("putInItsPlace");
    QTest::addColumn<bool>("removed");
    QTest::newRow("present") << true << QString() << true;
    // Nothing is there to delete, yet the expected value is true: the column says whether the name
    // is free afterwards, not whether a deletion took place.
    QTest::newRow("already gone") << false << QString() << true;
    QTest::newRow("replaced by a symbolic link after the build")
        << true << QStringLiteral("symbolic link") << false;
    QTest::newRow("replaced by another file after the build")
        << true << QStringLiteral("file") << false;
    // Earlier rows built a tone under this same name in this process, so the name alone is not
    // enough to claim the file.
    QTest::newRow("a file this run did not build") << false << QStringLiteral("file") << false;
}

void TestToneFile::deleteToneFile()
{
    QFETCH(bool, built);
    QFETCH(QString, putInItsPlace);
    QFETCH(bool, removed);
    const QString path = m_dir.filePath(QStringLiteral("deleted.wav"));
    const QString other = m_dir.filePath(QStringLiteral("other.txt"));
    QVERIFY(writeFileContent(other, "someone else's"));
    if (built) {
        QCOMPARE(Constuction_Sound(3000, 3000, path), std::nullopt);
    }
    if (!putInItsPlace.isEmpty()) {
        QFile::remove(path);
        QVERIFY(putInItsPlace == u"file" ? QFile::copy(other, path) : QFile::link(other, path));
    }
    ubrin::deleteToneFile(path);
    // exists() follows a link to its target, so isSymLink is asked too; a link left in place
    // counts as not removed even if it leads nowhere.
    QCOMPARE(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink(), removed);
    QCOMPARE(fileContent(other), QByteArray("someone else's"));
    // Rows that expect the file to be kept leave it behind, and the next row needs the name free.
    QFile::remove(path);
}

QTEST_MAIN(TestToneFile)
#include "tst_tonefile.moc"
