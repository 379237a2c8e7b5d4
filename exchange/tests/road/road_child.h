#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QString>

namespace tarn::test {

// A workstation in a process of its own over the parent test's database, program folders
// and test PKI: the parent passes them in the environment (RoadChildEnvironment) and starts
// its own executable with the child test; the child runs one send or receive run of the
// road's exchange folder. Announces RoadChildRunMarker() on its output just before the run starts,
// so that the parent can kill it at a moment of the run itself. personalStore names the test PKI's
// personal store the child works with: another participant's workstation has its own. With a
// computer the child is another workstation of the same user, as its login makes it: that
// computer's name, its server session marked with its run and its session lock taken.
QProcessEnvironment RoadChildEnvironment(const QSqlDatabase &db, const QString &folder,
                                         const QString &pkiDir, const QString &run,
                                         const QString &personalStore = QStringLiteral("own.pse"),
                                         const QString &computer = {});

// The road's settings for a workstation whose program folder is folder: SetWorkstationSettings,
// the exchange folder's "out" and "in", the notices', bad, unknown and report folders. The
// parent's fixture and the child share them.
void SetRoadSettings(const QString &folder);

// What the child prints when its run begins.
inline QByteArray RoadChildRunMarker()
{
    return QByteArrayLiteral("ROAD-CHILD-RUN-BEGINS");
}

// In the child: the parent's settings, and the run named ("send", "receive", "agree": the
// received offer TARN_ROAD_CHILD_DOC accepted, signed and sent, or "counter": answered with a
// counter-offer of the price TARN_ROAD_CHILD_PRICE (or of the comment TARN_ROAD_CHILD_COMMENT
// alone), or "load": the package TARN_ROAD_CHILD_EXTRACT taken in by hand ("Загрузить"), or
// "acceptdepo": the received depository
// order TARN_ROAD_CHILD_DOC confirmed, signed and sent, or "print": the print view's folder of
// the document TARN_ROAD_CHILD_DOC copied into TARN_ROAD_CHILD_EXTRACT, or "answer": the program
// started again, then the received untyped document TARN_ROAD_CHILD_DOC answered (a refusal
// printed "refused: <text>"), what is to be sent sent, or "answer-cut": the same answer begun
// without an open key store, the run marker announced when its password is asked, which is
// never given, or "finish": the program started again, then the answer TARN_ROAD_CHILD_DOC
// brought back from the recycle bin and finished). False when the process was not started as
// a child.
bool RunRoadChild();

} // namespace tarn::test
