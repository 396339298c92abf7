#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A name for the heater's line that outlives the pseudo-terminal behind it: a symlink in a
// private temporary folder, repointed atomically when the line comes back as a new pair.
class DeviceLink
{
public:
    DeviceLink() = default;
    ~DeviceLink();
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

    bool create();
    // Points the name at target; the name never stops existing while it changes.
    bool pointAt(const QString &target);
    // Points the name at nothing, so that opening it fails while the line is away (the old
    // pseudo-terminal number may soon belong to somebody else).
    bool pointNowhere();
    void remove();

    QString path() const { return m_path; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};
