#pragma once

#include <QString>

// The steps of a longer exchange ("reading setting 3 of 8"), for a front end that shows them;
// this one shows nothing, as a program that serves others wants.
class SessionProgress
{
public:
    SessionProgress() = default;
    virtual ~SessionProgress() = default;
    SessionProgress(const SessionProgress &) = delete;
    SessionProgress &operator=(const SessionProgress &) = delete;

    virtual void show(const QString &text) { (void)text; }
    // Wipes the step shown, so that whatever is printed next starts on a clean line.
    virtual void clear() {}
};
