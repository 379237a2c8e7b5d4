#pragma once

#include <ownerlists/register/register_blocks.h>
#include <ownerlists/register/register_reading.h>

#include <xml/sax_reader.h>
#include <xml/xml_doc_helper.h>

#include <QString>

#include <functional>

namespace tarn {

// Reads an owner register (REGISTER_OF_SHAREHOLDERS) by SAX, one record at a time: the header
// part, each register list's own elements, each removed owner (shareholder_id) and each added
// owner (shareholder) are cut out of the text and loaded as small documents, and the blocks
// store them under DocId. Memory holds one record. A reader belongs to one reading on one
// thread; the reading's state (currency, amounts, statements) is its own.
class TReestrOfShareholderReader final : public TSAXCommonReader
{
public:
    // calculator: the sums of a registered list being compared (not owned; null otherwise).
    explicit TReestrOfShareholderReader(TAmountCalculator *calculator = nullptr);

    int DocId = 0;
    // The header part and the part after the last register list, each as a whole document
    // text; unset: skipped. A file without register lists hands its whole text to OnHeader.
    std::function<void(const QString &)> OnHeader;
    std::function<void(const QString &)> OnTrailer;

    // Drops the cached counter blocks, starts a new reading and reads the file. A record that
    // does not load, a value that does not convert or a database error stops the reading with
    // EXMLParse naming the record's error first.
    void Parse(const QString &fileName) override;

    // The currency of the last reading: the first ccy_code of its currency requisites.
    const TCurrencyHolder &Currency() const { return m_currency; }
    int RegisterId() const { return m_registerId; }

    // Reads folder's "shareholders.xml" (the name's case does not matter) as the registered
    // owner list of the corporate action with the reference, in one transaction (a savepoint
    // inside the caller's): the previous registered list is replaced, the loaded quantities are
    // compared with the corporate action's rests and its CalcRegList set to "N". Nothing
    // happens without the file. An unknown reference throws before anything changes:
    // "Корпоративное действие, имеющее референс КД(ЖВТ) [<ref>] не найдено.".
    static void LoadShareholdersRegister(const QString &folder, const QString &corpActionRef);

protected:
    void DoElement(const QString &name, bool isEnd) override;

private:
    int ReadRegisterList(const QString &text);
    void ReadRemovedShareholder(const QString &text);
    void ReadAddedShareholder(const QString &text);
    int insertShareholder(const QString &category);
    void loadRecord(const QString &text);

    TAmountCalculator *m_calculator;
    TRegisterReading *m_reading = nullptr; // while Parse runs
    TCurrencyHolder m_currency;
    int m_state = 0;
    int m_registerId = 0;
    TXMLDocHelper m_xmlDoc;
    TShareholderBlock m_shareholderBlock;
    TShareholderIDBlock m_shareholderIdBlock;
};

} // namespace tarn
