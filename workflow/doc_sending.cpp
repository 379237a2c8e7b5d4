/*
 * Sends again the packages of orders whose receipt has not been confirmed. RepeatSending first
 * checks the database and the user's right, then collects the package ids, finds the active
 * sender, writes the packages to the temporary folder and, if the user agrees, hands them over.
 * The written files belong to a local object, so they are deleted on every way out after that
 * point.
 */
#include "doc_workflow.h"

#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>

#include <QDir>
#include <QFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The packages written for sending again, with the signatures written beside them, deleted
// (last first) however the sending ends.
class TResendFiles final
{
public:
    TResendFiles() = default;
    ~TResendFiles()
    {
        for (auto it = m_files.crbegin(); it != m_files.crend(); ++it) {
            QFile::remove(*it);
            // The signature's name is the package's with the extension replaced. Removing a file
            // that does not exist merely returns false, so an unsigned package needs no special
            // case.
            QFile::remove(ChangeFileExt(*it, SignFileExt()));
        }
    }
    // A copy would delete the same files when it went away, perhaps while they were still being
    // sent.
    Q_DISABLE_COPY_MOVE(TResendFiles)

    void Add(const QString &file) { m_files << file; }
    const QStringList &Files() const { return m_files; }

private:
    QStringList m_files;
};

bool TDocWorkflow::SendingMayStart()
{
    // Cleared first, so that an error left by an earlier operation is not taken for one of this
    // attempt.
    m_manager.ClearLastError();
    if (SettingsStore()->GetBool(u"IS_ARCHIVE"_s)) {
        LogWarningMsg(u"Отправка документов из архивной базы данных невозможна.\rДля создания и "
                      "отправки документов Вы должны \rперенастроиться на «рабочую» базу"_s);
        return false;
    }
    return m_manager.UserMay(u"SENDRECIEVEDOCS"_s);
}

bool TDocWorkflow::RepeatSending()
{
    return SendingMayStart() && resendUnconfirmedPackages();
}

// Returns false only when no sender is found. Having nothing to send and the user declining both
// count as done and return true.
bool TDocWorkflow::resendUnconfirmedPackages()
{
    // The stored packages (file_file: file1 the package, file2 an order's file in it) of sent
    // orders still waiting for confirmation; a package that carries several orders is sent
    // once.
    QList<qint64> packages;
    {
        TQuerySlot slot;
        TQVTQuery &rows =
            slot.Open(u"select distinct ff.file1_id from documents d "
                      "inner join doc_file df on d.doc_id = df.doc_id "
                      "inner join file_file ff on df.file_id = ff.file2_id "
                      "inner join files f on ff.file1_id = f.file_id "
                      "where (d.doc_status = 'WCONF' or d.doc_status = 'DELIVEREDQVT') "
                      "and d.keep_status = 'WORK' "
                      "and (df.relation_type = 'ORDER_DBF' or df.relation_type = 'ORDER_XML') "
                      "order by ff.file1_id"_s);
        PreScan(&rows);
        while (Scan(rows))
            packages << rows.GetValue(u"file1_id"_s).toLongLong();
    }
    if (packages.isEmpty()) {
        LogMsgBox(u"Повторно отправлять нечего. Нет документов, получение которых не "
                  "подтверждено ЖВТ."_s,
                  nullptr, MB_ICONWARNING);
        return true;
    }
    // Looked up before anything is written, so a wrong setting leaves no files behind.
    IOrderSender *sender = m_parts.Sending->ActiveSender();
    if (!sender) {
        m_manager.SetLastError(u"Не найден способ отправки «%1» (параметр ExchangeMethod). "
                     "Пакеты не отправлены."_s.arg(SettingsStore()->GetStr(u"ExchangeMethod"_s)));
        return false;
    }
    QDir().mkpath(ProgramTempDir());
    TResendFiles files;
    for (qint64 fileId : std::as_const(packages)) {
        // Two packages may carry the same name: neither overwrites the other.
        const QString file = GetUniqueFileName(GetStoredFileTempName(fileId));
        // Registered before extraction, so a partly written file is also deleted if extraction
        // throws.
        files.Add(file);
        ExtractStoredFile(fileId, file, true, true);
    }
    // The files are deleted as soon as this function returns, so SendFiles must have finished with
    // them by the time it comes back.
    if (LogYesNoMsg(u"Может быть повторно отправлено %1 пакетов(а). Отправить ?"_s.arg(
            files.Files().size())))
        m_parts.Sending->SendFiles(*sender, files.Files());
    return true;
}

} // namespace tarn
