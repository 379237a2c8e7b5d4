/*
 * Lists, for eleven transfer order types, what is typed into each edit of the page and which
 * order10 column must then hold it. The inputs that several types share are kept as separate
 * lists, and TypeCases puts each type's set together from them with Join. Columns that the page
 * fills without any typing are kept apart in Written, so a test can tell them from the typed ones.
 */
#pragma once

// What a user types into the page of each seeded transfer order type on order10, shared by
// their page tests and the table of every seeded order version.

#include <vector>
#include <utility>

namespace tarn::test::transfer {

// Plain character arrays are constants at compile time and need no Qt header here.
inline constexpr char16_t kOwn[] = u"DEP000000001";    // the workstation's depositor
inline constexpr char16_t kOther[] = u"DEP000000002";  // another depositor
inline constexpr char16_t kClient[] = u"CLI000000001"; // a client and investor
inline constexpr char16_t kOwnL[] = u"MS0000000011";   // own accounts of type L and S
inline constexpr char16_t kOwnS[] = u"MS0000000022";
inline constexpr char16_t kOtherL[] = u"MS0000000033"; // the other depositor's
inline constexpr char16_t kOtherS[] = u"MS0000000044";
inline constexpr char16_t kClientS[] = u"MS0000000055"; // the client's
// The two sections differ, so a page that mixed up its two sides would put a wrong value in a
// column.
inline constexpr char16_t kSection1[] = u"10000000000000001";
inline constexpr char16_t kSection2[] = u"20000000000000002";
inline constexpr char16_t kBase[] = u"Договор купли-продажи № 5";

// One input of a page as the user fills it, and the order10 column it lands in.
struct TInput
{
    // The three pointers refer to literals or to the constants above, which live as long as the
    // program, so inputs can be copied freely.
    const char16_t *Edit;
    const char16_t *Field;
    const char16_t *Value;
};

struct TTypeCase
{
    const char16_t *Type;
    const char16_t *Uid; // its page
    int Descriptor;      // as seeded
    // Written with its namespace, which is the form Qt's className() gives.
    const char *PageClass;
    std::vector<TInput> Inputs;
    // Columns the page writes itself at Save.
    std::vector<std::pair<const char16_t *, const char16_t *>> Written;
};

inline const std::vector<TInput> kSendingAndBase = {
    {u"edDeponent1_code", u"DEPONENT_C", kOwn},
    {u"edDeponent1", u"DEP_ACC_C", kOwnS},
    {u"edAccount1_part2", u"SEC_C", kSection1},
    {u"edBase", u"BASE_ON", kBase},
};

// The first list is taken by value, so the shared list passed in stays unchanged. The added inputs
// follow the first ones, and an edit named in both would appear twice.
inline std::vector<TInput> Join(std::vector<TInput> inputs, const std::vector<TInput> &more)
{
    inputs.insert(inputs.end(), more.begin(), more.end());
    return inputs;
}

// Built from kSendingAndBase, which must stay defined above it. The four inputs there and the five
// here make nine.
inline const std::vector<TInput> kBothSides =
    Join(kSendingAndBase, {
                              {u"edDeponent2_code", u"CORR_CODE", kOther},
                              {u"edDeponent2", u"COR_ACC_C", kOtherS},
                              {u"edAccount2_part2", u"COR_SEC_C", kSection2},
                              {u"DBEdit1", u"BASED_NUMB", u"Д-15/3"},
                              {u"dtBasedDate", u"BASED_DATE", u"05.03.2024"},
                          });
// The same edit can lead to another column here: edDeponent1_code goes to LORO_DEPON, but to
// DEPONENT_C in kSendingAndBase. The two lists therefore must not be joined in one case.
inline const std::vector<TInput> kSubDepository = {
    {u"edSource1_code", u"DEPONENT_C", kOwn},
    {u"edSource1", u"DEP_ACC_C", kOwnL},
    {u"edAccount1_part1", u"SEC_C", kSection1},
    {u"edDeponent1_code", u"LORO_DEPON", kClient},
    {u"edDeponent1", u"LORO_ACC_C", kClientS},
    {u"edAccount1_part2", u"LORO_SEC_C", kSection2},
    {u"edBase", u"BASE_ON", kBase},
};
// These edits hold the beneficiary, while edDeponent2_code means CORR_CODE in kBothSides. Types 11
// and 12, which use this list, enter the other depositor through edTarget1_code instead.
inline const std::vector<TInput> kBeneficiary = {
    {u"edDeponent2_code", u"BEN_CODE", u"BEN000000001"},
    {u"edDeponent2", u"BEN_ACC_C", kOtherS},
    {u"edGarb", u"GARB", u"ООО «Бенефициар»"},
    {u"edAccount2_part2", u"BEN_SEC_C", kSection1},
};

// Type 11 shows how a case is built: seven inputs of kSubDepository, three for the target and four
// for the beneficiary make fourteen. In types 20, 20/1 and 20/2 only the second section is typed
// for the receiving side; its account and depositor are the sender's own and stand in Written.
inline const std::vector<TTypeCase> &TypeCases()
{
    // Built once, at the first call, and then shared by reference, so the lists above are copied
    // only that one time.
    static const std::vector<TTypeCase> cases = {
        {u"10", u"10_1", 10100, "tarn::TfrmOrder10View", kBothSides, {}},
        {u"10/2", u"102_1", 10102, "tarn::TfrmOrder102View", kBothSides, {}},
        {u"11", u"11_1", 10110,
         "tarn::TfrmOrder11View",
         Join(Join(kSubDepository, {{u"edTarget1_code", u"CORR_CODE", kOther},
                                    {u"edTarget1", u"COR_ACC_C", kOtherL},
                                    {u"edAccount2_part1", u"COR_SEC_C", kSection2}}),
              kBeneficiary),
         {}},
        {u"12", u"12_1", 10120,
         "tarn::TfrmOrder12View",
         Join(Join(kSendingAndBase, {{u"edTarget1_code", u"CORR_CODE", kOther},
                                     {u"edTarget1", u"COR_ACC_C", kOtherL}}),
              kBeneficiary),
         {}},
        {u"13", u"13_1", 10130,
         "tarn::TfrmOrder13View",
         Join(kSubDepository, {{u"edDeponent2_code", u"CORR_CODE", kOther},
                               {u"edDeponent2", u"COR_ACC_C", kOtherS},
                               {u"edAccount2_part2", u"COR_SEC_C", kSection2}}),
         {}},
        {u"16", u"16_1", 10160,
         "tarn::TfrmOrder16View",
         Join(kBothSides, {{u"DBCodeEdit1", u"LORO_ACC_C", kClientS}}),
         {}},
        {u"16/1", u"161_1", 10161,
         "tarn::TfrmOrder161View",
         Join(kBothSides, {{u"DBCodeEdit1", u"LORO_ACC_C", u"SELF01"}}),
         {}},
        {u"20", u"20_1", 10200,
         "tarn::TfrmOrder20View",
         Join(kSendingAndBase, {{u"edAccount2_part2", u"COR_SEC_C", kSection2}}),
         {{u"COR_ACC_C", kOwnS}, {u"CORR_CODE", kOwn}}},
        {u"20/1", u"201_1", 10201,
         "tarn::TfrmOrder201View",
         Join(kSendingAndBase, {{u"edAccount2_part2", u"COR_SEC_C", kSection2}}),
         {{u"COR_ACC_C", kOwnS}, {u"CORR_CODE", kOwn}}},
        {u"20/2", u"202_1", 10202,
         "tarn::TfrmOrder202View",
         Join(kSendingAndBase, {{u"edAccount2_part2", u"COR_SEC_C", kSection2}}),
         {{u"COR_ACC_C", kOwnS}, {u"CORR_CODE", kOwn}}},
        {u"85", u"85_1", 10850, "tarn::TfrmOrder85View", kSendingAndBase, {}},
    };
    return cases;
}

} // namespace tarn::test::transfer
