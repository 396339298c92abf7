/*
 * Reads at most one byte past the bound: with maxBytes 10 up to 11 bytes are asked for, and 11
 * arriving means refusal, while exactly 10 passes.
 */
#include "input_file.h"

#include <QFile>

std::optional<QByteArray> readBounded(QFile &input, qint64 maxBytes, QString *error)
{
    QByteArray bytes;
    while (bytes.size() <= maxBytes) {
        const QByteArray chunk = input.read(maxBytes + 1 - bytes.size());
        // An empty read ends the loop, whether at the end of input or on an error checked just
        // below.
        if (chunk.isEmpty()) {
            break;
        }
        bytes += chunk;
    }
    if (input.error() != QFileDevice::NoError) {
        *error = input.errorString();
        return std::nullopt;
    }
    if (bytes.size() > maxBytes) {
        *error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return bytes;
}
