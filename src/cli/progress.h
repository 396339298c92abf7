#pragma once

#include "session_progress.h"

#include <QString>

// The progress of a longer command ("reading 3 of 8 ..."), on one line of standard error that
// each step overwrites. It shows only while standard error is a terminal: a script or a log
// file gets nothing from it.
class Progress : public SessionProgress
{
public:
    Progress();
    ~Progress() override;

    void show(const QString &text) override;
    void clear() override;

private:
    bool m_enabled;
    bool m_shown = false;
};
