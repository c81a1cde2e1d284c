// Saving onto a full disk and into a read-only file through the main window: the failure is
// reported, the working state stays as it was, and a file that had the name is untouched.
// The file systems are small tmpfs mounts in a mount namespace of the test's own.

#include <sched.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>

#include "tests/ui/support/TestWindows.h"

using namespace greylab;
using namespace greylab::testing;

namespace {

bool privateMounts = false;

std::uint8_t noise(int row, int col) {
    return std::uint8_t((row * 131 + col * 71 + row * col) % 256);
}

// A tmpfs of `kilobytes` on `folder`, read-only when asked, holding `existing` as "out.bmp".
bool mountSmallDisk(const QString& folder, int kilobytes, const QByteArray& existing,
                    bool readOnly) {
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) != 0) return false;
    QFile file(folder + "/out.bmp");
    if (!file.open(QIODevice::WriteOnly) || file.write(existing) != existing.size()) return false;
    file.close();
    if (readOnly &&
        mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, options.constData()) != 0)
        return false;
    return true;
}

}  // namespace

class FaultsTest : public QObject {
    Q_OBJECT
  private slots:
    void savingFailsWithoutDamagingTheFileOrTheState_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("error");
        QTest::newRow("full disk") << false << "Stream write error.";
        QTest::newRow("read-only file") << true << "Cannot create file %1.";
    }
    void savingFailsWithoutDamagingTheFileOrTheState() {
        QFETCH(bool, readOnly);
        QFETCH(QString, error);
        if (!privateMounts) QSKIP("this machine does not let the test mount a small file system");
        TestWindows w;
        const QString disk = w.path("disk");
        QVERIFY(QDir().mkpath(disk));
        const QByteArray existing(3000, 'k');
        if (!mountSmallDisk(disk, 64, existing, readOnly)) {
            umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
            QSKIP("mounting a tmpfs failed");
        }
        auto unmount =
            qScopeGuard([&] { umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });

        w.openAndGrey(w.writeBmp("big.bmp", makeGreyBitmap24(300, 200, noise)));  // 180 kB
        const Snapshot before = snapshot();
        const QString target = disk + "/out.bmp";
        w.modal.answerSave(target);
        TestWindows::click(Form1->Button5);

        QCOMPARE(w.modal.errors, QStringList{error.contains("%1") ? error.arg(target) : error});
        QCOMPARE(readFile(target), existing);
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{"out.bmp"});
        QCOMPARE(snapshot(), before);

        // The program goes on: the same picture saves where there is room.
        const QString elsewhere = w.path("out.bmp");
        w.modal.answerSave(elsewhere);
        TestWindows::click(Form1->Button5);
        QCOMPARE(readFile(elsewhere).size(), 54 + 900 * 200);
        QCOMPARE(Form1->StatusBar1->SimpleText(), elsewhere);
    }
};

int main(int argc, char** argv) {
    // Mounts made by the test stay inside its own namespace; this must happen while the
    // process has a single thread, before the application starts any.
    privateMounts = unshare(CLONE_NEWNS) == 0 &&
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    greylab::TApplication app(argc, argv);
    FaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
