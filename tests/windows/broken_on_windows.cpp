// A fixture for the Windows syntax check, never built: each branch names something that does
// not exist, so the check must report the Windows one and must not read the Unix one.
#include <QtGlobal>

#ifdef Q_OS_WIN
int brokenOnWindows()
{
    return undeclaredOnWindows;
}
#else
int brokenOnUnix()
{
    return undeclaredOnUnix;
}
#endif
