#pragma once

#include <QString>

// Two names of one device must share one lock file, so a symlink is opened by its target.
// Windows has neither lock files nor symlinks to serial devices: the path stays as given.
QString resolveDevicePath(const QString &path);
