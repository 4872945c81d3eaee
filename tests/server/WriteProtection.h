#pragma once
// Takes write access to a file or folder away from this process, as a site's permissions would:
// by its mode for an ordinary user, by the immutable attribute for root (who ignores modes). Gives
// it back when destroyed, so the test's folder can be removed.
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentra::test {

class WriteProtection {
public:
    explicit WriteProtection(const QString& path) : m_path(QFile::encodeName(path))
    {
        struct stat info {};
        if (::stat(m_path.constData(), &info) != 0) Fail("stat");
        m_mode = info.st_mode & 07777;
        m_root = ::geteuid() == 0;
        if (m_root) SetImmutable(true);
        else if (::chmod(m_path.constData(), m_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) != 0) Fail("chmod");
    }
    ~WriteProtection()
    {
        if (m_root) {
            try {
                SetImmutable(false);
            } catch (const std::runtime_error&) {
            }
        } else {
            ::chmod(m_path.constData(), m_mode);
        }
    }
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;

private:
    void SetImmutable(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) Fail("open");
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const int error = errno;
        ::close(fd);
        errno = error;
        if (!ok) Fail("the immutable attribute");
    }
    [[noreturn]] void Fail(const char* what) const
    {
        throw std::runtime_error(std::string("cannot write-protect ") + m_path.constData() + " (" + what
                                 + "): " + std::strerror(errno));
    }
    QByteArray m_path;
    mode_t m_mode = 0;
    bool m_root = false;
};

}  // namespace zentra::test
