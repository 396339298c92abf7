#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The per-user settings file on Unix systems ($XDG_CONFIG_HOME/Calvento.conf): an INI file
// that belongs to the user. The tool reads it line by line and writes only single values
// into it, leaving every other byte as the user wrote it (comments, order, line ends).
//
// Reading: a UTF-8 byte order mark is skipped; lines end in LF or CR LF; lines starting with
// '#' or ';' are comments; "[name]" opens a section, and keys before any section belong to
// "General", as they do for QSettings; a key is what stands before the first '=', its value
// everything after it to the end of the line, both without surrounding blanks and taken
// literally (no quoting, escapes or lists). A line that is none of these, or holds bytes
// that are not text, is skipped alone and reported with its number.
class SettingsFile
{
public:
    // A file larger than this is not read: no settings file of this tool is anywhere near.
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    // How long setValue waits for another program's change of the same file.
    static constexpr int kLockWaitMs = 5000;

    struct Entry
    {
        QString section;
        QString key;
        QString value;
        int line = 0; // 1-based
    };

    // A line skipped while reading, or the whole file left unread (line 0).
    struct Problem
    {
        QString file;
        int line = 0;
        QString reason;
        QString text() const;
    };

    // Reads the file without ever blocking on it: a FIFO, a device or a folder in its place
    // is not opened for reading. A missing file reads as empty, without a problem.
    static SettingsFile read(const QString &path);
    // Parses bytes as they would stand in the file called `path`.
    static SettingsFile parse(const QString &path, const QByteArray &bytes);

    // The last value given for the key in the section.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QList<Entry> entries(const QString &section) const;
    const QList<Problem> &problems() const { return m_problems; }

    // Sets one value, changing nothing else in the file: the key's last line gets the new
    // value, or a line is added to its section (the section is added when missing). The file
    // is written only when the value changed, and then atomically: either the whole new
    // content stands or the old file is untouched. Returns false with the reason otherwise.
    static bool setValue(const QString &path, const QString &section, const QString &key,
                         const QString &value, QString *error = nullptr);

private:
    QList<Entry> m_entries;
    QList<Problem> m_problems;
};
