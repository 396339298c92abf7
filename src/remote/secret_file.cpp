/*
 * Reads and creates small secret files that must belong to the current user and be closed to
 * everyone else. For the serve token, loadOrCreateToken either reads and checks an existing file
 * or, when there is none, makes its folders and returns a fresh random token marked new without
 * writing it; saveNewToken then creates the file exclusively with mode 600. readCredentials parses
 * username= and password= lines from a file that passes the same ownership, mode and size checks.
 */
#include "secret_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxSecretFileBytes = 4096;
constexpr int kTokenBytes = 32;
constexpr int kShortestToken = 16;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads a whole small regular file that only this user can read. The checks are made on the
// open file itself, so a file swapped in between cannot slip past them.
std::optional<QByteArray> readPrivateFile(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from hanging on a FIFO, which fstat then rejects as not a regular
    // file.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, systemError(errno));
        return std::nullopt;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("%1 is not a regular file").arg(path);
        return std::nullopt;
    }
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        *error = QStringLiteral("%1 belongs to another user; it must be yours alone").arg(path);
        return std::nullopt;
    }
    // Any group or other permission bit refuses the file: mode 0640 is reported as "0640" with the
    // chmod to run.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        *error = QStringLiteral("%1 can be read by others (mode %2); run: chmod 600 %1")
                     .arg(path)
                     .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return std::nullopt;
    }
    if (info.st_size > kMaxSecretFileBytes) {
        ::close(fd);
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kMaxSecretFileBytes);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(info.st_size), '\0');
    qsizetype have = 0;
    // Reads until the size fstat reported; EINTR is retried, and a file that shrank meanwhile is
    // cut to what was actually read.
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, std::size_t(bytes.size() - have));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        have += got;
    }
    ::close(fd);
    bytes.truncate(have);
    return bytes;
}

bool isTokenCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

QByteArray newToken()
{
    QByteArray random(kTokenBytes, '\0');
    QRandomGenerator::system()->generate(random.begin(), random.end());
    // 32 random bytes give 43 unpadded base64url characters, all of which isTokenCharacter accepts
    // and more than kShortestToken requires.
    return random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Makes the folders of a path that do not exist yet, each with mode 700; a folder that exists
// already is never changed (it may be /tmp, or a folder the user shares on purpose).
bool makeFolders(const QString &folder, QString *error)
{
    QStringList missing;
    // Walks up from the folder to its first existing ancestor, prepending, so the list runs
    // outermost first and each mkdir finds its parent made.
    for (QString at = QDir::cleanPath(folder); !QFileInfo::exists(at);
         at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (QFileInfo(at).isRoot()) {
            break;
        }
    }
    for (const QString &at : std::as_const(missing)) {
        // EEXIST is tolerated so a folder made meanwhile by another process does not fail the
        // call.
        if (::mkdir(QFile::encodeName(at).constData(), 0700) != 0 && errno != EEXIST) {
            *error = QStringLiteral("cannot make the folder %1: %2").arg(at, systemError(errno));
            return false;
        }
    }
    return true;
}

bool writeNewPrivateFile(const QString &path, const QByteArray &content, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the call fail when the file already exists, so an existing file is never
    // overwritten.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(path, systemError(errno));
        return false;
    }
    const bool written =
        ::write(fd, content.constData(), std::size_t(content.size())) == ssize_t(content.size());
    // errno is kept before close, which could change it.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(native.constData());
        *error = QStringLiteral("cannot write %1: %2").arg(path, systemError(writeError));
        return false;
    }
    return true;
}

} // namespace

namespace SecretFile {

QString defaultTokenPath()
{
    // On Linux this is usually ~/.config/calvento/serve-token.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/calvento/serve-token");
}

std::optional<Token> loadOrCreateToken(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path)) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!makeFolders(folder, error)) {
            return std::nullopt;
        }
        // Checks now that the folder will take the file, so a failure is reported before the new
        // token is used rather than at save.
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
            *error = QStringLiteral("cannot create %1: %2").arg(path, systemError(errno));
            return std::nullopt;
        }
        // The token is only in memory here; the caller writes it with saveNewToken.
        return Token{newToken(), true};
    }
    const std::optional<QByteArray> bytes = readPrivateFile(path, error);
    if (!bytes) {
        return std::nullopt;
    }
    // Trimming drops the line break saveNewToken appends, and any blanks added by hand.
    const QByteArray value = bytes->trimmed();
    if (value.size() < kShortestToken ||
        !std::all_of(value.begin(), value.end(), isTokenCharacter)) {
        *error = QStringLiteral("%1 does not hold a token: one line of at least %2 letters, "
                                "digits, '-', '_', '.' or '~'")
                     .arg(path)
                     .arg(kShortestToken);
        return std::nullopt;
    }
    return Token{value, false};
}

bool saveNewToken(const QString &path, const Token &token, QString *error)
{
    return writeNewPrivateFile(path, token.value + '\n', error);
}

std::optional<Credentials> readCredentials(const QString &path, QString *error)
{
    const std::optional<QByteArray> bytes = readPrivateFile(path, error);
    if (!bytes) {
        return std::nullopt;
    }
    Credentials credentials;
    const QStringList lines = QString::fromUtf8(*bytes).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Accepts files with CRLF line endings.
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#')) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        const QString name = line.left(equals).trimmed();
        // A line without '=' (index -1) or starting with '=' (index 0) fails equals > 0 and is
        // refused below.
        if (equals > 0 && name == QLatin1String("username")) {
            credentials.username = line.mid(equals + 1).trimmed();
        } else if (equals > 0 && name == QLatin1String("password")) {
            // Blanks are characters of a password like any other: all after '=' is kept.
            credentials.password = line.mid(equals + 1);
        } else {
            // The line may hold the password: say where, never what.
            *error =
                QStringLiteral("%1:%2: not a username= or password= line").arg(path).arg(i + 1);
            return std::nullopt;
        }
    }
    // Only the username is required; a file without a password line gives an empty password.
    if (credentials.username.isEmpty()) {
        *error = QStringLiteral("%1 gives no username").arg(path);
        return std::nullopt;
    }
    return credentials;
}

} // namespace SecretFile
