#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Resident memory of this process over a run. The first part of a run is warm-up (caches and
// arenas settle); after it the memory must stay flat: no sample may exceed the reference, the
// first sample taken once the warm-up is over, by more than the margin.
class RssSampler
{
public:
    struct Sample
    {
        qint64 atMs = 0;
        qint64 rssKb = 0;
    };

    struct Verdict
    {
        bool enoughSamples = false;
        qint64 warmupMinKb = 0;
        qint64 warmupMaxKb = 0;
        qint64 referenceKb = 0;
        qint64 afterMinKb = 0;
        qint64 afterMaxKb = 0;
        qint64 growthKb = 0;
        bool flat = false;
    };

    // VmRSS of this process, in kB; 0 when it cannot be read.
    static qint64 currentRssKb();

    void add(qint64 atMs, qint64 rssKb) { m_samples.append({atMs, rssKb}); }
    void sampleNow(qint64 atMs) { add(atMs, currentRssKb()); }
    qsizetype count() const { return m_samples.size(); }
    qint64 lastKb() const { return m_samples.isEmpty() ? 0 : m_samples.constLast().rssKb; }

    // Samples before warmupMs are warm-up; the rest are measured against the first of them.
    Verdict verdict(qint64 warmupMs, qint64 marginKb) const;

private:
    QList<Sample> m_samples;
};
