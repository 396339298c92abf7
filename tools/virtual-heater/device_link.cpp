/*
 * Keeps a symlink named tty-heater in a private temporary folder and repoints it by building a new
 * link under a hidden name, then renaming it over the old one. pointAt and pointNowhere do nothing
 * until create succeeds. remove, which the destructor also runs, deletes the link and then the
 * folder.
 */
#include "device_link.h"

#include <QDir>
#include <cstdio>
#include <unistd.h>

namespace {

const char *const kLinkName = "tty-heater";
const char *const kNewLinkName = ".tty-heater.new";
const char *const kNowhereName = "line-is-away";

} // namespace

DeviceLink::~DeviceLink()
{
    remove();
}

bool DeviceLink::create()
{
    if (m_dir) {
        return true;
    }
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                               QStringLiteral("/virtual-heater-XXXXXX"));
    if (!dir->isValid()) {
        return false;
    }
    m_path = dir->filePath(QString::fromLatin1(kLinkName));
    m_dir = std::move(dir);
    return true;
}

bool DeviceLink::pointAt(const QString &target)
{
    if (!m_dir) {
        return false;
    }
    const QByteArray fresh = m_dir->filePath(QString::fromLatin1(kNewLinkName)).toLocal8Bit();
    ::unlink(fresh.constData());
    if (::symlink(target.toLocal8Bit().constData(), fresh.constData()) != 0) {
        return false;
    }
    // rename replaces the old link in one step, so the name exists throughout; if it fails, the
    // half-made link is removed.
    if (::rename(fresh.constData(), m_path.toLocal8Bit().constData()) != 0) {
        ::unlink(fresh.constData());
        return false;
    }
    return true;
}

bool DeviceLink::pointNowhere()
{
    return m_dir && pointAt(m_dir->filePath(QString::fromLatin1(kNowhereName)));
}

void DeviceLink::remove()
{
    if (!m_dir) {
        return;
    }
    ::unlink(m_path.toLocal8Bit().constData());
    m_dir.reset();
}
