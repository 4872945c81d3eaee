#pragma once
// A disk that fills up: a tmpfs of a few KiB mounted on a temporary folder while the object lives
// (unmounted when it goes). Mounting needs root (CAP_SYS_ADMIN); where it is not allowed,
// Mounted() is false and Why() says so, for the test to skip with that line.
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace zentra::test {

class TinyDisk {
public:
    explicit TinyDisk(int kib)
    {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
            == 0)
            m_mounted = true;
        else
            m_why = QStringLiteral("cannot mount a small tmpfs here (%1); run the tests as root")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~TinyDisk()
    {
        if (m_mounted) ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const QString& Why() const { return m_why; }
    QString Path() const { return m_folder.path(); }
    QString FilePath(const QString& name) const { return QDir(m_folder.path()).filePath(name); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_why;
};

}  // namespace zentra::test
