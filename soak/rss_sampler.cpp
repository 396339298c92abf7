/*
 * Reads this process's resident memory from /proc and judges timed samples: those before the
 * warm-up give a range, the first after it is the reference, and growth is the highest later
 * sample above it.
 */
#include "rss_sampler.h"

#include <QFile>
#include <algorithm>

qint64 RssSampler::currentRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // A line reads "VmRSS:     52344 kB".
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:")) {
            // Drops the label and takes the first field, so "VmRSS:     52344 kB" gives 52344;
            // text that is not a number gives 0.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

RssSampler::Verdict RssSampler::verdict(qint64 warmupMs, qint64 marginKb) const
{
    Verdict v;
    const auto firstAfter =
        std::find_if(m_samples.cbegin(), m_samples.cend(),
                     [warmupMs](const Sample &s) { return s.atMs >= warmupMs; });
    // The reference and at least one sample after it, or there is nothing to compare.
    if (firstAfter == m_samples.cbegin() || firstAfter == m_samples.cend() ||
        std::next(firstAfter) == m_samples.cend()) {
        // All fields keep their defaults here, flat included, so callers check enoughSamples
        // before judging.
        return v;
    }
    v.enoughSamples = true;
    const auto [warmMin, warmMax] =
        std::minmax_element(m_samples.cbegin(), firstAfter,
                            [](const Sample &a, const Sample &b) { return a.rssKb < b.rssKb; });
    const auto [afterMin, afterMax] =
        std::minmax_element(firstAfter, m_samples.cend(),
                            [](const Sample &a, const Sample &b) { return a.rssKb < b.rssKb; });
    v.warmupMinKb = warmMin->rssKb;
    v.warmupMaxKb = warmMax->rssKb;
    v.referenceKb = firstAfter->rssKb;
    v.afterMinKb = afterMin->rssKb;
    v.afterMaxKb = afterMax->rssKb;
    // The after range includes the reference, so growth is never negative: reference 50000 and
    // later maximum 52500 give 2500, flat only with a margin of 2500 or more.
    v.growthKb = v.afterMaxKb - v.referenceKb;
    v.flat = v.growthKb <= marginKb;
    return v;
}
