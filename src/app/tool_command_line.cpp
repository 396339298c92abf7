#include "tool_command_line.h"

namespace {

const QString kPortOption = QStringLiteral("port");
const QString kTraceOption = QStringLiteral("trace");
const QString kLanguageOption = QStringLiteral("language");

// The options QGuiApplication, QApplication and the platform plugins read for themselves.
// They are accepted with one dash or two, as Qt does, and never shown in the help.
constexpr QLatin1StringView kQtOptionsWithValue(
    "platform platformpluginpath platformtheme plugin qwindowgeometry qwindowicon qwindowtitle "
    "session display geometry title icon name style stylesheet qmljsdebugger dialogs fontengine");
constexpr QLatin1StringView kQtFlags("reverse widgetcount testability sync nograb dograb");

} // namespace

ToolCommandLine::ToolCommandLine(const QStringList &arguments)
    : m_commandLine(QStringLiteral("calvento"),
                    QStringLiteral("Service tool for Pyrolinea parking heaters: one window that "
                                   "talks to the heater over a serial port.\nQt's own options "
                                   "(-platform, -style, -display, ...) are accepted as well."))
{
    // Qt's options are single words after one dash; so are ours with one dash.
    m_commandLine.parser().setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addToolOptions();
    addQtOptions();
    if (m_commandLine.parse(arguments)) {
        readToolOptions();
    }
}

// Every option of the tool is declared here and read in readToolOptions().
void ToolCommandLine::addToolOptions()
{
    m_commandLine.parser().addOption(QCommandLineOption(
        kPortOption,
        QStringLiteral("Open <port> (COM1..COM255) at start instead of the remembered port."),
        QStringLiteral("port")));
    m_commandLine.parser().addOption(QCommandLineOption(
        kTraceOption,
        QStringLiteral("Append a line for every frame sent and received and every line and link "
                       "event to <file>."),
        QStringLiteral("file")));
    m_commandLine.parser().addOption(QCommandLineOption(
        kLanguageOption,
        QStringLiteral("Show the window in <language>: en for English, bg for Bulgarian (the "
                       "default, or the Language setting)."),
        QStringLiteral("language")));
}

void ToolCommandLine::addQtOptions()
{
    const auto addHidden = [this](QLatin1StringView names, const QString &valueName) {
        for (const auto &name : names.tokenize(u' ')) {
            QCommandLineOption option(name.toString(), QString(), valueName);
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            m_commandLine.parser().addOption(option);
        }
    };
    addHidden(kQtOptionsWithValue, QStringLiteral("value"));
    addHidden(kQtFlags, QString());
}

void ToolCommandLine::readToolOptions()
{
    m_options.traceFile = m_commandLine.parser().value(kTraceOption);
    m_options.port = m_commandLine.portValue(kPortOption);
    m_options.language = m_commandLine.parser().value(kLanguageOption);
}
