#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Files that hold a secret: the access token of the server and the broker's credentials. Only
// the user who runs the program may read them: a file that its group or others can read, or
// that belongs to somebody else, is refused with the chmod that mends it, as ssh refuses a key.
namespace SecretFile {

struct Token
{
    QByteArray value;
    bool created = false; // made just now: the one time it is shown
};

// The token in the file, or a new random one written into a new file with mode 600 (and its
// folder with mode 700) when there is none. Nothing, with the reason, when the file cannot be
// used.
std::optional<Token> loadOrCreateToken(const QString &path, QString *error);

struct Credentials
{
    QString username;
    QString password;
};

// Lines "username=NAME" and "password=SECRET"; blank lines and lines starting with # ignored.
std::optional<Credentials> readCredentials(const QString &path, QString *error);

// ~/.config/calvento/serve-token, or under $XDG_CONFIG_HOME when it is set.
QString defaultTokenPath();

} // namespace SecretFile
