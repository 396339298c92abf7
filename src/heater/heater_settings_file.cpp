/*
 * `parseEveryLine` decodes the bytes as UTF-8, drops a leading byte-order mark, splits on LF, and
 * passes every line that is neither blank nor a comment to one `LineReader`. For each line the
 * reader checks the name, refuses a repeat and checks the value, storing accepted values in its
 * `HeaterSettingsFile` and recording their line numbers in `givenOn`. Errors from all lines are
 * collected, and `parse` keeps only the first. `format` writes the values back in table order.
 */
#include "heater_settings_file.h"

#include "cli_text.h"

#include <QStringList>
#include <QStringView>

namespace {

constexpr int kNoLine = 0;

// The sign is optional and one to nine digits are allowed, so `toInt` cannot overflow. For
// example, "+70" passes, while "", "-", "1e3" and a ten-digit number are refused.
bool isWholeNumber(QStringView text)
{
    QStringView digits = text;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        digits = digits.mid(1);
    }
    if (digits.isEmpty() || digits.size() > 9) {
        return false;
    }
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

struct LineReader
{
    HeaterSettingsFile file;
    // The line on which each setting was given; index kSettingCount is the cabin fan mode.
    std::array<int, kSettingCount + 1> givenOn{};

    std::optional<QString> takeSetting(std::size_t index, QStringView value, int line)
    {
        const HeaterSetting &setting = kHeaterSettings[index];
        if (!isWholeNumber(value)) {
            return CliText::tr("%1 takes a whole number, not \"%2\"")
                .arg(QLatin1String(setting.name), value);
        }
        // The text was already checked above, so this conversion gives the number written.
        const int number = value.toInt();
        // For example, fuel_burn1=5 is refused against its range of 10 to 100.
        if (number < setting.minimum || number > setting.maximum) {
            return CliText::tr("%1=%2 is out of its range %3..%4")
                .arg(QLatin1String(setting.name))
                .arg(number)
                .arg(setting.minimum)
                .arg(setting.maximum);
        }
        // The line number is recorded only for an accepted value. A refused line followed by
        // another line with the same name is therefore checked again rather than reported as given
        // twice.
        file.settings[index] = number;
        givenOn[index] = line;
        return std::nullopt;
    }

    std::optional<QString> takeCabinFan(QStringView value, int line)
    {
        const std::optional<CabinFanMode> mode = cabinFanModeFromName(value);
        if (!mode) {
            return CliText::tr("%1 takes %2 or %3, not \"%4\"")
                .arg(QLatin1String(kCabinFanSetting.name),
                     QLatin1String(cabinFanModeName(CabinFanMode::Above50)),
                     QLatin1String(cabinFanModeName(CabinFanMode::Constant)), value);
        }
        file.cabinFan = mode;
        givenOn[kSettingCount] = line;
        return std::nullopt;
    }

    std::optional<QString> take(QStringView text, int line)
    {
        // The text splits at the first "=", so "run_time=1=2" gives the value "1=2", which the
        // number check then refuses.
        const qsizetype equals = text.indexOf(u'=');
        if (equals < 0) {
            return CliText::tr("not a name=value line: \"%1\"").arg(text);
        }
        const QStringView name = text.left(equals).trimmed();
        const QStringView value = text.mid(equals + 1).trimmed();
        if (name.isEmpty()) {
            return CliText::tr("no name before \"=\"");
        }
        const std::optional<std::size_t> index = settingIndexOfName(name);
        const bool cabinFan = name == QLatin1String(kCabinFanSetting.name);
        if (!index && !cabinFan) {
            return CliText::tr("unknown setting \"%1\"").arg(name);
        }
        // The cabin fan uses the extra slot at `kSettingCount`; otherwise `index` holds a value
        // because of the check just above.
        const int earlier = givenOn[cabinFan ? kSettingCount : *index];
        if (earlier != kNoLine) {
            return CliText::tr("%1 is given twice, first on line %2").arg(name).arg(earlier);
        }
        return cabinFan ? takeCabinFan(value, line) : takeSetting(*index, value, line);
    }
};

} // namespace

std::variant<HeaterSettingsFile, QList<HeaterSettingsFile::Error>>
HeaterSettingsFile::parseEveryLine(const QByteArray &text)
{
    QString whole = QString::fromUtf8(text);
    if (whole.startsWith(QChar(0xFEFF))) {
        whole.remove(0, 1);
    }
    LineReader reader;
    QList<Error> errors;
    // A CRLF file leaves a CR at the end of each piece, and the `trimmed` call below removes it.
    const QStringList lines = whole.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = QStringView(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        // Line numbers count blank and comment lines too, so they match the file as a text editor
        // shows it.
        const int number = int(i + 1);
        if (const std::optional<QString> problem = reader.take(line, number)) {
            errors.append(Error{number, *problem});
        }
    }
    if (!errors.isEmpty()) {
        return errors;
    }
    // This is reached only when no line was refused, so a file holding only comments gets the
    // line-0 error.
    if (reader.file.isEmpty()) {
        return QList<Error>{Error{kNoLine, CliText::tr("the file gives no setting")}};
    }
    return reader.file;
}

std::variant<HeaterSettingsFile, HeaterSettingsFile::Error>
HeaterSettingsFile::parse(const QByteArray &text)
{
    auto parsed = parseEveryLine(text);
    if (const auto *errors = std::get_if<QList<Error>>(&parsed)) {
        // This alternative is returned only with at least one error in the list.
        return errors->constFirst();
    }
    return std::get<HeaterSettingsFile>(parsed);
}

QByteArray HeaterSettingsFile::format(const QString &comment) const
{
    QString text = QStringLiteral("# %1\n").arg(comment);
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        if (settings[i]) {
            text += QStringLiteral("%1=%2\n")
                        .arg(QLatin1String(kHeaterSettings[i].name))
                        .arg(*settings[i]);
        }
    }
    // The raw code is written in place of the mode that `readSettings` also set from the same
    // answer.
    if (unknownCabinFanCode) {
        text += QStringLiteral("%1=%2\n")
                    .arg(QLatin1String(kCabinFanSetting.name))
                    .arg(*unknownCabinFanCode);
    } else if (cabinFan) {
        text += QStringLiteral("%1=%2\n").arg(QLatin1String(kCabinFanSetting.name),
                                              QLatin1String(cabinFanModeName(*cabinFan)));
    }
    return text.toUtf8();
}

bool HeaterSettingsFile::isEmpty() const
{
    return !cabinFan && std::none_of(settings.begin(), settings.end(),
                                     [](const auto &value) { return value.has_value(); });
}
