// Writing several datasets' changes in one transaction, and forgetting them only when it commits.

#include "dataset_apply.h"

#include "data_module.h"
#include "transaction.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/sql_dataset.h>
#include <platform/core/exceptions.h>

#include <QPointer>
#include <QSqlDatabase>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A dataset on another connection would commit by itself, outside the unit.
static void checkOnThreadConnection(const QList<TDataSet *> &sets)
{
    const TDU *du = DU();
    if (!du)
        throw Exception(u"Модуль данных потока не создан"_s);
    for (const TDataSet *set : sets) {
        const auto *sql = qobject_cast<const TSqlDataSet *>(set);
        if (sql && sql->Database().connectionName() != du->Connection())
            throw Exception(u"WriteDataSetsInOneTransaction: набор данных на соединении «%1», "
                            "а транзакция потока на «%2»"_s.arg(sql->Database().connectionName(),
                                                                du->Connection()));
    }
}

void WriteDataSetsInOneTransaction(const QList<TDataSet *> &sets,
                                   const std::function<void()> &writeAll)
{
    checkOnThreadConnection(sets);
    TTransactionScope transaction;
    try {
        // Inside a caller's transaction the savepoint undoes this unit alone, whatever the
        // caller then decides.
        TSavepointScope savepoint;
        writeAll();
        savepoint.Release();
    } catch (...) {
        for (TDataSet *set : sets)
            set->DiscardWrittenUpdates();
        throw;
    }
    QList<QPointer<TDataSet>> guarded;
    for (TDataSet *set : sets)
        guarded.append(set);
    AfterTransactionEnds([guarded](bool committed) {
        for (const QPointer<TDataSet> &set : guarded) {
            if (!set)
                continue;
            if (committed)
                set->ForgetWrittenUpdates();
            else
                set->DiscardWrittenUpdates();
        }
    });
    transaction.Commit();
}

void ApplyClientDataSetUpdates(const QList<TQVTADOClientDataSet *> &sets)
{
    QList<TDataSet *> all(sets.begin(), sets.end());
    QString lastError;
    const auto reconcile = [&lastError](TDataSet &, const Exception &e, const TRowChange &change) {
        static const char *kinds[] = {"", "UPDATE", "INSERT", "DELETE"};
        lastError = e.Message() + u' ' + QString::fromLatin1(kinds[int(change.Kind)]);
        return TReconcileAction::Skip;
    };
    WriteDataSetsInOneTransaction(all, [&] {
        for (int round = 1; round <= 3; ++round) {
            // Rounds 1 and 2 write every change they can (details whose master comes later go
            // in on the next round); round 3 stops at the first failure.
            const int maxErrors = round < 3 ? -1 : 0;
            int errors = 0;
            for (TQVTADOClientDataSet *set : sets) {
                if (set->ChangeCount() == set->WrittenCount())
                    continue;
                auto previous = std::exchange(set->OnReconcileError, reconcile);
                try {
                    errors += set->WriteUpdates(maxErrors);
                } catch (...) {
                    set->OnReconcileError = std::move(previous);
                    throw;
                }
                set->OnReconcileError = std::move(previous);
            }
            if (errors == 0)
                return;
        }
        throw EDatabaseError(u"Проблемы с обновлением CDS данных. \n"_s + lastError);
    });
}

} // namespace tarn
