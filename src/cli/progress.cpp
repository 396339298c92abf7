#include "progress.h"

#include "cli_output.h"

namespace {

// Back to the start of the line, then erase it to its end.
constexpr char kWipeLine[] = "\r\033[K";

} // namespace

Progress::Progress() : m_enabled(standardErrorIsTerminal()) {}

Progress::~Progress()
{
    clear();
}

void Progress::show(const QString &text)
{
    if (!m_enabled) {
        return;
    }
    showProgressLine(kWipeLine + text.toUtf8() + " ...");
    m_shown = true;
}

void Progress::clear()
{
    if (!m_shown) {
        return;
    }
    closeProgressLine(kWipeLine);
    m_shown = false;
}
