#include "progress.h"

#include "cli_output.h"

#include <cstdio>

namespace {

// Back to the start of the line, then erase it to its end.
constexpr char kWipeLine[] = "\r\033[K";

} // namespace

Progress::Progress() : m_enabled(StandardErrorIsTerminal()) {}

Progress::Progress(Quiet) : m_enabled(false) {}

Progress::~Progress()
{
    clear();
}

void Progress::show(const QString &text)
{
    if (!m_enabled) {
        return;
    }
    const QByteArray line = kWipeLine + text.toUtf8() + " ...";
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
    m_shown = true;
}

void Progress::clear()
{
    if (!m_shown) {
        return;
    }
    std::fputs(kWipeLine, stderr);
    std::fflush(stderr);
    m_shown = false;
}
