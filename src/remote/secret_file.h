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
    bool created = false; // made just now and not saved yet: the one time it is shown
};

// The token in the file; or, when there is none, a new random one that is not saved yet, once
// the folder exists (the folders made for it get mode 700; an existing one is left as it is)
// and lets the file be made. Nothing, with the reason, when the file cannot be used.
std::optional<Token> loadOrCreateToken(const QString &path, QString *error);

// Writes a new token into a new file with mode 600; false, with the reason, when the file
// cannot be made or exists already.
bool saveNewToken(const QString &path, const Token &token, QString *error);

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
