#pragma once

#include <QString>

// The progress of a longer command ("reading 3 of 8 ..."), on one line of standard error that
// each step overwrites. It shows only while standard error is a terminal: a script or a log
// file gets nothing from it.
class Progress
{
public:
    Progress();
    // A progress that shows nothing, for a program that serves others.
    struct Quiet
    {
    };
    explicit Progress(Quiet);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void show(const QString &text);
    // Wipes the line, so that whatever is printed next starts on a clean one.
    void clear();

private:
    bool m_enabled;
    bool m_shown = false;
};
