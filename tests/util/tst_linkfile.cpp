/*
 * Checks that a LinkFile provides a symbolic link with the target's file name for as long as the
 * object lives, and removes the link and its folder afterwards without touching the target.
 */
#include "util/linkfile.h"

#include <QtTest>

class TestLinkFile : public QObject
{
    Q_OBJECT

private slots:
    void linkPointsAtTheFileAndGoesAway();
    void relativeTargetIsResolvedFromTheWorkingFolder();
    void failedLinkLeavesAnEmptyPath();
};

void TestLinkFile::linkPointsAtTheFileAndGoesAway()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("A001C003.R3D"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("frames");
    file.close();

    QString linkPath;
    QString linkDir;
    {
        const LinkFile link(target);
        linkPath = link.linkPath();
        QVERIFY(!linkPath.isEmpty());
        linkDir = QFileInfo(linkPath).absolutePath();
        // The link keeps name and extension, so a reader that goes by either still recognises the
        // file.
        QCOMPARE(QFileInfo(linkPath).fileName(), QStringLiteral("A001C003.R3D"));
        QVERIFY(QFileInfo(linkPath).isSymLink());
        // An absolute path stays whole: the link resolves to the file itself.
        QCOMPARE(QFileInfo(linkPath).symLinkTarget(), target);
        QFile through(linkPath);
        QVERIFY(through.open(QIODevice::ReadOnly));
        QCOMPARE(through.readAll(), QByteArray("frames"));
    }
    // exists() follows a link and is false for a dangling one, so isSymLink() is asked as well.
    QVERIFY(!QFileInfo(linkPath).exists() && !QFileInfo(linkPath).isSymLink());
    QVERIFY(!QFileInfo::exists(linkDir));
    QVERIFY(QFileInfo::exists(target));
}

void TestLinkFile::relativeTargetIsResolvedFromTheWorkingFolder()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QFile file(QStringLiteral("clip.ari"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const LinkFile link(QStringLiteral("clip.ari"));
    // Going back before the checks proves that the relative path was made absolute when the link
    // was created.
    QDir::setCurrent(previous);
    QVERIFY(QFileInfo(link.linkPath()).exists());
    QCOMPARE(QFileInfo(link.linkPath()).symLinkTarget(), QDir(dir.path()).filePath(QStringLiteral("clip.ari")));
}

void TestLinkFile::failedLinkLeavesAnEmptyPath()
{
    // A path without a file name would make the link the folder itself.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^LinkFile: symlink failed"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^LinkFile error: unable to create link"));
    const LinkFile link(QStringLiteral("/"));
    QVERIFY(link.linkPath().isEmpty());
}

QTEST_GUILESS_MAIN(TestLinkFile)
#include "tst_linkfile.moc"
