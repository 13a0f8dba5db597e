#pragma once

#include <QElapsedTimer>
#include <QTest>

// Waits until condition() holds, looking again every 50 ms, for at most ms
// milliseconds by the clock; true when it came to hold. QTRY_VERIFY bounds
// the number of looks instead (and then tries as many again to report a
// better timeout), which for a slow look (a process, a screenshot) means
// many times longer than its timeout says.
template <typename Condition>
bool waitFor(Condition condition, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}
