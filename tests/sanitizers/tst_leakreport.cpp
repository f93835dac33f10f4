// A leak made in a test function must reach the leak report. Qt Core calls
// every test function, so a suppression that names one of Qt's libraries as a
// whole would silence this program, and with it every leak of the suite.
#include <QtTest>

namespace {

struct Forgotten
{
    int value[6];
};

// Each object is stored here and then overwritten, so the compiler must keep
// the allocations and none stays reachable at exit.
Forgotten *volatile lastMade = nullptr;

Q_NEVER_INLINE void forgetTenObjects()
{
    for (int i = 0; i < 10; ++i) {
        lastMade = new Forgotten { { i, i, i, i, i, i } };
    }
    lastMade = nullptr;
}

} // namespace

class tst_LeakReport : public QObject
{
    Q_OBJECT

private slots:
    void leakIsReported() { forgetTenObjects(); }
};

QTEST_GUILESS_MAIN(tst_LeakReport)
#include "tst_leakreport.moc"
