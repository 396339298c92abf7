#include "settings_file.h"

#include "atomic_save.h"
#include "input_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>

namespace {

const QString kGeneral = QStringLiteral("General");
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmedBlanks(QByteArray bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlank(bytes.at(begin))) {
        ++begin;
    }
    while (end > begin && isBlank(bytes.at(end - 1))) {
        --end;
    }
    return bytes.mid(begin, end - begin);
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    if (bytes.contains('\0')) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// One line of the file as bytes, with where its parts stand, for reading and for editing.
struct RawLine
{
    enum Kind
    {
        Blank,
        Comment,
        Section,
        KeyValue,
        Bad
    };

    int number = 0;
    qsizetype begin = 0;      // first byte of the line
    qsizetype end = 0;        // one past its last byte, line end not included
    qsizetype valueBegin = 0; // KeyValue: first byte after '=' and its blanks
    Kind kind = Blank;
    QString section; // the section the line stands in (for Section: the one it opens)
    QString key;
    QString value;
    QString reason; // Bad: why it was skipped
};

QList<RawLine> scanLines(const QByteArray &bytes)
{
    QList<RawLine> lines;
    QString section = kGeneral;
    qsizetype pos = bytes.startsWith(kBom) ? kBom.size() : 0;
    int number = 0;
    while (pos < bytes.size()) {
        RawLine line;
        line.number = ++number;
        line.begin = pos;
        qsizetype newline = bytes.indexOf('\n', pos);
        const qsizetype lineEnd = newline < 0 ? bytes.size() : newline;
        pos = newline < 0 ? bytes.size() : newline + 1;
        line.end = lineEnd > line.begin && bytes.at(lineEnd - 1) == '\r' ? lineEnd - 1 : lineEnd;

        const QByteArray raw = bytes.mid(line.begin, line.end - line.begin);
        const QByteArray text = trimmedBlanks(raw);
        line.section = section;
        const std::optional<QString> decoded = decodeUtf8(raw);
        if (!decoded) {
            line.kind = RawLine::Bad;
            line.reason = QStringLiteral("not text (NUL or invalid UTF-8 bytes)");
        } else if (text.isEmpty()) {
            line.kind = RawLine::Blank;
        } else if (text.startsWith('#') || text.startsWith(';')) {
            line.kind = RawLine::Comment;
        } else if (text.startsWith('[')) {
            if (!text.endsWith(']') || text.size() < 3) {
                line.kind = RawLine::Bad;
                line.reason = QStringLiteral("malformed section header");
            } else {
                line.kind = RawLine::Section;
                section = QString::fromUtf8(trimmedBlanks(text.mid(1, text.size() - 2)));
                line.section = section;
            }
        } else if (const qsizetype equals = raw.indexOf('='); equals < 0) {
            line.kind = RawLine::Bad;
            line.reason = QStringLiteral("no '=' in the line");
        } else if (trimmedBlanks(raw.left(equals)).isEmpty()) {
            line.kind = RawLine::Bad;
            line.reason = QStringLiteral("no key before '='");
        } else {
            line.kind = RawLine::KeyValue;
            line.key = QString::fromUtf8(trimmedBlanks(raw.left(equals)));
            qsizetype valueBegin = equals + 1;
            while (valueBegin < raw.size() && isBlank(raw.at(valueBegin))) {
                ++valueBegin;
            }
            line.valueBegin = line.begin + valueBegin;
            line.value = QString::fromUtf8(trimmedBlanks(raw.mid(valueBegin)));
        }
        lines.append(line);
    }
    return lines;
}

QByteArray lineEndingOf(const QByteArray &bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    return newline > 0 && bytes.at(newline - 1) == '\r' ? QByteArrayLiteral("\r\n")
                                                        : QByteArrayLiteral("\n");
}

// The edited content, or nothing when the value is already the one given.
std::optional<QByteArray> withValue(const QByteArray &bytes, const QString &section,
                                    const QString &key, const QString &value)
{
    const QList<RawLine> lines = scanLines(bytes);
    const QByteArray eol = lineEndingOf(bytes);
    const QByteArray newValue = value.toUtf8();

    const RawLine *last = nullptr;
    const RawLine *sectionEnd = nullptr; // the last header or key line of the section
    for (const RawLine &line : lines) {
        if (line.section != section ||
            (line.kind != RawLine::Section && line.kind != RawLine::KeyValue)) {
            continue;
        }
        sectionEnd = &line;
        if (line.kind == RawLine::KeyValue && line.key == key) {
            last = &line;
        }
    }

    QByteArray edited = bytes;
    if (last) {
        if (last->value == value) {
            return std::nullopt;
        }
        // Blanks after the old value go with it; the line end stays as it was.
        return edited.replace(last->valueBegin, last->end - last->valueBegin, newValue);
    }
    const QByteArray entry = key.toUtf8() + '=' + newValue;
    if (sectionEnd) {
        // A new line after the section's last one, which keeps its own line end after it.
        return edited.insert(sectionEnd->end, eol + entry);
    }
    const QByteArray header = '[' + section.toUtf8() + ']' + eol;
    if (section == kGeneral) {
        // First in the file, where QSettings would put it.
        const qsizetype at = edited.startsWith(kBom) ? kBom.size() : 0;
        const bool more = edited.size() > at;
        return edited.insert(at, header + entry + eol + (more ? eol : QByteArray()));
    }
    if (!edited.isEmpty() && !edited.endsWith('\n')) {
        edited.append(eol);
    }
    if (!edited.isEmpty()) {
        edited.append(eol);
    }
    return edited + header + entry + eol;
}

struct FileBytes
{
    bool exists = false;
    QByteArray bytes;
    QString error; // set when the file exists but may not or could not be read
};

// Nothing at path is no file; anything else that cannot be read is a problem to report.
FileBytes readFileBytes(const QString &path)
{
    FileBytes result;
    QFile file;
    bool missing = false;
    if (!openRegularFile(file, path, &result.error, &missing)) {
        result.exists = !missing;
        if (missing) {
            result.error.clear();
        }
        return result;
    }
    result.exists = true;
    if (const std::optional<QByteArray> bytes =
            readBounded(file, SettingsFile::kMaxBytes, &result.error)) {
        result.bytes = *bytes;
    }
    return result;
}

} // namespace

QString SettingsFile::Problem::text() const
{
    if (line == 0) {
        return QStringLiteral("%1: not read: %2").arg(file, reason);
    }
    return QStringLiteral("%1:%2: line skipped: %3").arg(file).arg(line).arg(reason);
}

SettingsFile SettingsFile::read(const QString &path)
{
    const FileBytes file = readFileBytes(path);
    if (!file.error.isEmpty()) {
        SettingsFile settings;
        settings.m_problems.append({path, 0, file.error});
        return settings;
    }
    return parse(path, file.bytes);
}

SettingsFile SettingsFile::parse(const QString &path, const QByteArray &bytes)
{
    SettingsFile settings;
    for (const RawLine &line : scanLines(bytes)) {
        if (line.kind == RawLine::KeyValue) {
            settings.m_entries.append({line.section, line.key, line.value, line.number});
        } else if (line.kind == RawLine::Bad) {
            settings.m_problems.append({path, line.number, line.reason});
        }
    }
    return settings;
}

std::optional<QString> SettingsFile::value(const QString &section, const QString &key) const
{
    std::optional<QString> found;
    for (const Entry &entry : m_entries) {
        if (entry.section == section && entry.key == key) {
            found = entry.value;
        }
    }
    return found;
}

QList<SettingsFile::Entry> SettingsFile::entries(const QString &section) const
{
    QList<Entry> found;
    for (const Entry &entry : m_entries) {
        if (entry.section == section) {
            found.append(entry);
        }
    }
    return found;
}

bool SettingsFile::setValue(const QString &path, const QString &section, const QString &key,
                            const QString &value, QString *error)
{
    // Read, edit and replace under a lock beside the file: two programs that register a
    // port at the same moment (two virtual heaters, say) would otherwise each write back what
    // they read, and one entry would be lost. A lock left by a program that died is taken over.
    // The folder is made when missing, as a first start with an empty configuration expects.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) {
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        }
        return false;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        if (error) {
            *error =
                lock.error() == QLockFile::LockFailedError
                    ? QStringLiteral("another program keeps %1 locked (%1.lock)").arg(path)
                    : QStringLiteral("cannot make the lock file %1.lock in %2").arg(path, folder);
        }
        return false;
    }
    const FileBytes file = readFileBytes(path);
    if (!file.error.isEmpty()) {
        if (error) {
            *error = file.error;
        }
        return false;
    }
    const std::optional<QByteArray> edited = withValue(file.bytes, section, key, value);
    if (!edited) {
        return true;
    }
    QString reason;
    if (saveAtomically(path, *edited, &reason)) {
        return true;
    }
    if (error) {
        *error = reason;
    }
    return false;
}
